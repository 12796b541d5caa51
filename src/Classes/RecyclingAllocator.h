#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <new>
#include <span>
#include <vector>

#include "Classes/Sanitizers.h"

// An allocator for objects made on one thread and freed on another, as bus messages are: a
// publisher makes them and a receiver's thread drops the last reference. Freed blocks are kept for
// reuse instead of going back to malloc, which serves that pattern poorly: every free then takes
// the lock of the publisher's arena, every allocation finds its thread's cache empty, and the
// memory of a burst is handed back to the system and faulted in again for the next one. Each
// thread keeps a few blocks of each size at hand and trades them with a shared stock in batches,
// one lock per batch. The stock is bounded; blocks beyond it go back to malloc.
namespace RecyclingPoolDetail {

constexpr size_t Granularity = 64;              // block sizes are rounded up to a multiple of this
constexpr size_t BatchSize = 32;                // blocks moved between a thread and the stock at once
constexpr size_t StockBytes = size_t{8} << 20;  // the most the stock of one block size keeps

// The blocks of one size. Never destroyed, so that a block freed while the program exits still
// finds it.
template <size_t BlockSize>
class TBlockPool {
public:
  static TBlockPool& Instance()
  {
    static auto* pool = new TBlockPool;
    return *pool;
  }

  void* Allocate()
  {
    TThreadCache* cache = LocalCache();
    if (cache && cache->Blocks.empty())
      TakeBatch(cache->Blocks);
    if (!cache || cache->Blocks.empty())
      return ::operator new(BlockSize);
    void* block = cache->Blocks.back();
    cache->Blocks.pop_back();
    return block;
  }

  void Deallocate(void* iBlock) noexcept
  {
    TThreadCache* cache = LocalCache();
    if (!cache) {
      GiveBack(std::span(&iBlock, 1));
      return;
    }
    cache->Blocks.push_back(iBlock);  // never grows: the cache is reserved for twice a batch
    if (cache->Blocks.size() == 2 * BatchSize) {
      GiveBack(std::span(cache->Blocks).last(BatchSize));
      cache->Blocks.resize(BatchSize);
    }
  }

private:
  static constexpr size_t StockLimit = std::max(StockBytes / BlockSize, 2 * BatchSize);

  // The blocks one thread keeps at hand; they go to the stock when the thread ends.
  struct TThreadCache {
    std::vector<void*> Blocks;

    TThreadCache() { Blocks.reserve(2 * BatchSize); }
    ~TThreadCache()
    {
      Gone() = true;
      Instance().GiveBack(Blocks);
    }
  };

  // Set when this thread's cache is destroyed: a block freed by a later destructor of the thread
  // goes straight to the stock. Trivially destructible, so it outlives the cache.
  static bool& Gone() noexcept
  {
    thread_local bool gone = false;
    return gone;
  }

  static TThreadCache* LocalCache() noexcept
  {
    if (Gone())
      return nullptr;
    thread_local TThreadCache cache;
    return &cache;
  }

  void TakeBatch(std::vector<void*>& oBlocks)
  {
    // While a burst outruns the frees, the stock stays empty: no need to take the lock to see so.
    if (fStockSize.load(std::memory_order_relaxed) == 0)
      return;
    std::lock_guard lock(fLock);
    const auto count = static_cast<ptrdiff_t>(std::min(BatchSize, fStock.size()));
    oBlocks.insert(oBlocks.end(), fStock.end() - count, fStock.end());
    fStock.erase(fStock.end() - count, fStock.end());
    fStockSize.store(fStock.size(), std::memory_order_relaxed);
  }

  // Takes the blocks into the stock as far as it has room, and frees the rest.
  void GiveBack(std::span<void*> iBlocks) noexcept
  {
    size_t kept = 0;
    {
      std::lock_guard lock(fLock);
      kept = std::min(iBlocks.size(), StockLimit - fStock.size());
      fStock.insert(fStock.end(), iBlocks.begin(), iBlocks.begin() + static_cast<ptrdiff_t>(kept));
      fStockSize.store(fStock.size(), std::memory_order_relaxed);
    }
    for (void* block : iBlocks.subspan(kept))
      ::operator delete(block);
  }

  std::mutex fLock;
  std::vector<void*> fStock;
  std::atomic<size_t> fStockSize = 0;  // fStock.size(), readable without the lock
};

}  // namespace RecyclingPoolDetail

// Hands out single objects from the pool of their size (rounded up); arrays and AddressSanitizer
// builds (which must see every free) use plain operator new.
template <class T>
class TRecyclingAllocator {
public:
  using value_type = T;

  TRecyclingAllocator() noexcept = default;
  template <class U>
  TRecyclingAllocator(const TRecyclingAllocator<U>&) noexcept
  {
  }

  T* allocate(size_t iCount)
  {
    if (iCount != 1 || SanitizerChecksFreedMemory)
      return static_cast<T*>(::operator new(iCount * sizeof(T)));
    return static_cast<T*>(Pool().Allocate());
  }

  void deallocate(T* iObject, size_t iCount) noexcept
  {
    if (iCount != 1 || SanitizerChecksFreedMemory)
      ::operator delete(iObject);
    else
      Pool().Deallocate(iObject);
  }

  template <class U>
  bool operator==(const TRecyclingAllocator<U>&) const noexcept
  {
    return true;
  }

private:
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned types are not pooled");
  static constexpr size_t BlockSize = (sizeof(T) + RecyclingPoolDetail::Granularity - 1) /
                                      RecyclingPoolDetail::Granularity * RecyclingPoolDetail::Granularity;

  static RecyclingPoolDetail::TBlockPool<BlockSize>& Pool()
  {
    return RecyclingPoolDetail::TBlockPool<BlockSize>::Instance();
  }
};
