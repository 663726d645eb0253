#pragma once
// What the main window's logic asks of its face. The desktop's skin window answers with
// pictures, a tray icon and dialogs; the headless station with nothing; tests record the calls.
#include <string>

namespace korvan {

// The main window's buttons, by command id.
enum MainButton : int {
  kButtonLive = 1001,
  kButtonMotion = 1002,
  kButtonStart = 1007,
  kButtonLogs = 1019,
  kButtonSettingsReport = 1020,
  kButtonClearAlarm = 1021,
  kButtonDevices = 1101,
  kButtonPreferences = 1103,
  kButtonAlarm = 1136,
  kButtonMainPage = 1140,
  kButtonSound = 1146,
  kButtonStatus = 1149,
};

// How the Preferences dialog ended.
struct PreferencesOutcome {
  bool accepted = false;            // closed with OK; the preferences hold the edits
  bool webSettingsChanged = false;  // the HTTP Server Settings stored new values
  bool passwordsChanged = false;    // a password was changed (stored at once, OK or not)
};

class IMainView {
 public:
  virtual ~IMainView() = default;

  // Loads the skin; false ends the station (nothing to show the window with).
  virtual bool LoadSkin() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void CloseSplash() = 0;

  virtual void SetButtonInactive(int id, bool inactive) = 0;
  virtual void SetButtonAlternate(int id, bool alternate) = 0;
  virtual void SetButtonOn(int id, bool on) = 0;
  // Why the button is inactive, told in its tip while it is; "" for none. The text is the
  // untranslated English one: the view translates it.
  virtual void SetButtonHint(int id, const std::string& hint) = 0;

  // Shows the live view at `width` x `height` beside the window, or hides it.
  virtual void ShowLive(bool show, int width, int height) = 0;
  // Hides the window into the tray (or minimises it where there is no tray).
  virtual void GoToTray() = 0;
  virtual bool InTray() const = 0;

  // The dialogs behind the buttons; each runs on the view's own terms.
  virtual void ShowAlarmSettings() = 0;
  // Edits the station's preferences and passwords in place.
  virtual PreferencesOutcome RunPreferences() = 0;
  virtual void RunDevices() = 0;
  virtual void ShowLogMenu() = 0;
  // Opens the web server's start page `url` in the browser.
  virtual void OpenMainPage(const std::string& url) = 0;

  // A message for the user: a box on the desktop, a line on standard error headless.
  virtual void Notify(const std::string& text) = 0;
  // Motion raises alarms from now on: the arming countdown ended, or a run or motion detection
  // began without one. The window shows it by its buttons already; a station without one says it.
  virtual void Armed() {}
};

}  // namespace korvan
