// The program's entry routine: process-wide state, one instance per user, the main window.

#include "Classes/AtomicFile.h"
#include "Classes/CrashReport.h"
#include "Classes/Globals.h"
#include "Classes/IdHTTPEx.h"
#include "GUI/Application.h"
#include "GUI/BuiltinForms.h"
#include "GUI/MainForm.h"
#include "GUI/QuitOnSignals.h"
#include "GUI/SingleInstance.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "Version.h"

#include <iostream>

namespace {

// Runs the main window until it is closed or the process is asked to end. The window stops the
// engine and writes its settings when it is destroyed at the end of this routine.
int RunMainWindow(TApplication& ioApplication, TSingleInstance& ioSingleInstance)
{
  QCoreApplication::setApplicationName(QStringLiteral("Orvalix"));
  InstallCrashReports(DataFolder());  // the reports carry the "Reason" field
  QCoreApplication::setApplicationName(QStringLiteral("Tessaline Pellucid"));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(Version::DesktopID));  // its menu entry and icon
  const TQuitOnSignals quitOnSignals;

  TMainForm mainForm;
  if (quitOnSignals.QuitRequested())
    return 0;  // asked to end while the window's start showed a box: the window now closes in order
  QObject::connect(&ioSingleInstance, &TSingleInstance::ShowRequested, &mainForm, &TMainForm::BringToFront);
  mainForm.show();
  return ioApplication.exec();
}

}  // namespace

int main(int argc, char** argv)
{
  // A second instance runs this too, and writes the settings file back unchanged at its end.
  LetWritesBeyondTheFileSizeLimitFail();
  InitializeGlobals();
  InitializeHTTPClient();  // before any thread starts
  RegisterBuiltinConnectionTypes();
  RegisterBuiltinForms();

  int result = 0;
  {
    TApplication application(argc, argv);
    TSingleInstance singleInstance;
    if (singleInstance.Claim())
      result = RunMainWindow(application, singleInstance);
    else  // the window may be on another display or desktop: say where this start went
      std::cerr << "Orvalix is already running: its window was brought to the front.\n";
  }
  FinalizeGlobals();
  return result;
}
