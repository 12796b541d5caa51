/*
 * Cuts a byte stream into lines wherever the chunks happen to break, and uses that for a one-off
 * query of the I/O counts. The splitter carries its unfinished line and drop flag from one Add to
 * the next, so each stream needs its own splitter or a Reset in between.
 */
#include "Protocols/Barix/BarionetLines.h"

#include "Classes/TcpSocket.h"

#include <algorithm>
#include <optional>
#include <vector>

void TBarionetLineSplitter::Add(std::string_view iData, const std::function<void(std::string_view iLine)>& iOnLine)
{
  for (const char c : iData) {
    if (c == '\r') {
      if (!fDroppingLine)
        iOnLine(fLine);
      fLine.clear();
      fDroppingLine = false;
    } else if (c == '\n') {
      continue;
    } else if (fLine.size() < MaxLineLength) {
      fLine += c;
    } else {
      // The 1025th character marks the line as too long. The 1024 already held are discarded at
      // the next CR, and the line after that is taken normally.
      fDroppingLine = true;
    }
  }
}

void TBarionetLineSplitter::Reset()
{
  fLine.clear();
  fDroppingLine = false;
}

std::string QueryBarionetIOList(TTcpSocket& ioSocket, const std::string& iHost, int iPort,
                                std::chrono::milliseconds iDeadline)
{
  constexpr int ConnectTimeoutMs = 10000;
  constexpr int LineTimeoutMs = 1000;
  // Taken before connecting, so the time spent on the connection counts too.
  const auto deadline = std::chrono::steady_clock::now() + iDeadline;

  ioSocket.ResetInterrupt();
  ioSocket.Connect(iHost, iPort, ConnectTimeoutMs);
  ioSocket.WriteLn("iolist");
  TBarionetLineSplitter splitter;
  std::optional<std::string> reply;  // an empty line ends the query as a time-out does
  while (!reply) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Waits for the shorter of the remaining time and one second: with 300 ms left it waits at
    // most 300 ms, so bytes that trickle in cannot stretch the query.
    if (left.count() <= 0 || !ioSocket.WaitForData(static_cast<int>(std::min<int64_t>(left.count(), LineTimeoutMs))))
      return {};
    const std::vector<uint8_t> input = ioSocket.ExtractInput();
    splitter.Add(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()), [&](std::string_view iLine) {
      // One chunk can complete several lines; the first match is kept.
      if (!reply && (iLine.empty() || iLine.starts_with("io,")))
        reply = iLine;
    });
  }
  ioSocket.Close();
  return *reply;
}
