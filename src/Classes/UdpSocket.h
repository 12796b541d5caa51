#pragma once

#include <netinet/in.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSimpleThread;

// The IPv4 addresses a host name or address text stands for. Throws ESocketError
// "Cannot resolve host <host>: <reason>".
std::vector<in_addr> ResolveIPv4Host(const std::string& iHost);

// A UDP socket listening on one local port of every IPv4 address, with a thread that hands each
// datagram to a handler, and sending from that port. Stopping wakes the thread at once.
class TUdpServer {
public:
  // On the server's thread; exceptions are caught and dropped.
  using TDatagramHandler = std::function<void(std::string_view iData, const sockaddr_in& iSender)>;

  static constexpr size_t MaxDatagramSize = 65535;

  TUdpServer();
  ~TUdpServer();
  TUdpServer(const TUdpServer&) = delete;
  TUdpServer& operator=(const TUdpServer&) = delete;

  // Binds the port (0 picks a free one) and starts the thread. Throws ESocketError
  // "Cannot listen on UDP port <port>: <reason>" when the port cannot be bound.
  void Start(int iPort, TDatagramHandler iHandler, const std::string& iThreadName);
  // Ends the thread (waiting for a handler in progress) and closes the socket. Idempotent.
  void Stop();
  // The bound port, once started.
  int LocalPort() const;
  // One datagram from the bound port. Throws ESocketError when the socket cannot send it.
  void SendTo(const in_addr& iAddress, int iPort, std::string_view iData);

private:
  void Receive();

  int fSocket = -1;
  int fStopEvent = -1;
  TDatagramHandler fHandler;
  std::unique_ptr<TSimpleThread> fThread;  // last: stopped first
};
