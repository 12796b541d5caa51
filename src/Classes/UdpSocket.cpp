#include "Classes/UdpSocket.h"

#include "Classes/SimpleThread.h"
#include "Classes/TcpSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

std::vector<in_addr> ResolveIPv4Host(const std::string& iHost)
{
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int error = ::getaddrinfo(iHost.c_str(), nullptr, &hints, &found);
  if (error != 0)
    throw ESocketError("Cannot resolve host " + iHost + ": " + ::gai_strerror(error));
  std::vector<in_addr> addresses;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next)
    addresses.push_back(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr);
  ::freeaddrinfo(found);
  return addresses;
}

TUdpServer::TUdpServer() = default;

TUdpServer::~TUdpServer()
{
  Stop();
}

void TUdpServer::Start(int iPort, TDatagramHandler iHandler, const std::string& iThreadName)
{
  Stop();
  auto fail = [&](int iError) {
    Stop();
    throw ESocketError("Cannot listen on UDP port " + std::to_string(iPort) + ": " + std::strerror(iError));
  };
  fSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  fStopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fSocket < 0 || fStopEvent < 0)
    fail(errno);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  local.sin_port = htons(static_cast<uint16_t>(iPort));
  if (iPort < 0 || iPort > 65535)
    fail(EINVAL);
  if (::bind(fSocket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    fail(errno);
  fHandler = std::move(iHandler);
  fThread = std::make_unique<TSimpleThread>(false, [this] { Receive(); }, iThreadName);
}

void TUdpServer::Stop()
{
  if (fThread) {
    const uint64_t one = 1;
    (void)!::write(fStopEvent, &one, sizeof one);
    fThread.reset();  // joins
  }
  for (int* fd : {&fSocket, &fStopEvent})
    if (*fd >= 0)
      ::close(std::exchange(*fd, -1));
}

int TUdpServer::LocalPort() const
{
  sockaddr_in local{};
  socklen_t size = sizeof local;
  if (fSocket < 0 || ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&local), &size) != 0)
    return 0;
  return ntohs(local.sin_port);
}

void TUdpServer::SendTo(const in_addr& iAddress, int iPort, std::string_view iData)
{
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_addr = iAddress;
  target.sin_port = htons(static_cast<uint16_t>(iPort));
  if (fSocket < 0)
    throw ESocketError("The UDP socket is not open");
  if (::sendto(fSocket, iData.data(), iData.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&target),
               sizeof target) < 0)
    throw ESocketError(std::strerror(errno));
}

void TUdpServer::Receive()
{
  std::string buffer(MaxDatagramSize, '\0');
  pollfd waits[] = {{fSocket, POLLIN, 0}, {fStopEvent, POLLIN, 0}};
  for (;;) {
    if (::poll(waits, 2, -1) < 0 && errno != EINTR)
      return;
    if (waits[1].revents)
      return;
    if (!(waits[0].revents & POLLIN))
      continue;
    sockaddr_in sender{};
    socklen_t senderSize = sizeof sender;
    const ssize_t size = ::recvfrom(fSocket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                    reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (size < 0)
      continue;
    try {
      fHandler(std::string_view(buffer.data(), static_cast<size_t>(size)), sender);
    } catch (...) {
      // A datagram that cannot be handled is dropped; the next one is read.
    }
  }
}
