#pragma once
// A message that closes by itself: the text under a caption and an "OK" button that counts
// down the seconds left, "OK (9)". When the time is up the box closes as if "OK" was pressed.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace korvan {

class CTimedMessageBox final : public QDialog {
  Q_OBJECT

 public:
  using Clock = std::function<std::int64_t()>;

  // `clock` gives monotonic milliseconds; the station's clock unless a test drives its own.
  CTimedMessageBox(const std::string& text, const std::string& caption, int seconds,
                   QWidget* parent = nullptr, Clock clock = {});

  // Shows the box modally until "OK" or the end of its time.
  static void Run(const std::string& text, const std::string& caption, int seconds,
                  QWidget* parent);

  // Brings the countdown up to date, closing the box when its time is over. Runs every 500 ms.
  void Refresh();

 private:
  void ShowSecondsLeft(std::int64_t leftMs);

  Clock clock_;
  std::int64_t deadlineMs_;
  QPlainTextEdit* text_;
  QPushButton* ok_;
  QString okText_;
  QTimer* timer_;
};

}  // namespace korvan
