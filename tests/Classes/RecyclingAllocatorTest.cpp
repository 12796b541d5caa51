#include "Classes/RecyclingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

// Each test uses a size of its own, so that no other test's blocks are in its pool.
template <size_t Size>
struct TBlob {
  unsigned char Bytes[Size];
};

template <class T>
std::vector<T*> AllocateMany(size_t iCount)
{
  TRecyclingAllocator<T> allocator;
  std::vector<T*> blocks;
  for (size_t i = 0; i < iCount; ++i)
    blocks.push_back(allocator.allocate(1));
  return blocks;
}

template <class T>
void FreeAll(const std::vector<T*>& iBlocks)
{
  TRecyclingAllocator<T> allocator;
  for (T* block : iBlocks)
    allocator.deallocate(block, 1);
}

template <class T>
bool AnyReused(const std::vector<T*>& iFreed, const std::vector<T*>& iAllocated)
{
  const std::set<T*> freed(iFreed.begin(), iFreed.end());
  return std::any_of(iAllocated.begin(), iAllocated.end(), [&](T* iBlock) { return freed.contains(iBlock); });
}

// The pattern of bus messages: made on one thread, freed on another, made again on the first.
TEST(RecyclingAllocatorTest, BlocksFreedOnAnotherThreadAreHandedOutAgain)
{
  if (SanitizerChecksFreedMemory)
    GTEST_SKIP() << "AddressSanitizer builds hand every block back to malloc";
  using TBlock = TBlob<3000>;
  const auto first = AllocateMany<TBlock>(200);
  std::thread([&] { FreeAll(first); }).join();
  const auto second = AllocateMany<TBlock>(200);
  EXPECT_TRUE(AnyReused(first, second));
  FreeAll(second);
}

// A thread that ends gives back the blocks it kept at hand.
TEST(RecyclingAllocatorTest, AnEndingThreadGivesBackTheBlocksItKept)
{
  if (SanitizerChecksFreedMemory)
    GTEST_SKIP() << "AddressSanitizer builds hand every block back to malloc";
  using TBlock = TBlob<5000>;
  std::vector<TBlock*> freed;
  std::thread([&] {
    freed = AllocateMany<TBlock>(3);
    FreeAll(freed);
  }).join();
  const auto next = AllocateMany<TBlock>(3);
  EXPECT_TRUE(AnyReused(freed, next));
  FreeAll(next);
}

// Objects made and freed on several threads at once keep their content until freed; the
// sanitizer builds check the hand-over between threads.
TEST(RecyclingAllocatorTest, SharedObjectsPassBetweenThreadsIntact)
{
  struct TRecord {
    int Producer = 0;
    int Index = 0;
    unsigned char Padding[100] = {};
  };
  constexpr int Producers = 3;
  constexpr int PerProducer = 20000;
  std::vector<std::vector<std::shared_ptr<const TRecord>>> made(Producers);
  std::vector<std::thread> threads;
  for (int p = 0; p < Producers; ++p)
    threads.emplace_back([&, p] {
      for (int i = 0; i < PerProducer; ++i)
        made[p].push_back(std::allocate_shared<const TRecord>(TRecyclingAllocator<TRecord>(), TRecord{p, i}));
    });
  for (auto& thread : threads)
    thread.join();
  threads.clear();
  // Each producer's records are freed on another thread while the producers make new ones.
  for (int p = 0; p < Producers; ++p)
    threads.emplace_back([&, p] {
      auto& records = made[(p + 1) % Producers];
      for (int i = 0; i < PerProducer; ++i)
        ASSERT_TRUE(records[i]->Producer == (p + 1) % Producers && records[i]->Index == i);
      records.clear();
      for (int i = 0; i < PerProducer; ++i) {
        auto record = std::allocate_shared<const TRecord>(TRecyclingAllocator<TRecord>(), TRecord{p, i});
        ASSERT_EQ(record->Index, i);
      }
    });
  for (auto& thread : threads)
    thread.join();
}

}  // namespace
