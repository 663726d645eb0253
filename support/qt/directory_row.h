#pragma once
// The "directory" row of the archive and log dialogs: the path edit (id 1025) and, beside it, a
// small browse button (id 1024) with a folder icon.
#include <string>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace korvan {

struct DirectoryRow {
  QHBoxLayout* row = nullptr;
  QLineEdit* edit = nullptr;
  QPushButton* browse = nullptr;
};

// `browseTip` is the button's tool tip (the folder picker's title); the caller adds the row to its
// layout and sets the edit's length limit and read-only state where it needs them.
DirectoryRow MakeDirectoryRow(QWidget* parent, const std::string& path, const char* browseTip);

}  // namespace korvan
