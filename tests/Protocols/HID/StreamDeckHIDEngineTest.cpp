/*
 * Runs a configured keypad through the whole engine, with only the HID device faked. The
 * configuration file is read by Initialize, starting the connection opens the device and draws its
 * keys, a queued report travels to the parameter cache, and a message on the bus travels back to a
 * key image. Finalize then resets and closes the device. The steps build on each other, as the
 * upload counts include what was sent before.
 */
#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQReceiver.h"
#include "Fixtures/FakeHIDDevice.h"
#include "Fixtures/OffscreenGuiApplication.h"
#include "Fixtures/StreamDeckUploads.h"
#include "ParameterCacheWait.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(StreamDeckHIDEngine, AConfiguredKeypadRunsOnTheDeviceItNamesAndFillsTheCache)
{
  EnsureOffscreenGuiApplication();
  RegisterBuiltinConnectionTypes();
  // Declared before the engine, so it is destroyed after it.
  FakeHIDLibrary library;
  const auto deck = library.AddDevice(HIDDeviceInfo("/dev/hidraw3", 0x0FD9, 0x0060, "AL12H1A00001"));
  TempFolder folder;
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the engine reads it. JSON has no hexadecimal numbers: 4057 is 0x0FD9 and 96 is 0x0060.
  std::ofstream(folder.Path() / "config.json")
      << R"({"Connections": [{"Type": "StreamDeckHID", "ID": "deck-1", "VendorID": 4057, "ProductID": 96,)"
      << R"( "Path": "/dev/hidraw3", "BestMatch": true}]})";

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  EXPECT_EQ(engine.ParameterCache().GetParametersOfConnection("deck-1").size(), 76u);

  engine.StartEnabledConnections();
  ASSERT_EQ(engine.GetConnectionState("deck-1").State, TConnectionState::csRunning);
  ASSERT_TRUE(deck->IsOpen());
  // Starting draws each of the 15 keys once.
  EXPECT_EQ(KeyUploads(0x0060, deck->Writes()).size(), 15u);

  // The first key of the top row, which the original reports in the fifth place.
  deck->QueueReport({0x01, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "deck-1", "key/1/down", "true"));

  TSimpleMQThreadReceiver panel(engine.MessageBus());
  panel.PublishData(TSetParameterValueMessage("deck-1", "key/2/state/hot", TParameterValue(true), ""));
  EXPECT_TRUE(WaitForCaption(engine.ParameterCache(), "deck-1", "key/2/state/hot", "true"));
  // Read right after the wait, so the image must have been written by the time the cache shows the
  // value. One more upload than the 15 at the start means that only the changed key was drawn
  // again.
  const std::vector<TKeyUpload> uploads = KeyUploads(0x0060, deck->Writes());
  ASSERT_EQ(uploads.size(), 16u);
  // Parameter names count keys from 1, uploads from 0.
  EXPECT_EQ(uploads.back().Key, 1);

  engine.Finalize();
  EXPECT_FALSE(deck->IsOpen());
  // The first generation's reset report is the last thing sent.
  EXPECT_EQ(deck->FeatureReports().back()[0], 0x0B);
}
