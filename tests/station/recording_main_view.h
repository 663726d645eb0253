/*
 * Each IMainView call is kept in a public field for the test to read. Button states go into maps
 * keyed by command id, one-off actions into counters, and pages and notices into lists in call
 * order.
 */
#pragma once
// A main window face that remembers what the logic showed on it.
#include <map>
#include <string>
#include <vector>

#include "station/main_view.h"

namespace korvan::test {

class CRecordingMainView : public IMainView {
 public:
  // A test sets skinLoads to false to make the skin load fail.
  bool LoadSkin() override { return skinLoads; }
  void SetCaption(const std::string& text) override { caption = text; }
  void CloseSplash() override { ++splashClosed; }
  void SetButtonInactive(int id, bool value) override { inactive[id] = value; }
  void SetButtonAlternate(int id, bool value) override { alternate[id] = value; }
  void SetButtonOn(int id, bool value) override { on[id] = value; }
  void SetButtonHint(int id, const std::string& text) override { hint[id] = text; }
  // The two size arguments are ignored; only whether the live view is shown is kept.
  void ShowLive(bool show, int, int) override { liveShown = show; }
  void GoToTray() override { inTray = true; }
  bool InTray() const override { return inTray; }
  void ShowAlarmSettings() override { ++alarmSettingsShown; }
  // Preferences yields a default outcome, while Devices and the log menu do nothing.
  PreferencesOutcome RunPreferences() override { return {}; }
  void RunDevices() override {}
  void ShowLogMenu() override {}
  void OpenMainPage(const std::string& url) override { openedPages.push_back(url); }
  void Notify(const std::string& text) override { notices.push_back(text); }
  void Armed() override { ++armings; }

  bool skinLoads = true;
  std::string caption;
  int splashClosed = 0;
  // Each map keeps the last value set per button id, and an id never set has no entry.
  std::map<int, bool> inactive;
  std::map<int, bool> alternate;
  std::map<int, bool> on;
  std::map<int, std::string> hint;
  bool liveShown = false;
  bool inTray = false;
  int alarmSettingsShown = 0;
  int armings = 0;
  std::vector<std::string> notices;
  std::vector<std::string> openedPages;
};

}  // namespace korvan::test
