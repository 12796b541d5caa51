#include "GUI/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

int gSignalSockets[2] = {-1, -1};  // [0] written by the handler, [1] read on the GUI thread

void SignalHandler(int)
{
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(gSignalSockets[0], &byte, 1);  // async-signal-safe
}

}  // namespace

TQuitOnSignals::TQuitOnSignals(std::initializer_list<int> iSignals, QObject* iParent) : QObject(iParent)
{
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalSockets) != 0)
    throw std::runtime_error("Cannot create the signal socket pair");
  fNotifier = new QSocketNotifier(gSignalSockets[1], QSocketNotifier::Read, this);
  connect(fNotifier, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    while (::read(gSignalSockets[1], bytes, sizeof bytes) > 0) {
    }
    fQuitRequested = true;
    // Ends every running loop, and each one started later at once, until the main loop starts.
    QCoreApplication::exit(0);  // quit() would ask the windows first, and the main window asks the operator
  });
  struct sigaction action {};
  action.sa_handler = SignalHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : iSignals)
    ::sigaction(signal, &action, nullptr);
}

TQuitOnSignals::~TQuitOnSignals()
{
  delete fNotifier;
  ::close(gSignalSockets[0]);
  ::close(gSignalSockets[1]);
  gSignalSockets[0] = gSignalSockets[1] = -1;
}
