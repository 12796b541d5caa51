#include "Protocols/Prodys/BaseProdysConnection.h"

#include "Classes/FakeConnection.h"
#include "Classes/ThreadNames.h"
#include "Fixtures/FakeProdysCodec.h"
#include "Protocols/Prodys/ProntoNetControlProtocol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using TFault = FakeProdysCodec::TFault;

class TTestProdysConfigData final : public TBaseProdysConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "ProdysTest";
  TTestProdysConfigData() : TBaseProdysConnectionConfigData(GetClassConfig<TTestProdysConfigData>()) {}
};

// Each poll cycle asks line 0 for its status and records whether it was a first one; a set request
// for "query" asks the same from the set-request thread and publishes the status as "reply".
class TTestProdysConnection final : public TBaseProdysConnection {
public:
  using TBaseProdysConnection::TBaseProdysConnection;
  using TBaseProdysConnection::SendCommand;

  std::vector<bool> FirstPolls()
  {
    std::lock_guard lock(fLock);
    return fFirstPolls;
  }

protected:
  void Poll() override
  {
    SendAndReceive(ProdysIndexPacket(ProntoNetCodeLineStatus, 0));
    std::lock_guard lock(fLock);
    fFirstPolls.push_back(fFirstPoll);
  }

  void DoSetParameter(TSetParameterInfo& ioInfo) override
  {
    if (!ioInfo.Matches("query"))
      return;
    const TReceivedPacket reply = SendAndReceive(ProdysIndexPacket(ProntoNetCodeLineStatus, 0));
    UpdateParameter("reply", TParameterValue(static_cast<int64_t>(reply.UInt32At(0))), false);
    ioInfo.Handled = true;
  }

private:
  std::mutex fLock;
  std::vector<bool> fFirstPolls;
};

struct BaseProdysConnectionTest : testing::Test {
  TConnectionTestBed Bed;
  FakeProdysCodec Codec{FakeProdysCodec::TDialect::ProntoNet};
  TTestProdysConfigData Config = [this] {
    TTestProdysConfigData config;
    config.ID = "codec-1";
    config.Host = "127.0.0.1";
    config.Port = Codec.Port();
    config.DebugLog = true;
    return config;
  }();
  TProdysTimings Timings{.PollUnit = 10, .ReadTimeout = 1000};  // a stalled reply fails in a second
  std::unique_ptr<TTestProdysConnection> Connection;

  ~BaseProdysConnectionTest() override
  {
    if (Connection)
      Connection->Stop();
  }

  void Start()
  {
    Connection = std::make_unique<TTestProdysConnection>(Bed.Context(), Config, Timings);
    Connection->Start();
  }

  Strings LogTexts(TLogLevel iLevel)
  {
    Strings texts;
    for (const TLogMessage& log : Bed.Recorder.Logs())
      if (log.Level == iLevel)
        texts.push_back(log.Text);
    return texts;
  }

  bool PollsOnLink(int iLink, size_t iCount)
  {
    return Codec.WaitFor([&](const FakeProdysCodec::TRequests& iRequests) {
      return static_cast<size_t>(std::count_if(iRequests.begin(), iRequests.end(),
                                               [&](const auto& r) { return r.Link == iLink; })) >= iCount;
    });
  }
};

size_t WorkerThreads()
{
  size_t workers = 0;
  for (const auto& [id, name] : ThreadNameTable())
    workers += name == "WorkerThread";
  return workers;
}

}  // namespace

TEST(BaseProdysConnectionConfigData, KeepsThePollIntervalBesideTheTCPSettings)
{
  TTestProdysConfigData config;
  EXPECT_EQ(config.PollInterval, 2);
  EXPECT_EQ(config.Port, 50031);
  EXPECT_EQ(config.GetTypeCategory(), "Prodys");

  config.PollInterval = 0;
  const IPersistentObjectPtr stored = config.GetConfig();
  EXPECT_EQ(stored->FindInteger("PollInterval", -1), 0);
  EXPECT_EQ(stored->FindInteger("Port", 0), 50031);
  TTestProdysConfigData read;
  read.SetConfig(stored);
  EXPECT_EQ(read.PollInterval, 0);
  stored->DeleteValue("PollInterval");
  read.SetConfig(stored);
  EXPECT_EQ(read.PollInterval, 2);
}

TEST_F(BaseProdysConnectionTest, LogsEachExchangeOnlyWithDebugLog)
{
  Start();
  ASSERT_TRUE(Bed.Recorder.WaitForLog("receive: Code: 68, Size: 4, Data: 00 00 00 00"));
  const Strings debug = LogTexts(TLogLevel::llDebug);
  ASSERT_GE(debug.size(), 2u);
  EXPECT_EQ(debug[0], "send: Code: 68, Size: 4, Data: 00 00 00 00");
  EXPECT_EQ(debug[1], "receive: Code: 68, Size: 4, Data: 00 00 00 00");
  Connection->Stop();

  // Under another ID: lines of the first run may still be on their way to the recorder.
  Config.ID = "codec-2";
  Config.DebugLog = false;
  const size_t before = Codec.Requests().size();
  Start();
  ASSERT_TRUE(PollsOnLink(2, 3));
  Connection->Stop();
  EXPECT_GT(Codec.Requests().size(), before);
  for (const TLogMessage& log : Bed.Recorder.Logs())
    EXPECT_FALSE(log.Origin == "codec-2" && log.Level == TLogLevel::llDebug) << log.Text;
}

TEST_F(BaseProdysConnectionTest, ACommandWithoutAcknowledgementIsWarnedAboutAndGivesFalse)
{
  Config.DebugLog = false;
  Start();
  ASSERT_TRUE(PollsOnLink(1, 1));
  EXPECT_TRUE(Connection->SendCommand(ProdysIndexPacket(0x66, 0)));
  Codec.SetAcknowledge(false);
  EXPECT_FALSE(Connection->SendCommand(ProdysIndexPacket(0x66, 0)));
  ASSERT_TRUE(Bed.Recorder.WaitForLog("Missing ACK on command 00000066"));
  EXPECT_EQ(LogTexts(TLogLevel::llWarning), Strings{"Missing ACK on command 00000066"});
}

TEST_F(BaseProdysConnectionTest, AFailedFirstCycleRebuildsTheLinkAndKeepsTheNextCycleAFirstOne)
{
  Codec.FailNext(ProntoNetCodeLineStatus, TFault::Stall);
  Start();
  ASSERT_TRUE(PollsOnLink(2, 3));  // the third query follows the second cycle's end
  const std::vector<bool> firstPolls = Connection->FirstPolls();
  ASSERT_GE(firstPolls.size(), 2u);
  EXPECT_EQ(std::vector<bool>(firstPolls.begin(), firstPolls.begin() + 2), (std::vector<bool>{true, false}));
  EXPECT_TRUE(Bed.Recorder.WaitForLog("Read timed out"));
}

TEST_F(BaseProdysConnectionTest, AReplyThatCannotBeReadFailsTheCycleAndRebuildsTheLink)
{
  Config.DebugLog = false;
  const struct {
    TFault Fault;
    bool Rebuilt;
  } cases[] = {{TFault::Stall, true},
               {TFault::ShortReply, true},
               {TFault::AbsurdSize, true},
               {TFault::WrongCode, false},     // read whole: whether it answers is the poll's to judge
               {TFault::AnswerTwice, false}};  // the second copy is dropped before the next request
  Start();
  int link = 1;
  for (const auto& c : cases) {
    ASSERT_TRUE(PollsOnLink(link, 1));
    const size_t errors = LogTexts(TLogLevel::llError).size();
    Codec.FailNext(ProntoNetCodeLineStatus, c.Fault);
    ASSERT_TRUE(Codec.WaitForFaultsSpent());
    if (c.Rebuilt)
      ++link;
    // Polling goes on, on a new link where the reply could not be taken.
    ASSERT_TRUE(PollsOnLink(link, 3)) << static_cast<int>(c.Fault);
    EXPECT_EQ(LogTexts(TLogLevel::llError).size() > errors, c.Rebuilt) << static_cast<int>(c.Fault);
  }
  EXPECT_EQ(Codec.Links(), link);
}

TEST_F(BaseProdysConnectionTest, ALostLinkIsLoggedOnceEvenWhenPollingBackToBack)
{
  Config.DebugLog = false;
  Config.PollInterval = 0;
  Start();
  ASSERT_TRUE(PollsOnLink(1, 20));
  Codec.DropLink();
  ASSERT_TRUE(Bed.Recorder.WaitForLog("Connection lost"));
  ASSERT_TRUE(PollsOnLink(2, 20));
  // The failed exchange that noticed the loss, and the client's own line.
  Strings errors = LogTexts(TLogLevel::llError);
  EXPECT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors.back(), "Connection lost");
}

TEST_F(BaseProdysConnectionTest, ASetRequestWhoseReplyStallsClosesTheLinkSoTheLateReplyIsNeverTakenForAnother)
{
  Config.PollInterval = 1000;  // one cycle per link: the set requests have the link to themselves
  Codec.SetLine(0, {.Status = 6, .Number = "", .DisconnectionCode = 0, .CallType = 0});
  Start();
  ASSERT_TRUE(PollsOnLink(1, 1));
  Codec.FailNext(ProntoNetCodeLineStatus, TFault::Stall);
  Bed.RequestSet("codec-1", "query", TParameterValue::NewTrigger());
  ASSERT_TRUE(Bed.Recorder.WaitForLogStartingWith("Error setting query: "));
  ASSERT_TRUE(PollsOnLink(2, 1));
  Bed.RequestSet("codec-1", "query", TParameterValue::NewTrigger());
  EXPECT_EQ(Bed.StateTexts(1), Strings{"reply=6"});
}

TEST_F(BaseProdysConnectionTest, StoppingWhileAReplyIsAwaitedEndsAtOnceAndTheWorkerIsGone)
{
  Timings.ReadTimeout = 60000;
  Config.PollInterval = 0;  // back to back
  Start();
  ASSERT_TRUE(PollsOnLink(1, 20));
  EXPECT_EQ(WorkerThreads(), 1u);
  Codec.FailNext(ProntoNetCodeLineStatus, TFault::Stall);
  ASSERT_TRUE(Codec.WaitForFaultsSpent());
  const auto start = std::chrono::steady_clock::now();
  Connection->Stop();
  // Far below the read time-out of 60 s: the exchange is cut, not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(WorkerThreads(), 0u);
  // The client reports its link closed; the cut exchange is no failure of the codec's.
  ASSERT_TRUE(Bed.Recorder.WaitForLog("Connection closed"));
  EXPECT_EQ(LogTexts(TLogLevel::llError), Strings{"Connection closed"});
}
