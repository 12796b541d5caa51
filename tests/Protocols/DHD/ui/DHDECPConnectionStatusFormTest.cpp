#include "Protocols/DHD/ui/DHDECPConnectionStatusForm.h"

#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Classes/PersistentStorage.h"
#include "GUI/BuiltinForms.h"
#include "GUI/ParameterWall.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "Protocols/DHD/DHDECPConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>

#include <memory>
#include <string>

namespace {

constexpr char Desk[] = "desk1";
// Bus messages reach the window through its event loop, which may be slow on a loaded machine.
constexpr int WaitMs = 30000;

TParameterState KnownState(bool iValue, int64_t iSeq)
{
  TParameterState state;
  state.CurrentValue = TParameterValue(iValue);
  state.ValueKnown = true;
  state.StateUpdated = Now();
  state.UpdateSeq = iSeq;
  return state;
}

// An engine in a temporary data folder with two stopped DHD ECP connections, desk1 naming its
// logic 65 "Mic 1", and a receiver that publishes what a connection would.
class DHDECPConnectionStatusFormTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    RegisterBuiltinConnectionTypes();
    RegisterBuiltinForms();
    fEngine->Initialize();
    fEngine->AddConnection(NewPersistentObject()->SetString("ID", Desk)->SetString("Type", "DHDECP")->SetObject(
        "Logics", NewPersistentObject()->SetObject("65", NewPersistentObject()->SetString("Name", "Mic 1"))));
    fEngine->AddConnection(NewPersistentObject()->SetString("ID", "desk2")->SetString("Type", "DHDECP"));
  }

  TParameterWall& Open()
  {
    fForm = TBaseConnectionStatusForm::FindFormClass(GetTypeID<TDHDECPConnectionConfigData>())(nullptr, *fEngine, Desk);
    return *fForm->findChild<TParameterWall*>("fLogicWall");
  }

  // Destroyed in reverse: the window first, the engine last.
  TempFolder fFolder;
  std::unique_ptr<TEngine> fEngine = std::make_unique<TEngine>(fFolder.Path().string() + "/");
  std::unique_ptr<TSimpleMQThreadReceiver> fPublisher = std::make_unique<TSimpleMQThreadReceiver>(fEngine->MessageBus());
  std::unique_ptr<TBaseConnectionStatusForm> fForm;
};

}  // namespace

TEST_F(DHDECPConnectionStatusFormTest, AddsALogicWallOfEveryLogicAfterTheBasePages)
{
  TParameterWall& wall = Open();
  ASSERT_NE(dynamic_cast<TDHDECPConnectionStatusForm*>(fForm.get()), nullptr);
  auto* pages = fForm->findChild<QTabWidget*>("pcMain");
  ASSERT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->tabText(2), "Logic Wall");
  EXPECT_EQ(pages->widget(2)->objectName(), "tsLogicWall");
  EXPECT_TRUE(pages->widget(2)->isAncestorOf(&wall));

  EXPECT_EQ(wall.SizeX(), 64);
  EXPECT_EQ(wall.SizeY(), 64);
  EXPECT_EQ(wall.ConnectionID(), Desk);
  EXPECT_FALSE(wall.Tile(0).IsDefined);
  EXPECT_EQ(wall.Tile(1).ID, "logic/1");
  EXPECT_EQ(wall.Tile(65).ID, "logic/65");
  EXPECT_EQ(wall.Tile(4095).ID, "logic/4095");
}

TEST_F(DHDECPConnectionStatusFormTest, StartsWithWhatTheParameterCacheKnows)
{
  const TParameterState on = KnownState(true, 1);
  fEngine->ParameterCache().UpdateParameterState(TParameterStateChangeMessage(Desk, "logic/65", on));
  fEngine->ParameterCache().UpdateParameterState(TParameterStateChangeMessage(Desk, "logic/66", KnownState(false, 2)));
  fEngine->ParameterCache().UpdateParameterState(TParameterStateChangeMessage("desk2", "logic/67", KnownState(true, 3)));

  const TParameterWall& wall = Open();
  EXPECT_TRUE(wall.Tile(65).State.CurrentValue.AsBoolean());
  EXPECT_TRUE(wall.Tile(66).State.ValueKnown);
  EXPECT_FALSE(wall.Tile(66).State.CurrentValue.AsBoolean());
  EXPECT_FALSE(wall.Tile(67).State.ValueKnown);
  EXPECT_EQ(wall.GetTileHint(65).toStdString(),
            "65 - Logic 65 (Mic 1)\nState: true\nUpdated: " + DateTimeToLocaleText(on.StateUpdated));
  EXPECT_EQ(wall.GetTileHint(64).toStdString(), "64 - Logic 64\nState: ");
}

TEST_F(DHDECPConnectionStatusFormTest, FollowsTheConnectionsStatesAndDeclarations)
{
  const TParameterWall& wall = Open();
  // Another connection's logic first: when desk1's own state has arrived, the other one was
  // handled before it.
  fPublisher->PublishData(TParameterStateChangeMessage("desk2", "logic/64", KnownState(true, 1)));
  fPublisher->PublishData(TParameterStateChangeMessage(Desk, "channel/1/start", KnownState(true, 2)));
  fPublisher->PublishData(TDeclareParameterMessage(
      Desk, TParameterInfo("logic/7", "Logic 7", "Door", TParameterValueDefinition::NewBoolean(), {})));
  fPublisher->PublishData(TParameterStateChangeMessage(Desk, "logic/65", KnownState(true, 3)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return wall.Tile(65).State.ValueKnown; }, WaitMs));

  EXPECT_TRUE(wall.Tile(65).State.CurrentValue.AsBoolean());
  EXPECT_FALSE(wall.Tile(64).State.ValueKnown);
  EXPECT_EQ(wall.Tile(7).Info.GetSummary(), "Logic 7 (Door)");

  fPublisher->PublishData(TParameterStateChangeMessage(Desk, "logic/65", KnownState(false, 4)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return wall.Tile(65).State.UpdateSeq == 4; }, WaitMs));
  EXPECT_FALSE(wall.Tile(65).State.CurrentValue.AsBoolean());
}
