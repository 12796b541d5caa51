/*
 * Runs a Blade ACI connection against a fake device and checks both ends of it: the lines the
 * device receives and the states the test bed records. A test edits the configuration, starts the
 * connection and then plays the device by accepting the link and reading lines in order. The
 * recorded states add up over a test, so an expected list repeats the states seen earlier.
 */
#include "Protocols/WheatNet/BladeACIConnection.h"

#include "Classes/FakeConnection.h"
#include "Fixtures/FakeBlade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using enum TSlioMode;
using enum TSlioDirection;
using Strings = std::vector<std::string>;

struct BladeACIConnectionTest : testing::Test {
  TConnectionTestBed Bed;
  FakeBlade Blade;
  std::unique_ptr<TBladeACIConnectionConfigData> Config = Blade.ConnectionConfig("blade-1");
  std::unique_ptr<TBladeACIConnection> Connection;

  // Stops the connection while the bed and the fake device it works with still exist. Connection
  // is null when a test ended before Start.
  ~BladeACIConnectionTest() override
  {
    if (Connection)
      Connection->Stop();
  }

  void Start()
  {
    Connection = std::make_unique<TBladeACIConnection>(Bed.Context(), *Config);
    Connection->Start();
  }

  // The lines of a new link: the two system queries (the keep-alive one from its own thread, so
  // anywhere after the first) and the subscriptions in their order.
  Strings ReadLinkUp(size_t iSubscriptions)
  {
    Blade.Accept();
    EXPECT_EQ(Blade.ReadLine(), "<SYS?>");
    // With 4 subscriptions this reads 5 lines; taking the keep-alive query out leaves the 4 in the
    // order they arrived.
    Strings lines = Blade.ReadLines(iSubscriptions + 1);
    const auto keepalive = std::find(lines.begin(), lines.end(), "<SYS?TEMP>");
    EXPECT_NE(keepalive, lines.end());
    if (keepalive != lines.end())
      lines.erase(keepalive);
    return lines;
  }
};

}  // namespace

TEST_F(BladeACIConnectionTest, SubscribesToTheOutputsOnEveryLinkAndPublishesTheSystemReplies)
{
  Config->SLIOCount = 250;  // used as 192
  // Index i holds SLIO i + 1, so index 6 is the "SLIOSUB:7" expected below. The input and the
  // disabled output get no subscription.
  Config->SLIOConfig[4] = {smPulse, sdInput, ""};
  Config->SLIOConfig[6] = {smTally, sdOutput, ""};
  Config->SLIOConfig[8] = {smDisabled, sdOutput, ""};
  Config->SLIOConfig[191] = {smPulse, sdOutput, ""};
  Config->LIOCount = 4;
  Config->LIOConfig[1] = {smTally, sdOutput, ""};
  // With a count of 4 the last LIO used is index 3, so this output must not appear among the
  // subscriptions.
  Config->LIOConfig[4] = {smTally, sdOutput, "beyond the count"};
  Start();

  const Strings subscriptions = {"<SLIOSUB:7|LVL:1>", "<SLIOSUB:192|LVL:1>", "<LIOSUB:0.2|LVL:1>", "<SALVOSUB:*>"};
  EXPECT_EQ(ReadLinkUp(4), subscriptions);
  // The reply to "<SYS?>", then the one to the keep-alive query.
  EXPECT_EQ(Bed.StateTexts(6), (Strings{"system/model=BLADE-3", "system/version=3.7.2", "system/autoversion=1.1",
                                        "system/temperature=41.5", "system/bladeid=14", "system/temperature=41.5"}));

  Blade.Device().Drop();
  // Replaced before the new link is accepted, so its system reply carries the model alone and adds
  // the seventh state.
  Blade.Properties = {{"MODEL", "BLADE-4"}};
  EXPECT_EQ(ReadLinkUp(4), subscriptions);
  EXPECT_EQ(Bed.StateTexts(7).back(), "system/model=BLADE-4");
}

TEST_F(BladeACIConnectionTest, PublishesEventsAndSendsTheLinesOfSetRequests)
{
  // Without properties the system replies publish nothing, and the state counts below are those of
  // events and set requests alone.
  Blade.Properties.clear();
  Config->SLIOCount = 8;
  Config->SLIOConfig[5] = {smTally, sdInput, ""};
  Config->SLIOConfig[6] = {smTally, sdOutput, ""};
  Start();
  ReadLinkUp(2);

  Blade.Send("<SLIOEVENT:7|LVL:1>");
  Blade.Send("<SLIOEVENT:9|LVL:1>");  // not configured, yet one the Blade has
  EXPECT_EQ(Bed.StateTexts(2), (Strings{"slio/7=true", "slio/9=true"}));

  // A set request for an output sends nothing: the next line is the next request's.
  Bed.RequestSet("blade-1", "slio/7", false);
  Bed.RequestSet("blade-1", "slio/6", true);
  EXPECT_EQ(Blade.ReadLine(), "<SLIO:6|LVL:1>");
  Bed.RequestSet("blade-1", "salvo/3", TParameterValue::NewTrigger());
  EXPECT_EQ(Blade.ReadLine(), "<SALVO:3|FIRE:1>");
  // There is no "slio/7=false": a request that is not handled is not echoed either.
  EXPECT_EQ(Bed.StateTexts(4), (Strings{"slio/7=true", "slio/9=true", "slio/6=true", "salvo/3=(Trigger)"}));
}

TEST_F(BladeACIConnectionTest, ASetRequestWhileTheLinkIsDownIsLoggedAsAWarning)
{
  Config->SLIOCount = 1;
  Config->SLIOConfig[0] = {smTally, sdInput, ""};
  Blade.Device().Refuse();
  Start();
  Bed.RequestSet("blade-1", "slio/1", true);
  EXPECT_TRUE(Bed.Recorder.WaitForLog("Error setting slio/1: Not connected"));
  // A request that failed must not be echoed, or the cache would show a value the device did not
  // get.
  EXPECT_TRUE(Bed.Recorder.States().empty());
}
