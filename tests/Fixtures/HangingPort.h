#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

// A port on 127.0.0.1 where a connect neither succeeds nor fails: the listener's backlog is kept
// full, so the system answers no further connection request and a connect waits for its time-out.
class HangingPort {
public:
  HangingPort()
  {
    fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fListener, 0) != 0 ||
        ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("HangingPort: cannot listen");
    fPort = ntohs(address.sin_port);
    for (int i = 0; i < 3; ++i) {
      fFillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      ::connect(fFillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
  }
  ~HangingPort()
  {
    for (const int filler : fFillers)
      ::close(filler);
    ::close(fListener);
  }
  HangingPort(const HangingPort&) = delete;
  HangingPort& operator=(const HangingPort&) = delete;

  int Port() const { return fPort; }

private:
  int fListener;
  int fPort;
  std::vector<int> fFillers;
};
