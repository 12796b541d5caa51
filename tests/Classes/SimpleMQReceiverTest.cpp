#include "Classes/SimpleMQReceiver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TestCounter.h"
#include "ThreadEnd.h"

using namespace std::chrono_literals;

namespace {

struct Sequenced {
  int Publisher = 0;
  int Sequence = 0;
};

struct Note {
  std::string Text;
};

struct Marker {};

// A payload class of its own that further classes derive from.
class StatusPayload : public TSimpleMQPayload<> {};
class AlarmPayload final : public StatusPayload {};

// Every receiver under test also handles Marker: once a receiver has handled a marker, it has handled
// everything published before it. Receivers may share one marker count.
class ReceiverTest : public testing::Test {
protected:
  std::unique_ptr<TSimpleMQThreadReceiver> NewReceiver(TestCounter& oMarkers)
  {
    auto receiver = std::make_unique<TSimpleMQThreadReceiver>(fBus);
    receiver->SubscribeData<Marker>([&oMarkers](TSimpleMQReceiver&, const Marker&) { oMarkers.Add(); });
    return receiver;
  }

  void Flush(TestCounter& iMarkers, int iReceivers = 1)
  {
    const int next = iMarkers.Value() + iReceivers;
    fBus.PublishData(TGUID(), Marker{});
    ASSERT_TRUE(iMarkers.WaitFor(next));
  }

  TSimpleMQBus fBus;
};

}  // namespace

TEST_F(ReceiverTest, EveryReceiverGetsEachMessageOnceInPublicationOrderPerPublisher)
{
  constexpr int Publishers = 4;
  constexpr int MessagesEach = 2000;
  constexpr int Receivers = 3;
  TestCounter markers;
  struct Tally {
    TestCounter received;
    std::vector<int> next = std::vector<int>(Publishers, 0);
    bool outOfOrder = false;
  };
  std::vector<Tally> tallies(Receivers);
  std::vector<std::unique_ptr<TSimpleMQThreadReceiver>> receivers;
  for (Tally& tally : tallies) {
    receivers.push_back(NewReceiver(markers));
    receivers.back()->SubscribeData<Sequenced>([&tally](TSimpleMQReceiver&, const Sequenced& iRecord) {
      tally.outOfOrder |= iRecord.Sequence != tally.next[iRecord.Publisher]++;
      tally.received.Add();
    });
  }

  // Half the publishers share the empty sender handle, the others have one each.
  std::vector<std::jthread> publishers;
  for (int p = 0; p < Publishers; ++p)
    publishers.emplace_back([this, p] {
      const TGUID sender = p % 2 == 0 ? TGUID() : NewGUID();
      for (int s = 0; s < MessagesEach; ++s)
        fBus.PublishData(sender, Sequenced{p, s});
    });
  publishers.clear();

  for (const Tally& tally : tallies) {
    EXPECT_TRUE(tally.received.WaitFor(Publishers * MessagesEach));
    EXPECT_FALSE(tally.outOfOrder);
  }
  Flush(markers, Receivers);
  for (const Tally& tally : tallies)
    EXPECT_EQ(tally.received.Value(), Publishers * MessagesEach);
}

TEST_F(ReceiverTest, BatchesReachEveryReceiverWholeAndInOrderAmongOtherThreadsSingleMessages)
{
  // Publishers 0 and 1 send batches of 1 to 301 messages with a single message between two batches;
  // 2 and 3 send single messages only. 1 and 2 share the empty sender handle, so they share a lane.
  struct Batched {
    int Publisher = 0;
    int Sequence = 0;
    int IndexInBatch = 0;  // -1: sent on its own
  };
  constexpr int Publishers = 4;
  constexpr int MessagesEach = 6000;
  constexpr int Receivers = 3;
  TestCounter markers;
  struct Tally {
    TestCounter received;
    std::vector<int> next = std::vector<int>(Publishers, 0);
    std::pair<int, int> lastOfSharedLane{-1, -1};  // publisher and sequence
    int outOfOrder = 0;
    int splitBatches = 0;
  };
  std::vector<Tally> tallies(Receivers);
  std::vector<std::unique_ptr<TSimpleMQThreadReceiver>> receivers;
  for (Tally& tally : tallies) {
    receivers.push_back(NewReceiver(markers));
    receivers.back()->SubscribeData<Batched>([&tally](TSimpleMQReceiver&, const Batched& iRecord) {
      tally.outOfOrder += iRecord.Sequence != tally.next[iRecord.Publisher]++;
      if (iRecord.Publisher == 1 || iRecord.Publisher == 2) {
        // A batch is queued whole: nothing of its lane comes between its messages.
        if (iRecord.IndexInBatch > 0)
          tally.splitBatches += tally.lastOfSharedLane != std::pair(1, iRecord.Sequence - 1);
        tally.lastOfSharedLane = {iRecord.Publisher, iRecord.Sequence};
      }
      tally.received.Add();
    });
  }

  std::vector<std::jthread> publishers;
  for (int p = 0; p < Publishers; ++p)
    publishers.emplace_back([this, p] {
      const TGUID sender = p == 1 || p == 2 ? TGUID() : NewGUID();
      std::vector<ISimpleMQMessagePtr> batch;
      for (int s = 0, batches = 0; s < MessagesEach;) {
        if (p >= 2 || batches % 2 == 1) {
          fBus.PublishData(sender, Batched{p, s++, -1});
        } else {
          const int size = std::min(1 + batches * 37 % 301, MessagesEach - s);
          for (int i = 0; i < size; ++i)
            batch.push_back(NewDataMessage<Batched>(sender, TGUID(), Batched{p, s++, i}));
          fBus.PublishAll(batch);
          EXPECT_TRUE(batch.empty());
        }
        ++batches;
      }
    });
  publishers.clear();

  for (const Tally& tally : tallies) {
    EXPECT_TRUE(tally.received.WaitFor(Publishers * MessagesEach));
    EXPECT_EQ(tally.outOfOrder, 0);
    EXPECT_EQ(tally.splitBatches, 0);
  }
  Flush(markers, Receivers);
  for (const Tally& tally : tallies)
    EXPECT_EQ(tally.received.Value(), Publishers * MessagesEach);
}

TEST_F(ReceiverTest, BatchHandlerGetsTheRecordsInOrderAfterTheOtherHandlersSawThemOneByOne)
{
  constexpr int Count = 3 * int(TSimpleMQReceiver::MaxDataBatch) + 5;
  TestCounter markers, batchedCount;
  auto receiver = NewReceiver(markers);
  std::vector<int> single, batched;
  size_t largestBatch = 0;
  bool batchAfterSingles = true;
  receiver->SubscribeData<int>([&](TSimpleMQReceiver&, const int& iValue) { single.push_back(iValue); });
  receiver->SubscribeDataBatch<int>([&](TSimpleMQReceiver&, std::span<const int* const> iValues) {
    largestBatch = std::max(largestBatch, iValues.size());
    for (const int* value : iValues) {
      batchAfterSingles = batchAfterSingles && *value < int(single.size());
      batched.push_back(*value);
    }
    batchedCount.Add(int(iValues.size()));
    if (iValues.front() == 0)
      throw std::runtime_error("store failed");  // the batch is not offered again
  });
  std::vector<ISimpleMQMessagePtr> messages;
  for (int i = 0; i < Count; ++i)
    messages.push_back(NewDataMessage<int>(TGUID(), TGUID(), i));
  testing::internal::CaptureStderr();
  fBus.PublishAll(messages);
  Flush(markers);
  ASSERT_TRUE(batchedCount.WaitFor(Count));
  Flush(markers);  // nothing more comes
  testing::internal::GetCapturedStderr();

  std::vector<int> expected(Count);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(single, expected);
  EXPECT_EQ(batched, expected);
  EXPECT_LE(largestBatch, TSimpleMQReceiver::MaxDataBatch);
  EXPECT_TRUE(batchAfterSingles);
}

TEST_F(ReceiverTest, QuietReceiverGetsItsMessageWhileAnotherPublishersBacklogIsDispatched)
{
  constexpr int Backlog = 20000;
  TestCounter dispatcherHeld, backlogQueued, quietHandled, flooded;
  bool quietHandledEarly = false;
  int floodOutOfOrder = 0;
  // The flood's receiver holds the dispatch thread on the first message until the whole backlog and
  // the quiet message are queued, and halfway through the backlog waits for the quiet receiver.
  const TGUID floodReceiver = fBus.AddReceiver([&](TSimpleMQBus&, const ISimpleMQMessagePtr& m) {
    const auto* payload = dynamic_cast<const TSimpleMQPayload<Sequenced>*>(&m->GetPayload());
    if (payload == nullptr)
      return;
    const int sequence = payload->Data().Sequence;
    floodOutOfOrder += sequence != flooded.Value();
    if (sequence == 0) {
      dispatcherHeld.Add();
      backlogQueued.WaitFor(1);
    } else if (sequence == Backlog / 2) {
      quietHandledEarly = quietHandled.WaitFor(1);
    }
    flooded.Add();
  });
  TestCounter markers;
  auto quiet = NewReceiver(markers);
  quiet->SubscribeData<Note>([&](TSimpleMQReceiver&, const Note&) { quietHandled.Add(); });
  auto floodPublisher = NewReceiver(markers);
  auto quietPublisher = NewReceiver(markers);

  floodPublisher->PublishData(Sequenced{0, 0});
  ASSERT_TRUE(dispatcherHeld.WaitFor(1));
  for (int s = 1; s < Backlog; ++s)
    floodPublisher->PublishData(Sequenced{0, s});
  quietPublisher->PublishData(Note{"set request"});
  backlogQueued.Add();

  EXPECT_TRUE(flooded.WaitFor(Backlog));
  fBus.RemoveReceiver(floodReceiver);
  EXPECT_TRUE(quietHandledEarly);
  EXPECT_EQ(floodOutOfOrder, 0);
  EXPECT_EQ(flooded.Value(), Backlog);
}

TEST_F(ReceiverTest, HandlersRunInSubscriptionOrderForTheirPayloadClassOnly)
{
  TestCounter markers;
  auto receiver = NewReceiver(markers);
  std::vector<std::string> calls;
  receiver->SubscribeData<Note>([&](TSimpleMQReceiver&, const Note& n) { calls.push_back("first " + n.Text); });
  receiver->SubscribeData<Sequenced>([&](TSimpleMQReceiver&, const Sequenced&) { calls.push_back("sequenced"); });
  receiver->SubscribeData<Note>([&](TSimpleMQReceiver&, const Note& n) { calls.push_back("second " + n.Text); });
  receiver->Subscribe<StatusPayload>([&](TSimpleMQReceiver&, const StatusPayload&) { calls.push_back("status"); });

  fBus.PublishData(TGUID(), Note{"a"});
  fBus.PublishData(TGUID(), Sequenced{});
  fBus.Publish(TGUID(), std::make_unique<const AlarmPayload>());
  fBus.PublishData(TGUID(), 42);  // nobody here wants an int
  Flush(markers);

  EXPECT_EQ(calls, (std::vector<std::string>{"first a", "second a", "sequenced", "status"}));
}

TEST_F(ReceiverTest, HandlerSubscribedLaterGetsTheLaterMessagesOfItsClass)
{
  TestCounter markers;
  auto receiver = NewReceiver(markers);
  std::vector<int> sequences;
  fBus.PublishData(TGUID(), Sequenced{0, 1});  // nobody here wants it yet
  Flush(markers);
  receiver->SubscribeData<Sequenced>([&](TSimpleMQReceiver&, const Sequenced& s) { sequences.push_back(s.Sequence); });
  fBus.PublishData(TGUID(), Sequenced{0, 2});
  Flush(markers);
  EXPECT_EQ(sequences, std::vector<int>{2});
}

TEST_F(ReceiverTest, CatchAllAddedAfterTypedHandlersSeesEveryMessage)
{
  TestCounter markers, caught;
  auto receiver = NewReceiver(markers);
  receiver->SubscribeData<Note>([](TSimpleMQReceiver&, const Note&) {});
  receiver->CatchAll([&](TSimpleMQReceiver&, const ISimpleMQMessagePtr&) { caught.Add(); });
  fBus.PublishData(TGUID(), Note{});
  fBus.PublishData(TGUID(), 42);
  Flush(markers);
  EXPECT_TRUE(caught.WaitFor(3));  // with the marker, which the marker handler sees first
  EXPECT_EQ(caught.Value(), 3);
}

TEST_F(ReceiverTest, PublishedMessagesCarryTheReceiverHandleAndBroadcastsComeBack)
{
  TestCounter markers;
  auto a = NewReceiver(markers);
  auto b = NewReceiver(markers);
  std::vector<std::pair<TGUID, TGUID>> atA, atB;  // sender, addressee
  a->SubscribeData<Note>([&](TSimpleMQReceiver&, const Note&) {});
  a->CatchAll([&](TSimpleMQReceiver&, const ISimpleMQMessagePtr& m) {
    if (dynamic_cast<const TSimpleMQPayload<Note>*>(&m->GetPayload()))
      atA.emplace_back(m->GetSender(), m->GetReceiver());
  });
  b->CatchAll([&](TSimpleMQReceiver&, const ISimpleMQMessagePtr& m) {
    if (dynamic_cast<const TSimpleMQPayload<Note>*>(&m->GetPayload()))
      atB.emplace_back(m->GetSender(), m->GetReceiver());
  });

  a->PublishData(Note{"to all"});
  a->SendTo(b->Handle(), std::make_unique<const TSimpleMQPayload<Note>>(Note{"to b"}));
  Flush(markers, 2);

  EXPECT_EQ(atA, (std::vector<std::pair<TGUID, TGUID>>{{a->Handle(), TGUID()}}));
  EXPECT_EQ(atB, (std::vector<std::pair<TGUID, TGUID>>{{a->Handle(), TGUID()}, {a->Handle(), b->Handle()}}));
}

TEST_F(ReceiverTest, RaisingHandlerIsReportedAndTheRestStillRun)
{
  TestCounter markers;
  auto receiver = NewReceiver(markers);
  std::vector<std::string> after;
  receiver->SubscribeData<Note>([](TSimpleMQReceiver&, const Note& n) {
    if (n.Text == "bad")
      throw std::runtime_error("cannot show " + n.Text);
  });
  receiver->SubscribeData<Note>([&](TSimpleMQReceiver&, const Note& n) { after.push_back(n.Text); });

  testing::internal::CaptureStderr();
  fBus.PublishData(TGUID(), Note{"bad"});
  fBus.PublishData(TGUID(), Note{"good"});
  Flush(markers);
  const std::string report = testing::internal::GetCapturedStderr();

  EXPECT_EQ(after, (std::vector<std::string>{"bad", "good"}));
  EXPECT_NE(report.find("\"ThreadSimpleMQReceiver\": cannot show bad"), std::string::npos);
}

TEST_F(ReceiverTest, HandlerMaySubscribeAnotherFromTheNextMessageOn)
{
  TestCounter markers;
  auto receiver = NewReceiver(markers);
  std::vector<std::string> calls;
  receiver->SubscribeData<Note>([&](TSimpleMQReceiver& Sender, const Note& n) {
    calls.push_back("outer " + n.Text);
    if (n.Text == "1")
      Sender.SubscribeData<Note>([&](TSimpleMQReceiver&, const Note& n) { calls.push_back("inner " + n.Text); });
  });
  fBus.PublishData(TGUID(), Note{"1"});
  fBus.PublishData(TGUID(), Note{"2"});
  Flush(markers);
  EXPECT_EQ(calls, (std::vector<std::string>{"outer 1", "outer 2", "inner 2"}));
}

TEST_F(ReceiverTest, FreedReceiverIsNeverCalledAgain)
{
  TestCounter markers, othersMarkers;
  auto other = NewReceiver(othersMarkers);
  auto receiver = NewReceiver(markers);
  std::atomic<int> calls = 0;
  receiver->SubscribeData<Sequenced>([&](TSimpleMQReceiver&, const Sequenced&) { ++calls; });
  for (int i = 0; i < 1000; ++i)
    fBus.PublishData(TGUID(), Sequenced{0, i});

  receiver.reset();
  const int callsWhenFreed = calls;
  fBus.PublishData(TGUID(), Sequenced{0, 1000});
  Flush(othersMarkers);
  EXPECT_EQ(calls, callsWhenFreed);
}

TEST_F(ReceiverTest, FreeingWaitsForTheRunningHandlerAndDropsQueuedMessages)
{
  TestCounter markers, inHandler, freed;
  auto receiver = NewReceiver(markers);
  std::atomic<int> calls = 0;
  std::atomic<bool> handlerFinished = false;
  receiver->SubscribeData<Sequenced>([&](TSimpleMQReceiver&, const Sequenced&) {
    if (++calls == 1) {
      inHandler.Add();
      // Returns early only if the receiver were freed while this handler still runs.
      freed.WaitFor(1, 200ms);
      handlerFinished = true;
    }
  });
  for (int i = 0; i < 3; ++i)
    fBus.PublishData(TGUID(), Sequenced{0, i});
  ASSERT_TRUE(inHandler.WaitFor(1));

  receiver.reset();
  freed.Add();
  EXPECT_TRUE(handlerFinished);
  EXPECT_EQ(calls, 1);
}

TEST_F(ReceiverTest, FreedFromInsideItsOwnHandler)
{
  TestCounter markers, done;
  auto receiver = NewReceiver(markers);
  std::atomic<pid_t> handlerThread = 0;
  std::atomic<int> laterCalls = 0;
  receiver->SubscribeData<Note>([&](TSimpleMQReceiver&, const Note&) {
    handlerThread = ::gettid();
    receiver.reset();
    done.Add();
  });
  receiver->SubscribeData<Note>([&](TSimpleMQReceiver&, const Note&) { ++laterCalls; });
  fBus.PublishData(TGUID(), Note{});
  fBus.PublishData(TGUID(), Note{});

  ASSERT_TRUE(done.WaitFor(1));
  ASSERT_TRUE(WaitForThreadEnd(handlerThread));
  EXPECT_EQ(done.Value(), 1);
  EXPECT_EQ(laterCalls, 0);
}
