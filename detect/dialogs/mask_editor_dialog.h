#pragma once
// Dialog 143 "Ignored regions": paints the mask of ignored regions over the last grey detection
// image. The edits go to a copy; "OK" puts them into the mask and writes the camera's mask file,
// "Cancel" (or Escape, or the close box) drops them.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "detect/region_mask.h"
#include "image/grey_view.h"

class QLabel;
class QPushButton;

namespace korvan {

class CMaskCanvas;
class CMotionDetector;
class CTextTable;

class CMaskEditorDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 143;
  static constexpr int kHelpTopic = 640;

  // Edits `mask` over the grey picture `grey` (copied at once); "OK" writes the result to
  // `saveFile`. `table` translates the texts.
  CMaskEditorDlg(CRegionMask& mask, const GreyView& grey, std::string saveFile, CTextTable& table,
                 QWidget* parent = nullptr);

  // The mask as edited so far.
  const CRegionMask& EditedMask() const { return edited_; }
  CMaskCanvas* Canvas() const { return canvas_; }

  void accept() override;

 Q_SIGNALS:
  // F1: the caller opens the help viewer at `topic`.
  void HelpRequested(int topic);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  CRegionMask& mask_;
  CRegionMask edited_;
  std::string saveFile_;
  CMaskCanvas* canvas_ = nullptr;
};

// The "Masking" command: runs the editor modally over the detector's mask and `grey`, the last
// picture the detector was given. Returns 0, opening nothing, while the detector runs or has no
// picture size, or without a picture; the caller then tells the user to open the camera first.
// `showHelp` is called with the help topic on F1.
int EditMask(CMotionDetector& detector, const GreyView& grey, QWidget* parent,
             const std::function<void(int)>& showHelp = {});

// What the "Masking" command says when the editor cannot open. Translations key on this text.
inline constexpr const char* kMaskingNeedsImage =
    "Before using masking please start open camera image at least one.";

// The "Masking" button of the alarm settings: EditMask, or, when it refuses, the translated
// kMaskingNeedsImage message.
void RunMaskingCommand(CMotionDetector& detector, const GreyView& grey,
                       QWidget* parent, const std::function<void(int)>& showHelp = {});

}  // namespace korvan
