/*
 * Builds the shell menu once in the constructor and, on Add, a notification-area icon that carries
 * it. Every menu choice and a plain click on the icon go through Trigger, which opens the maker's
 * site itself and turns the other three commands into signals after the shell check. RefreshMenu
 * runs each time the menu is about to show.
 */
#include "station/qt/tray_icon.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QPixmap>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QUrl>

#include "support/camera_suffix.h"
#include "support/korvan_app.h"
#include "station/preferences.h"
#include "support/qt/localise_dialog.h"
#include "support/station_file.h"
#include "support/text_table.h"

namespace korvan {
namespace {

constexpr const char* kMenuName = "Shell Menu";
constexpr std::int64_t kMaxIconFileBytes = 4 * 1024 * 1024;

void OpenWithDesktop(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

}  // namespace

QIcon ProgramIcon() {
  // Read through the station's file reader (Qt would block on a FIFO in its place), and once: the
  // window and the tray both ask, and a refused file is named once.
  static const std::vector<std::uint8_t> png = [] {
    std::vector<std::uint8_t> bytes;
    ReadStationFile(GetAppDir() + "korvan.png", bytes, kMaxIconFileBytes);
    return bytes;
  }();
  // Only the file's bytes are kept; the pixmap and icon are built again on each call, and an
  // unreadable or undecodable file falls back to the style's computer icon.
  QPixmap pixmap;
  if (!png.empty() && pixmap.loadFromData(png.data(), static_cast<uint>(png.size()))) {
    return QIcon(pixmap);
  }
  return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
}

CTrayIcon::CTrayIcon(LiveStateSource liveState, ShellCheck shellCheck, UrlOpener opener,
                     QObject* parent)
    : QObject(parent),
      liveState_(std::move(liveState)),
      shellCheck_(std::move(shellCheck)),
      opener_(opener ? std::move(opener) : OpenWithDesktop),
      menu_(std::make_unique<QMenu>()) {
  AddItem("&Korvan...", kCmdMakerSite);
  menu_->addSeparator();
  live_ = AddItem("&Live video", kCmdLiveVideo);
  live_->setCheckable(true);
  AddItem("&Show", kCmdShow);
  menu_->addSeparator();
  AddItem("E&xit", kCmdExit);
  menu_->setDefaultAction(live_);
  // Skipped when the application has no text table, leaving the items with the Latin-1 English
  // texts given above.
  if (App().textTable) LocaliseMenu(menu_.get(), kMenuName, *App().textTable);
  connect(menu_.get(), &QMenu::aboutToShow, this, &CTrayIcon::RefreshMenu);
}

CTrayIcon::~CTrayIcon() = default;

QAction* CTrayIcon::AddItem(const char* text, int commandId) {
  QAction* action = menu_->addAction(QString::fromLatin1(text));
  // The id is both stored on the action and captured by the slot, so a chosen item reaches Trigger
  // just as an outside call with that id would.
  action->setData(commandId);
  connect(action, &QAction::triggered, this, [this, commandId] { Trigger(commandId); });
  return action;
}

bool CTrayIcon::Available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

QString CTrayIcon::ToolTip() const {
  return QString::fromStdString(ResolveCameraSuffix("Korvan #CAM"));
}

bool CTrayIcon::Add() {
  if (!Available()) return false;
  // The icon is made on the first Add only; later calls just show it again, so the tool tip keeps
  // the text from that first call.
  if (icon_ == nullptr) {
    icon_ = new QSystemTrayIcon(ProgramIcon(), this);
    icon_->setToolTip(ToolTip());
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
              // Only a plain activation shows the window; any other activation reason does nothing
              // here.
              if (reason == QSystemTrayIcon::Trigger) Trigger(kCmdShow);
            });
  }
  icon_->show();
  return true;
}

void CTrayIcon::Remove() {
  // Hides without deleting, so a later Add reuses the same icon and menu.
  if (icon_ != nullptr) icon_->hide();
}

bool CTrayIcon::Visible() const { return icon_ != nullptr && icon_->isVisible(); }

void CTrayIcon::RefreshMenu() {
  // Without a source both flags are false: the live item shows unchecked and disabled.
  const LiveState state = liveState_ ? liveState_() : LiveState{};
  live_->setChecked(state.shown);
  live_->setEnabled(state.running);
}

void CTrayIcon::Trigger(int commandId) {
  if (commandId == kCmdMakerSite) {
    // The web site is harmless to open, so it needs no shell password.
    opener_(QString::fromStdString(LoadMakerUrl()));
    return;
  }
  // Ids outside the menu are dropped before the shell check, so they never ask for the password.
  if (commandId != kCmdLiveVideo && commandId != kCmdShow && commandId != kCmdExit) return;
  if (shellCheck_ && !shellCheck_()) return;
  if (commandId == kCmdLiveVideo) {
    Q_EMIT liveToggleRequested();
  } else if (commandId == kCmdShow) {
    Q_EMIT showRequested();
  } else {
    Q_EMIT exitRequested();
  }
}

}  // namespace korvan
