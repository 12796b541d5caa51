#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

// The payload classes that a receiver's handlers want, so that the bus's dispatch thread can pass
// over a receiver that wants none of a message at the cost of a few pointer comparisons. Add is
// called by one thread at a time (the owner serialises it), Accepts by one thread at a time (the
// bus's dispatch thread), each without waiting for the other.
class TPayloadTypeFilter {
public:
  // Adds one class (exact match), or with nullptr makes every payload pass.
  void Add(const std::type_info* iPayloadClass)
  {
    const size_t count = fCount.load(std::memory_order_relaxed);
    if (iPayloadClass == nullptr || count == Capacity) {
      fAcceptsAll.store(true, std::memory_order_release);
      return;
    }
    if (Matches(*iPayloadClass))
      return;
    fClasses[count].store(iPayloadClass, std::memory_order_relaxed);
    fCount.store(count + 1, std::memory_order_release);
    fVersion.fetch_add(1, std::memory_order_release);
  }

  bool Accepts(const std::type_info& iPayloadClass)
  {
    if (fAcceptsAll.load(std::memory_order_acquire))
      return true;
    // Comparing type_info objects may compare their names; the answers are remembered by address.
    const uint32_t version = fVersion.load(std::memory_order_acquire);
    if (version != fDecisionsVersion) {
      fDecisionCount = 0;
      fDecisionsVersion = version;
    }
    for (size_t i = 0; i < fDecisionCount; ++i)
      if (fDecisions[i].Class == &iPayloadClass)
        return fDecisions[i].Accepted;
    const bool accepted = Matches(iPayloadClass);
    fDecisions[fDecisionCount < Capacity ? fDecisionCount++ : fNextEvicted++ % Capacity] = {&iPayloadClass, accepted};
    return accepted;
  }

private:
  static constexpr size_t Capacity = 16;  // more classes than this: everything passes

  struct TDecision {
    const std::type_info* Class = nullptr;
    bool Accepted = false;
  };

  bool Matches(const std::type_info& iPayloadClass) const
  {
    const size_t count = fCount.load(std::memory_order_acquire);
    for (size_t i = 0; i < count; ++i)
      if (*fClasses[i].load(std::memory_order_relaxed) == iPayloadClass)
        return true;
    return false;
  }

  // Written by Add.
  std::array<std::atomic<const std::type_info*>, Capacity> fClasses{};
  std::atomic<size_t> fCount = 0;
  std::atomic<bool> fAcceptsAll = false;
  std::atomic<uint32_t> fVersion = 0;
  // Accepts' own.
  std::array<TDecision, Capacity> fDecisions{};
  size_t fDecisionCount = 0;
  size_t fNextEvicted = 0;
  uint32_t fDecisionsVersion = 0;
};
