/*
 * Creates a QGuiApplication on demand for drawing without a display, and frees only the one it
 * created.
 */
#include "Fixtures/OffscreenGuiApplication.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace {

std::unique_ptr<QGuiApplication> gApplication;

}  // namespace

void EnsureOffscreenGuiApplication()
{
  if (QCoreApplication::instance())
    return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static, because QGuiApplication keeps references to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "orvalix";
  static char* argv[] = {name, nullptr};
  gApplication = std::make_unique<QGuiApplication>(argc, argv);
}

void FreeOffscreenGuiApplication()
{
  gApplication.reset();
}
