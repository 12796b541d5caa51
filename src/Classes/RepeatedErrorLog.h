#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Classes/LogLevel.h"

// Keeps an error that a peer causes over and over on one link, at its own rate, from flooding the
// log: the first error of each kind on a link is logged as it is; its repeats are counted and
// summed up in one line ("<kind>: 1,234 more in the last 10 s") at the first repeat at least
// SummaryInterval after the first error or the last summary. A new link sums up what is pending
// and starts the counts again.
//
// Kinds are names the program gives (an error code, a handler), never text from the peer, so
// that their number stays bounded. Callable from any thread.
class TRepeatedErrorLog {
public:
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds SummaryInterval{10};

  struct TLine {
    TLogLevel Level;
    std::string Text;
  };

  // The line to log for one error of iKind, if any: iText for the first of its kind on the link,
  // a summary when one is due, else nothing. A summary has the level of its kind's first error.
  std::optional<TLine> Add(TLogLevel iLevel, const std::string& iKind, const std::string& iText,
                           TClock::time_point iNow);
  // The summaries of the repeats not yet summed up, and the counts start again.
  std::vector<TLine> NewLink(TClock::time_point iNow);

private:
  struct TKind {
    TLogLevel Level;
    TClock::time_point Since;  // of the repeats counted
    size_t Repeats = 0;
  };

  static TLine Summary(const std::string& iKind, const TKind& iCounted, TClock::time_point iNow);

  std::mutex fLock;
  std::map<std::string, TKind> fKinds;
};

// iCount in decimal digits grouped by "," ("1,234").
std::string FormatCount(size_t iCount);
