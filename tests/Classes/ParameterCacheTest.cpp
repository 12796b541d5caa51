/*
 * Checks the cache that holds, per connection and parameter, a description and the last reported
 * state. Descriptions arrive as static lists or single declarations, states arrive as messages,
 * and readers get them merged into sorted items. The fixture calls the cache directly, so results
 * are there at once; the bus tests publish instead and have to wait. Further tests cover what
 * outlives a removal, how equal lists share one table, how much heap a long connection ID costs,
 * and whether runs of states reach the right entries.
 */
#include "Classes/ParameterCache.h"

#include "Classes/SimpleMQBus.h"
#include "Classes/Tools.h"
#include "HeapInUse.h"
#include "TestCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <thread>
#include <utility>

namespace {

using enum TParameterFlag;

// The caller picks the sequence number because the cache uses it to decide whether a state is
// newer than the stored one.
TParameterState StateOf(TParameterValue iValue, int64_t iUpdateSeq)
{
  TParameterState state;
  state.CurrentValue = std::move(iValue);
  state.ValueKnown = true;
  state.StateUpdated = Now();
  state.UpdateSeq = iUpdateSeq;
  return state;
}

// Gives an integer that can only be read and has no unit. Tests that need another type, range or
// flags change the result or build their own.
TParameterInfo StaticInfo(std::string iID, std::string iCaption)
{
  return TParameterInfo(std::move(iID), std::move(iCaption), "", TParameterValueDefinition::NewInteger(),
                        {tsCanRead});
}

std::vector<std::string> IDsOf(const std::vector<TParameterCacheItem>& iItems)
{
  std::vector<std::string> ids;
  for (const auto& item : iItems)
    ids.push_back(item.Info.ID);
  return ids;
}

// The bus is declared before the cache that is constructed on it, so it is also destroyed after
// it.
class ParameterCache : public testing::Test {
protected:
  TSimpleMQBus fBus;
  TParameterCache fCache{fBus};

  // Hands the state over on the calling thread without publishing it, so a test can check the
  // cache on its next line.
  void Report(std::string iConnection, std::string iParameter, TParameterValue iValue, int64_t iUpdateSeq)
  {
    fCache.UpdateParameterState(
        TParameterStateChangeMessage(std::move(iConnection), std::move(iParameter), StateOf(std::move(iValue), iUpdateSeq)));
  }
};

}  // namespace

TEST_F(ParameterCache, AStateOfAnUndeclaredParameterCreatesADynamicEntry)
{
  Report("Desk", "fader/1", 0.5, 1);

  TParameterCacheItem item;
  ASSERT_TRUE(fCache.TryGetParameterCacheItem("Desk", "fader/1", item));
  EXPECT_EQ(item.Info.ID, "fader/1");
  EXPECT_EQ(item.Info.Caption, "");
  // With no declaration to go by, the type comes from the reported value: 0.5 makes the entry a
  // Float.
  EXPECT_EQ(item.Info.ValueDefinition.ValueType, TParameterValueType::pvtFloat);
  EXPECT_EQ(item.Info.Flags, TParameterFlags({tsCanRead, tsCanWrite}));
  EXPECT_TRUE(item.IsDynamic);
  EXPECT_TRUE(item.State.ValueKnown);
  EXPECT_TRUE(item.State.CurrentValue.Equals(0.5));
  // An empty caption is still a known one. The default is returned just for fader/2, a path the
  // cache has not met.
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("Desk/fader/1", "default"), "");
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("Desk/fader/2", "default"), "default");
  EXPECT_EQ(fCache.GetConnections(), std::vector<std::string>{"Desk"});
}

TEST_F(ParameterCache, ReadersGetCopiesInNaturalOrder)
{
  for (const char* id : {"in10/level", "in2/level", "In1/level", "in1/level"})
    Report("Desk", id, 1, 1);

  EXPECT_EQ(IDsOf(fCache.GetParameterCache("Desk")),
            (std::vector<std::string>{"In1/level", "in1/level", "in2/level", "in10/level"}));
  const auto infos = fCache.GetParametersOfConnection("Desk");
  ASSERT_EQ(infos.size(), 4u);
  EXPECT_EQ(infos[3].ID, "in10/level");
  EXPECT_TRUE(fCache.GetParameterCache("desk").empty()) << "connection IDs are exact";
  EXPECT_TRUE(fCache.GetParametersOfConnection("Other").empty());
}

TEST_F(ParameterCache, AnOlderStateNeverOverwritesANewerOne)
{
  Report("Desk", "on/1", true, 5);
  // Sequence 4 after 5 is dropped with its value, while 6 further down is taken.
  Report("Desk", "on/1", false, 4);  // overtaken on its way
  TParameterState state;
  ASSERT_TRUE(fCache.TryGetParameterState("Desk", "on/1", state));
  EXPECT_TRUE(state.CurrentValue.Equals(true));
  EXPECT_EQ(state.UpdateSeq, 5);

  Report("Desk", "on/1", false, 6);
  ASSERT_TRUE(fCache.TryGetParameterState("Desk", "on/1", state));
  EXPECT_TRUE(state.CurrentValue.Equals(false));
}

TEST_F(ParameterCache, ADeclarationKeepsTheStateAndReplacesTheDescription)
{
  fCache.SetStaticParameters("Desk", {StaticInfo("gain", "Gain")});
  Report("Desk", "gain", 3, 1);
  const TParameterInfo declared("gain", "Input gain", "dB", TParameterValueDefinition::NewIntegerWithRange(-10, 10),
                                {tsCanRead, tsCanWrite});
  // The integer without a range gives way to one of -10 to 10, but the reported 3 has to survive
  // the change.
  fCache.DeclareDynamicParameter("Desk", declared);

  TParameterCacheItem item;
  ASSERT_TRUE(fCache.TryGetParameterCacheItem("Desk", "gain", item));
  EXPECT_EQ(item.Info.Caption, "Input gain");
  EXPECT_TRUE(item.Info.ValueDefinition.IntegerRangeSet);
  EXPECT_TRUE(item.State.CurrentValue.Equals(3));
  EXPECT_FALSE(item.IsDynamic) << "a declaration does not turn a static entry dynamic";
  // The unit is added in brackets when there is one: "Input gain" and "dB" give "Input gain (dB)".
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("Desk/gain", ""), "Input gain (dB)");

  // Nothing was listed or reported under "new", so the declaration creates the entry. Its value is
  // unknown, yet already has the type of the definition.
  fCache.DeclareDynamicParameter("Desk", TParameterInfo("new", "New", "", TParameterValueDefinition::NewBoolean(), {}));
  ASSERT_TRUE(fCache.TryGetParameterCacheItem("Desk", "new", item));
  EXPECT_TRUE(item.IsDynamic);
  EXPECT_FALSE(item.State.ValueKnown);
  EXPECT_EQ(item.State.CurrentValue.ValueType, TParameterValueType::pvtBoolean);
}

TEST_F(ParameterCache, StaticListsSweepOnlyTheRunTimeEntriesTheyDoNotName)
{
  fCache.SetStaticParameters("Desk", {StaticInfo("A", "A")});
  Report("Desk", "A", 1, 1);
  Report("Desk", "B", 2, 2);
  Report("Desk", "C", 3, 3);

  auto listedC = StaticInfo("C", "Channel C");
  listedC.ValueDefinition = TParameterValueDefinition::NewFloat();
  // A is static and stays although the new list leaves it out. B came from a report and is swept.
  // C came from a report too, but is listed now, so it stays and takes the listed description. D
  // is new.
  fCache.SetStaticParameters("Desk", {listedC, StaticInfo("D", "D")});

  const auto items = fCache.GetParameterCache("Desk");
  ASSERT_EQ(IDsOf(items), (std::vector<std::string>{"A", "C", "D"}));
  EXPECT_EQ(items[0].Info.Caption, "A");
  EXPECT_TRUE(items[0].State.CurrentValue.Equals(1));
  EXPECT_EQ(items[1].Info.Caption, "Channel C");
  EXPECT_TRUE(items[1].IsDynamic) << "an existing entry keeps its origin";
  EXPECT_TRUE(items[1].State.ValueKnown);
  // The stored value takes the definition's type; its content fields stay.
  EXPECT_EQ(items[1].State.CurrentValue.ValueType, TParameterValueType::pvtFloat);
  // Only the type tag changed. The 3 reported as an integer still sits in the integer field and
  // was not converted to a float.
  EXPECT_EQ(items[1].State.CurrentValue.IntegerValue, 3);
  EXPECT_FALSE(items[2].State.ValueKnown);
  EXPECT_EQ(items[2].State.CurrentValue.ValueType, TParameterValueType::pvtInteger);
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("Desk/B", "default"), "") << "captions outlive their entries";
}

TEST_F(ParameterCache, CaptionsOutliveARemovedConnection)
{
  fCache.SetStaticParameters("Desk", {StaticInfo("gain", "Gain")});
  Report("Desk", "gain", 3, 1);
  fCache.RemoveConnection("Desk");
  // Removing a connection the cache does not know has no effect and raises no error.
  fCache.RemoveConnection("Unknown");

  TParameterState state;
  EXPECT_FALSE(fCache.TryGetParameterState("Desk", "gain", state));
  // A failed lookup leaves the fresh state without a known value, and the fresh item below without
  // an ID.
  EXPECT_FALSE(state.ValueKnown);
  TParameterCacheItem item;
  EXPECT_FALSE(fCache.TryGetParameterCacheItem("Desk", "gain", item));
  EXPECT_EQ(item.Info.ID, "");
  EXPECT_TRUE(fCache.GetConnections().empty());
  // The entry is gone, but its path still finds the caption it had, so the default is not used.
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("Desk/gain", "default"), "Gain");

  Report("Desk", "gain", 4, 2);  // back as an undeclared parameter: its caption is empty again
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("Desk/gain", "default"), "");
}

TEST_F(ParameterCache, APathIsCaptionedByTheEntrySetLastWhenConnectionIDsHoldSlashes)
{
  // "a" + "b/c" and "a/b" + "c" read as the same path.
  fCache.SetStaticParameters("a", {StaticInfo("b/c", "First")});
  fCache.SetStaticParameters("a/b", {StaticInfo("c", "Second")});
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("a/b/c", ""), "Second");
  fCache.SetStaticParameters("a", {StaticInfo("b/c", "Third")});
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("a/b/c", ""), "Third");
  fCache.RemoveConnection("a");
  // Removing "a" does not bring "Second" back, although "a/b" still lists an entry for this path.
  // The path keeps the caption set last until another call sets one.
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("a/b/c", ""), "Third");
  fCache.DeclareDynamicParameter("a/b", StaticInfo("c", "Fourth"));
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("a/b/c", ""), "Fourth");
}

TEST(ParameterCacheMemory, AConnectionIDIsHeldOnceHoweverManyParametersItHas)
{
  // Built ahead of any measurement and used for both IDs, so the table's own memory drops out of
  // the result.
  std::vector<TParameterInfo> table;
  for (int fader = 1; fader <= 500; ++fader)
    table.push_back(StaticInfo("fader/" + std::to_string(fader) + "/level", "Level " + std::to_string(fader)));
  // What the cache holds of the connection at the most: the engine removes and lists a
  // connection's parameters again at each start, and the removed entries' captions stay.
  const auto heapOfConnection = [&](const std::string& iID) {
    TSimpleMQBus bus;
    TParameterCache cache(bus);
    // Taken once the bus and the cache exist, so the difference counts what the lists add and not
    // the empty cache.
    const int64_t before = HeapInUse();
    cache.SetStaticParameters(iID, table);
    cache.RemoveConnection(iID);
    const int64_t removed = HeapInUse() - before;
    cache.SetStaticParameters(iID, table);
    // Takes the larger of two moments: after the removal, when captions remain, and after listing
    // again, when captions and entries are both held.
    return std::max(removed, HeapInUse() - before);
  };
  // At 1 MiB the ID outweighs the other costs. Both runs list the same 500 parameters, so
  // subtracting the short run leaves roughly the bytes spent on copies of the ID. The limit allows
  // fewer than three, or 3145728 bytes.
  const std::string longID(1 << 20, 'x');
  const int64_t shortHeap = heapOfConnection("desk");
  const int64_t longHeap = heapOfConnection(longID);
  // Once per parameter it would be 500 MB.
  EXPECT_LT(longHeap - shortHeap, 3 * static_cast<int64_t>(longID.size()))
      << "short ID: " << shortHeap << " bytes, long ID: " << longHeap << " bytes";
}

namespace {

// Polls until iCondition holds; a generous time-out makes a fault fail instead of hang.
template <class Condition>
bool WaitUntil(Condition iCondition)
{
  // The steady clock is not moved by changes to the system time, so the limit stays at 30 seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!iCondition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    // The pause leaves the processor to the threads whose work the condition waits for.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

TEST(ParameterCacheOnTheBus, StoresPublishedStatesAndAnnouncesEveryDeclaration)
{
  TSimpleMQBus bus;
  TParameterCache cache(bus);
  TSimpleMQThreadReceiver window(bus);  // a connection's and a status window's endpoint
  TestCounter declarations;
  std::vector<std::string> declaredCaptions;  // written on the window's thread only
  // The handler captures the cache and the counter by reference and runs on the window's own
  // thread, so the test reads its results only after waiting.
  window.SubscribeData<TDeclareParameterMessage>([&](TSimpleMQReceiver&, const TDeclareParameterMessage& iMessage) {
    // A window's handler reads the cache: the declaration is published outside its lock.
    declaredCaptions.push_back(cache.GetCaptionOfParameterPath(iMessage.Connection + "/" + iMessage.Info.ID, "?"));
    declarations.Add();
  });

  window.PublishData(TParameterStateChangeMessage("Desk", "fader/1", StateOf(0.5, 1)));
  TParameterState state;
  // The message travels over the bus to the cache, so the entry appears some time after
  // PublishData returns. Reading straight away could miss it.
  ASSERT_TRUE(WaitUntil([&] { return cache.TryGetParameterState("Desk", "fader/1", state); }));
  EXPECT_TRUE(state.CurrentValue.Equals(0.5));

  const TParameterInfo fader("fader/1", "Fader", "", TParameterValueDefinition::NewFloat(), {tsCanRead, tsCanWrite});
  cache.DeclareDynamicParameter("Desk", fader);
  cache.DeclareDynamicParameter("Desk", fader);  // already there: announced again
  // The handler stores its caption before it counts. Once the count is 2, both captions are in the
  // vector and this thread can read it.
  ASSERT_TRUE(declarations.WaitFor(2));
  EXPECT_EQ(declaredCaptions, (std::vector<std::string>{"Fader", "Fader"}));
  ASSERT_TRUE(cache.TryGetParameterState("Desk", "fader/1", state));
  EXPECT_TRUE(state.CurrentValue.Equals(0.5)) << "the declaration keeps the state";
}

// Three threads work on one connection: one publishes states, one removes, lists and declares, and
// this one reads. Values in between depend on timing, so the loop checks just the sort order,
// which has to hold for each copy whatever the others do.
TEST(ParameterCacheOnTheBus, ReadersAndWritersRaceSafely)
{
  TSimpleMQBus bus;
  TParameterCache cache(bus);
  TSimpleMQThreadReceiver connection(bus);
  constexpr int Rounds = 300;

  std::thread publisher([&] {
    for (int round = 1; round <= Rounds; ++round)
      for (int p = 0; p < 8; ++p)
        connection.PublishData(TParameterStateChangeMessage("Desk", "in" + std::to_string(p), StateOf(round, round)));
  });
  std::thread engine([&] {
    for (int round = 0; round < Rounds; ++round) {
      // True in rounds 0, 50, 100, 150, 200 and 250. Removing more often would leave the readers
      // little to find.
      if (round % 50 == 0)
        cache.RemoveConnection("Desk");
      // Listing in0 and in1 again sweeps the dynamic entries among in2 to in7, which the publisher
      // and the next declarations bring back.
      cache.SetStaticParameters("Desk", {StaticInfo("in0", "Input 0"), StaticInfo("in1", "Input 1")});
      cache.DeclareDynamicParameter("Desk", StaticInfo("in" + std::to_string(round % 8), "Declared"));
    }
  });
  // Needs no lock, since only this thread touches it.
  bool sorted = true;
  for (int round = 0; round < Rounds; ++round) {
    const auto items = cache.GetParameterCache("Desk");
    sorted = sorted && std::is_sorted(items.begin(), items.end(), [](const auto& a, const auto& b) {
               return LessNatural(a.Info.ID, b.Info.ID);
             });
    cache.GetCaptionOfParameterPath("Desk/in3", "");
    TParameterCacheItem item;
    cache.TryGetParameterCacheItem("Desk", "in1", item);
    cache.GetConnections();
  }
  // Both threads use the locals of this test by reference and have to end before it does.
  publisher.join();
  engine.join();
  EXPECT_TRUE(sorted);

  // Still in working order: a state published now is stored, and the earlier ones still under way
  // cannot turn it back.
  connection.PublishData(TParameterStateChangeMessage("Desk", "in7", StateOf(-1, Rounds + 1)));
  TParameterState state;
  // Waits for sequence 301, which is higher than any the publisher used. The value -1 was not used
  // by it either, so it can only come from the last message.
  EXPECT_TRUE(WaitUntil([&] { return cache.TryGetParameterState("Desk", "in7", state) && state.UpdateSeq == Rounds + 1; }));
  EXPECT_TRUE(state.CurrentValue.Equals(-1));
}

namespace {

// Each call builds a separate list, so equal results are equal in content and not the same object.
// The two arguments make a list differ in one caption or in one range limit.
std::vector<TParameterInfo> ConsoleList(std::string iFirstCaption = "Logic 1", int64_t iLevelHigh = 10)
{
  return {StaticInfo("logic/1", std::move(iFirstCaption)), StaticInfo("logic/2", "Logic 2"),
          TParameterInfo("level", "Level", "", TParameterValueDefinition::NewIntegerWithRange(0, iLevelHigh),
                         {tsCanRead, tsCanWrite})};
}

}  // namespace

TEST_F(ParameterCache, ConnectionsWithEqualListsShareOneTable)
{
  struct Case {
    const char* Name;
    std::vector<TParameterInfo> OtherList;
    bool Shared;
  };
  const Case cases[] = {
      {"an equal list", ConsoleList(), true},
      {"another caption", ConsoleList("On air"), false},
      {"another range", ConsoleList("Logic 1", 20), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSimpleMQBus bus;
    TParameterCache cache(bus);
    // The table is a shared pointer, held here so that the comparison below can tell whether B's
    // list leads to the same object.
    const auto table = cache.ShareStaticParameters(ConsoleList());
    cache.SetStaticParameters("A", table);
    cache.SetStaticParameters("B", c.OtherList);
    // Sharing B's list again returns the table already held for that content. It equals A's
    // pointer only if the lists match in full: one other caption or an upper limit of 20 instead
    // of 10 makes a second table.
    EXPECT_EQ(cache.ShareStaticParameters(c.OtherList) == table, c.Shared);
    TParameterInfo info;
    ASSERT_TRUE(cache.TryGetParameterInfo("B", "logic/1", info));
    EXPECT_EQ(info.Caption, c.OtherList[0].Caption);
    ASSERT_TRUE(cache.TryGetParameterInfo("A", "level", info));
    // A keeps its limit of 10 even in the case where B lists 20.
    EXPECT_EQ(info.ValueDefinition.IntegerRangeHigh, 10);
  }
}

TEST_F(ParameterCache, WhatIsSetOnASharedEntryShowsOnlyOnItsConnection)
{
  fCache.SetStaticParameters("A", ConsoleList());
  fCache.SetStaticParameters("B", ConsoleList());
  // A and B share one table at this point. The report, the declaration and the extra entry have to
  // be kept for A alone, or B would show them too.
  Report("A", "logic/1", true, 1);
  fCache.DeclareDynamicParameter("A", StaticInfo("logic/2", "Studio light"));
  Report("A", "extra", 1, 2);

  const auto a = fCache.GetParameterCache("A");
  const auto b = fCache.GetParameterCache("B");
  // The items are sorted by ID, which fixes the indices used below: a[2] is logic/1 and a[3] is
  // logic/2, while in b they are one lower because B has no "extra".
  ASSERT_EQ(IDsOf(a), (std::vector<std::string>{"extra", "level", "logic/1", "logic/2"}));
  ASSERT_EQ(IDsOf(b), (std::vector<std::string>{"level", "logic/1", "logic/2"}));
  EXPECT_TRUE(a[2].State.ValueKnown);
  EXPECT_FALSE(a[2].IsDynamic);
  EXPECT_EQ(a[3].Info.Caption, "Studio light");
  EXPECT_FALSE(a[3].IsDynamic) << "a declaration keeps a listed entry's origin";
  EXPECT_FALSE(b[1].State.ValueKnown);
  // B's value still has the listed type, although A was sent a Boolean for the same parameter.
  EXPECT_EQ(b[1].State.CurrentValue.ValueType, TParameterValueType::pvtInteger);
  EXPECT_EQ(b[2].Info.Caption, "Logic 2");
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("B/logic/2", ""), "Logic 2");
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("A/logic/2", ""), "Studio light");
}

TEST_F(ParameterCache, ARemovedOrReconfiguredConnectionLetsGoOfItsTable)
{
  auto table = fCache.ShareStaticParameters(ConsoleList());
  // A weak pointer watches the table without keeping it alive.
  const std::weak_ptr<const TStaticParameterTable> first = table;
  fCache.SetStaticParameters("A", table);
  // Lets go of the test's own reference. From here on, only the cache can keep the table alive.
  table.reset();
  fCache.SetStaticParameters("B", ConsoleList());
  Report("A", "logic/1", true, 1);

  fCache.RemoveConnection("A");
  TParameterState state;
  EXPECT_FALSE(fCache.TryGetParameterState("A", "logic/1", state));
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("A/logic/1", "default"), "Logic 1") << "captions outlive removal";
  // Removing A leaves the three entries of B, which came from an equal list, untouched.
  EXPECT_EQ(fCache.GetParameterCache("B").size(), 3u);

  // Both reconfigured: the new lists name every path, so nothing holds the first table any more.
  fCache.SetStaticParameters("A", ConsoleList("On air"));
  fCache.RemoveConnection("B");
  fCache.SetStaticParameters("B", ConsoleList("Mic live"));
  // The captions that outlive A and B would still need the first table. It can go only because the
  // new lists gave each of those paths a new caption.
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(fCache.GetCaptionOfParameterPath("A/logic/1", ""), "On air");
  ASSERT_TRUE(fCache.TryGetParameterState("A", "logic/1", state));
  EXPECT_FALSE(state.ValueKnown) << "the removed entry's value went with it";
}

TEST_F(ParameterCache, APathListedTwiceIsDescribedByItsLastEntry)
{
  // The second x replaces the description of the first and adds no further entry, so two items
  // remain for three listed ones.
  fCache.SetStaticParameters("A", {StaticInfo("x", "First"), StaticInfo("y", "Y"), StaticInfo("x", "Second")});
  const auto items = fCache.GetParameterCache("A");
  ASSERT_EQ(IDsOf(items), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(items[0].Info.Caption, "Second");
}

namespace {

// Polls as connections publish them: a connection keeps one text for its ID and one for each path,
// and hands the cache a poll's states in one run, mostly in the same order as the poll before.
class ParameterCachePolls : public ParameterCache {
protected:
  using TPath = std::pair<std::string, std::string>;  // connection, parameter

  // Reports every path once in the given order; each state's value is its sequence number.
  void Poll(const std::vector<TPath>& iPaths)
  {
    // Filled completely before any address is taken, because a growing vector moves its elements
    // and would leave the pointers in the run dangling.
    std::vector<TParameterStateChangeMessage> messages;
    for (const auto& path : iPaths) {
      const int64_t seq = ++fSeq;
      // try_emplace creates a text only when the path is new. Later polls pass on the same shared
      // text, as a connection does that keeps its own.
      messages.emplace_back(fConnectionTexts.try_emplace(path.first, path.first).first->second,
                            fPathTexts.try_emplace(path, path.second).first->second, StateOf(seq, seq));
      // A path that occurs twice in one poll ends with the later number, which is the state the
      // cache has to keep.
      fLastReported[path] = seq;
    }
    std::vector<const TParameterStateChangeMessage*> run;
    for (const auto& message : messages)
      run.push_back(&message);
    fCache.UpdateParameterStates(run);
  }

  // The connections start again with texts of their own.
  void NewTexts()
  {
    // The next poll creates new text objects with the same content, so a cache that recognised a
    // path by the object alone would miss its entry.
    fConnectionTexts.clear();
    fPathTexts.clear();
  }

  // Every path holds the state last reported for it.
  void ExpectLastReportedStates()
  {
    // Goes through the paths of earlier polls as well, so a state that landed in the wrong entry
    // shows up even if its path was left out this time.
    for (const auto& [path, seq] : fLastReported) {
      TParameterState state;
      EXPECT_TRUE(fCache.TryGetParameterState(path.first, path.second, state)) << path.first << " " << path.second;
      EXPECT_EQ(state.UpdateSeq, seq) << path.first << " " << path.second;
      EXPECT_TRUE(state.CurrentValue.Equals(seq)) << path.first << " " << path.second;
    }
  }

private:
  // Both maps last for the whole test, which is what lets consecutive polls share their texts.
  std::map<std::string, TSharedString> fConnectionTexts;
  std::map<TPath, TSharedString> fPathTexts;
  std::map<TPath, int64_t> fLastReported;
  // Keeps counting across polls, so each state is newer than those before it and is not dropped as
  // outdated.
  int64_t fSeq = 0;
};

}  // namespace

TEST_F(ParameterCachePolls, EveryStateReachesItsEntryWhateverOrderThePathsComeIn)
{
  // Puts one static entry among paths that become dynamic on their first report, so a run crosses
  // both kinds.
  fCache.SetStaticParameters("A", {StaticInfo("listed", "Listed")});
  const std::vector<TPath> usual = {{"A", "a"}, {"A", "b"}, {"A", "listed"}, {"A", "c"}, {"A", "d"}};
  const struct {
    const char* Name;
    std::vector<TPath> Paths;
  } polls[] = {
      {"first", usual},
      {"the usual order", usual},
      {"reversed", {usual.rbegin(), usual.rend()}},
      {"one twice, some left out", {{"A", "b"}, {"A", "b"}, {"A", "d"}}},
      {"two connections interleaved", {{"A", "a"}, {"B", "a"}, {"A", "b"}, {"B", "b"}, {"A", "c"}}},
      {"interleaved otherwise", {{"B", "a"}, {"A", "a"}, {"B", "b"}, {"A", "c"}, {"A", "b"}}},
      {"a new path among them", {{"A", "a"}, {"A", "e"}, {"A", "b"}, {"A", "listed"}, {"A", "c"}, {"A", "d"}}},
      {"the usual order again", usual},
  };
  // The cases build on one another in a single cache. The reversed poll numbers d to a 11 to 15;
  // the next one gives b 16 and 17 and d 18. After it b has to hold 17, while a, which was left
  // out, still holds 15.
  for (const auto& poll : polls) {
    SCOPED_TRACE(poll.Name);
    Poll(poll.Paths);
    ExpectLastReportedStates();
  }
}

TEST_F(ParameterCachePolls, EntriesRemovedBetweenPollsAreMadeAgain)
{
  const std::vector<TPath> poll = {{"A", "a"}, {"A", "b"}, {"A", "c"}, {"A", "d"}};
  // The first removal keeps the connection and the texts. The second drops the connection, changes
  // the text objects and leaves b already declared, so the entries come back in another way.
  const std::function<void()> removals[] = {
      [&] { fCache.SetStaticParameters("A", {StaticInfo("c", "Listed")}); },  // sweeps a, b and d
      [&] {
        fCache.RemoveConnection("A");
        NewTexts();
        fCache.DeclareDynamicParameter("A", StaticInfo("b", "Declared"));
      },
  };
  Poll(poll);
  // The second poll repeats the first with the same texts and order, so the removals below hit a
  // cache that has met this run before.
  Poll(poll);
  for (const auto& remove : removals) {
    remove();
    // The first round has to create the missing entries again, and the second has to find those
    // new ones, not the ones that were removed.
    for (int round = 0; round < 2; ++round) {
      Poll(poll);
      ExpectLastReportedStates();
    }
  }
}
