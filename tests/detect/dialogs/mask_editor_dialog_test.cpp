/*
 * Tests the ignored-regions mask editor over a 160x120 scene. The canvas scales the picture, left
 * and right drags mark and clear rectangles in an edited copy of the caller's mask, and double
 * clicks clear or invert the whole copy. OK copies the edit into the caller's mask and writes the
 * save file, while Cancel and Escape leave both untouched. The EditMask tests go through a motion
 * detector, which refuses without a picture size or while running and otherwise saves to the
 * detector's mask file.
 */
#include "detect/dialogs/mask_editor_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/private_text_table.h"
#include "common/recording_presenter.h"
#include "common/temp_dir.h"
#include "detect/dialogs/mask_canvas.h"
#include "detect/motion_detector.h"
#include "support/text_table.h"

namespace korvan {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The mask holds one byte per pixel, so this counts the ignored pixels.
long Ignored(const CRegionMask& mask) {
  return std::count(mask.Bytes().begin(), mask.Bytes().end(), kMaskIgnored);
}

// A grey test scene: a horizontal ramp with a bright square.
std::vector<std::uint8_t> SampleScene() {
  // The ramp tops out at 40+159 = 199, so every value fits a byte; the square covers x 100..139
  // and y 30..69.
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(kWidth * kHeight));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool square = x >= 100 && x < 140 && y >= 30 && y < 70;
      grey[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>(square ? 250 : 40 + x);
    }
  }
  return grey;
}

class MaskEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mask starts empty at picture size; if sizing fails, the test stops here.
    ASSERT_TRUE(mask_.Reset(kWidth, kHeight));
  }

  std::unique_ptr<CMaskEditorDlg> OpenDialog() {
    // The dialog edits a copy, so mask_ changes only when OK is pressed, as checked below.
    auto dialog = std::make_unique<CMaskEditorDlg>(mask_, picture_, saveFile_, table_);
    dialog->show();
    return dialog;
  }

  // Canvas point at the centre of image pixel (x, y).
  static QPoint At(const CMaskEditorDlg& dialog, int x, int y) {
    // The centre of the pixel's canvas rectangle lands inside that pixel at any zoom.
    return dialog.Canvas()->ToCanvas(MaskRect{x, y, x + 1, y + 1}).center();
  }

  // Presses `button` over pixel `from`, moves to pixel `to` and releases after `heldMs`.
  static void Drag(CMaskEditorDlg& dialog, Qt::MouseButton button, QPoint from, QPoint to, int heldMs = 300) {
    QWidget* canvas = dialog.Canvas();
    QTest::mousePress(canvas, button, Qt::NoModifier, At(dialog, from.x(), from.y()));
    QTest::mouseMove(canvas, At(dialog, to.x(), to.y()));
    // The release comes heldMs after the press. At 300 ms the drag takes effect, while a release
    // after 50 ms changes nothing.
    QTest::mouseRelease(canvas, button, Qt::NoModifier, At(dialog, to.x(), to.y()), heldMs);
  }

  static QPushButton* Button(const CMaskEditorDlg& dialog, const char* id) {
    return dialog.findChild<QPushButton*>(QString::fromLatin1(id));
  }

  test::CTempDir dir_;
  std::string saveFile_ = dir_.File("mask_CAM2.dat");
  CTextTable table_{dir_.File("titles.txt")};
  std::vector<std::uint8_t> grey_ = SampleScene();
  // The row stride equals the width, so rows are packed.
  const GreyView picture_{grey_.data(), kWidth, kHeight, kWidth};
  CRegionMask mask_;
};

TEST_F(MaskEditorTest, SmallImagesAreShownEnlargedAndLargeOnesFitTheScreen) {
  // At 160x120 the image is enlarged 4x on a large screen, and 3x when 640 would not fit within
  // 500. 640x480 stays as it is, and 1920x1080 is halved to fit 960 wide with its aspect kept.
  EXPECT_EQ(CMaskCanvas::DisplaySize(QSize(160, 120), QSize(1800, 1000)), QSize(640, 480));
  EXPECT_EQ(CMaskCanvas::DisplaySize(QSize(160, 120), QSize(500, 400)), QSize(480, 360));
  EXPECT_EQ(CMaskCanvas::DisplaySize(QSize(640, 480), QSize(1800, 1000)), QSize(640, 480));
  EXPECT_EQ(CMaskCanvas::DisplaySize(QSize(1920, 1080), QSize(960, 1000)), QSize(960, 540));

  auto dialog = OpenDialog();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ignored regions"));
  const CMaskCanvas& canvas = *dialog->Canvas();
  // The shown canvas scales by a whole factor of at least 2.
  const int zoom = canvas.width() / kWidth;
  ASSERT_GE(zoom, 2);
  EXPECT_EQ(canvas.size(), QSize(kWidth * zoom, kHeight * zoom));
  // The last canvas column of image column 10 still maps to 10, so canvas points map down by
  // truncation.
  EXPECT_EQ(canvas.ToImage(QPointF(zoom * 10 + zoom - 1, zoom * 5)).x, 10);
  EXPECT_EQ(canvas.ToImage(QPointF(zoom * 10 + zoom - 1, zoom * 5)).y, 5);
  EXPECT_EQ(canvas.ToCanvas(MaskRect{10, 5, 20, 15}), QRect(10 * zoom, 5 * zoom, 10 * zoom, 10 * zoom));
}

TEST_F(MaskEditorTest, LeftDragMarksARectangleAndRightDragClearsIt) {
  auto dialog = OpenDialog();
  QSignalSpy changed(dialog->Canvas(), &CMaskCanvas::MaskChanged);

  Drag(*dialog, Qt::LeftButton, {10, 10}, {20, 15});
  const CRegionMask& edited = dialog->EditedMask();
  // From (10,10) to (20,15) the end pixel is exclusive: 10 columns by 5 rows, 50 pixels.
  EXPECT_EQ(Ignored(edited), 10 * 5);
  EXPECT_EQ(edited.At(10, 10), kMaskIgnored);
  EXPECT_EQ(edited.At(19, 14), kMaskIgnored);
  EXPECT_EQ(edited.At(20, 15), kMaskWatched);
  EXPECT_EQ(Ignored(mask_), 0) << "the caller's mask changes only on OK";
  EXPECT_EQ(changed.count(), 1);

  // A right drag over the same pixels clears all 50.
  Drag(*dialog, Qt::RightButton, {10, 10}, {20, 15});
  EXPECT_EQ(Ignored(edited), 0);

  // A quick click changes nothing.
  Drag(*dialog, Qt::LeftButton, {10, 10}, {20, 15}, 50);
  EXPECT_EQ(Ignored(edited), 0);
  // The left and right drags each emitted the signal once; the quick click emitted nothing.
  EXPECT_EQ(changed.count(), 2);
}

TEST_F(MaskEditorTest, DragPastTheEdgeStopsShortOfTheLastRowAndColumn) {
  auto dialog = OpenDialog();
  QWidget* canvas = dialog->Canvas();
  QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, At(*dialog, 150, 100));
  QTest::mouseMove(canvas, QPoint(canvas->width() + 40, canvas->height() + 40));
  // Past the edge the pending rectangle ends at 159 and 119, exclusive, so the last row and column
  // stay watched: (159-150)*(119-100) = 171 pixels.
  EXPECT_EQ(dialog->Canvas()->Drag().PendingRect(kWidth, kHeight), (MaskRect{150, 100, kWidth - 1, kHeight - 1}));
  QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(canvas->width() + 40, canvas->height() + 40), 300);
  EXPECT_EQ(Ignored(dialog->EditedMask()), 9 * 19);
}

TEST_F(MaskEditorTest, DoubleClicksClearAndInvertTheWholeMask) {
  mask_.FillRect(0, 0, 10, 10, kMaskIgnored);
  auto dialog = OpenDialog();
  QTest::mouseDClick(dialog->Canvas(), Qt::RightButton);
  // A right double click inverts the mask, giving 19200 pixels less the 100 already ignored; the
  // left double click after it clears everything. Neither leaves a drag active.
  EXPECT_EQ(Ignored(dialog->EditedMask()), kWidth * kHeight - 100);
  EXPECT_FALSE(dialog->Canvas()->Drag().Active());
  QTest::mouseDClick(dialog->Canvas(), Qt::LeftButton);
  EXPECT_EQ(Ignored(dialog->EditedMask()), 0);
}

TEST_F(MaskEditorTest, OkKeepsTheEditsAndWritesTheFile) {
  auto dialog = OpenDialog();
  Drag(*dialog, Qt::LeftButton, {10, 10}, {20, 15});
  QTest::mouseClick(Button(*dialog, "ctl1"), Qt::LeftButton);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(Ignored(mask_), 50);

  CRegionMask stored;
  ASSERT_TRUE(stored.Reset(kWidth, kHeight));
  // The stored mask is sized first and then loaded, and it must equal the accepted mask byte for
  // byte.
  ASSERT_TRUE(stored.Load(saveFile_));
  EXPECT_EQ(stored.Bytes(), mask_.Bytes());
}

TEST_F(MaskEditorTest, CancelDropsTheEditsAndWritesNothing) {
  mask_.FillRect(0, 0, 4, 4, kMaskIgnored);
  const CRegionMask before = mask_;
  auto dialog = OpenDialog();
  Drag(*dialog, Qt::LeftButton, {10, 10}, {20, 15});
  QTest::mouseClick(Button(*dialog, "ctl2"), Qt::LeftButton);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(mask_.Bytes(), before.Bytes());
  // Cancel never creates the save file.
  EXPECT_FALSE(std::filesystem::exists(saveFile_));

  // Escape cancels as well.
  auto again = OpenDialog();
  // Escape throws away this inversion too.
  QTest::mouseDClick(again->Canvas(), Qt::RightButton);
  QTest::keyClick(again.get(), Qt::Key_Escape);
  EXPECT_EQ(mask_.Bytes(), before.Bytes());
  EXPECT_FALSE(std::filesystem::exists(saveFile_));
}

TEST_F(MaskEditorTest, TextsGoThroughTheTextTableAndF1AsksForHelp) {
  {
    std::ofstream out(dir_.File("titles.txt"), std::ios::binary);
    // Only the title and Cancel get translations, so OK keeps its English text.
    out << CTextTable::EncodeRecord("Dialog-Ignored regions", "Ignorierte Bereiche")
        << CTextTable::EncodeRecord("Ignored regions-Cancel", "Abbrechen");
  }
  ASSERT_TRUE(table_.Load());
  auto dialog = OpenDialog();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Ignorierte Bereiche"));
  EXPECT_EQ(Button(*dialog, "ctl2")->text(), QStringLiteral("Abbrechen"));
  EXPECT_EQ(Button(*dialog, "ctl1")->text(), QStringLiteral("OK"));

  QSignalSpy help(dialog.get(), &CMaskEditorDlg::HelpRequested);
  QTest::keyClick(dialog.get(), Qt::Key_F1);
  ASSERT_EQ(help.count(), 1);
  // F1 emits one HelpRequested signal carrying help topic 640.
  EXPECT_EQ(help.at(0).at(0).toInt(), 640);
}

class EditMaskTest : public MaskEditorTest {
 protected:
  EditMaskTest() {
    // EditMask saves to the detector's mask file, which is the fixture's save path here.
    detector_.SetMaskFileName(saveFile_);
  }
  CMotionDetector detector_;
};

TEST_F(EditMaskTest, RefusedWithoutAnImageAndWhileRunning) {
  // No picture size has been set yet, so the call is refused with 0.
  EXPECT_EQ(EditMask(detector_, picture_, nullptr), 0);
  ASSERT_EQ(detector_.SetPictureSize(kWidth, kHeight), 1);
  EXPECT_EQ(EditMask(detector_, GreyView{}, nullptr), 0) << "no picture yet";
  ASSERT_EQ(detector_.Start(picture_), 1);
  // A running detector refuses as well, and none of these calls opened a modal window.
  EXPECT_EQ(EditMask(detector_, picture_, nullptr), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  detector_.Stop();
}

TEST_F(EditMaskTest, MaskingWithoutAnImageAsksForOneThroughTheTextTable) {
  const std::string refusal = "Before using masking please start open camera image at least one.";
  test::CPrivateTextTable texts;
  test::CRecordingPresenter presenter;
  // The detector has no picture size, so masking is refused with an OK warning message instead of
  // the editor.
  RunMaskingCommand(detector_, picture_, nullptr);
  ASSERT_EQ(presenter.shown, std::vector<std::string>{refusal});
  EXPECT_EQ(presenter.lastStyle, kMbOk | kMbIconWarning);
  CTextTable recorded(texts.TitlesPath());
  recorded.Load();
  std::string text;
  // The refusal is written to the table under "Message-" plus the text, with the text itself as
  // the value.
  EXPECT_TRUE(recorded.Lookup("Message-" + refusal, text)) << "recorded for translators";
  EXPECT_EQ(text, refusal);

  // Once a translation exists, the next refusal shows it.
  ASSERT_TRUE(texts.UseTranslations({{"Message-" + refusal, "Bitte zuerst ein Kamerabild holen."}}));
  RunMaskingCommand(detector_, picture_, nullptr);
  EXPECT_EQ(presenter.shown.back(), "Bitte zuerst ein Kamerabild holen.");
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(EditMaskTest, EditsTheDetectorsMaskAndSavesTheCamerasFile) {
  ASSERT_EQ(detector_.SetPictureSize(kWidth, kHeight), 1);
  bool opened = false;
  // Runs inside the modal loop that EditMask starts: it marks 8 by 4 pixels at the top left and
  // presses OK.
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<CMaskEditorDlg*>(modal);
    if (dialog == nullptr) {
      if (modal != nullptr) modal->close();  // never leave the test hanging in a modal loop
      ADD_FAILURE() << "the mask editor is not the modal window";
      return;
    }
    opened = true;
    Drag(*dialog, Qt::LeftButton, {0, 0}, {8, 4});
    QTest::mouseClick(Button(*dialog, "ctl1"), Qt::LeftButton);
  });
  EXPECT_EQ(EditMask(detector_, picture_, nullptr), 1);
  ASSERT_TRUE(opened);
  // 8*4 = 32 pixels are ignored in the detector's mask.
  EXPECT_EQ(Ignored(detector_.Mask()), 32);

  CMotionDetector reloaded;
  // A second detector that names the same file has the saved mask once its picture size is set.
  reloaded.SetMaskFileName(saveFile_);
  ASSERT_EQ(reloaded.SetPictureSize(kWidth, kHeight), 1);
  EXPECT_EQ(reloaded.Mask().Bytes(), detector_.Mask().Bytes());
}

}  // namespace
}  // namespace korvan
