/*
 * Shows a modal message box titled with the application title. The icon and button bits of the
 * style are mapped to Qt icons and standard buttons. The clicked button is mapped back to a kId
 * result code.
 */
#include "app/qt/qt_message_presenter.h"

#include <QMessageBox>

#include "support/korvan_app.h"

namespace korvan {

int QtMessagePresenter::Present(const std::string& text, unsigned style) {
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(App().appTitle));
  box.setText(QString::fromStdString(text));
  // Icon bits outside the four known values leave the box without an icon.
  switch (style & kMbIconMask) {
    case kMbIconError: box.setIcon(QMessageBox::Critical); break;
    case kMbIconQuestion: box.setIcon(QMessageBox::Question); break;
    case kMbIconWarning: box.setIcon(QMessageBox::Warning); break;
    case kMbIconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (style & kMbButtonsMask) {
    case kMbOkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case kMbYesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case kMbYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    // Any other button set, kMbOk included, gives a single OK button.
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes: return kIdYes;
    case QMessageBox::No: return kIdNo;
    case QMessageBox::Cancel: return kIdCancel;
    // Ok, and any other result of exec(), is reported as kIdOk.
    default: return kIdOk;
  }
}

}  // namespace korvan
