#pragma once
// The face of a station without a window: nothing is shown, messages go to standard error.
#include "station/main_view.h"

namespace korvan {

class CHeadlessMainView final : public IMainView {
 public:
  bool LoadSkin() override { return true; }
  void SetCaption(const std::string&) override {}
  void CloseSplash() override {}
  void SetButtonInactive(int, bool) override {}
  void SetButtonAlternate(int, bool) override {}
  void SetButtonOn(int, bool) override {}
  void SetButtonHint(int, const std::string&) override {}
  void ShowLive(bool, int, int) override {}
  void GoToTray() override {}
  bool InTray() const override { return false; }
  void ShowAlarmSettings() override {}
  PreferencesOutcome RunPreferences() override { return {}; }
  void RunDevices() override {}
  void ShowLogMenu() override {}
  void OpenMainPage(const std::string&) override {}
  void Notify(const std::string& text) override;
  void Armed() override;
};

}  // namespace korvan
