#include "Protocols/HID/BaseHIDConnection.h"

#include "Classes/FakeConnection.h"
#include "Classes/ThreadNames.h"
#include "Fixtures/FakeHIDDevice.h"
#include "Protocols/HID/HIDAPILibrary.h"
#include "Protocols/HID/TestHIDConnectionConfigData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records the reports it is handed and logs their dumps; a report that begins with 0xEE makes it
// raise.
class TTestHIDConnection final : public TBaseHIDConnection {
public:
  using TBaseHIDConnection::TBaseHIDConnection;
  using TBaseHIDConnection::Device;

  std::vector<TBytes> Reports() { return fSignal.Read([&] { return fReports; }); }
  bool WaitForReports(size_t iCount)
  {
    return fSignal.WaitFor([&] { return fReports.size() >= iCount; });
  }

protected:
  void HandleReport(std::span<const uint8_t> iReport) override
  {
    if (iReport[0] == 0xEE)
      throw std::runtime_error("bad report");
    LogReportDump(iReport);
    fSignal.Change([&] { fReports.emplace_back(iReport.begin(), iReport.end()); });
  }

private:
  TWaitable fSignal;
  std::vector<TBytes> fReports;
};

struct BaseHIDConnectionTest : testing::Test {
  FakeHIDLibrary Library;
  std::shared_ptr<FakeHIDDevice> First = Library.AddDevice(HIDDeviceInfo("/dev/hidraw1", 0x07C0, 0x1170, "S1"));
  std::shared_ptr<FakeHIDDevice> Second = Library.AddDevice(HIDDeviceInfo("/dev/hidraw2", 0x07C0, 0x1170, "S2"));
  std::shared_ptr<FakeHIDDevice> Other = Library.AddDevice(HIDDeviceInfo("/dev/hidraw3", 0x0FD9, 0x0060, ""));
  TConnectionTestBed Bed;
  TTestHIDConnectionConfigData Config;
  std::unique_ptr<TTestHIDConnection> Connection;

  BaseHIDConnectionTest()
  {
    Config.ID = "hid-1";
    Config.VendorID = 0x07C0;
    Config.ProductID = 0x1170;
  }
  ~BaseHIDConnectionTest() override { Stop(); }

  void Start(TBaseHIDConnection::TReadTimings iTimings = {})
  {
    Connection = std::make_unique<TTestHIDConnection>(Bed.Context(), Config);
    Connection->SetReadTimings(iTimings);
    Connection->Start();
  }
  void Stop()
  {
    if (Connection)
      Connection->Stop();
    Connection.reset();
  }
  std::vector<std::string> Logs(TLogLevel iLevel)
  {
    std::vector<std::string> texts;
    for (const TLogMessage& message : Bed.Recorder.Logs())
      if (message.Level == iLevel)
        texts.push_back(message.Text);
    return texts;
  }
};

}  // namespace

TEST(BaseHIDConnectionConfigDataTest, ReadsAndWritesEveryKeyWithItsDefault)
{
  TTestHIDConnectionConfigData config;
  EXPECT_EQ(config.GetTypeCategory(), "USB");
  const IPersistentObjectPtr defaults = config.GetConfig();
  EXPECT_EQ(defaults->FindInteger("VendorID", -1), 0);
  EXPECT_EQ(defaults->FindInteger("ProductID", -1), 0);
  EXPECT_EQ(defaults->FindString("Serial", "-"), "");
  EXPECT_EQ(defaults->FindString("Path", "-"), "");
  EXPECT_FALSE(defaults->FindBoolean("BestMatch", true));
  EXPECT_TRUE(config.EnumerateParameters().empty());

  const IPersistentObjectPtr stored = NewPersistentObject();
  stored->SetNumber("VendorID", 1984)->SetNumber("ProductID", 70000)->SetString("Serial", "0000A1B2");
  stored->SetString("Path", "/dev/hidraw4")->SetBoolean("BestMatch", true);
  config.SetConfig(stored);
  EXPECT_EQ(config.VendorID, 1984);
  EXPECT_EQ(config.ProductID, 70000);
  EXPECT_EQ(config.Serial, "0000A1B2");
  EXPECT_EQ(config.Path, "/dev/hidraw4");
  EXPECT_TRUE(config.BestMatch);

  TTestHIDConnectionConfigData copy;
  copy.SetConfig(config.GetConfig());
  EXPECT_EQ(copy.ProductID, 70000);
  EXPECT_EQ(copy.Path, "/dev/hidraw4");
  EXPECT_TRUE(copy.BestMatch);

  copy.SetConfig(NewPersistentObject());
  EXPECT_EQ(copy.VendorID, 0);
  EXPECT_EQ(copy.Path, "");
  EXPECT_FALSE(copy.BestMatch);
}

TEST_F(BaseHIDConnectionTest, OpensByPathBeforeIDsAndByTheLow16BitsOfTheIDsWithTheSerialRule)
{
  struct TCase {
    const char* Path;
    int32_t ProductID;
    const char* Serial;
    FakeHIDDevice* Opened;
    const char* Error;
  };
  const TCase cases[] = {
    {"/dev/hidraw3", 0x1170, "", Other.get(), nullptr},
    {"", 70000, "", First.get(), nullptr},
    {"", 0x1170, "S2", Second.get(), nullptr},
    {"", 0x1170, "S9", nullptr, "hid_open: No such device"},
    {"", 0x1171, "", nullptr, "hid_open: No such device"},
    {"/dev/hidraw9", 0x1170, "", nullptr, "hid_open_path: No such file or directory"},
  };
  for (const TCase& c : cases) {
    Config.Path = c.Path;
    Config.ProductID = c.ProductID;
    Config.Serial = c.Serial;
    const std::vector<int> opensBefore = {First->OpenCount(), Second->OpenCount(), Other->OpenCount()};
    try {
      Start();
      EXPECT_EQ(c.Error, nullptr) << c.Path << c.ProductID << c.Serial;
    } catch (const EHIDError& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
    const std::vector<FakeHIDDevice*> devices = {First.get(), Second.get(), Other.get()};
    for (size_t i = 0; i < devices.size(); ++i) {
      EXPECT_EQ(devices[i]->OpenCount() - opensBefore[i], devices[i] == c.Opened ? 1 : 0) << c.Path << c.ProductID << c.Serial;
      EXPECT_EQ(devices[i]->IsOpen(), devices[i] == c.Opened);
    }
    if (c.Opened) {
      EXPECT_TRUE(c.Opened->NonBlocking());
    }
    Stop();
    EXPECT_FALSE(First->IsOpen() || Second->IsOpen() || Other->IsOpen()) << "stopping closes the device";
  }
}

TEST_F(BaseHIDConnectionTest, HandsEveryReportToTheTypeOnItsReadThreadAndGoesOnAfterOneThatRaises)
{
  Start();
  const std::vector<TBytes> reports = {{0x01, 0x02}, {0xEE}, {0x03}};
  First->QueueReport(reports[0]);
  First->QueueTimeout();
  First->QueueReport(reports[1]);
  First->QueueReport(reports[2]);
  ASSERT_TRUE(Connection->WaitForReports(2));
  EXPECT_EQ(Connection->Reports(), (std::vector<TBytes>{reports[0], reports[2]}));
  ASSERT_TRUE(Bed.Recorder.WaitForLog("03"));
  EXPECT_EQ(Logs(TLogLevel::llDebug), (std::vector<std::string>{"01 02", "03"}));
  EXPECT_EQ(Logs(TLogLevel::llError), std::vector<std::string>{"Error handling report: bad report"});

  const auto names = ThreadNameTable();
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const auto& entry) { return entry.second == "HID ReadThread hid-1"; }));
}

TEST_F(BaseHIDConnectionTest, AFailingReadIsLoggedAndRetriedAfterTheWaitForAsLongAsTheConnectionRuns)
{
  constexpr auto wait = std::chrono::milliseconds(40);
  Start({1000, static_cast<uint32_t>(wait.count())});
  for (int i = 0; i < 3; ++i)
    First->QueueReadError("Device unplugged");
  First->QueueReport({0x05});
  ASSERT_TRUE(Bed.Recorder.WaitForLog("05"));
  EXPECT_EQ(Logs(TLogLevel::llError), std::vector<std::string>(3, "Read error: hid_read_timeout: Device unplugged"));

  const auto starts = First->ReadStarts();
  ASSERT_GE(starts.size(), 4u);
  for (size_t i = 1; i < 4; ++i)
    EXPECT_GE(starts[i] - starts[i - 1], wait) << "read " << i;
  EXPECT_TRUE(First->IsOpen()) << "the device is not reopened";
}

TEST_F(BaseHIDConnectionTest, StoppingEndsTheWaitAfterAFailedReadAtOnce)
{
  Start({1000, 600000});
  First->QueueReadError("Device unplugged");
  ASSERT_TRUE(Bed.Recorder.WaitForLog("Read error: hid_read_timeout: Device unplugged"));
  const auto before = std::chrono::steady_clock::now();
  Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
  EXPECT_FALSE(First->IsOpen());
}

TEST_F(BaseHIDConnectionTest, WritesOutputAndFeatureReportsWithTheirReportID)
{
  Start();
  THIDDevice& device = Connection->Device();
  EXPECT_EQ(device.BufferSize(), 2048);
  const TBytes data = {0xAA, 0xBB};
  device.Write(data);
  device.WriteReport(0x00, data);
  device.SendFeatureReport(data);
  EXPECT_EQ(First->Writes(), (std::vector<TBytes>{{0xAA, 0xBB}, {0x00, 0xAA, 0xBB}}));
  EXPECT_EQ(First->FeatureReports(), std::vector<TBytes>{data});
}

TEST(HIDDevicesTest, EnumerationFiltersByEachIDAndSaysWhyItFoundNothing)
{
  FakeHIDLibrary library;
  library.AddDevice(HIDDeviceInfo("/dev/hidraw1", 0x07C0, 0x1500, ""));
  library.AddDevice(HIDDeviceInfo("/dev/hidraw2", 0x07C0, 0x1501, ""));
  library.AddDevice(HIDDeviceInfo("/dev/hidraw3", 0x0FD9, 0x1500, ""));
  struct TCase {
    uint16_t VendorID, ProductID;
    std::vector<std::string> Paths;
  };
  for (const TCase& c : {TCase{0, 0, {"/dev/hidraw1", "/dev/hidraw2", "/dev/hidraw3"}},
                         TCase{0x07C0, 0, {"/dev/hidraw1", "/dev/hidraw2"}}, TCase{0, 0x1500, {"/dev/hidraw1", "/dev/hidraw3"}},
                         TCase{0x07C0, 0x1501, {"/dev/hidraw2"}}, TCase{0x1234, 0, {}}}) {
    std::string error;
    std::vector<std::string> paths;
    for (const THIDDeviceInfo& info : EnumerateHIDDevices(c.VendorID, c.ProductID, error))
      paths.push_back(info.Path);
    EXPECT_EQ(paths, c.Paths) << c.VendorID << " " << c.ProductID;
    EXPECT_EQ(error.empty(), !paths.empty());
  }
}

// The library itself, on whatever this machine has attached: a device that is not there fails to
// open with the library's reason, and nothing crashes.
TEST(HIDAPILibraryTest, OpeningADeviceThatIsNotThereFailsWithTheLibrarysReason)
{
  ASSERT_EQ(&HIDLibrary(), &HIDAPILibrary());
  try {
    THIDDevice device("/dev/orvalix-no-such-hidraw");
    FAIL() << "opened";
  } catch (const EHIDError& e) {
    EXPECT_TRUE(std::string_view(e.what()).starts_with("hid_open_path: ")) << e.what();
  }
  std::string error;
  EXPECT_TRUE(EnumerateHIDDevices(0xFFFF, 0xFFFE, error).empty());
  EXPECT_FALSE(error.empty());
}
