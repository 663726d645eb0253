#pragma once
// "Video Log" (dialog 133): the player of the video log. A list of the index records, newest at
// the top; selecting one shows its frame, "Play" runs on frame by frame every 50 ms with the
// position, the time of the frame and the progress through all files.
#include <QDialog>
#include <memory>

#include "archive/video_log_player.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace korvan {

class CAviRecorder;

class CVideoLogDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPlayIntervalMs = 50;
  static constexpr int kMinPictureWidth = 320;

  CVideoLogDialog(CVideoLogIndex index, VideoLogSettings settings, QWidget* parent = nullptr);

  // Selects list line `line` (0 at the top) as a click would.
  void SelectLine(int line);
  // One tick of the play timer.
  void PlayTick();
  CVideoLogPlayer& Player() { return player_; }

  // Opens the player on the recorder's index and settings as they stand.
  static void Run(const CAviRecorder& recorder, QWidget* parent);

 private:
  void ShowFrame();
  // The face of a log that holds nothing to play.
  void ShowNoRecordings();
  void SetPlaying(bool on);

  CVideoLogPlayer player_;
  QLabel* picture_;
  QPushButton* play_;
  QProgressBar* progress_;
  QLabel* position_;
  QLabel* time_;
  QListWidget* list_;
  QTimer* timer_;
  bool following_ = false;  // the selection moves with the recording, not by the user
};

}  // namespace korvan
