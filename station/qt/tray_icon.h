#pragma once
// The station's icon in the notification area while the main window is hidden, with its shell
// menu. The icon only reports the user's choices; the main window carries them out.
#include <QIcon>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace korvan {

// The program's icon: "korvan.png" in the station directory, else a stock icon.
QIcon ProgramIcon();

class CTrayIcon final : public QObject {
  Q_OBJECT

 public:
  // Shell menu command ids.
  static constexpr int kCmdMakerSite = 32792;
  static constexpr int kCmdLiveVideo = 32793;
  static constexpr int kCmdShow = 32791;
  static constexpr int kCmdExit = 32790;

  struct LiveState {
    bool shown = false;    // "&Live video" checked
    bool running = false;  // "&Live video" enabled
  };
  // The state of the live view when the menu opens.
  using LiveStateSource = std::function<LiveState()>;
  // Called before Show, Live video and Exit; false refuses the command (the shell password
  // was not given).
  using ShellCheck = std::function<bool()>;
  // Opens a web address; the default hands it to the desktop.
  using UrlOpener = std::function<void(const QString&)>;

  CTrayIcon(LiveStateSource liveState, ShellCheck shellCheck, UrlOpener opener = {},
            QObject* parent = nullptr);
  ~CTrayIcon() override;

  // Whether the desktop has a notification area at all.
  static bool Available();

  // Puts the icon into the notification area; false when there is none.
  bool Add();
  void Remove();
  bool Visible() const;

  QString ToolTip() const;

  // The shell menu, brought up to date with the live view's state as it is shown.
  QMenu* Menu() const { return menu_.get(); }
  void RefreshMenu();

  // Carries out a shell menu command as if it had been chosen.
  void Trigger(int commandId);

 Q_SIGNALS:
  void showRequested();
  void liveToggleRequested();
  void exitRequested();

 private:
  QAction* AddItem(const char* text, int commandId);

  LiveStateSource liveState_;
  ShellCheck shellCheck_;
  UrlOpener opener_;
  std::unique_ptr<QMenu> menu_;
  QAction* live_ = nullptr;
  QSystemTrayIcon* icon_ = nullptr;  // child of this object, created when first added
};

}  // namespace korvan
