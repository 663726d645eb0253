// The player "Video Log" (133) and "Video Log Settings" (166) on the offscreen platform. The
// player's picture is saved as VIDEO_LOG_SCREENSHOT (a PNG path) when that is set.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <cstdlib>
#include <filesystem>
#include <ctime>

#include "archive/dialogs/video_log_dialog.h"
#include "archive/dialogs/video_log_settings_dialog.h"
#include "archive/recorded_log.h"
#include "archive/video_recorder.h"
#include "common/dialog_controls.h"
#include "common/modal_script.h"
#include "common/private_text_table.h"
#include "common/screenshot.h"
#include "common/temp_dir.h"
#include "detect/week_schedule.h"

namespace korvan {
namespace {

using test::Control;

// Fixture that pins TZ to UTC0 and points settings storage at a temporary directory, so the
// player's shown times and the stored settings do not depend on the machine.
class VideoLogDialogTest : public ::testing::Test {
 protected:
  // Members are built before the constructor body runs, so tzset here already sees the TZ set by
  // tz_.
  VideoLogDialogTest() { tzset(); }
  ~VideoLogDialogTest() override { tzset(); }

  test::CScopedEnv tz_{"TZ", std::string("UTC0")};
  test::CTempEnvDir settingsDir_{"KORVAN_SETTINGS_DIR"};
  test::CPrivateTextTable texts_;
  test::CTempDir dir_;
};

TEST_F(VideoLogDialogTest, ThePlayerShowsAFrameWithItsPositionAndTime) {
  tzset();
  // RecordSampleLog writes a log of 160 by 120 frames under dir_ and returns its index. The dialog
  // reads frames through settings that point at the same directory.
  const CVideoLogIndex index = test::RecordSampleLog(dir_.Path(), 160, 120);
  CVideoLogDialog dialog(index, test::RecordedLogSettings(dir_.Path()));
  auto* list = Control<QListWidget>(dialog, "ctl1016");
  ASSERT_EQ(list->count(), 6);
  EXPECT_EQ(list->currentRow(), 0);  // the newest record, shown at once
  // The newest record is kv_avi2.avi frame 3. Four ticks below pass the end starting from frame 0,
  // so frame 3 is that file's last.
  EXPECT_EQ(Control<QLabel>(dialog, "ctl1022")->text(), "kv_avi2.avi/3");

  dialog.SelectLine(4);  // the alarm's begin, file 1 frame 3
  EXPECT_EQ(list->currentRow(), 4);
  EXPECT_EQ(Control<QLabel>(dialog, "ctl1022")->text(), "kv_avi1.avi/3");
  EXPECT_EQ(Control<QLabel>(dialog, "ctl1023")->text(), "2026/12/14, 10:00:04");
  EXPECT_EQ(Control<QProgressBar>(dialog, "ctl1021")->value(), 3);
  EXPECT_EQ(Control<QProgressBar>(dialog, "ctl1021")->maximum(), 14);
  // The shown frame keeps the recorded 160 by 120 size, without scaling.
  const QPixmap shown = Control<QLabel>(dialog, "ctl1018")->pixmap();
  ASSERT_EQ(shown.width(), 160);
  ASSERT_EQ(shown.height(), 120);

  auto* play = Control<QPushButton>(dialog, "ctl1015");
  // Checking the play button starts playback and relabels it "Stop".
  play->setChecked(true);
  EXPECT_EQ(play->text(), "Stop");
  // Each PlayTick moves one frame here. From file 1 frame 3, seven calls pass frames 4 to 9 and
  // land on file 2 frame 0, so file 1 ends at frame 9.
  for (int i = 0; i < 7; ++i) dialog.PlayTick();  // on to file 2, frame 0
  EXPECT_EQ(Control<QLabel>(dialog, "ctl1022")->text(), "kv_avi2.avi/0");
  // The list selection follows playback to row 2.
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_EQ(Control<QLabel>(dialog, "ctl1023")->text(), "2026/12/14, 10:00:07");
  // From frame 0, three ticks reach frame 3 and the fourth passes the end, which unchecks play and
  // restores its label.
  for (int i = 0; i < 4; ++i) dialog.PlayTick();  // past the last frame: play stops
  EXPECT_FALSE(play->isChecked());
  EXPECT_EQ(play->text(), "Play");

  if (const char* shot = std::getenv("VIDEO_LOG_SCREENSHOT")) {
    dialog.SelectLine(4);
    dialog.adjustSize();
    EXPECT_TRUE(dialog.grab().save(QString::fromLocal8Bit(shot)));
  }
}

TEST_F(VideoLogDialogTest, AnEmptyLogSaysThereAreNoRecordingsYet) {
  // A default-constructed CVideoLogIndex stands for a log with no records.
  CVideoLogDialog dialog(CVideoLogIndex{}, test::RecordedLogSettings(dir_.Path()));
  dialog.show();
  test::KeepScreenshot(dialog, "video_log_empty");
  EXPECT_EQ(Control<QLabel>(dialog, "ctl1018")->text(), "There are no recordings yet.");
  auto* progress = Control<QProgressBar>(dialog, "ctl1021");
  // A progress bar whose minimum and maximum are both zero is drawn as a busy indicator, so an
  // empty log must still give it a real range, parked at its start.
  EXPECT_GT(progress->maximum(), progress->minimum()) << "not a busy indicator";
  EXPECT_EQ(progress->value(), progress->minimum());
  EXPECT_FALSE(Control<QPushButton>(dialog, "ctl1015")->isEnabled()) << "nothing to play";
  EXPECT_EQ(Control<QListWidget>(dialog, "ctl1016")->count(), 0);
}

TEST_F(VideoLogDialogTest, TheSettingsDialogEditsEveryValueAndTheCompressor) {
  VideoLogSettings settings;
  settings.path = "/srv/avi/";
  settings.maxVidFrames = 500;
  settings.normalRateMs = 2000;
  settings.alarmRateMs = 100;
  settings.saveNormal = false;
  CWeekSchedule schedule;
  bool asked = false;
  // The last two arguments replace the directory picker and the compressor chooser. The chooser
  // records that it was asked, swaps in uncompressed options and returns true to accept them.
  CVideoLogSettingsDialog dialog(
      settings, MakeCompressOptions(AviCompression::kMotionJpeg), schedule, nullptr,
      [](QWidget*, const QString& title, const QString&) {
        EXPECT_EQ(title, "Please select directory for AVI files");
        return QString("/data/video");
      },
      [&asked](QWidget*, CompressOptions& options) {
        asked = true;
        options = MakeCompressOptions(AviCompression::kUncompressed);
        return true;
      });
  EXPECT_EQ(dialog.windowTitle(), "Video Log Settings");
  EXPECT_EQ(Control<QLineEdit>(dialog, "ctl1025")->text(), "/srv/avi/");
  // The path box is read-only, so its value changes through the browse button.
  EXPECT_TRUE(Control<QLineEdit>(dialog, "ctl1025")->isReadOnly());
  // ctl1029 stays disabled until ctl1006 is checked. EditedSettings later returns saveNormal true
  // and takes ctl1029's 3000 as normalRateMs.
  EXPECT_FALSE(Control<QSpinBox>(dialog, "ctl1029")->isEnabled());  // "always" is off
  EXPECT_TRUE(Control<QSpinBox>(dialog, "ctl1028")->isEnabled());
  // ctl1027 has a minimum of 10, and its value comes back as maxVidFrames.
  EXPECT_EQ(Control<QSpinBox>(dialog, "ctl1027")->minimum(), 10);

  Control<QPushButton>(dialog, "ctl1024")->click();
  Control<QCheckBox>(dialog, "ctl1006")->setChecked(true);
  EXPECT_TRUE(Control<QSpinBox>(dialog, "ctl1029")->isEnabled());
  Control<QSpinBox>(dialog, "ctl1029")->setValue(3000);
  Control<QSpinBox>(dialog, "ctl1027")->setValue(20);
  Control<QPushButton>(dialog, "ctl1102")->click();
  EXPECT_TRUE(asked);
  // CompressorChanged reports that the chooser accepted new options, and EditedCompressor returns
  // those options.
  EXPECT_TRUE(dialog.CompressorChanged());
  EXPECT_EQ(CompressionOf(dialog.EditedCompressor()), AviCompression::kUncompressed);

  const VideoLogSettings edited = dialog.EditedSettings();
  // "/data/video" gained its trailing slash, and alarmRateMs, which was never edited, keeps 100.
  EXPECT_EQ(edited.path, "/data/video/");
  EXPECT_EQ(edited.maxVidFrames, 20u);
  EXPECT_EQ(edited.normalRateMs, 3000u);
  EXPECT_TRUE(edited.saveNormal);
  EXPECT_EQ(edited.alarmRateMs, 100u);
}

// "Configure" of the Devices dialog: OK puts the edits into effect and stores them, Cancel drops
// them.
TEST_F(VideoLogDialogTest, RunStoresTheSettingsOnOkOnly) {
  // The recorder is given only a path, so maxVidFrames keeps the 10000 it is checked against after
  // Cancel.
  CAviRecorder recorder;
  VideoLogSettings settings;
  settings.path = dir_.Path() + "/avi/";
  recorder.SetSettings(settings);
  {
    test::CModalScript script({test::CModalScript::Press("ctl2", [](QWidget& dialog) {
      Control<QSpinBox>(dialog, "ctl1027")->setValue(77);
    })});
    // Cancel returns false and drops the 77 typed in.
    EXPECT_FALSE(RunVideoLogSettings(recorder, nullptr));
    EXPECT_TRUE(script.Done());
  }
  EXPECT_EQ(recorder.Settings().maxVidFrames, 10000u);
  {
    test::CModalScript script({test::CModalScript::Press("ctl1", [](QWidget& dialog) {
      Control<QSpinBox>(dialog, "ctl1027")->setValue(77);
    })});
    // OK returns true, puts 77 into the recorder and saves the settings, which a reload reads back
    // with the same path. kv_avi.bin also exists in that directory afterwards.
    EXPECT_TRUE(RunVideoLogSettings(recorder, nullptr));
    EXPECT_TRUE(script.Done());
  }
  EXPECT_EQ(recorder.Settings().maxVidFrames, 77u);
  VideoLogSettings stored;
  ASSERT_TRUE(LoadVideoLogSettings(stored));
  EXPECT_EQ(stored.maxVidFrames, 77u);
  EXPECT_EQ(stored.path, settings.path);
  EXPECT_TRUE(std::filesystem::exists(settings.path + "kv_avi.bin"));
}

}  // namespace
}  // namespace korvan
