#include "Classes/SimpleMQBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "TestCounter.h"

using namespace std::chrono_literals;

namespace {

// A record whose copies share one token, so a test can see when the last copy is gone.
struct Tracked {
  int Value = 0;
  std::shared_ptr<int> Token = std::make_shared<int>(0);
};

int ValueOf(const ISimpleMQMessagePtr& iMessage)
{
  return dynamic_cast<const TSimpleMQPayload<Tracked>&>(iMessage->GetPayload()).Data().Value;
}

// Raw bus callbacks run on the dispatch thread; a marker sent to the flush receiver shows that every
// pass before it has ended and its message has been released.
class BusTest : public testing::Test {
protected:
  BusTest()
  {
    fFlushHandle = fBus.AddReceiver([this](TSimpleMQBus&, const ISimpleMQMessagePtr& m) {
      if (m->GetReceiver() == fFlushHandle)
        fFlushes.Add();
    });
  }
  ~BusTest() override { fBus.RemoveReceiver(fFlushHandle); }

  void Flush()
  {
    const int next = fFlushes.Value() + 1;
    fBus.SendTo(TGUID(), fFlushHandle, std::make_unique<const TSimpleMQPayload<int>>(0));
    ASSERT_TRUE(fFlushes.WaitFor(next));
  }

  TSimpleMQBus fBus;
  TGUID fFlushHandle;
  TestCounter fFlushes;
};

}  // namespace

TEST_F(BusTest, BroadcastReachesEveryReceiverOnceAndSendToOnlyItsAddressee)
{
  std::vector<int> first, second;
  const TGUID a = fBus.AddReceiver([&](TSimpleMQBus&, const ISimpleMQMessagePtr& m) { first.push_back(ValueOf(m)); });
  const TGUID b = fBus.AddReceiver([&](TSimpleMQBus&, const ISimpleMQMessagePtr& m) { second.push_back(ValueOf(m)); });
  const TGUID sender = NewGUID();
  const Tracked toNobody{4};
  std::weak_ptr<int> released = toNobody.Token;

  fBus.PublishData(sender, Tracked{1});
  fBus.SendTo(sender, b, std::make_unique<const TSimpleMQPayload<Tracked>>(Tracked{2}));
  fBus.SendTo(sender, a, std::make_unique<const TSimpleMQPayload<Tracked>>(Tracked{3}));
  fBus.SendTo(sender, NewGUID(), std::make_unique<const TSimpleMQPayload<Tracked>>(toNobody));
  fBus.PublishData(sender, Tracked{5});
  Flush();

  EXPECT_EQ(first, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(second, (std::vector<int>{1, 2, 5}));
  EXPECT_EQ(released.use_count(), 1);  // only the local copy holds it: the message is gone
  fBus.RemoveReceiver(a);
  fBus.RemoveReceiver(b);
}

TEST_F(BusTest, MessageCarriesItsSenderAndAddressee)
{
  ISimpleMQMessagePtr received;
  const TGUID handle = fBus.AddReceiver([&](TSimpleMQBus&, const ISimpleMQMessagePtr& m) { received = m; });
  const TGUID sender = NewGUID();
  fBus.SendTo(sender, handle, std::make_unique<const TSimpleMQPayload<Tracked>>(Tracked{7}));
  Flush();
  ASSERT_TRUE(received);
  EXPECT_EQ(received->GetSender(), sender);
  EXPECT_EQ(received->GetReceiver(), handle);
  EXPECT_EQ(ValueOf(received), 7);
  fBus.RemoveReceiver(handle);
}

TEST_F(BusTest, RemovedReceiverIsNeverCalledAgainEvenForEarlierMessages)
{
  std::atomic<int> calls = 0;
  const TGUID handle = fBus.AddReceiver([&](TSimpleMQBus&, const ISimpleMQMessagePtr&) { ++calls; });
  for (int i = 0; i < 1000; ++i)
    fBus.PublishData(TGUID(), Tracked{i});
  fBus.RemoveReceiver(handle);
  const int callsAtRemoval = calls;
  for (int i = 0; i < 10; ++i)
    fBus.PublishData(TGUID(), Tracked{i});
  Flush();
  EXPECT_EQ(calls, callsAtRemoval);
  fBus.RemoveReceiver(handle);  // unknown by now: ignored
}

TEST_F(BusTest, ReceiverRegisteredAfterPublishingButBeforeDispatchGetsTheMessage)
{
  // Each message takes a while to release, which the dispatch thread does between passes, outside
  // the bus lock: that gives the registration a fair chance to come between two passes.
  struct SlowToRelease {
    int Value = 0;
    ~SlowToRelease()
    {
      const auto until = std::chrono::steady_clock::now() + 20us;
      while (std::chrono::steady_clock::now() < until) {
      }
    }
  };
  auto valueOf = [](const ISimpleMQMessagePtr& m) {
    return dynamic_cast<const TSimpleMQPayload<SlowToRelease>&>(m->GetPayload()).Data().Value;
  };
  constexpr int Queued = 2000;
  TestCounter blocked, registering;
  const TGUID blocker = fBus.AddReceiver([&](TSimpleMQBus&, const ISimpleMQMessagePtr& m) {
    if (valueOf(m) == 0) {
      blocked.Add();
      registering.WaitFor(1);
    }
  });
  fBus.PublishData(TGUID(), SlowToRelease{0});
  ASSERT_TRUE(blocked.WaitFor(1));
  // Everything below is published while the dispatch thread is held up in the first pass.
  for (int i = 1; i <= Queued; ++i)
    fBus.PublishData(TGUID(), SlowToRelease{i});

  std::vector<int> late;
  TGUID lateHandle;
  std::thread registeringThread([&] {
    registering.Add();
    lateHandle = fBus.AddReceiver([&](TSimpleMQBus&, const ISimpleMQMessagePtr& m) { late.push_back(valueOf(m)); });
  });
  registeringThread.join();
  Flush();
  fBus.RemoveReceiver(lateHandle);
  fBus.RemoveReceiver(blocker);

  // It gets every message whose turn came after it registered: a tail of the queued ones.
  ASSERT_FALSE(late.empty());
  EXPECT_GE(late.front(), 1);
  EXPECT_EQ(late.back(), Queued);
  EXPECT_EQ(late.size(), static_cast<size_t>(Queued - late.front() + 1));
}

// That the queued messages are not handed on is the dispatch queue's own behaviour (see AsyncQueueTest).
TEST(SimpleMQBus, FreeingWaitsForThePassInHandAndReleasesEveryMessage)
{
  TestCounter blocked, freeing;
  std::atomic<int> calls = 0;
  std::vector<std::weak_ptr<int>> tokens;
  auto bus = std::make_unique<TSimpleMQBus>();
  bus->AddReceiver([&](TSimpleMQBus&, const ISimpleMQMessagePtr&) {
    if (++calls == 1) {
      blocked.Add();
      freeing.WaitFor(1);
    }
  });
  for (int i = 0; i < 100; ++i) {
    Tracked record{i};
    tokens.push_back(record.Token);
    bus->PublishData(TGUID(), record);
  }
  ASSERT_TRUE(blocked.WaitFor(1));

  freeing.Add();
  bus.reset();  // waits for the pass in hand
  for (const auto& token : tokens)
    EXPECT_TRUE(token.expired());
}
