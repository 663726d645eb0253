/*
 * Tests how dialogs and menus are passed through a CTextTable. Each qualifying text is looked up
 * under the dialog title or menu name, a hyphen and the text, and the title itself goes under
 * "Dialog-<title>". A table without a file gains one record per new key, in child order. A loaded
 * translated table replaces texts on the existing widgets. Each test gets its own file in a fresh
 * temporary directory. FileRecords reads that file back through a second table, so checks see what
 * was written rather than what one table holds in memory.
 */
#include "support/qt/localise_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/dialog_controls.h"
#include "support/text_table.h"

namespace korvan {
namespace {

using test::Control;
using Records = std::vector<std::pair<std::string, std::string>>;

// Builds a T from its text and parent, names it and appends it to the parent's layout, so the
// parent must already have a layout. The object name decides whether LocaliseDialog treats the
// widget as a numbered control.
template <typename T>
T* Add(QWidget* parent, const char* objectName, const QString& text) {
  auto* widget = new T(text, parent);
  widget->setObjectName(QString::fromLatin1(objectName));
  parent->layout()->addWidget(widget);
  return widget;
}

// A small settings dialog: a label, a group with a check box and a radio button inside, an
// id-less label, a disabled button, an empty label, an edit field and an OK button.
std::unique_ptr<QDialog> MakeDialog() {
  auto dialog = std::make_unique<QDialog>();
  dialog->setWindowTitle(QStringLiteral("Alarm Settings"));
  new QVBoxLayout(dialog.get());
  Add<QLabel>(dialog.get(), "ctl1001", QStringLiteral("Sound file:"));
  auto* group = Add<QGroupBox>(dialog.get(), "ctl1002", QStringLiteral("Options"));
  new QVBoxLayout(group);
  Add<QCheckBox>(group, "ctl1003", QStringLiteral("&Play sound"));
  Add<QRadioButton>(group, "ctl1004", QStringLiteral("Once"));
  // This label and the "ctlx" one lack a numeric ctl name, so they are neither recorded nor
  // translated.
  Add<QLabel>(dialog.get(), "", QStringLiteral("No id"));
  Add<QLabel>(dialog.get(), "ctlx", QStringLiteral("Not an id"));
  // Disabled, so it keeps "Browse" even though the translated table holds an entry for it.
  Add<QPushButton>(dialog.get(), "ctl1005", QStringLiteral("Browse"))->setEnabled(false);
  // Empty text, which leaves no record.
  Add<QLabel>(dialog.get(), "ctl1006", QString());
  // The edit field's text is never recorded or replaced.
  auto* edit = new QLineEdit(QStringLiteral("an edit field"), dialog.get());
  edit->setObjectName(QStringLiteral("ctl1007"));
  Add<QPushButton>(dialog.get(), "ctl1", QStringLiteral("OK"));
  return dialog;
}

QLabel* LabelWithoutName(const QDialog& dialog) {
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->objectName().isEmpty()) return label;
  }
  return nullptr;
}

class LocaliseDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array
    // rather than a literal.
    char pattern[] = "/tmp/korvan-localise-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/titles.txt";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  Records FileRecords() const {
    CTextTable reader(path_);
    reader.Load();
    return reader.Entries();
  }

  std::string dir_;
  std::string path_;
};

TEST_F(LocaliseDialogTest, FirstOpeningRecordsTitleAndQualifyingControlsInChildOrder) {
  CTextTable table(path_);
  // There is no file yet, so Load fails, the table starts empty and every lookup below is a miss.
  EXPECT_FALSE(table.Load());
  auto dialog = MakeDialog();
  LocaliseDialog(dialog.get(), table);

  const Records expected = {
      {"Dialog-Alarm Settings", "Alarm Settings"},
      {"Alarm Settings-Sound file:", "Sound file:"},
      {"Alarm Settings-Options", "Options"},
      {"Alarm Settings-&Play sound", "&Play sound"},
      {"Alarm Settings-Once", "Once"},
      {"Alarm Settings-OK", "OK"},
  };
  // Missing from the list: both unnumbered labels, the disabled button, the empty label and the
  // edit field. The group's own text comes before the check box and radio button inside it.
  EXPECT_EQ(FileRecords(), expected);
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Alarm Settings");

  // A second dialog of the same title finds every key already in the table.
  auto again = MakeDialog();
  LocaliseDialog(again.get(), table);
  EXPECT_EQ(FileRecords(), expected);
}

TEST_F(LocaliseDialogTest, TranslatedTableReplacesTexts) {
  {
    // Each Lookup of an unknown key stores the value passed in. The writer goes out of scope
    // before the table below loads the file.
    CTextTable writer(path_);
    for (const auto& [key, text] : Records{{"Dialog-Alarm Settings", "Alarmeinstellungen"},
                                           {"Alarm Settings-Options", "Optionen"},
                                           {"Alarm Settings-&Play sound", "Ton &abspielen"},
                                           {"Alarm Settings-Browse", "Durchsuchen"},
                                           {"Alarm Settings-No id", "Keine Nummer"}}) {
      std::string value = text;
      writer.Lookup(key, value);
    }
  }
  CTextTable table(path_);
  ASSERT_TRUE(table.Load());
  auto dialog = MakeDialog();
  LocaliseDialog(dialog.get(), table);

  EXPECT_EQ(dialog->windowTitle().toStdString(), "Alarmeinstellungen");
  EXPECT_EQ(Control<QGroupBox>(*dialog, "ctl1002")->title().toStdString(), "Optionen");
  EXPECT_EQ(Control<QCheckBox>(*dialog, "ctl1003")->text().toStdString(), "Ton &abspielen");
  // This label has no entry, so it keeps its text.
  EXPECT_EQ(Control<QLabel>(*dialog, "ctl1001")->text().toStdString(), "Sound file:");
  // Disabled and id-less controls keep their texts even when the table knows them.
  EXPECT_EQ(Control<QPushButton>(*dialog, "ctl1005")->text().toStdString(), "Browse");
  EXPECT_EQ(LabelWithoutName(*dialog)->text().toStdString(), "No id");
  EXPECT_EQ(Control<QLineEdit>(*dialog, "ctl1007")->text().toStdString(), "an edit field");
}

TEST_F(LocaliseDialogTest, MenuItemsAreTranslatedAndKeepTheirActions) {
  {
    CTextTable writer(path_);
    std::string text = "Protokoll leeren";
    writer.Lookup("Log Menu-Clear log", text);
  }
  CTextTable table(path_);
  ASSERT_TRUE(table.Load());

  QMenu menu;
  QAction* clear = menu.addAction(QStringLiteral("Clear log"));
  clear->setData(42);
  clear->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
  int triggered = 0;
  QObject::connect(clear, &QAction::triggered, [&triggered] { ++triggered; });
  // The separator has no text and leaves no record.
  menu.addSeparator();
  QMenu* sub = menu.addMenu(QStringLiteral("More"));
  // Only the submenu's title "More" is looked up; its items are neither translated nor recorded.
  sub->addAction(QStringLiteral("Deep item"));

  LocaliseMenu(&menu, "Log Menu", table);

  EXPECT_EQ(clear->text().toStdString(), "Protokoll leeren");
  EXPECT_EQ(clear->data().toInt(), 42);
  // The same QAction is changed in place, so its data, shortcut and connected slot all survive.
  EXPECT_EQ(clear->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
  clear->trigger();
  EXPECT_EQ(triggered, 1);
  EXPECT_EQ(FileRecords(),
            (Records{{"Log Menu-Clear log", "Protokoll leeren"}, {"Log Menu-More", "More"}}));
}

}  // namespace
}  // namespace korvan
