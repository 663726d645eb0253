// Entry point of the GUI test binary: widgets need a QApplication before any test runs. The
// other test binaries take their main from GoogleTest and do not see Qt.
#if defined(QT_WIDGETS_LIB)
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  // Tests never need a display; test discovery at build time runs without ctest's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
#endif
