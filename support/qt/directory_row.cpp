/*
 * Builds a directory row: a path edit and a folder-icon browse button side by side, with the edit
 * taking the spare width.
 */
#include "support/qt/directory_row.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace korvan {

DirectoryRow MakeDirectoryRow(QWidget* parent, const std::string& path, const char* browseTip) {
  DirectoryRow row;
  row.edit = new QLineEdit(QString::fromStdString(path), parent);
  row.edit->setObjectName(QStringLiteral("ctl1025"));
  row.edit->setMinimumWidth(320);
  row.browse = new QPushButton(parent);
  row.browse->setObjectName(QStringLiteral("ctl1024"));
  row.browse->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
  row.browse->setToolTip(QString::fromLatin1(browseTip));
  // The button is fixed at 28 pixels wide and the edit's preferred height plus 2, so it never
  // grows with the row. The stretch factor 1 below gives all extra width to the edit.
  row.browse->setFixedSize(28, row.edit->sizeHint().height() + 2);
  row.row = new QHBoxLayout;
  row.row->addWidget(row.edit, 1);
  row.row->addWidget(row.browse);
  return row;
}

}  // namespace korvan
