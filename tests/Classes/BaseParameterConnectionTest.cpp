/*
 * Follows parameter values and set requests through a TBaseParameterConnection, with
 * TFakeConnection playing the device. Values reported by UpdateParameter are compared with a
 * last-value cache, numbered and published, at once or at the end of a batch. Requests arrive over
 * the bus, are carried out one after the other and may be answered with an echo that bypasses the
 * cache. Messages arrive with a delay, so the tests wait for a count of states or for a marker
 * line before comparing. A connection must be stopped before it is destroyed.
 */
#include "Classes/BaseParameterConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Classes/FakeConnection.h"

namespace {

TEST(SetParameterInfoTest, MatchesTheWholePathOnly)
{
  struct Case {
    const char* Path;
    const char* Pattern;
    bool Matches;
    std::vector<std::string> Groups;
  };
  // Groups lists the whole match first and then the captures. A capture in the branch that was not
  // taken is an empty text but still counts, so "mute/1/level" gives three groups with "1" in the
  // last. An empty path matches nothing, not even ".*".
  const Case cases[] = {
    {"channel/3/label", R"(channel/(\d+)/label)", true, {"channel/3/label", "3"}},
    {"channel/3/label/x", R"(channel/(\d+)/label)", false, {}},
    {"x/channel/3/label", R"(channel/(\d+)/label)", false, {}},
    {"Channel/3/label", R"(channel/(\d+)/label)", false, {}},
    {"gpo/2/pin/14", R"(gpo/(\d+)/pin/(\d+))", true, {"gpo/2/pin/14", "2", "14"}},
    // The alternation as a whole is anchored, not only its first and last branch.
    {"fader/1/level", R"(fader/(\d+)/on|mute/(\d+)/level)", false, {}},
    {"mute/1/level/x", R"(fader/(\d+)/on|mute/(\d+)/level)", false, {}},
    {"mute/1/level", R"(fader/(\d+)/on|mute/(\d+)/level)", true, {"mute/1/level", "", "1"}},
    {"", ".*", false, {}},
  };
  for (const Case& c : cases) {
    TSetParameterInfo info;
    info.Parameter = c.Path;
    TRegexMatch match;
    ASSERT_EQ(info.Matches(c.Pattern, match), c.Matches) << c.Path << " ~ " << c.Pattern;
    // The overload without a match object must give the same answer.
    EXPECT_EQ(info.Matches(c.Pattern), c.Matches) << c.Path << " ~ " << c.Pattern;
    if (!c.Matches)
      continue;
    // A wrong count ends the test here, before the loop below could index past the end of the
    // expected groups.
    ASSERT_EQ(match.GroupCount(), static_cast<int>(c.Groups.size())) << c.Path;
    for (int i = 0; i < match.GroupCount(); ++i)
      EXPECT_EQ(match.Group(i), c.Groups[i]) << c.Path << " group " << i;
  }
}

TEST(SetParameterInfoTest, TakesTheRequestFromTheMessageWithTheValueAsEcho)
{
  const TSetParameterValueMessage message = TSetParameterValueMessage::CreateWithSource(
      "fake-1", "channel/1/label", TParameterValue("News"), "other", "gpi/1", TParameterValue(true), "wall");
  const TSetParameterInfo info = TSetParameterInfo::CreateFromMessage(message);
  EXPECT_EQ(info.Parameter, "channel/1/label");
  EXPECT_TRUE(info.Value.Equals(TParameterValue("News")));
  EXPECT_EQ(info.SourceConnection, "other");
  EXPECT_EQ(info.SourceParameter, "gpi/1");
  EXPECT_TRUE(info.SourceValue.Equals(TParameterValue(true)));
  EXPECT_EQ(info.Description, "wall");
  EXPECT_EQ(info.Timestamp, message.Timestamp);
  EXPECT_FALSE(info.Handled);
  EXPECT_FALSE(info.Echo);
  // The echo value starts as the requested value, but an echo may carry another one: the fake
  // connection answers "x" for channel 3 with "Label 3".
  EXPECT_TRUE(info.EchoValue.Equals(info.Value));
}

TEST(BaseParameterConnectionConfigDataTest, EnumeratesTheStaticParametersInTheTypesOrder)
{
  TFakeConnectionConfigData config;
  config.ChannelCount = 3;
  std::vector<std::string> ids;
  for (const TParameterInfo& info : config.EnumerateParameters())
    ids.push_back(info.ID);
  EXPECT_EQ(ids, (std::vector<std::string>{"channel/1/label", "channel/2/label", "channel/3/label"}));
}

// Connection is declared last and so destroyed first, while the bed and the configuration it
// refers to still exist.
struct BaseParameterConnectionTest : testing::Test {
  TConnectionTestBed Bed;
  TFakeConnectionConfigData Config;
  std::unique_ptr<TFakeConnection> Connection;

  void SetUp() override
  {
    // The ID is set before construction because requests and messages are matched by it.
    Config.ID = "fake-1";
    Connection = std::make_unique<TFakeConnection>(Bed.Context(), Config);
    Connection->Start();
  }
  void TearDown() override
  {
    // The pointer is empty when a test has destroyed its connection itself.
    if (Connection)
      Connection->Stop();
  }
};

TEST_F(BaseParameterConnectionTest, PublishesChangedValuesWithIncreasingSequenceNumbers)
{
  // The last argument asks for publishing only on a change. The five reports give four messages:
  // the second repeats the value and is dropped, while the fifth repeats it too but is forced.
  Connection->UpdateParameter("gpi/1", TParameterValue(true), true);
  Connection->UpdateParameter("gpi/1", TParameterValue(true), true);  // unchanged: nothing
  Connection->UpdateParameter("gpi/2", TParameterValue(true), true);
  Connection->UpdateParameter("gpi/1", TParameterValue(false), true);
  Connection->UpdateParameter("gpi/1", TParameterValue(false), false);  // forced: published again
  Connection->Log(TLogLevel::llInfo, "marker");
  // The marker is published after the reports, so once it has arrived their states have arrived
  // too.
  ASSERT_TRUE(Bed.Recorder.WaitForLog("marker"));

  const auto states = Bed.Recorder.States();
  ASSERT_EQ(states.size(), 4u);
  const char* paths[] = {"gpi/1", "gpi/2", "gpi/1", "gpi/1"};
  const bool values[] = {true, true, false, false};
  for (size_t i = 0; i < states.size(); ++i) {
    EXPECT_EQ(states[i].Connection, "fake-1");
    EXPECT_EQ(states[i].Parameter, paths[i]);
    EXPECT_TRUE(states[i].State.ValueKnown);
    EXPECT_TRUE(states[i].State.CurrentValue.Equals(TParameterValue(values[i]))) << i;
    if (i > 0) {
      // The comparison runs across different paths, so the numbers must rise over the whole
      // connection and not just within one parameter.
      EXPECT_GT(states[i].State.UpdateSeq, states[i - 1].State.UpdateSeq);
    }
  }
  EXPECT_GT(states[0].State.UpdateSeq, 0);
  // A connection's messages carry its ID and each path as one shared text, not as copies.
  EXPECT_TRUE(states[1].Connection.SharesTextWith(states[0].Connection));
  EXPECT_TRUE(states[2].Parameter.SharesTextWith(states[0].Parameter));
  EXPECT_TRUE(states[3].Parameter.SharesTextWith(states[0].Parameter));
}

TEST_F(BaseParameterConnectionTest, ABatchPublishesWhatItsThreadPublishedAtItsEndInOrderWithOneTimeStamp)
{
  // One receiver records states and log lines in the order of arrival.
  TWaitable signal;
  std::vector<std::string> seen;
  // The receiver is declared after the signal and the list its handlers capture by reference, so
  // it is gone before they are. The handlers and the test share the list, hence each access to it
  // goes through the signal.
  TSimpleMQThreadReceiver order(Bed.Bus);
  order.SubscribeData<TParameterStateChangeMessage>([&](TSimpleMQReceiver&, const TParameterStateChangeMessage& m) {
    signal.Change([&] { seen.push_back(m.Parameter); });
  });
  order.SubscribeData<TLogMessage>([&](TSimpleMQReceiver&, const TLogMessage& m) {
    signal.Change([&] { seen.push_back("log " + m.Text); });
  });
  const auto seenCount = [&] { return signal.Read([&] { return seen.size(); }); };
  {
    TBaseConnection::TPublishBatch batch(*Connection);
    Connection->UpdateParameter("gpi/1", TParameterValue(true), true);
    Connection->Log(TLogLevel::llInfo, "between");
    {
      // A batch opened inside another on the same thread joins it, so its end publishes nothing.
      // "gpi/2" still waits for the outer batch and comes after "between".
      TBaseConnection::TPublishBatch joined(*Connection);
      Connection->UpdateParameter("gpi/2", TParameterValue(true), true);
    }
    // Another thread's messages do not wait for this thread's batch; the log line comes after
    // whatever the connection published before it without a batch.
    std::thread([&] {
      Connection->UpdateParameter("gpi/3", TParameterValue(true), true);
      Connection->Log(TLogLevel::llInfo, "probe");
    }).join();
    // The join only ensures that the other thread has published, not that its two messages have
    // arrived. After the wait the count must be exactly 2, as anything more would have leaked from
    // the open batch.
    ASSERT_TRUE(signal.WaitFor([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seenCount(), 2u);
  }
  // The outer batch has ended, which adds its three messages to the two from the other thread.
  ASSERT_TRUE(signal.WaitFor([&] { return seen.size() >= 5; }));
  EXPECT_EQ(signal.Read([&] { return seen; }),
            (std::vector<std::string>{"gpi/3", "log probe", "gpi/1", "log between", "gpi/2"}));
  ASSERT_TRUE(Bed.Recorder.WaitForStates(3));
  const auto states = Bed.Recorder.States();
  // Index 0 is "gpi/3" from the other thread, so the batch's two states are at 1 and 2. They share
  // one time stamp, which leaves the sequence number to tell their order.
  const TParameterState& first = states[1].State;
  const TParameterState& second = states[2].State;
  EXPECT_EQ(first.StateUpdated, second.StateUpdated);
  EXPECT_LT(first.UpdateSeq, second.UpdateSeq);
}

TEST_F(BaseParameterConnectionTest, ALargeBatchReachesTheReceiversInSlicesWhileItIsStillOpen)
{
  // One more than a slice is the smallest count that sends a full slice early and still leaves a
  // message waiting.
  const size_t count = TBaseConnection::TPublishBatch::SliceSize + 1;
  {
    TBaseConnection::TPublishBatch batch(*Connection);
    for (size_t i = 0; i < count; ++i)
      Connection->UpdateParameter("channel/" + std::to_string(i), TParameterValue(static_cast<int64_t>(i)), true);
    // The first slice is on its way already; the rest waits for the batch's end.
    ASSERT_TRUE(Bed.Recorder.WaitForStates(count - 1));
    // The marker joins the open batch behind the last state, so its arrival further down shows
    // that the remainder came through as well.
    Connection->Log(TLogLevel::llInfo, "marker");
    EXPECT_EQ(Bed.Recorder.States().size(), count - 1);
  }
  ASSERT_TRUE(Bed.Recorder.WaitForLog("marker"));
  const auto states = Bed.Recorder.States();
  ASSERT_EQ(states.size(), count);
  for (size_t i = 0; i < count; ++i) {
    // The paths must be in order across the border between the slices, and both slices must carry
    // the time stamp of the one batch.
    EXPECT_EQ(states[i].Parameter, "channel/" + std::to_string(i));
    EXPECT_EQ(states[i].State.StateUpdated, states[0].State.StateUpdated) << i;
  }
}

TEST_F(BaseParameterConnectionTest, EachPathIsComparedWithItsOwnLastValueWhateverTheOrderOfTheReports)
{
  struct Round {
    std::vector<std::pair<std::string, int64_t>> Reports;
    std::vector<std::string> Published;
  };
  // Each round builds on the values left by the ones before. In the third, c and a go from 1 to 2
  // while b stays at 1, so "c" and "a" are published in the order of the reports. In the fourth
  // only "x" is new, although the order has changed again.
  const Round rounds[] = {
      {{{"a", 1}, {"b", 1}, {"c", 1}}, {"a", "b", "c"}},
      {{{"a", 1}, {"b", 1}, {"c", 1}}, {}},
      {{{"c", 2}, {"b", 1}, {"a", 2}}, {"c", "a"}},
      {{{"b", 1}, {"x", 5}, {"a", 2}, {"c", 2}}, {"x"}},
      {{{"a", 3}, {"b", 1}, {"c", 2}, {"x", 5}}, {"a"}},
  };
  std::vector<std::string> expected;
  for (const Round& round : rounds) {
    for (const auto& [path, value] : round.Reports)
      Connection->UpdateParameter(path, TParameterValue(value), true);
    // The expected paths of all rounds add up to 3 + 0 + 2 + 1 + 1 = 7 messages, compared in one
    // go at the end.
    expected.insert(expected.end(), round.Published.begin(), round.Published.end());
  }
  Connection->Log(TLogLevel::llInfo, "marker");
  ASSERT_TRUE(Bed.Recorder.WaitForLog("marker"));
  std::vector<std::string> published;
  for (const TParameterStateChangeMessage& state : Bed.Recorder.States())
    published.push_back(state.Parameter);
  EXPECT_EQ(published, expected);
}

TEST_F(BaseParameterConnectionTest, AnEchoLeavesTheLastValueCacheAlone)
{
  // The device reported "old"; the echo of a set request publishes "Label 3" without touching the
  // cache, so a later report of "old" with only-if-changed is still suppressed.
  Connection->UpdateParameter("channel/3/label", TParameterValue("old"), true);
  ASSERT_TRUE(Bed.Recorder.WaitForStates(1));
  Bed.RequestSet("fake-1", "channel/3/label", TParameterValue("x"));
  // The echo must be out before the next report; otherwise that report could run first and prove
  // nothing about the cache.
  ASSERT_TRUE(Bed.Recorder.WaitForStates(2));
  Connection->UpdateParameter("channel/3/label", TParameterValue("old"), true);
  Connection->UpdateParameter("channel/3/label", TParameterValue("new"), true);
  // Had the echo replaced the cached "old" with "Label 3", the repeated "old" would count as a
  // change and appear as the third state in place of "new".
  ASSERT_TRUE(Bed.Recorder.WaitForStates(3));

  const auto states = Bed.Recorder.States();
  ASSERT_EQ(states.size(), 3u);
  EXPECT_TRUE(states[1].State.CurrentValue.Equals(TParameterValue("Label 3")));
  EXPECT_TRUE(states[2].State.CurrentValue.Equals(TParameterValue("new")));
}

TEST_F(BaseParameterConnectionTest, CarriesOutRequestsForItsOwnIDAndEchoesThem)
{
  // IDs are compared with case, so neither "fake-2" nor "FAKE-1" reaches this connection.
  Bed.RequestSet("fake-2", "channel/1/label", TParameterValue("x"));
  Bed.RequestSet("FAKE-1", "channel/2/label", TParameterValue("x"));
  Bed.RequestSet("fake-1", "channel/3/label", TParameterValue("x"));
  Bed.RequestSet("fake-1", "unknown/path", TParameterValue("x"));
  Bed.RequestSet("fake-1", "channel/4/label", TParameterValue("x"));
  // The second state belongs to the last request. Requests run in order, so by then the unknown
  // path, which gives neither an echo nor a log line, has been handled as well.
  ASSERT_TRUE(Bed.Recorder.WaitForStates(2));

  EXPECT_EQ(Connection->Requests(),
            (std::vector<std::string>{"channel/3/label", "unknown/path", "channel/4/label"}));
  const auto states = Bed.Recorder.States();
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].Parameter, "channel/3/label");
  EXPECT_TRUE(states[0].State.CurrentValue.Equals(TParameterValue("Label 3")));
  EXPECT_EQ(states[1].Parameter, "channel/4/label");
  EXPECT_TRUE(Bed.Recorder.Logs().empty());
}

TEST_F(BaseParameterConnectionTest, AFailedRequestIsLoggedOnceAndTheNextOneStillRuns)
{
  Bed.RequestSet("fake-1", "fail", TParameterValue(1));
  Bed.RequestSet("fake-1", "channel/1/label", TParameterValue("x"));
  // The state comes from the second request, so the failure of the first has already been dealt
  // with when the logs are read.
  ASSERT_TRUE(Bed.Recorder.WaitForStates(1));

  EXPECT_EQ(Connection->Requests(), (std::vector<std::string>{"fail", "channel/1/label"}));
  const auto logs = Bed.Recorder.Logs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].Level, TLogLevel::llWarning);
  EXPECT_EQ(logs[0].Origin, "fake-1");
  EXPECT_EQ(logs[0].Text, "Error setting fail: device refused");
}

TEST_F(BaseParameterConnectionTest, DeclaresRunTimeParametersInTheCache)
{
  Connection->DeclareParameter(TParameterInfo::CreateForDynamic("topic/a"));
  ASSERT_TRUE(Bed.Recorder.WaitForDeclarations(1));
  EXPECT_EQ(Bed.Recorder.Declarations()[0].Connection, "fake-1");
  EXPECT_EQ(Bed.Recorder.Declarations()[0].Info.ID, "topic/a");
  TParameterInfo info;
  EXPECT_TRUE(Bed.Cache.TryGetParameterInfo("fake-1", "topic/a", info));
}

// With the limit at 2: the static table ("channel/1/label", "channel/2/label") never counts; any
// way a new path arrives takes one of the two places, and every new path after them is dropped.
TEST(BaseParameterConnectionLimitTest, HoldsAtMostTheLimitBeyondTheStaticTableAndLogsItOnce)
{
  TConnectionTestBed bed;
  TFakeConnectionConfigData config;
  config.ID = "fake-1";
  TFakeConnection connection(bed.Context(), config);
  // The limit is set before Start, and so before the first dynamic path can arrive.
  connection.SetDynamicParameterLimit(2);
  connection.Start();

  EXPECT_TRUE(connection.AdmitParameter("channel/1/label"));
  // This path takes the first place and "node/1" the second. "node/2" is therefore refused, and
  // the declaration of "topic/b" is dropped without a message.
  connection.DeclareParameter(TParameterInfo::CreateForDynamic("topic/a"));
  EXPECT_TRUE(connection.AdmitParameter("node/1"));
  EXPECT_FALSE(connection.AdmitParameter("node/2"));
  connection.DeclareParameter(TParameterInfo::CreateForDynamic("topic/b"));
  // "gpi/1" and "gpi/2" are new and find no place. The other three pass: two hold places already
  // and "channel/2/label" is in the static table.
  for (const char* path : {"gpi/1", "topic/a", "channel/2/label", "node/1", "gpi/2"})
    connection.UpdateParameter(path, TParameterValue(true), true);
  EXPECT_TRUE(connection.AdmitParameter("topic/a"));
  connection.Log(TLogLevel::llInfo, "marker");
  ASSERT_TRUE(bed.Recorder.WaitForLog("marker"));
  connection.Stop();

  EXPECT_EQ(bed.StateTexts(3), (std::vector<std::string>{"topic/a=true", "channel/2/label=true", "node/1=true"}));
  // Only "topic/a" was declared. Admitting "node/1" took a place but published no declaration.
  ASSERT_EQ(bed.Recorder.Declarations().size(), 1u);
  EXPECT_EQ(bed.Recorder.Declarations()[0].Info.ID, "topic/a");
  const auto logs = bed.Recorder.Logs();
  // Four paths were turned away, namely "node/2", "topic/b", "gpi/1" and "gpi/2", yet there is one
  // warning; the second line is the marker.
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].Level, TLogLevel::llWarning);
  EXPECT_EQ(logs[0].Text, "Parameter limit of 2 parameters reached: further parameters are dropped");
}

TEST_F(BaseParameterConnectionTest, StopWaitsForTheRequestInProgressAndDropsTheRest)
{
  Bed.RequestSet("fake-1", "block", TParameterValue(1));
  Bed.RequestSet("fake-1", "channel/1/label", TParameterValue("x"));
  // The blocking request must be running before Stop is called, or Stop could drop it along with
  // the rest of the queue.
  ASSERT_TRUE(Connection->WaitForRequests(1));

  // Stop blocks until the request ends, so it runs on another thread and leaves this one free to
  // release the request.
  auto stopped = std::async(std::launch::async, [&] { Connection->Stop(); });
  // Stop cannot end while DoSetParameter runs; a wrong early return shows here at the latest.
  EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  Connection->ReleaseBlocked();
  stopped.get();
  EXPECT_TRUE(Connection->Stopped());

  // After Stop nothing more is carried out, whether queued before or requested after.
  Bed.RequestSet("fake-1", "channel/2/label", TParameterValue("x"));
  // Logging still works on a stopped connection, so the marker can be used here too.
  Connection->Log(TLogLevel::llInfo, "marker");
  ASSERT_TRUE(Bed.Recorder.WaitForLog("marker"));
  EXPECT_EQ(Connection->Requests(), (std::vector<std::string>{"block"}));
  // Resetting the pointer also keeps TearDown from stopping the connection again.
  Connection.reset();
  EXPECT_TRUE(Bed.Recorder.States().empty());
}

}  // namespace
