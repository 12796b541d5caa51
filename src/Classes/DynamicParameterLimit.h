#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>

// The parameters a connection finds at run time (topics, JSON leaves) that it may publish: up to a
// limit, so that a peer cannot grow the parameter cache without bound. A path admitted once stays
// admitted; a new path beyond the limit is refused, and the first refusal is announced once, for
// the connection to log.
//
// Used by one thread at a time.
class TDynamicParameterLimit {
public:
  static constexpr size_t DefaultLimit = 100000;

  // iOnLimitReached is called with the limit at the first refusal.
  explicit TDynamicParameterLimit(std::function<void(size_t iLimit)> iOnLimitReached, size_t iLimit = DefaultLimit);

  void SetLimit(size_t iLimit) { fLimit = iLimit; }
  // Whether iPath may be published: it was admitted before, or is new and the limit not yet reached.
  bool Admit(const std::string& iPath);

private:
  std::function<void(size_t)> fOnLimitReached;
  size_t fLimit;
  bool fLimitAnnounced = false;
  std::unordered_set<std::string> fAdmitted;
};
