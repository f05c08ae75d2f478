// The main of every Qt test executable: a QApplication for the whole run
// (widgets need one), then GoogleTest. The tests run on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise (CTest's discovery of the
// tests runs the executable without the tests' environment).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
