#include "Fixtures/OffscreenGuiApplication.h"

#include <QCoreApplication>
#include <QGuiApplication>

void EnsureOffscreenGuiApplication()
{
  if (QCoreApplication::instance())
    return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "orvalix_core_tests";
  static char* argv[] = {name, nullptr};
  // Never freed: the application lives as long as the process.
  static QGuiApplication* const application = new QGuiApplication(argc, argv);
  (void)application;
}
