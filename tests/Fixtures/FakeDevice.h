#pragma once

#include <chrono>
#include <string>
#include <string_view>

// A scriptable stand-in for a TCP device, listening on 127.0.0.1 at a free port inside the test.
// Drive it from the test's own thread; it is not thread-safe. Every wait has a time-out (20 s unless
// given) and throws std::runtime_error when it passes, so a test fails with a reason, never hangs.
//
//   FakeDevice device;                          // listens at once
//   client.SetHost("127.0.0.1");
//   client.SetPort(device.Port());
//   client.SetActive(true);
//   device.Accept();                            // the client's next link (replaces the last one)
//   EXPECT_EQ(device.ReadLine(), "LOGIN");      // one line without its CR LF
//   auto packet = device.ReadBytes(16);         // exactly 16 bytes, as a byte string
//   device.Send("OK\r\n");
//   device.Close();                             // ends the link gracefully; Drop() resets it
//   device.HalfClose();                         // ends only the sending side; the link stays
//   device.Refuse();                            // stops listening: connects are refused
//   device.Restart();                           // listens again on the same port
//   EXPECT_TRUE(device.WaitForPeerClose());     // the client closed its end
//   device.ConnectionCount();                   // links accepted so far
//
// To show that something was not sent (a dropped set request), let the code send something that is
// sent right after it, and read that as the next bytes: no waiting on a quiet line.
class FakeDevice {
public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration DefaultTimeout{20000};

  FakeDevice();
  ~FakeDevice();
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;

  int Port() const { return fPort; }
  int ConnectionCount() const { return fConnectionCount; }
  bool Connected() const { return fConnection >= 0; }

  void Accept(Duration iTimeout = DefaultTimeout);
  std::string ReadBytes(size_t iCount, Duration iTimeout = DefaultTimeout);
  std::string ReadLine(Duration iTimeout = DefaultTimeout);
  void Send(std::string_view iBytes);
  // Whether the client closed or reset the link within the time-out; what it sent is kept.
  bool WaitForPeerClose(Duration iTimeout = DefaultTimeout);
  void Close();
  void HalfClose();
  void Drop();
  void Refuse();
  void Restart();

private:
  void Listen(int iPort);
  // Receives once into the input buffer; false when the link ended.
  bool Receive(Duration iTimeout);
  int RequireConnection() const;

  int fListener = -1;
  int fConnection = -1;
  int fPort = 0;
  int fConnectionCount = 0;
  std::string fInput;
};
