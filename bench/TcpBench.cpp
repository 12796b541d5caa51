// Request/response round trips of 16 bytes over loopback through the TCP clients, beside a bare
// blocking socket ping-pong against the same echoing peer (the baseline).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "Classes/SimpleTCPClient.h"
#include "LoopbackSocket.h"

namespace {

// This size is the only framing: neither side sends a header or a delimiter, so a message ends
// once 16 bytes have been counted.
constexpr size_t MessageSize = 16;
using TMessage = std::array<uint8_t, MessageSize>;

// Returns true only when all 16 bytes have moved. TCP is a byte stream, so one call may move
// fewer: after a recv of 10 bytes the next one asks for 6 at offset 10.
bool Transfer(int iFd, uint8_t* iData, bool iSend)
{
  for (size_t done = 0; done < MessageSize;) {
    // MSG_NOSIGNAL makes a send on a closed link fail with an error; otherwise SIGPIPE would end
    // the process by default.
    const ssize_t n = iSend ? ::send(iFd, iData + done, MessageSize - done, MSG_NOSIGNAL)
                            : ::recv(iFd, iData + done, MessageSize - done, 0);
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void SetNoDelay(int iFd)
{
  const int on = 1;
  ::setsockopt(iFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Accepts one link on 127.0.0.1 and sends every 16-byte message back until the link closes.
class EchoPeer {
public:
  EchoPeer()
  {
    fListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at zero, so bind picks a free one and getsockname reads it back. Listening
    // starts here, before the thread does, so a client may connect as soon as the constructor
    // returns.
    if (::bind(fListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fListener, 1) != 0 ||
        ::getsockname(fListener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("EchoPeer: cannot listen");
    fPort = ntohs(address.sin_port);
    fThread = std::thread([this] {
      const int link = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (link < 0)
        return;
      SetNoDelay(link);
      TMessage message;
      // Receiving comes first, so the peer never speaks unasked. The client closing its link makes
      // recv return 0, which ends the loop.
      while (Transfer(link, message.data(), false) && Transfer(link, message.data(), true)) {
      }
      ::close(link);
    });
  }
  ~EchoPeer()
  {
    ::shutdown(fListener, SHUT_RDWR);  // ends an accept that never got its link
    // Returns only after the echo loop has ended. Shutting down the listener does not touch an
    // accepted link, so the client must close its end before the peer is destroyed.
    fThread.join();
    ::close(fListener);
  }
  int Port() const { return fPort; }

private:
  int fListener;
  int fPort;
  std::thread fThread;
};

void BareSocketRoundTrip(benchmark::State& state)
{
  EchoPeer peer;
  const int fd = ConnectLoopback(peer.Port());
  if (fd < 0) {
    state.SkipWithError("connect failed");
    return;
  }
  TMessage message{};
  for (auto _ : state) {
    if (!Transfer(fd, message.data(), true) || !Transfer(fd, message.data(), false)) {
      state.SkipWithError("link lost");
      break;
    }
  }
  ::close(fd);
}
// Much of a round trip is spent blocked in recv, which the CPU time of this thread would leave
// out.
BENCHMARK(BareSocketRoundTrip)->UseRealTime();

template <class Client>
bool Connect(Client& iClient, const EchoPeer& iPeer)
{
  std::atomic<bool> up = false;
  // Set before the client is activated, so that the event cannot be missed. If it fires before the
  // wait below, the flag is already true and the wait returns at once.
  iClient.OnNewConnection = [&up](TBaseSimpleTCPClient&) {
    up = true;
    up.notify_one();
  };
  iClient.SetHost("127.0.0.1");
  iClient.SetPort(iPeer.Port());
  iClient.SetActive(true);
  up.wait(false);
  return iClient.State() == TTCPConnectionState::csConnected;
}

void SyncClientRoundTrip(benchmark::State& state)
{
  EchoPeer peer;
  TSimpleSyncTCPClient client;
  Connect(client, peer);
  TMessage message{};
  for (auto _ : state) {
    // Locking and unlocking stay inside the loop, so their cost is part of each measured round
    // trip.
    TTcpSocket& link = client.LockConnection();
    link.Write(message);
    link.ReadBytes(message);
    client.UnlockConnection();
  }
  client.SetActive(false);
}
BENCHMARK(SyncClientRoundTrip)->UseRealTime();

void AsyncClientRoundTrip(benchmark::State& state)
{
  EchoPeer peer;
  TSimpleAsyncTCPClient client;
  std::atomic<uint64_t> answers = 0;
  client.OnReceive = [&answers](TBaseSimpleTCPClient& iClient) {
    TMessage answer;
    iClient.Connection().ReadBytes(answer);
    answers.fetch_add(1);
    answers.notify_one();
  };
  Connect(client, peer);
  const TMessage message{};
  uint64_t sent = 0;
  for (auto _ : state) {
    client.Write(message);
    // Blocks while the count still equals the answers already seen: in the first round it waits
    // for 0 to become 1, then sent follows to 1. This keeps one message in flight.
    answers.wait(sent);
    ++sent;
  }
  // The counter is declared after the client and so destroyed before it; the client is deactivated
  // while the handler's target still exists.
  client.SetActive(false);
}
BENCHMARK(AsyncClientRoundTrip)->UseRealTime();

}  // namespace
