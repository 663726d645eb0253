#pragma once
// The desktop face of the main window: the skin window, its tray icon, the live view, the
// countdown window and the alarm settings window, all driven by the toolkit-free main window
// logic and feeding the user's clicks back to it.
#include <QObject>
#include <functional>
#include <memory>

#include "station/main_view.h"

namespace korvan {

class CAlarmSettingsDialog;
class CCountdownWindow;
class CDesktopOpener;
class CStationController;
class CLiveWindow;
class CSkinWindow;
class CTrayIcon;
class ICaptureUi;
class ICountdownView;
class ISplashScreen;

class CQtMainView final : public QObject, public IMainView {
  Q_OBJECT

 public:
  // Whether the desktop offers a notification area to hide into.
  using TrayAvailability = std::function<bool()>;

  // `trayAvailable` defaults to asking the desktop.
  CQtMainView(ISplashScreen* splash, ICaptureUi* captureUi, TrayAvailability trayAvailable = {});
  ~CQtMainView() override;

  ICountdownView* CountdownView();
  // Links the logic; before its Initialise.
  void Attach(CStationController& dlg);
  // Drops the windows that show the logic's parts; after its Close, before it goes.
  void Detach();

  CSkinWindow& Window() { return *window_; }
  // The tray icon with its shell menu; none before Attach.
  CTrayIcon* Tray() const { return tray_.get(); }

  bool LoadSkin() override;
  void SetCaption(const std::string& caption) override;
  void CloseSplash() override;
  void SetButtonInactive(int id, bool inactive) override;
  void SetButtonAlternate(int id, bool alternate) override;
  void SetButtonOn(int id, bool on) override;
  void SetButtonHint(int id, const std::string& hint) override;
  void ShowLive(bool show, int width, int height) override;
  void GoToTray() override;
  bool InTray() const override { return inTray_; }
  void ShowAlarmSettings() override;
  PreferencesOutcome RunPreferences() override;
  void RunDevices() override;
  void ShowLogMenu() override;
  void OpenMainPage(const std::string& url) override;
  void Notify(const std::string& text) override;

 Q_SIGNALS:
  // The user asked to end the program (window close box or the tray's "Exit").
  void exitRequested();

 private:
  void BackFromTray();
  void PlaceLive();
  // "Images" of the log menu: the published archive page, else the archive folder.
  void ShowImages();

  ISplashScreen* splash_;
  ICaptureUi* captureUi_;
  TrayAvailability trayAvailable_;
  CStationController* dlg_ = nullptr;
  std::unique_ptr<CSkinWindow> window_;
  std::unique_ptr<CCountdownWindow> countdown_;
  std::unique_ptr<CLiveWindow> live_;
  std::unique_ptr<CAlarmSettingsDialog> alarmSettings_;
  std::unique_ptr<CTrayIcon> tray_;
  std::unique_ptr<CDesktopOpener> opener_;
  bool inTray_ = false;
};

}  // namespace korvan
