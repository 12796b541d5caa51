#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

// A TCP port on 127.0.0.1 held for the life of the object: with iListen the system completes
// every connection into the backlog and nobody ever answers (a silent server); without it every
// connection is refused.
class LoopbackPort {
public:
  explicit LoopbackPort(bool iListen)
  {
    fSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (iListen && ::listen(fSocket, 8) != 0) ||
        ::getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("LoopbackPort: cannot bind");
    fPort = ntohs(address.sin_port);
  }
  ~LoopbackPort() { ::close(fSocket); }
  LoopbackPort(const LoopbackPort&) = delete;
  LoopbackPort& operator=(const LoopbackPort&) = delete;

  int Port() const { return fPort; }

private:
  int fSocket;
  int fPort;
};
