#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A failed socket operation: refused or timed-out connect, reset link, over-long line.
class ESocketError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The link is closed (by the peer, or shut down here): nothing more can be read or written.
class EConnectionClosed : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A read waited longer than the read time-out. Bytes received so far stay in the input buffer.
class EReadTimeout : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One TCP client link at a time over POSIX sockets, reused from link to link.
//
// Every wait (connect, read, write) polls the socket together with an interrupt event, so that
// `Disconnect` from any thread ends a connect in progress and every blocked read or write at once.
// The descriptor itself is released only by `Close`, which waits until no operation uses it, so
// a descriptor number is never reused under a thread that still reads it.
//
// No write waits without bound: a link that takes no byte for the read time-out (WriteStallTimeout
// when there is none) counts as lost: it is shut down and the write throws ESocketError.
//
// Reads go through an input buffer: lines end at LF (a CR before it is dropped) and are limited to
// `MaxLineLength` characters; text is sent and read as 7-bit ASCII. One thread reads at a time; any
// thread may write, disconnect or test the link.
class TTcpSocket {
public:
  static constexpr size_t MaxLineLength = 16384;
  // How long a write waits for the link to take a byte when no read time-out is set, in ms.
  static constexpr int WriteStallTimeout = 10000;

  TTcpSocket();
  ~TTcpSocket();
  TTcpSocket(const TTcpSocket&) = delete;
  TTcpSocket& operator=(const TTcpSocket&) = delete;

  // Resolves the host (IPv6 or IPv4 address or name) and connects to the first address that
  // answers within the time-out (milliseconds, for resolution and connect together). Throws
  // ESocketError; an interrupted attempt throws too. The previous link must have been closed.
  void Connect(const std::string& iHost, int iPort, int iTimeoutMs);
  // Any thread: ends the link, fails every wait in progress and every later one until
  // `ResetInterrupt`. Never blocks.
  void Disconnect();
  // Lets connects and waits run again after `Disconnect`. Call before each connect attempt.
  void ResetInterrupt();
  // Disconnects, waits until no other thread is inside an operation, releases the descriptor
  // and empties the input buffer, so that nothing of this link is read on the next.
  void Close();
  // Whether the link is up: false once it was disconnected, reset, or closed by the peer with
  // nothing left to read.
  bool Connected();
  // Blocks while the link is up, without a time-out: returns once the peer has closed or reset it,
  // or it was cut here (`Disconnect`, or a read or write that failed on it). A peer that closed its
  // side ends the wait also while data of it is left unread, which `Connected` still counts as up.
  void WaitWhileLinked();
  void SetNoDelay(bool iNoDelay);

  // Time-out of every wait for incoming data, in milliseconds; 0 or less waits without limit.
  void SetReadTimeout(int iTimeoutMs) { fReadTimeout.store(iTimeoutMs, std::memory_order_relaxed); }
  int ReadTimeout() const { return fReadTimeout.load(std::memory_order_relaxed); }

  // Sends all bytes (blocking until the kernel took them, the link ends, or it takes nothing for
  // the read time-out).
  void Write(std::span<const uint8_t> iData);
  void Write(std::string_view iData);
  // Sends what the kernel takes at once without waiting; returns how many bytes that was (0 when
  // the link is down or its send buffer full).
  size_t TrySend(std::span<const uint8_t> iData);
  // Sends the text in 7-bit ASCII followed by CR LF.
  void WriteLn(std::string_view iText);

  // Reads exactly iData.size() bytes. Throws EReadTimeout, EConnectionClosed or ESocketError.
  void ReadBytes(std::span<uint8_t> oData);
  std::vector<uint8_t> ReadBytes(size_t iCount);
  // Reads one line in 7-bit ASCII, without its line end. A line over MaxLineLength throws
  // ESocketError. iTimeoutMs overrides the read time-out for this call.
  std::string ReadLn();
  std::string ReadLn(int iTimeoutMs);
  // Waits up to the time-out for data and adds what arrived to the input buffer; returns whether
  // the input buffer holds anything.
  bool WaitForData(int iTimeoutMs);
  // Takes every byte of the input buffer.
  std::vector<uint8_t> ExtractInput();
  // Drops the input buffer and whatever the link has received so far, without waiting: a reply
  // read next is one that came after this call.
  void DiscardInput();

private:
  enum class TWait { Ready, TimedOut };

  // Blocks until the descriptor is ready for iEvents, the time-out passes or the link is
  // interrupted (throws EConnectionClosed).
  TWait WaitFor(int iFd, short iEvents, int iTimeoutMs);
  // Receives what the socket holds into the input buffer, waiting up to the time-out for it.
  TWait Fill(int iTimeoutMs);
  void ThrowIfInterrupted() const;
  int LiveDescriptor() const;
  // Marks the link down, fails every wait, ends `WaitWhileLinked` and shuts the descriptor down;
  // the caller uses it. Every way the link is found broken comes through here.
  void CutLink(int iFd);
  void SendAll(const char* iData, size_t iSize);

  int fInterruptFd;
  std::atomic<int> fFd{-1};
  std::atomic<bool> fLinkDown{true};
  std::atomic<int> fReadTimeout{0};
  // Shared by every operation that uses the descriptor; exclusive while it is published or released.
  std::shared_mutex fUsers;
  std::string fInput;  // received, not yet read
};

// One question and its answer on a link of their own: connects, sends iLine, reads one line and
// closes. Each wait lasts at most iTimeoutMs; an answer that does not come in time reads as an empty
// line. Connection errors are raised to the caller.
std::string AskLine(const std::string& iHost, int iPort, std::string_view iLine, int iTimeoutMs);
