#pragma once
// Answers the modal dialogs that one call opens one after another, a step per dialog in the
// order they open (Qt: include only from tests under qt/ or dialogs/). A dialog beyond the
// script, or one a step left open, is cancelled and fails the test, so a test never hangs in a
// modal loop and an unexpected dialog is never missed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace korvan::test {

class CModalScript {
 public:
  // Looks at the dialog and closes it.
  using Step = std::function<void(QWidget& dialog)>;

  explicit CModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start();
  }
  CModalScript(const CModalScript&) = delete;
  CModalScript& operator=(const CModalScript&) = delete;

  // Every step has answered its dialog.
  bool Done() const { return next_ == steps_.size(); }

  // A step that presses the button `name` ("ctl1" OK, "ctl2" Cancel) after `look`.
  static Step Press(const char* name, std::function<void(QWidget&)> look = {}) {
    return [name, look = std::move(look)](QWidget& dialog) {
      if (look) look(dialog);
      auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
      ASSERT_NE(button, nullptr) << name;
      button->click();
    };
  }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    if (modal == last_) {
      ADD_FAILURE() << "the step left \"" << modal->windowTitle().toStdString() << "\" open";
      Cancel(*modal);
      return;
    }
    last_ = modal;
    if (next_ == steps_.size()) {
      ADD_FAILURE() << "unexpected dialog \"" << modal->windowTitle().toStdString() << "\"";
      Cancel(*modal);
      return;
    }
    steps_[next_++](*modal);
  }

  static void Cancel(QWidget& modal) {
    if (auto* dialog = qobject_cast<QDialog*>(&modal)) {
      dialog->reject();
    } else {
      modal.close();
    }
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  QPointer<QWidget> last_;
  QTimer timer_;
};

}  // namespace korvan::test
