#include <gtest/gtest.h>

#include <QApplication>

// Every GUI test process runs one QApplication on the offscreen platform, so the tests need no
// display and windows can be shown, painted and driven with Qt Test.
int main(int argc, char** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
