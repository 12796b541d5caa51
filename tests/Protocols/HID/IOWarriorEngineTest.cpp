/*
 * Runs a whole engine on a temporary config.json, with a fake HID library in place of hardware.
 * One test follows a report from the board into the parameter cache and a set message from the bus
 * to the board's write; the other follows a failed open into the connection's error state.
 */
#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeHIDDevice.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(IOWarriorEngine, AConfiguredBoardRunsOnTheDeviceItNamesAndFillsTheCache)
{
  RegisterBuiltinConnectionTypes();
  FakeHIDLibrary library;
  // Has the same IDs as the board below, so the serial number in the configuration alone decides
  // between them.
  library.AddDevice(HIDDeviceInfo("/dev/hidraw1", 0x07C0, 0x1500, "00000A01"));
  const auto board = library.AddDevice(HIDDeviceInfo("/dev/hidraw2", 0x07C0, 0x1500, "00000A02"));
  TempFolder folder;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the engine reads it. JSON has no hexadecimal numbers: 1984 is 0x07C0 and 5376 is
  // 0x1500.
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "IOWarrior", "ID": "iow-1", "VendorID": 1984, "ProductID": 5376,)"
      << R"( "Serial": "00000A02"}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  // The cache knows the 32 pins from the configuration already, before the connection starts.
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("iow-1").size(), 32u);

  engine.StartEnabledConnections();
  ASSERT_EQ(engine.GetConnectionState("iow-1").State, TConnectionState::csRunning);
  ASSERT_TRUE(board->IsOpen());
  board->QueueReport({0xFF, 0xFF, 0xFF, 0x7F});
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "iow-1", "pin/3/7", "true"));

  TSimpleMQThreadReceiver panel(engine.MessageBus());
  panel.PublishData(TSetParameterValueMessage("iow-1", "pin/0/1", TParameterValue(true), ""));
  ASSERT_TRUE(board->WaitForWrites(1));
  // Pin 1 of port 0 clears bit 1, which gives FD. The last byte stays FF although pin/3/7 was just
  // read low: input levels do not enter the output.
  EXPECT_EQ(board->Writes()[0], (TBytes{0x00, 0xFD, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "iow-1", "pin/0/1", "true"));

  engine.Finalize();
  EXPECT_FALSE(board->IsOpen());
}

TEST(IOWarriorEngine, ABoardThatIsNotAttachedFailsToStartWithTheLibrarysReason)
{
  RegisterBuiltinConnectionTypes();
  FakeHIDLibrary library;
  TempFolder folder;
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "IOWarrior", "ID": "iow-1", "Path": "/dev/hidraw9", "ProductID": 5376}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  // A failed start does not throw out of this call; it is found in the connection's state.
  engine.StartEnabledConnections();
  const TConnectionStateInfo state = engine.GetConnectionState("iow-1");
  EXPECT_EQ(state.State, TConnectionState::csError);
  EXPECT_EQ(state.ErrorMessage, "hid_open_path: No such file or directory");
  engine.Finalize();
}
