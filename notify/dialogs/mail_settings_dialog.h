#pragma once
// "E-mail Settings": the alarm mail's recipients and servers (tried in list order), the
// message's sender, subject and kind, the size limit, the follow-up pictures, and how the
// connection is secured (encryption, login, an extra CA file) and how long a mail may take.
#include <QDialog>
#include <string>
#include <vector>

#include "notify/mail_settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace korvan {

class CAlarmMailChannel;

class CMailSettingsDialog final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpTopic = 640;
  static constexpr const char* kTitle = "E-mail Settings";

  explicit CMailSettingsDialog(const MailSettings& settings, QWidget* parent = nullptr);

  // The settings with the edits made here; blank list entries are dropped.
  MailSettings EditedSettings() const;

  // Runs the dialog; on "OK" the channel takes the edits and stores them. True then.
  static bool Run(CAlarmMailChannel& channel, QWidget* parent);

 private:
  // One editable list: entries, the edit of the selected one, add and delete.
  struct ListControls {
    QListWidget* list = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* add = nullptr;
    QPushButton* remove = nullptr;
  };

  ListControls MakeList(const std::vector<std::string>& entries, int listId, int editId, int addId, int removeId);
  void WireList(const ListControls& controls);
  void AddEntry(const ListControls& controls);
  void RemoveEntry(const ListControls& controls);
  void EnableList(const ListControls& controls);
  void MoveServer(int step);
  void CycleType();
  void ShowType();
  void UpdateEnabling();

  MailSettings settings_;
  std::uint32_t mailType_;
  ListControls recipients_;
  ListControls servers_;
  QToolButton* serverUp_;
  QToolButton* serverDown_;
  QLineEdit* subject_;
  QLineEdit* nick_;
  QLineEdit* ownAddress_;
  QPushButton* type_;
  QCheckBox* sizeLimitOn_;
  QSpinBox* sizeLimit_;
  QCheckBox* continuous_;
  QSpinBox* interval_;
  QCheckBox* seriesLimit_;
  QSpinBox* seriesMax_;
  QComboBox* security_;
  QLineEdit* login_;
  QLineEdit* password_;
  QLineEdit* caFile_;
  QSpinBox* deadline_;
};

}  // namespace korvan
