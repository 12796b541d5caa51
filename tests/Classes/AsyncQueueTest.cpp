/*
 * Runs TAsyncQueue with real threads and checks order, batching, wake-up, retry of refused items,
 * exceptions and destruction. The handlers run on the queue's thread and record what they see in
 * locals of the test; a TestCounter then tells the test thread how far they have come before it
 * looks at the records. Several tests fill the queue before starting its thread, which makes the
 * grouping and order of items predictable. Locals used by a handler are declared before the queue,
 * so that they outlive it.
 */
#include "Classes/AsyncQueue.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestCounter.h"
#include "ThreadEnd.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The pair lets the handler check order per producer; how the items of different producers
// interleave is left open.
struct Item {
  int producer = 0;
  int sequence = 0;
};

}  // namespace

TEST(AsyncQueue, ItemsOfSeveralProducersArriveOneAtATimeInEnqueueOrder)
{
  constexpr int Producers = 4;
  constexpr int ItemsEach = 2000;
  TestCounter handled;
  std::vector<int> nextSequence(Producers, 0);
  // Raised on entry and lowered on exit of the handler. If fetch_add returns anything but 0, a
  // second call is running at the same time.
  std::atomic<int> inHandler = 0;
  bool overlapped = false, outOfOrder = false;
  std::thread::id consumer;

  TAsyncQueue<Item> queue(true, "UpdateQueue Desk");
  queue.SetOnProcessItem([&](TAsyncQueue<Item>&, const Item& iItem, bool&) {
    overlapped |= inHandler.fetch_add(1) != 0;
    consumer = std::this_thread::get_id();
    // The expected number advances with every item, so a lost, repeated or swapped item shows up
    // as a mismatch.
    outOfOrder |= iItem.sequence != nextSequence[iItem.producer]++;
    inHandler.fetch_sub(1);
    handled.Add();
  });
  queue.Thread().Start();

  std::vector<std::jthread> producers;
  for (int p = 0; p < Producers; ++p)
    producers.emplace_back([&queue, p] {
      for (int s = 0; s < ItemsEach; ++s)
        queue.Enqueue({p, s});
    });
  // Destroying the jthreads joins them, so all 4 * 2000 = 8000 items are enqueued before the wait
  // below.
  producers.clear();

  ASSERT_TRUE(handled.WaitFor(Producers * ItemsEach));
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(outOfOrder);
  EXPECT_NE(consumer, std::this_thread::get_id());
  EXPECT_EQ(handled.Value(), Producers * ItemsEach);
}

TEST(AsyncQueue, ItemsEnqueuedTogetherAreHandedOnAsOneBatch)
{
  TestCounter batches;
  std::vector<std::string> seen;
  TAsyncQueue<std::string> queue(true, "DispatchThread");
  queue.SetOnProcessItem([&](TAsyncQueue<std::string>&, const std::string& iItem, bool&) { seen.push_back(iItem); });
  queue.SetOnBatchDone([&](TAsyncQueue<std::string>&) {
    // The marker goes in before the counter is raised, so the batch is complete in seen when
    // WaitFor returns.
    seen.push_back("done");
    batches.Add();
  });
  std::vector<std::string> items{"b", "c"};
  // The thread is not running yet, so "a", "b" and "c" are all waiting when it starts and must
  // share one batch.
  queue.Enqueue("a");
  queue.EnqueueAll(items);
  // EnqueueAll takes the strings over and leaves the caller's vector empty.
  EXPECT_TRUE(items.empty());
  queue.Thread().Start();
  ASSERT_TRUE(batches.WaitFor(1));

  // Added only after the first batch was reported done, so "d" has to form a batch of its own.
  queue.Enqueue("d");
  ASSERT_TRUE(batches.WaitFor(2));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "c", "done", "d", "done"}));
}

TEST(AsyncQueue, IdleConsumerHandlesANewItemAtOnce)
{
  TestCounter handled;
  TAsyncQueue<int> queue(true, "SysExQueue");
  queue.SetOnProcessItem([&](TAsyncQueue<int>&, const int&, bool&) { handled.Add(); });
  queue.Thread().Start();
  // Brings the consumer through one item first, so the timed part below does not include the start
  // of the thread.
  queue.Enqueue(1);
  ASSERT_TRUE(handled.WaitFor(1));

  const auto start = Clock::now();
  queue.Enqueue(2);
  ASSERT_TRUE(handled.WaitFor(2));
  EXPECT_LT(Clock::now() - start, 10s);  // not the consumer's 10-second idle wait
}

TEST(AsyncQueue, UnprocessedItemIsOfferedAgainEverySecondAndHoldsUpTheRest)
{
  TestCounter offers;
  std::vector<std::pair<int, Clock::time_point>> seen;
  TAsyncQueue<int> queue(true, "SysExQueue");
  queue.SetOnProcessItem([&](TAsyncQueue<int>&, const int& iItem, bool& oProcessed) {
    seen.emplace_back(iItem, Clock::now());
    // Offers one and two leave item 1 unprocessed, the third accepts it, and the fourth is item 2.
    // Four offers therefore read 1, 1, 1, 2.
    oProcessed = seen.size() >= 3;  // the first item is refused twice
    offers.Add();
  });
  queue.Enqueue(1);
  queue.Enqueue(2);
  queue.Thread().Start();

  ASSERT_TRUE(offers.WaitFor(4));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].first, 1);
  EXPECT_EQ(seen[1].first, 1);
  EXPECT_EQ(seen[2].first, 1);
  EXPECT_EQ(seen[3].first, 2);
  // Only the minimum pause is checked, so a slow machine cannot make this fail.
  EXPECT_GE(seen[1].second - seen[0].second, 1000ms);
  EXPECT_GE(seen[2].second - seen[1].second, 1000ms);
}

TEST(AsyncQueue, EnqueueOrSignalOffersARefusedItemAgainAtOnce)
{
  for (const bool byEnqueue : {true, false}) {
    SCOPED_TRACE(byEnqueue ? "Enqueue" : "SignalEvent");
    TestCounter offers;
    std::vector<std::pair<int, Clock::time_point>> seen;
    TAsyncQueue<int> queue(true, "SysExQueue");
    queue.SetOnProcessItem([&](TAsyncQueue<int>&, const int& iItem, bool& oProcessed) {
      seen.emplace_back(iItem, Clock::now());
      oProcessed = seen.size() > 1;
      offers.Add();
    });
    queue.Enqueue(1);
    queue.Thread().Start();
    // The counter is raised inside the handler, so the wake-up below may arrive before the
    // consumer has begun to wait. It must still take effect.
    ASSERT_TRUE(offers.WaitFor(1));
    if (byEnqueue)
      queue.Enqueue(2);
    else
      queue.Thread().SignalEvent();

    // Enqueue leads to the offers 1, 1, 2, while a bare signal leads to 1, 1 because no second
    // item exists.
    ASSERT_TRUE(offers.WaitFor(byEnqueue ? 3 : 2));
    EXPECT_EQ(seen[1].first, 1);
    EXPECT_LT(seen[1].second - seen[0].second, 1000ms);  // a lost signal waits the full second
    if (byEnqueue) {
      EXPECT_EQ(seen[2].first, 2);
    }
  }
}

TEST(AsyncQueue, FreeingWaitsForTheHandlerAndReleasesTheRestUnhandled)
{
  TestCounter inHandler;
  std::vector<int> handled;
  bool handlerFinished = false;
  std::vector<std::weak_ptr<int>> items;

  auto queue = std::make_unique<TAsyncQueue<std::shared_ptr<int>>>(true, "UpdateQueue Desk");
  queue->SetOnProcessItem([&](TAsyncQueue<std::shared_ptr<int>>& iSender, const std::shared_ptr<int>& iItem, bool&) {
    handled.push_back(*iItem);
    inHandler.Add();
    // Stays in the handler until the queue is being freed.
    while (!iSender.Thread().Terminated())
      iSender.Thread().WaitForEvent(60000);
    handlerFinished = true;
  });
  for (int i = 1; i <= 3; ++i) {
    auto item = std::make_shared<int>(i);
    // The weak pointer is taken before the move. After it the queue holds the only reference, so
    // expiry proves that the queue released the item.
    items.push_back(item);
    queue->Enqueue(std::move(item));
  }
  queue->Thread().Start();
  ASSERT_TRUE(inHandler.WaitFor(1));

  // Must block until the handler has returned; otherwise handlerFinished could still be false
  // here.
  queue.reset();
  EXPECT_TRUE(handlerFinished);
  EXPECT_EQ(handled, std::vector<int>{1});
  for (const auto& item : items)
    EXPECT_TRUE(item.expired());
}

TEST(AsyncQueue, RaisingHandlerIsReportedAndItsItemDropped)
{
  TestCounter handled;
  std::vector<int> seen;
  testing::internal::CaptureStderr();
  {
    // The inner scope frees the queue before the captured text is read, so its thread no longer
    // writes to stderr by then.
    TAsyncQueue<int> queue(true, "UpdateQueue Desk");
    queue.SetOnProcessItem([&](TAsyncQueue<int>&, const int& iItem, bool& oProcessed) {
      seen.push_back(iItem);
      handled.Add();
      if (iItem == 1) {
        // Set before the throw to show that the exception outweighs the refusal: item 1 is not
        // offered again and seen stays 1, 2.
        oProcessed = false;
        throw std::runtime_error("no reply");
      }
    });
    queue.Enqueue(1);
    queue.Enqueue(2);
    queue.Thread().Start();
    ASSERT_TRUE(handled.WaitFor(2));
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("\"UpdateQueue Desk\": no reply"), std::string::npos);
}

TEST(AsyncQueue, FreedFromInsideItsOwnHandler)
{
  TestCounter handled;
  std::atomic<pid_t> consumer = 0;
  auto queue = std::make_unique<TAsyncQueue<int>>(true, "UpdateQueue Desk");
  queue->SetOnProcessItem([&](TAsyncQueue<int>&, const int&, bool&) {
    // Noted before the queue is freed, because afterwards no queue is left to ask for its thread.
    consumer = ::gettid();
    // Destroys the queue from its own thread, which cannot join itself. The handler goes on to use
    // handled, so its captures must survive until it returns.
    queue.reset();
    handled.Add();
  });
  queue->Enqueue(1);
  queue->Enqueue(2);
  queue->Thread().Start();
  ASSERT_TRUE(handled.WaitFor(1));

  // Waits for the system thread to be gone. Only then does a count of 1 prove that item 2 was
  // dropped unhandled.
  ASSERT_TRUE(WaitForThreadEnd(consumer));
  EXPECT_EQ(handled.Value(), 1);
}
