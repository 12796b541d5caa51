#pragma once

#include "lib/emberplus/GlowTree.h"

#include <mutex>

// What the Ember+ consumer shares with anything else that keeps a provider's tree: the tree and
// the re-entrant lock that guards it.
class TEmberPlusBase {
public:
  TEmberPlusBase() = default;
  virtual ~TEmberPlusBase() = default;
  TEmberPlusBase(const TEmberPlusBase&) = delete;
  TEmberPlusBase& operator=(const TEmberPlusBase&) = delete;

  void Lock() { fLock.lock(); }
  void Unlock() { fLock.unlock(); }
  // Locks and hands out the tree; UnlockTree gives it back.
  TGlowTree& LockTree()
  {
    Lock();
    return fTree;
  }
  void UnlockTree() { Unlock(); }
  // The lock held for the guard's scope.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> Guard() { return std::unique_lock(fLock); }

protected:
  std::recursive_mutex fLock;
  TGlowTree fTree;
};
