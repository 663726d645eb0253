#include "app/qt/stop_request.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>

namespace korvan {
namespace {

// Ends every loop after a minute, should the request fail to; dies with the test.
class LoopGuard : public QObject {
 public:
  LoopGuard() {
    QTimer::singleShot(60000, this, [this] {
      fired = true;
      QApplication::exit(3);
    });
  }
  bool fired = false;
};

TEST(QtStopRequest, EndsTheOpenDialogAndEveryLaterOneAndSkipsTheMainLoop) {
  CQtStopRequest stop;
  LoopGuard guard;
  QDialog choice;
  QTimer::singleShot(0, &choice, [&] { stop.Request(); });
  EXPECT_EQ(choice.exec(), QDialog::Rejected) << "the open dialog ends as if cancelled";
  EXPECT_FALSE(choice.isVisible());
  EXPECT_TRUE(stop.Requested());

  // What start-up opens afterwards (the capture error box) is closed as soon as it runs.
  QMessageBox box(QMessageBox::Warning, "Warning", "There was an error", QMessageBox::Ok);
  box.exec();
  EXPECT_FALSE(box.isVisible());
  QDialog another;
  EXPECT_EQ(another.exec(), QDialog::Rejected);

  EXPECT_EQ(stop.RunMainLoop(), 0);
  EXPECT_FALSE(guard.fired);
}

TEST(QtStopRequest, EndsTheMainLoopAndTheDialogsOpenedFromIt) {
  CQtStopRequest stop;
  LoopGuard guard;
  int dialogResult = -1;
  QTimer::singleShot(0, &guard, [&] {
    QDialog preferences;
    QTimer::singleShot(0, &preferences, [&] { stop.Request(); });
    dialogResult = preferences.exec();
  });
  EXPECT_EQ(stop.RunMainLoop(), 0);
  EXPECT_EQ(dialogResult, QDialog::Rejected);
  EXPECT_FALSE(guard.fired);
}

}  // namespace
}  // namespace korvan
