#pragma once

#include <QObject>

#include <signal.h>

#include <initializer_list>

class QSocketNotifier;

// Ends the event loops when the process is asked to end (SIGTERM, SIGINT, SIGHUP), so that the
// main window is destroyed in order (connections stopped, settings written) instead of the process
// dying in the middle. The handler only writes a byte to a pipe that the GUI thread watches, so
// whichever loop runs (the main one or a modal box's) takes the request. One object per process.
class TQuitOnSignals final : public QObject {
  Q_OBJECT

public:
  explicit TQuitOnSignals(std::initializer_list<int> iSignals = {SIGTERM, SIGINT, SIGHUP}, QObject* iParent = nullptr);
  ~TQuitOnSignals() override;

  // True once a signal asked the program to end. A box shown before the main loop runs (an error
  // at start-up) takes the request in its own loop; the main loop must then not start at all.
  bool QuitRequested() const { return fQuitRequested; }

private:
  QSocketNotifier* fNotifier = nullptr;
  bool fQuitRequested = false;
};
