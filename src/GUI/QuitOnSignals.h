#pragma once

#include <QObject>

#include <signal.h>

#include <initializer_list>

class QSocketNotifier;

// Ends the event loop when the process is asked to end (SIGTERM, SIGINT, SIGHUP), so that the main
// window is destroyed in order (connections stopped, settings written) instead of the process
// dying in the middle. The handler only writes a byte to a pipe that the GUI thread watches.
// One object per process.
class TQuitOnSignals final : public QObject {
  Q_OBJECT

public:
  explicit TQuitOnSignals(std::initializer_list<int> iSignals = {SIGTERM, SIGINT, SIGHUP}, QObject* iParent = nullptr);
  ~TQuitOnSignals() override;

private:
  QSocketNotifier* fNotifier = nullptr;
};
