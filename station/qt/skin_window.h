#pragma once
// The station's main window face: the skin background with its twelve buttons, painted in one
// pass. The window only reports what the user does (commands, help, minimise, close); the main
// window logic decides what happens.
#include <QImage>
#include <QWidget>
#include <array>
#include <string>

#include "station/skin_layout.h"

namespace korvan {

class CSkinButton;

class CSkinWindow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 610;

  explicit CSkinWindow(QWidget* parent = nullptr);

  // Loads "buttons.txt", the twelve button pictures and the background from `skinDir` (ending
  // in '/'). Every button is attempted; false when any picture or the background could not be
  // read, with the files named in LastError(). On success the client area is fixed to the
  // background's size and "motD", "live", "Sound" and "Alarm C" start inactive.
  bool LoadSkin(const std::string& skinDir);
  const std::string& LastError() const { return error_; }

  // The button with command id `id`, nullptr for an unknown id or before LoadSkin.
  CSkinButton* Button(int id) const;

  // Lets the next close event through (the closing sequence has run).
  void CloseForGood();

 Q_SIGNALS:
  void command(int id);
  void helpRequested();
  void minimiseRequested();
  void closeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::array<CSkinButton*, kSkinButtonCount> buttons_{};
  QImage background_;
  std::string error_;
  bool closing_ = false;
};

}  // namespace korvan
