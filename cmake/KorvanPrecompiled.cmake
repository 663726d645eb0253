# Precompiled headers: the standard, Qt and test-framework headers that most files of a target
# include are parsed once per target instead of once per file.
set(KORVAN_PCH_STANDARD <algorithm> <array> <atomic> <chrono> <cstddef> <cstdint> <cstdio>
    <cstring> <functional> <map> <memory> <mutex> <optional> <span> <string> <string_view>
    <utility> <vector>)
set(KORVAN_PCH_QT <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QGroupBox>
    <QHBoxLayout> <QLabel> <QLineEdit> <QPushButton> <QSpinBox> <QTimer> <QVBoxLayout> <QWidget>)
set(KORVAN_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

function(korvan_precompile target)
  target_precompile_headers(${target} PRIVATE ${ARGN})
  # GCC 12 loses the system-header mark of precompiled headers and then reports the library's
  # own inlined std::string copies as out of bounds or overflowing (false alarms that newer
  # compilers dropped); the sanitizer build still checks every access for real.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow
                                             -Wno-stringop-overread -Wno-restrict)
  endif()
endfunction()
