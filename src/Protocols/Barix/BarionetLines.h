#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class TTcpSocket;

// Splits the device's TCP stream into lines ended by CR. An LF (a device that ends its lines with
// CR LF) starts no line; a line over MaxLineLength is dropped whole, so the buffer stays bounded.
class TBarionetLineSplitter {
public:
  static constexpr size_t MaxLineLength = 1024;

  void Add(std::string_view iData, const std::function<void(std::string_view iLine)>& iOnLine);
  // Forgets the line begun so far: what follows starts a new line.
  void Reset();

private:
  std::string fLine;
  bool fDroppingLine = false;
};

// Asks the device at iHost:iPort for its I/O counts: connects (10 s), sends "iolist" and returns
// the first line that begins with "io,". An empty line, a line slower than the read time-out (1 s)
// and an answer that does not come within iDeadline give an empty text. Connection
// errors throw ESocketError; `Disconnect` of the socket from another thread ends the query at once
// (EConnectionClosed).
std::string QueryBarionetIOList(TTcpSocket& ioSocket, const std::string& iHost, int iPort,
                                std::chrono::milliseconds iDeadline = std::chrono::seconds(10));
