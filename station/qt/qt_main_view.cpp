/*
 * Implements the main view with Qt. The skin window, the countdown window and the desktop opener
 * exist from construction. The live window, the alarm settings dialog and the tray icon exist only
 * between Attach and Detach, because they are built on parts of the CStationController. Clicks
 * from the skin window and the tray go back to the controller through dlg_, and the controller
 * drives buttons, the live view, the tray and the dialogs through the IMainView methods. inTray_
 * records whether the window is hidden behind the tray icon; GoToTray and BackFromTray each return
 * at once when the state is already theirs.
 */
#include "station/qt/qt_main_view.h"

#include <QFileInfo>
#include <QMenu>
#include <QUrl>
#include <utility>

#include "alarm/dialogs/alarm_settings_dialog.h"
#include "archive/dialogs/video_log_dialog.h"
#include "archive/dialogs/video_log_settings_dialog.h"
#include "archive/dialogs/devices_dialog.h"
#include "support/korvan_app.h"
#include "support/messages.h"
#include "station/splash_screen.h"
#include "detect/dialogs/countdown_window.h"
#include "detect/dialogs/detection_windows_dialog.h"
#include "detect/dialogs/mask_editor_dialog.h"
#include "detect/dialogs/schedule_dialog.h"
#include "notify/dialogs/mail_settings_dialog.h"
#include "notify/dialogs/upload_settings_dialog.h"
#include "station/dialogs/preferences_dialog.h"
#include "station/dialogs/shell_protection_dialog.h"
#include "station/dialogs/tray_notice_dialog.h"
#include "station/station_controller.h"
#include "station/qt/desktop_opener.h"
#include "station/qt/live_window.h"
#include "station/qt/skin_button.h"
#include "station/qt/skin_window.h"
#include "station/qt/tray_icon.h"
#include "support/qt/localise_dialog.h"
#include "web/dialogs/http_server_settings_dialog.h"
#include "web/dialogs/web_events_dialog.h"

namespace korvan {
namespace {

// What the desktop could not open, with the place itself, to be opened by hand. The place is
// not part of the translated text.
void TellNotOpened(const char* text, const std::string& place, unsigned icon = kMbIconWarning) {
  ShowMessage(Translate(text, "Message") + "\n" + place, kMbOk | icon, false);
}

}  // namespace

CQtMainView::CQtMainView(ISplashScreen* splash, ICaptureUi* captureUi,
                         TrayAvailability trayAvailable)
    : splash_(splash),
      captureUi_(captureUi),
      trayAvailable_(trayAvailable ? std::move(trayAvailable) : &CTrayIcon::Available),
      window_(std::make_unique<CSkinWindow>()),
      countdown_(std::make_unique<CCountdownWindow>(window_.get())),
      opener_(std::make_unique<CDesktopOpener>()) {
  window_->setWindowIcon(ProgramIcon());
}

CQtMainView::~CQtMainView() {
  // Only a view that was attached and not detached still has a tray icon to take off the desktop.
  if (tray_) tray_->Remove();
}

ICountdownView* CQtMainView::CountdownView() { return countdown_.get(); }

void CQtMainView::Attach(CStationController& dlg) {
  dlg_ = &dlg;
  // The live window needs the controller's live frame, so it can only be made here and not in the
  // constructor.
  live_ = std::make_unique<CLiveWindow>(dlg.LiveFrame(), window_.get());
  connect(live_.get(), &CLiveWindow::closedByUser, this, [this] { dlg_->OnLiveClosed(); });

  alarmSettings_ = std::make_unique<CAlarmSettingsDialog>(dlg.Sequencer(), dlg.Log(), window_.get());
  CMotionDetector& detector = dlg.Pipeline().Detector();
  // These hooks hold the controller and the detector by reference; they stay valid because Detach
  // drops the dialog before the controller goes.
  alarmSettings_->openMasking = [this, &dlg, &detector] {
    RunMaskingCommand(detector, dlg.Pipeline().Proc().SmallImage().View(), alarmSettings_.get());
  };
  alarmSettings_->openSensitivity = [this, &detector] { EditWindows(detector, App(), alarmSettings_.get()); };
  alarmSettings_->openSchedule = [this, &dlg] {
    CScheduleDialog::Edit(dlg.Pipeline().DetectionSchedule(), alarmSettings_.get());
  };
  alarmSettings_->openMailSettings = [this, &dlg] { CMailSettingsDialog::Run(dlg.Mail(), alarmSettings_.get()); };
  alarmSettings_->openFtpSettings = [this, &dlg] {
    CUploadSettingsDialog::Edit(dlg.FtpUpload(), alarmSettings_.get());
  };
  // The flag is an atomic, read and written with load and store.
  alarmSettings_->detectionEnabled = [&dlg] { return dlg.Pipeline().Proc().detectionEnabled.load(); };
  alarmSettings_->setDetectionEnabled = [&dlg](bool on) { dlg.Pipeline().Proc().detectionEnabled.store(on); };
  // On close the alarm settings are always applied. The frame size is reapplied only when the
  // small image changed, a device is chosen and the controller is not running.
  alarmSettings_->closed = [&dlg](bool smallImageChanged) {
    dlg.ApplyAlarmSettings();
    if (smallImageChanged && dlg.Devices().Device() != nullptr && !dlg.Running()) {
      dlg.Pipeline().ApplyFrameSize(*dlg.Devices().Device(), dlg.Alarm().smallImage);
    }
    dlg.OnAlarmSettingsClosed();
  };

  tray_ = std::make_unique<CTrayIcon>(
      [&dlg] { return CTrayIcon::LiveState{dlg.LiveShown(), dlg.Running()}; },
      [this, &dlg] {
        // The second callback answers true at once when shell security is off; otherwise its
        // answer is that of the shell protection dialog, asked with the shell password.
        if (!dlg.Prefs().shellSecurity) return true;
        return CShellProtectionDlg::Ask(dlg.Passwords().shell, window_.get());
      });
  connect(tray_.get(), &CTrayIcon::showRequested, this, [this] { BackFromTray(); });
  connect(tray_.get(), &CTrayIcon::liveToggleRequested, this, [this] { dlg_->ToggleLive(); });
  connect(tray_.get(), &CTrayIcon::exitRequested, this, [this] { Q_EMIT exitRequested(); });

  // Every skin button's command goes to the controller by its id.
  connect(window_.get(), &CSkinWindow::command, this, [this](int id) { dlg_->OnCommand(id); });
  // Minimising goes to the tray; the close box asks for the program to end rather than closing the
  // window.
  connect(window_.get(), &CSkinWindow::minimiseRequested, this, [this] { GoToTray(); });
  connect(window_.get(), &CSkinWindow::closeRequested, this, [this] { Q_EMIT exitRequested(); });
}

void CQtMainView::Detach() {
  // The icon is removed before it is destroyed, and the parts whose callbacks use dlg are dropped
  // before dlg_ is cleared.
  if (tray_) tray_->Remove();
  tray_.reset();
  alarmSettings_.reset();
  live_.reset();
  dlg_ = nullptr;
}

bool CQtMainView::LoadSkin() {
  // The window is shown only after the skin loaded, so a failed load never shows an empty window.
  if (!window_->LoadSkin(App().appDir + "skin/")) return false;
  window_->show();
  return true;
}

void CQtMainView::SetCaption(const std::string& caption) {
  window_->setWindowTitle(QString::fromStdString(caption));
}

void CQtMainView::CloseSplash() {
  if (splash_ != nullptr) splash_->Close();
}

void CQtMainView::SetButtonInactive(int id, bool inactive) {
  // Ids with no button in the skin are ignored here and in the setters below.
  if (CSkinButton* button = window_->Button(id)) button->SetInactive(inactive);
}

void CQtMainView::SetButtonAlternate(int id, bool alternate) {
  if (CSkinButton* button = window_->Button(id)) button->SetAlternate(alternate);
}

void CQtMainView::SetButtonOn(int id, bool on) {
  if (CSkinButton* button = window_->Button(id)) button->SetOn(on);
}

void CQtMainView::SetButtonHint(int id, const std::string& hint) {
  // An empty hint is passed on untranslated, which leaves the button without a tip while it is
  // inactive.
  if (CSkinButton* button = window_->Button(id)) button->SetInactiveHint(hint.empty() ? hint : Translate(hint, "Tip"));
}

void CQtMainView::PlaceLive() {
  const QRect frame = window_->frameGeometry();
  // Places the live window one pixel to the right of the main window's outer frame, with their
  // tops level.
  live_->move(frame.topRight() + QPoint(1, 0));
}

void CQtMainView::ShowLive(bool show, int width, int height) {
  // Before Attach or after Detach there is no live window, and the call does nothing.
  if (!live_) return;
  if (!show) {
    live_->hide();
    return;
  }
  // Size, then place, then show, so the window appears at its final size and place.
  live_->SetLiveSize(width, height);
  PlaceLive();
  live_->show();
}

void CQtMainView::GoToTray() {
  if (inTray_) return;
  // Asked on every call, so the result follows the desktop as it is at that moment.
  if (!trayAvailable_()) {
    // Without a tray the window minimises as any other and stays on the task bar.
    window_->showMinimized();
    return;
  }
  CTrayNoticeDlg::RunUnlessSuppressed(window_.get());
  tray_->Add();
  window_->showMinimized();
  window_->hide();
  // The countdown hides too, so nothing of the program stays on screen but the tray icon.
  countdown_->hide();
  inTray_ = true;
}

void CQtMainView::BackFromTray() {
  if (!inTray_) return;
  window_->showNormal();
  window_->raise();
  window_->activateWindow();
  // A countdown that went on in the tray comes back with the window, above it.
  countdown_->ShowIfRunning();
  tray_->Remove();
  inTray_ = false;
}

void CQtMainView::ShowAlarmSettings() {
  alarmSettings_->show();
  alarmSettings_->raise();
}

PreferencesOutcome CQtMainView::RunPreferences() {
  PreferencesDialogHooks hooks;
  // The hook reads dlg_ when it runs, not when it is made.
  hooks.httpSettings = [this](QWidget* parent) {
    CStationController& dlg = *dlg_;
    HttpServerSettingsHooks httpHooks;
    httpHooks.configureLogging = [&dlg](QWidget* owner) {
      WebAccessLogSettings log = dlg.WebStation().AccessLog().Settings();
      if (RunWebEventsDialog(owner, log)) dlg.WebStation().SetAccessLogSettings(log);
    };
    // The dialog edits a copy; the controller reloads its web settings only when the dialog
    // reports a change.
    WebServerSettings settings = dlg.Web();
    const bool changed = CHttpServerSettingsDlg::Run(settings, parent, std::move(httpHooks));
    if (changed) dlg.ReloadWebSettings();
    return changed;
  };
  const PreferencesDialogResult result =
      CPreferencesDlg::Run(dlg_->Prefs(), dlg_->Passwords(), window_.get(), std::move(hooks));
  // Only the three flags of the dialog's result are passed on, as the view's own outcome type.
  PreferencesOutcome outcome;
  outcome.accepted = result.accepted;
  outcome.webSettingsChanged = result.webSettingsChanged;
  outcome.passwordsChanged = result.passwordsChanged;
  return outcome;
}

void CQtMainView::RunDevices() {
  CStationController& dlg = *dlg_;
  DevicesDialogHooks hooks;
  // Skipped when no device is chosen, as in the alarm settings' close hook.
  hooks.applyFrameSize = [&dlg] {
    if (dlg.Devices().Device() != nullptr) dlg.Pipeline().ApplyFrameSize(*dlg.Devices().Device(), dlg.Alarm().smallImage);
  };
  hooks.configureVideoLog = [&dlg, this] { RunVideoLogSettings(dlg.VideoLog(), window_.get()); };
  hooks.emptyVideoLog = [&dlg] { dlg.VideoLog().EmptyVideoLog(); };
  hooks.imageSettingsChanged = [&dlg] { dlg.ReloadImageSettings(); };
  ArchiveSwitches switches = dlg.Archive();
  CDevicesDialog::Run({dlg.Devices(), captureUi_, dlg.JpgArchive(), dlg.Events(), dlg.VideoLog().Directory()},
                      switches, std::move(hooks), window_.get());
}

void CQtMainView::ShowLogMenu() {
  QMenu menu(window_.get());
  menu.setObjectName("menu215");
  QAction* video = menu.addAction("&Video");
  QAction* images = menu.addAction("&Images");
  LocaliseMenu(&menu, "Log Menu", *App().textTable);
  CSkinButton* logs = window_->Button(kButtonLogs);
  // The menu opens below the Logs button's bottom-left corner, or at the mouse pointer when the
  // skin has no such button.
  const QPoint below = logs != nullptr ? logs->mapToGlobal(QPoint(0, logs->height())) : QCursor::pos();
  // exec blocks until the user picks an entry or dismisses the menu; a dismissal returns null,
  // which matches neither action.
  QAction* chosen = menu.exec(below);
  if (chosen == images) {
    ShowImages();
  } else if (chosen == video) {
    CVideoLogDialog::Run(dlg_->VideoLog(), window_.get());
  }
}

void CQtMainView::ShowImages() {
  const std::string page = dlg_->WebStation().ImagesPageUrl();
  // The published archive page is preferred; an empty address means there is none.
  if (!page.empty()) {
    OpenMainPage(page);
    return;
  }
  const std::string dir = dlg_->JpgArchive().dir;
  // Checked first, so a missing folder is reported as such and not as a failure of the opener.
  if (!QFileInfo(QString::fromStdString(dir)).isDir()) {
    // Nothing to open: the desktop's answer would blame the file manager.
    TellNotOpened("There are no archived pictures yet. Their folder will be:", dir, kMbIconInformation);
    return;
  }
  opener_->Open(QUrl::fromLocalFile(QString::fromStdString(dir)),
                [dir] { TellNotOpened("No file manager could be started. Open this folder by hand:", dir); });
}

void CQtMainView::OpenMainPage(const std::string& url) {
  // The address is captured by value for the same reason: the opener may report its failure later,
  // from its poll.
  opener_->Open(QUrl(QString::fromStdString(url)),
                [url] { TellNotOpened("No web browser could be started. Open this address by hand:", url); });
}

void CQtMainView::Notify(const std::string& text) { ShowMessage(text, kMbOk | kMbIconWarning, true); }

}  // namespace korvan
