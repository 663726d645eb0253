/*
 * Tests CTrayIcon's menu and commands. The menu holds six entries with fixed ids and separators
 * between groups. The live-video item follows a live-state callback when RefreshMenu runs. Show,
 * live video and exit first consult a guard callback and emit their signals only when it allows.
 * The maker-site command goes straight to the URL opener, and the item texts are looked up in the
 * translation table.
 */
#include "station/qt/tray_icon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include "support/korvan_app.h"
#include "common/private_text_table.h"
#include "station/preferences.h"

namespace korvan {
namespace {

// Camera 2 for the lifetime of the object.
class CScopedCamera {
 public:
  // Remembers the current camera index and restores it on destruction, so later tests see the old
  // value.
  explicit CScopedCamera(int camera) : saved_(App().cameraIndex) { App().cameraIndex = camera; }
  ~CScopedCamera() { App().cameraIndex = saved_; }

 private:
  int saved_;
};

class TrayIconTest : public ::testing::Test {
 protected:
  // The three callbacks read live_, count each guard check in checks_ while returning allow_, and
  // record each opened URL in opened_.
  CTrayIcon MakeTray() {
    return CTrayIcon([this] { return live_; }, [this] {
      ++checks_;
      return allow_;
    },
                     [this](const QString& url) { opened_.push_back(url); });
  }

  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CPrivateTextTable texts_;
  // Camera 2 is what gives the tool tip "Korvan CAM2" below.
  CScopedCamera camera_{2};
  CTrayIcon::LiveState live_;
  bool allow_ = true;
  int checks_ = 0;
  QStringList opened_;
};

TEST_F(TrayIconTest, ShellMenuHasItsItemsInOrder) {
  CTrayIcon tray(nullptr, nullptr);
  EXPECT_EQ(tray.ToolTip(), "Korvan CAM2");
  const QList<QAction*> actions = tray.Menu()->actions();
  ASSERT_EQ(actions.size(), 6);
  const char* texts[] = {"&Korvan...", "", "&Live video", "&Show", "", "E&xit"};
  // An id of 0 marks a separator at that position.
  const int ids[] = {32792, 0, 32793, 32791, 0, 32790};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(actions[i]->isSeparator(), ids[i] == 0) << i;
    if (ids[i] == 0) continue;
    EXPECT_EQ(actions[i]->text(), texts[i]);
    EXPECT_EQ(actions[i]->data().toInt(), ids[i]);
  }
  EXPECT_EQ(tray.Menu()->defaultAction(), actions[2]);
}

TEST_F(TrayIconTest, LiveVideoItemFollowsTheRunAndTheLiveView) {
  CTrayIcon tray = MakeTray();
  QAction* live = tray.Menu()->actions()[2];
  struct Case {
    bool running, shown;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
    // LiveState takes shown before running, the reverse of Case's order.
    live_ = {c.shown, c.running};
    tray.RefreshMenu();
    EXPECT_EQ(live->isEnabled(), c.running);
    EXPECT_EQ(live->isChecked(), c.shown);
  }
}

TEST_F(TrayIconTest, GuardedCommandsNeedTheShellCheckButTheWebSiteDoesNot) {
  CTrayIcon tray = MakeTray();
  QSignalSpy show(&tray, &CTrayIcon::showRequested);
  QSignalSpy live(&tray, &CTrayIcon::liveToggleRequested);
  QSignalSpy exit(&tray, &CTrayIcon::exitRequested);

  allow_ = false;
  for (int id : {CTrayIcon::kCmdShow, CTrayIcon::kCmdLiveVideo, CTrayIcon::kCmdExit}) tray.Trigger(id);
  // The guard is asked once per command, and with allow_ false no signal fires.
  EXPECT_EQ(checks_, 3);
  EXPECT_EQ(show.count() + live.count() + exit.count(), 0);

  tray.Trigger(CTrayIcon::kCmdMakerSite);
  // The maker site bypasses the guard, so checks_ stays at 3.
  EXPECT_EQ(checks_, 3);
  ASSERT_EQ(opened_.size(), 1);
  EXPECT_EQ(opened_[0], "https://korvan.example/");

  allow_ = true;
  for (int id : {CTrayIcon::kCmdShow, CTrayIcon::kCmdLiveVideo, CTrayIcon::kCmdExit}) tray.Trigger(id);
  EXPECT_EQ(show.count(), 1);
  EXPECT_EQ(live.count(), 1);
  EXPECT_EQ(exit.count(), 1);
}

TEST_F(TrayIconTest, MenuIsTranslatedUnderShellMenu) {
  // Translation keys join the "Shell Menu" section and the item text with a hyphen.
  ASSERT_TRUE(texts_.UseTranslations({{"Shell Menu-E&xit", "&Beenden"}}));
  CTrayIcon tray(nullptr, nullptr);
  EXPECT_EQ(tray.Menu()->actions()[5]->text(), "&Beenden");
  EXPECT_EQ(tray.Menu()->actions()[5]->data().toInt(), CTrayIcon::kCmdExit);
}

}  // namespace
}  // namespace korvan
