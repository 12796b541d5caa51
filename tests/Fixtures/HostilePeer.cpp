#include "Fixtures/HostilePeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto TrickleInterval = std::chrono::milliseconds(300);
constexpr auto VanishDelay = std::chrono::milliseconds(200);
constexpr int SmallReceiveBuffer = 4096;

struct TLink {
  int Fd;
  Clock::time_point Accepted;
  Clock::time_point NextByte;
  size_t PrologueSent = 0;
};

// What the socket takes at once of iData; false when the link failed.
bool SendSome(int iFd, const char* iData, size_t iSize, size_t& ioSent)
{
  const ssize_t sent = ::send(iFd, iData, iSize, MSG_NOSIGNAL | MSG_DONTWAIT);
  if (sent > 0)
    ioSent += static_cast<size_t>(sent);
  return sent >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void Reset(int iFd)
{
  const linger abort{1, 0};
  ::setsockopt(iFd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(iFd);
}

}  // namespace

const char* const HostilePeer::HTTPAnswerHeader =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";

HostilePeer::HostilePeer(THostileBehaviour iBehaviour, std::string iPrologue)
  : fBehaviour(iBehaviour), fPrologue(std::move(iPrologue))
{
  fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fBehaviour == THostileBehaviour::NeverReads)  // taken over by every accepted link
    ::setsockopt(fListener, SOL_SOCKET, SO_RCVBUF, &SmallReceiveBuffer, sizeof SmallReceiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fListener, 16) != 0 ||
      ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error(std::string("HostilePeer: cannot listen: ") + std::strerror(errno));
  fPort = ntohs(address.sin_port);
  fThread = std::thread([this] { Serve(); });
}

HostilePeer::~HostilePeer()
{
  fStop = true;
  fThread.join();
  ::close(fListener);
}

bool HostilePeer::WaitForConnection(std::chrono::milliseconds iTimeout) const
{
  const auto deadline = Clock::now() + iTimeout;
  while (fConnectionCount == 0) {
    if (Clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void HostilePeer::Serve()
{
  static const std::string flood(65536, 'x');
  std::vector<TLink> links;
  while (!fStop) {
    std::vector<pollfd> fds{{fListener, POLLIN, 0}};
    for (const TLink& link : links) {
      const bool writing = fBehaviour == THostileBehaviour::EndlessBody || link.PrologueSent < fPrologue.size();
      fds.push_back({link.Fd, static_cast<short>(writing ? POLLOUT : 0), 0});
    }
    ::poll(fds.data(), fds.size(), 20);

    if (const int fd = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK); fd >= 0) {
      const auto now = Clock::now();
      links.push_back({fd, now, now + TrickleInterval});
      ++fConnectionCount;
    }
    const auto now = Clock::now();
    for (auto link = links.begin(); link != links.end();) {
      bool alive = true;
      if (link->PrologueSent < fPrologue.size())
        alive = SendSome(link->Fd, fPrologue.data() + link->PrologueSent, fPrologue.size() - link->PrologueSent,
                         link->PrologueSent);
      else if (fBehaviour == THostileBehaviour::EndlessBody) {
        size_t sent = 0;
        alive = SendSome(link->Fd, flood.data(), flood.size(), sent);
      } else if (fBehaviour == THostileBehaviour::Trickles && now >= link->NextByte) {
        size_t sent = 0;
        alive = SendSome(link->Fd, "x", 1, sent);
        link->NextByte = now + TrickleInterval;
      }
      if (fBehaviour == THostileBehaviour::Vanishes && now - link->Accepted >= VanishDelay) {
        Reset(link->Fd);
        link = links.erase(link);
      } else if (!alive) {
        ::close(link->Fd);
        link = links.erase(link);
      } else {
        ++link;
      }
    }
  }
  for (const TLink& link : links)
    ::close(link.Fd);
}
