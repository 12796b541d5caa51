/*
 * Checks a TTcpSocket over real loopback connections, with small peers that answer, close, reset,
 * refuse, hang or never read. Most tests build a Linked pair, let one side send and check what the
 * other side reads or which exception it raises. Blocking calls are tested by running them on a
 * second thread while the test thread disconnects the socket. Time limits are chosen far apart, so
 * the time taken tells which event ended a call.
 */
#include "Classes/TcpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "Fixtures/FakeDevice.h"
#include "Fixtures/HangingPort.h"
#include "Fixtures/HostilePeer.h"

namespace {

using namespace std::chrono_literals;

// A connected pair of device and socket. The device is declared first because its port must exist
// before the socket connects, and it is destroyed last. Connect can return before Accept is
// called, as the system completes the connection from the listen queue, so one thread is enough.
struct Linked {
  FakeDevice device;
  TTcpSocket socket;
  Linked()
  {
    socket.Connect("127.0.0.1", device.Port(), 5000);
    device.Accept();
  }
};

// Runs iAction on another thread and tells how long it took to end after iStop ran here.
template <typename Action, typename Stop>
std::chrono::milliseconds TimeToEndAfter(Action iAction, Stop iStop)
{
  // The launch policy makes the action start on its own thread at once. It must still be blocked
  // after 200 ms, or the time measured would say nothing about the stop; get() then waits for it
  // and passes on any exception.
  auto running = std::async(std::launch::async, iAction);
  EXPECT_EQ(running.wait_for(200ms), std::future_status::timeout) << "ended before it was stopped";
  const auto start = std::chrono::steady_clock::now();
  iStop();
  running.get();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

}  // namespace

TEST(TcpSocket, WritesLinesInSevenBitAsciiWithCrLf)
{
  Linked link;
  link.socket.WriteLn("caf\xC3\xA9 \xF0\x9F\x8E\xB5!");
  link.socket.Write(std::string_view("\x00\xFF", 2));
  // The two-byte letter and the four-byte emoji each become one question mark. That makes 9 bytes
  // with CR and LF, and the tenth is the zero byte from Write, which sends its bytes unchanged.
  EXPECT_EQ(link.device.ReadBytes(10), "caf? ?!\r\n" + std::string(1, '\0'));
  EXPECT_EQ(link.device.ReadBytes(1), "\xFF");
}

TEST(TcpSocket, ReadsLinesEndingAtLfWithoutTheirCr)
{
  Linked link;
  link.device.Send("one\r\ntwo\n\r\nt\xE9st\r\n");
  EXPECT_EQ(link.socket.ReadLn(), "one");
  EXPECT_EQ(link.socket.ReadLn(), "two");
  EXPECT_EQ(link.socket.ReadLn(), "");
  EXPECT_EQ(link.socket.ReadLn(), "t?st");
}

TEST(TcpSocket, LineLengthLimit)
{
  const std::string longest(TTcpSocket::MaxLineLength, 'x');
  struct Case {
    std::string sent;
    bool accepted;
  };
  // The limit counts the text without its line end, so a line of exactly MaxLineLength passes with
  // CR LF as well as with LF. One character more fails, and the last case must fail although no LF
  // ever comes.
  for (const Case& c : {Case{longest + "\r\n", true}, Case{longest + "\n", true}, Case{longest + "x\n", false},
                        Case{longest + "xx", false}}) {
    Linked link;
    link.device.Send(c.sent);
    if (c.accepted)
      EXPECT_EQ(link.socket.ReadLn(), longest);
    else
      EXPECT_THROW(link.socket.ReadLn(), ESocketError) << c.sent.size();
  }
}

TEST(TcpSocket, ReadTimeoutKeepsWhatArrived)
{
  Linked link;
  link.socket.SetReadTimeout(100);
  link.device.Send("0123456789");
  uint8_t packet[16];
  // Asks for 16 bytes when 10 are there. Neither this timeout nor that of ReadLn uses them up, so
  // the 6 bytes sent later complete the packet.
  EXPECT_THROW(link.socket.ReadBytes(packet), EReadTimeout);
  EXPECT_THROW(link.socket.ReadLn(), EReadTimeout);
  link.device.Send("abcdef");
  link.socket.ReadBytes(packet);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(packet), 16), "0123456789abcdef");
}

TEST(TcpSocket, ReportsAClosedLink)
{
  Linked link;
  EXPECT_TRUE(link.socket.Connected());
  link.device.Send("last\n");
  link.device.Close();
  // What the peer sent before closing can still be read.
  EXPECT_TRUE(link.socket.Connected());
  EXPECT_EQ(link.socket.ReadLn(), "last");
  EXPECT_THROW(link.socket.ReadLn(), EConnectionClosed);
  EXPECT_FALSE(link.socket.Connected());
}

TEST(TcpSocket, ReportsAResetLink)
{
  Linked link;
  link.device.Drop();
  EXPECT_THROW(link.socket.ReadLn(), ESocketError);
  EXPECT_FALSE(link.socket.Connected());
}

TEST(TcpSocket, ConnectFailures)
{
  FakeDevice device;
  device.Refuse();
  TTcpSocket socket;
  try {
    socket.Connect("127.0.0.1", device.Port(), 5000);
    FAIL() << "connected to a closed port";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.what(), "Connection refused");
  }
  // An empty host name and the ports just outside the range 1 to 65535 raise the same exception
  // type as a failed connection.
  EXPECT_THROW(socket.Connect("", 80, 5000), ESocketError);
  EXPECT_THROW(socket.Connect("127.0.0.1", 0, 5000), ESocketError);
  EXPECT_THROW(socket.Connect("127.0.0.1", 65536, 5000), ESocketError);
  EXPECT_FALSE(socket.Connected());
}

TEST(TcpSocket, ConnectsByName)
{
  FakeDevice device;
  TTcpSocket socket;
  socket.Connect("localhost", device.Port(), 5000);
  device.Accept();
  socket.WriteLn("hello");
  EXPECT_EQ(device.ReadLine(), "hello");
}

TEST(TcpSocket, DisconnectEndsABlockedReadAtOnce)
{
  Linked link;
  // With a read timeout of a minute, an end within a second can only come from Disconnect.
  link.socket.SetReadTimeout(60000);
  const auto took = TimeToEndAfter([&] { EXPECT_THROW(link.socket.ReadLn(), EConnectionClosed); },
                                   [&] { link.socket.Disconnect(); });
  EXPECT_LT(took, 1000ms);
  EXPECT_FALSE(link.socket.Connected());
  EXPECT_TRUE(link.device.WaitForPeerClose());
}

TEST(TcpSocket, DisconnectEndsAConnectInProgress)
{
  HangingPort hanging;
  TTcpSocket socket;
  try {
    // The first attempt runs into its own limit of 300 ms, which shows that the port really hangs.
    // The second has 30 seconds, so only Disconnect can end it early.
    socket.Connect("127.0.0.1", hanging.Port(), 300);
    FAIL() << "connected to a full backlog";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.what(), "Connect timed out");
  }
  const auto took = TimeToEndAfter([&] { EXPECT_ANY_THROW(socket.Connect("127.0.0.1", hanging.Port(), 30000)); },
                                   [&] { socket.Disconnect(); });
  EXPECT_LT(took, 1000ms);
  // After a reset the socket connects again.
  socket.ResetInterrupt();
  FakeDevice device;
  socket.Connect("127.0.0.1", device.Port(), 5000);
  device.Accept();
  EXPECT_TRUE(socket.Connected());
}

TEST(TcpSocket, AWriteThatThePeerTakesNothingOfFailsAfterTheReadTimeout)
{
  HostilePeer peer(THostileBehaviour::NeverReads);
  TTcpSocket socket;
  socket.Connect("127.0.0.1", peer.Port(), 5000);
  socket.SetReadTimeout(300);
  // One MiB, written up to 64 times: far more than the socket buffers are expected to hold, so
  // that some Write has to block.
  const std::string block(1 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  try {
    for (int written = 0; written < 64; ++written)
      socket.Write(block);
    FAIL() << "64 MiB went to a peer that reads nothing";
  } catch (const ESocketError& e) {
    EXPECT_STREQ(e.what(), "Write timed out");
  }
  // The clock started before the first block, so the time includes the writes that succeeded and
  // at least one full timeout of 300 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_FALSE(socket.Connected());
}
