// Opening a web address or a folder on the desktop: the opener gets the place as one argument,
// and an opener that finds nothing to open it with is told, so that the user can be told.
#include "station/qt/desktop_opener.h"

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "capture/headless_capture_ui.h"
#include "common/private_text_table.h"
#include "common/recording_presenter.h"
#include "common/temp_dir.h"
#include "station/qt/qt_main_view.h"

namespace korvan {
namespace {

// A stand-in for the desktop's xdg-open on PATH: it writes what it was given and exits with
// `exitCode`, as the real one does when it finds no browser (3) or opened the place (0).
class FakeOpener {
 public:
  explicit FakeOpener(int exitCode) {
    const std::string script = dir_.File("xdg-open");
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << dir_.File("given") << "'\nexit "
                          << exitCode << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }
  // The number of arguments and the first, as "count|argument".
  std::string Given() const {
    std::ifstream in(dir_.File("given"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::string& Dir() const { return dir_.Path(); }

 private:
  test::CTempDir dir_;
};

// Lets the opener run until it ended, for a bounded time.
bool WaitUntilDone(const CDesktopOpener& opener) {
  return QTest::qWaitFor([&opener] { return !opener.Busy(); }, 10000);
}

TEST(DesktopOpenerTest, ThePlaceGoesAsOneArgumentAndAFailedOpenerIsTold) {
  struct Case {
    int exitCode;
    QUrl url;
    std::string given;
    bool failed;
  };
  const Case cases[] = {
      {0, QUrl(QStringLiteral("http://192.168.1.7:8080/archivedjpgs.html?a=1&b=$(id)")),
       "1|http://192.168.1.7:8080/archivedjpgs.html?a=1&b=$(id)", false},
      {3, QUrl(QStringLiteral("http://192.168.1.7:8080/index.html")), "1|http://192.168.1.7:8080/index.html", true},
      {0, QUrl::fromLocalFile(QStringLiteral("/srv/korvan/jpg dir/")), "1|/srv/korvan/jpg dir/", false},
      {4, QUrl::fromLocalFile(QStringLiteral("/srv/korvan/jpg/")), "1|/srv/korvan/jpg/", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    FakeOpener fake(c.exitCode);
    test::CScopedEnv path("PATH", fake.Dir() + ":/usr/bin:/bin");
    CDesktopOpener opener;
    int failures = 0;
    opener.Open(c.url, [&failures] { ++failures; });
    ASSERT_TRUE(WaitUntilDone(opener));
    EXPECT_EQ(fake.Given(), c.given);
    EXPECT_EQ(failures, c.failed ? 1 : 0);
  }
}

TEST(DesktopOpenerTest, WithoutAnOpenerOnThePathTheFailureIsToldAtOnce) {
  test::CTempDir empty;
  test::CScopedEnv path("PATH", empty.Path());
  test::CScopedEnv browser("BROWSER", std::nullopt);
  CDesktopOpener opener;
  int failures = 0;
  opener.Open(QUrl(QStringLiteral("http://127.0.0.1/")), [&failures] { ++failures; });
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(opener.Busy());
}

TEST(DesktopOpenerTest, TheMainPageThatCannotBeOpenedIsNamedToTheUser) {
  test::CPrivateTextTable texts;
  test::CRecordingPresenter presenter;
  FakeOpener fake(3);
  test::CScopedEnv path("PATH", fake.Dir() + ":/usr/bin:/bin");
  CHeadlessCaptureUi ui;
  CQtMainView view(nullptr, &ui);
  view.OpenMainPage("http://192.168.1.7:8080/index.html");
  ASSERT_TRUE(QTest::qWaitFor([&presenter] { return !presenter.shown.empty(); }, 10000));
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_EQ(presenter.shown[0],
            "No web browser could be started. Open this address by hand:\nhttp://192.168.1.7:8080/index.html");
  EXPECT_EQ(presenter.lastStyle, kMbOk | kMbIconWarning);
}

}  // namespace
}  // namespace korvan
