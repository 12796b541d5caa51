/*
 * Takes a K8055 board through a whole engine, from a config.json in a temporary folder to
 * parameter values in the cache and reports on the fake device. Inputs go from the device through
 * the poll into the cache; a set request goes over the message bus to the board, and its echo
 * returns to the cache. The connection types must be registered and the file written before the
 * engine is initialized.
 */
#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeK8055Board.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(K8055Engine, AConfiguredBoardIsPolledAndDrivenThroughTheCache)
{
  RegisterBuiltinConnectionTypes();
  FakeHIDLibrary library;
  // A second board at another address shows that CardAddress picks the board, not the order of
  // attachment.
  FakeK8055Board other(library, 0);
  FakeK8055Board board(library, 2);
  TempFolder folder;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the engine reads it.
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "K8055", "ID": "k8055", "CardAddress": 2, "PollInterval": 5}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("k8055").size(), 19u);

  engine.StartEnabledConnections();
  ASSERT_EQ(engine.GetConnectionState("k8055").State, TConnectionState::csRunning);
  ASSERT_TRUE(board.Device().IsOpen());
  EXPECT_FALSE(other.Device().IsOpen());
  // Bits 2 and 4 are set, which are inputs 3 and 5.
  board.SendInputs(0b10100, 99, 0);
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "k8055", "digital/in/3", "true"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "k8055", "digital/in/5", "true"));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "k8055", "analog/in/1", "99"));

  TSimpleMQThreadReceiver panel(engine.MessageBus());
  panel.PublishData(TSetParameterValueMessage("k8055", "digital/out/2", TParameterValue(true), ""));
  // The request is carried out elsewhere; without this wait Writes() could still be empty when its
  // first element is read.
  ASSERT_TRUE(board.Device().WaitForWrites(1));
  EXPECT_EQ(board.Writes()[0], (TBytes{0x00, 0x05, 0x02, 0x00, 0x00, 0, 0, 0, 0}));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "k8055", "digital/out/2", "true"));

  engine.Finalize();
  EXPECT_FALSE(board.Device().IsOpen());
}

TEST(K8055Engine, ABoardThatIsNotAttachedFailsToStartNamingTheAddress)
{
  RegisterBuiltinConnectionTypes();
  FakeHIDLibrary library;
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json") << R"({"Connections": [{"Type": "K8055", "ID": "k8055", "CardAddress": 1}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  // A failed start does not throw here; it is kept as the connection's state and error text.
  engine.StartEnabledConnections();
  const TConnectionStateInfo state = engine.GetConnectionState("k8055");
  EXPECT_EQ(state.State, TConnectionState::csError);
  EXPECT_EQ(state.ErrorMessage, "OpenDevice(1): -1");
  engine.Finalize();
}
