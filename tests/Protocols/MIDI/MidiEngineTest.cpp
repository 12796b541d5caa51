#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeMidiLibrary.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(MidiEngine, ConfiguredPortsRunInTheEngineAndTheirValuesReachTheCache)
{
  RegisterBuiltinConnectionTypes();
  FakeMidiLibrary midi({"Keyboard", "Faders"}, {"Synth"});
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json") << R"({"Connections": [
      {"Type": "MidiInput", "ID": "faders", "DeviceIndex": 1},
      {"Type": "MidiOutput", "ID": "synth"},
      {"Type": "MidiInput", "ID": "unset", "DeviceIndex": -1}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("faders").size(), 256u * 128u);
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("synth").size(), 256u * 128u + 1);

  engine.StartEnabledConnections();
  ASSERT_EQ(engine.GetConnectionState("faders").State, TConnectionState::csRunning);
  ASSERT_EQ(engine.GetConnectionState("synth").State, TConnectionState::csRunning);
  const TConnectionStateInfo unset = engine.GetConnectionState("unset");
  EXPECT_EQ(unset.State, TConnectionState::csError);
  EXPECT_EQ(unset.ErrorMessage, "Device is not set");

  ASSERT_TRUE(midi.Input(1).Receive(Midi::PackShortMessage(0xB0, 7, 99)));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "faders", "176/7", "99"));

  TSimpleMQThreadReceiver panel(engine.MessageBus());
  panel.PublishData(TSetParameterValueMessage("synth", "144/60", TParameterValue(int32_t(100)), ""));
  ASSERT_TRUE(midi.Output(0).WaitForShortMessages(1));
  EXPECT_EQ(midi.Output(0).ShortMessages()[0], 0x643C90u);
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "synth", "144/60", "100"));

  engine.Finalize();
  EXPECT_FALSE(midi.Input(1).IsOpen());
  EXPECT_FALSE(midi.Output(0).IsOpen());
}
