# Precompiled headers: the standard, Qt and test-framework headers that most files of a target
# include are parsed once per target instead of once per file, which roughly halves a fresh
# build on a small machine.
set(KORVAN_PCH_STANDARD <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio>
    <cstring> <functional> <map> <memory> <mutex> <optional> <span> <string> <string_view>
    <utility> <vector>)
set(KORVAN_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QGroupBox>
    <QHBoxLayout> <QLabel> <QLineEdit> <QPushButton> <QSpinBox> <QTimer> <QVBoxLayout> <QWidget>)
set(KORVAN_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

