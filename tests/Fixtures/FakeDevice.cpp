/*
 * Runs a loopback TCP server with one listener and at most one accepted link, where a descriptor
 * of -1 means there is none. Receive is the only place that reads the socket; it appends to
 * fInput, from which ReadBytes and ReadLine take what they need and leave the rest for the next
 * call. Accept has to succeed before anything is read or sent. Ending a link from this side also
 * discards its unread input, so links never mix.
 */
#include "Fixtures/FakeDevice.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

// Reads errno, so call it directly after the system call that failed, before anything else can
// overwrite it.
[[noreturn]] void Fail(const std::string& iWhat)
{
  throw std::runtime_error("FakeDevice: " + iWhat + ": " + std::strerror(errno));
}

bool WaitReadable(int iFd, FakeDevice::Duration iTimeout)
{
  // poll also reports a closed or reset link as ready, which leaves it to the following recv to
  // find the end. A signal starts the wait again with the full time-out.
  pollfd state{iFd, POLLIN, 0};
  int rc;
  do
    rc = ::poll(&state, 1, static_cast<int>(iTimeout.count()));
  while (rc < 0 && errno == EINTR);
  return rc > 0;
}

}  // namespace

FakeDevice::FakeDevice()
{
  // Port 0 lets the system choose a free port, which Listen then reads back.
  Listen(0);
}

FakeDevice::~FakeDevice()
{
  Close();
  if (fListener >= 0)
    ::close(fListener);
}

void FakeDevice::Listen(int iPort)
{
  fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fListener < 0)
    Fail("socket");
  const int on = 1;
  ::setsockopt(fListener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(iPort));
  // The port may be held for a moment by a link of the client's that is still closing.
  for (int attempt = 0; ::bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0; ++attempt) {
    // Only a busy port is retried, up to 100 times 20 ms apart, so about two seconds in all. This
    // matters for Restart, which needs the same port again.
    if (errno != EADDRINUSE || attempt == 100)
      Fail("bind");
    std::this_thread::sleep_for(Duration(20));
  }
  // The backlog lets a client's connect complete before the test calls Accept.
  if (::listen(fListener, 16) != 0)
    Fail("listen");
  socklen_t length = sizeof address;
  ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length);
  fPort = ntohs(address.sin_port);
}

void FakeDevice::Accept(Duration iTimeout)
{
  if (fListener < 0)
    throw std::runtime_error("FakeDevice: Accept while refusing");
  if (!WaitReadable(fListener, iTimeout))
    throw std::runtime_error("FakeDevice: no connection within the time-out");
  const int connection = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0)
    Fail("accept");
  // A device answers at once: no small packet waits for the client's delayed acknowledgement.
  const int on = 1;
  ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // The old link goes only after the new one was accepted, so an Accept that times out leaves it
  // usable.
  Close();
  fConnection = connection;
  ++fConnectionCount;
}

int FakeDevice::RequireConnection() const
{
  if (fConnection < 0)
    throw std::runtime_error("FakeDevice: no connection");
  return fConnection;
}

bool FakeDevice::Receive(Duration iTimeout)
{
  const int connection = RequireConnection();
  if (!WaitReadable(connection, iTimeout))
    throw std::runtime_error("FakeDevice: nothing received within the time-out");
  char chunk[4096];
  const ssize_t received = ::recv(connection, chunk, sizeof chunk, 0);
  // Zero is an orderly close and a negative value an error such as a reset; both count as the end
  // of the link. A time-out throws instead, and WaitForPeerClose relies on that difference.
  if (received <= 0)
    return false;
  fInput.append(chunk, static_cast<size_t>(received));
  return true;
}

std::string FakeDevice::ReadBytes(size_t iCount, Duration iTimeout)
{
  // Buffered bytes are served without touching the socket, even after the client closed. The
  // time-out starts anew for each chunk, and a throw leaves the bytes received so far in the
  // buffer.
  while (fInput.size() < iCount) {
    if (!Receive(iTimeout))
      throw std::runtime_error("FakeDevice: the client closed the link");
  }
  std::string bytes = fInput.substr(0, iCount);
  fInput.erase(0, iCount);
  return bytes;
}

std::string FakeDevice::ReadLine(Duration iTimeout)
{
  size_t end;
  while ((end = fInput.find('\n')) == std::string::npos) {
    if (!Receive(iTimeout))
      throw std::runtime_error("FakeDevice: the client closed the link");
  }
  // For "LOGIN\r\n" the LF is at 6 and the CR at 5, so five characters are returned and seven
  // erased. The end > 0 test protects the look back when the line is a bare LF.
  std::string line = fInput.substr(0, end > 0 && fInput[end - 1] == '\r' ? end - 1 : end);
  fInput.erase(0, end + 1);
  return line;
}

void FakeDevice::Send(std::string_view iBytes)
{
  const int connection = RequireConnection();
  while (!iBytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed link into an error that throws, where SIGPIPE would
    // end the test process. send may take only part of the bytes, hence the loop.
    const ssize_t sent = ::send(connection, iBytes.data(), iBytes.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR)
        continue;
      Fail("send");
    }
    iBytes.remove_prefix(static_cast<size_t>(sent));
  }
}

bool FakeDevice::WaitForPeerClose(Duration iTimeout)
{
  const auto deadline = std::chrono::steady_clock::now() + iTimeout;
  try {
    // One deadline covers all the reads. Rounding up keeps a remainder below a millisecond from
    // becoming zero early, and the lower bound matters because poll waits forever on a negative
    // time-out.
    while (Receive(std::max(Duration(0), std::chrono::ceil<Duration>(deadline - std::chrono::steady_clock::now()))))
      ;
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

void FakeDevice::Close()
{
  if (fConnection < 0)
    return;
  ::shutdown(fConnection, SHUT_RDWR);
  ::close(fConnection);
  fConnection = -1;
  fInput.clear();
}

void FakeDevice::HalfClose()
{
  ::shutdown(RequireConnection(), SHUT_WR);
}

void FakeDevice::Drop()
{
  const int connection = RequireConnection();
  const linger reset{1, 0};  // closing with a zero linger time sends a reset
  ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(connection);
  fConnection = -1;
  fInput.clear();
}

void FakeDevice::Refuse()
{
  // Only the listener closes; an accepted link keeps working.
  if (fListener >= 0)
    ::close(fListener);
  fListener = -1;
}

void FakeDevice::Restart()
{
  if (fListener < 0)
    Listen(fPort);
}
