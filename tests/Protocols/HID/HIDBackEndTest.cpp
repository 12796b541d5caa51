/*
 * Checks how HID devices are divided between the hidraw and the libusb back end. The choice is
 * first tested by itself, from vendor and product ID and from the form of a path. The fixture then
 * offers the same devices from two fakes and expects listing and opening to go through the chosen
 * back end alone. The last two tests deal with loading: a router over a library that is missing,
 * and the real libusb back end, where the outcome depends on the machine.
 */
#include "Protocols/HID/HIDBackEnd.h"

#include "Fixtures/FakeHIDDevice.h"
#include "Protocols/HID/HIDAPILibrary.h"
#include "Protocols/HID/HIDBackEndRouter.h"
#include "Protocols/Velleman/K8055Board.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> PathsOf(const std::vector<THIDDeviceInfo>& iDevices)
{
  std::vector<std::string> paths;
  for (const THIDDeviceInfo& device : iDevices)
    paths.push_back(device.Path);
  return paths;
}

// Each device as both back ends would list it: libusb sees every USB HID interface, hidraw only
// those the kernel's HID core took (a JoyWarrior, by the IO-Warriors' maker, is one of them).
struct HIDBackEndRouterTest : testing::Test {
  // Comes first because members are initialised in order and the devices below are added to it.
  FakeHIDBackEnds BackEnds;
  std::shared_ptr<FakeHIDDevice> StreamDeck =
      BackEnds.HIDRaw.AddDevice(HIDDeviceInfo("/dev/hidraw1", 0x0FD9, 0x0060, "AL12", "Elgato", "Stream Deck"));
  std::shared_ptr<FakeHIDDevice> StreamDeckOnUSB =
      BackEnds.Libusb.AddDevice(HIDDeviceInfo("1-4:1.0", 0x0FD9, 0x0060, "AL12", "Elgato", "Stream Deck"));
  std::shared_ptr<FakeHIDDevice> JoyWarrior =
      BackEnds.HIDRaw.AddDevice(HIDDeviceInfo("/dev/hidraw2", 0x07C0, 0x1113, "", "Code Mercenaries", "JoyWarrior"));
  std::shared_ptr<FakeHIDDevice> JoyWarriorOnUSB =
      BackEnds.Libusb.AddDevice(HIDDeviceInfo("1-5:1.0", 0x07C0, 0x1113, "", "Code Mercenaries", "JoyWarrior"));
  // Added to the libusb fake alone, like the K8055 below: the HID core ignores these boards, so
  // hidraw has no entry for them.
  std::shared_ptr<FakeHIDDevice> IOWarrior =
      BackEnds.Libusb.AddDevice(HIDDeviceInfo("1-2:1.0", 0x07C0, 0x1500, "00001A2B", "Code Mercenaries", "IOWarrior40"));
  std::shared_ptr<FakeHIDDevice> K8055 =
      BackEnds.Libusb.AddDevice(HIDDeviceInfo("1-3:1.0", 0x10CF, 0x5500, "", "Velleman", "USB K8055"));
};

}  // namespace

TEST(HIDBackEndTest, TheBoardsTheHIDCoreIgnoresGoThroughLibusbEveryOtherDeviceThroughHidraw)
{
  struct TCase {
    const char* Device;
    uint16_t VendorID;
    uint16_t ProductID;
    THIDBackEnd BackEnd;
  };
  // The cases stand on both sides of the ranges' edges: with vendor 0x07C0, product 0x15FF still
  // goes to libusb and 0x1600 to hidraw. The last case shows that the product ID counts only
  // together with its vendor.
  for (const TCase& c : {
           TCase{"IO-Warrior 40", 0x07C0, 0x1500, THIDBackEnd::Libusb},
           TCase{"IO-Warrior 56", 0x07C0, 0x1503, THIDBackEnd::Libusb},
           TCase{"last IO-Warrior product", 0x07C0, 0x15FF, THIDBackEnd::Libusb},
           TCase{"Code Mercenaries outside the IO-Warriors", 0x07C0, 0x1600, THIDBackEnd::HIDRaw},
           TCase{"K8055 at address 0", 0x10CF, 0x5500, THIDBackEnd::Libusb},
           TCase{"K8055 at address 3", 0x10CF, 0x5503, THIDBackEnd::Libusb},
           TCase{"Velleman after the K8055s", 0x10CF, 0x5504, THIDBackEnd::HIDRaw},
           TCase{"first K8061", 0x10CF, 0x8061, THIDBackEnd::Libusb},
           TCase{"last K8061", 0x10CF, 0x8068, THIDBackEnd::Libusb},
           TCase{"Stream Deck", 0x0FD9, 0x0060, THIDBackEnd::HIDRaw},
           TCase{"Stream Deck XL", 0x0FD9, 0x006C, THIDBackEnd::HIDRaw},
           TCase{"unknown device with an IO-Warrior's product ID", 0x046D, 0x1500, THIDBackEnd::HIDRaw},
       })
    EXPECT_EQ(HIDBackEndFor(c.VendorID, c.ProductID), c.BackEnd) << c.Device;

  // A path needs no lookup of IDs: a device node under /dev belongs to hidraw, a USB bus and port
  // position to libusb.
  EXPECT_EQ(HIDBackEndOfPath("/dev/hidraw3"), THIDBackEnd::HIDRaw);
  EXPECT_EQ(HIDBackEndOfPath("1-2.4:1.0"), THIDBackEnd::Libusb);
}

TEST_F(HIDBackEndRouterTest, ListsTheDevicesOfBothBackEndsEachOnceFromTheBackEndThatServesIt)
{
  std::string error;
  // The fakes hold six entries for four devices. The libusb entries of the Stream Deck and the
  // JoyWarrior drop out, and hidraw's paths come before libusb's.
  EXPECT_EQ(PathsOf(EnumerateHIDDevices(0, 0, error)),
            (std::vector<std::string>{"/dev/hidraw1", "/dev/hidraw2", "1-2:1.0", "1-3:1.0"}));
  // One vendor can span both back ends, so a product ID of 0 has to bring results from both.
  EXPECT_EQ(PathsOf(EnumerateHIDDevices(0x07C0, 0, error)), (std::vector<std::string>{"/dev/hidraw2", "1-2:1.0"}));
  EXPECT_EQ(PathsOf(EnumerateHIDDevices(0x10CF, 0x5500, error)), std::vector<std::string>{"1-3:1.0"});
  EXPECT_EQ(PathsOf(EnumerateHIDDevices(0x0FD9, 0, error)), std::vector<std::string>{"/dev/hidraw1"});
  EXPECT_TRUE(error.empty()) << error;
}

TEST_F(HIDBackEndRouterTest, OpensEachDeviceThroughTheBackEndThatServesIt)
{
  {
    // The handles live until the end of their block, so the first pair is gone before the second
    // block opens the same devices the other way round.
    const THIDDevice byIDs(0x07C0, 0x1500, "");
    EXPECT_TRUE(IOWarrior->IsOpen());
    const THIDDevice byPath("/dev/hidraw1");
    EXPECT_TRUE(StreamDeck->IsOpen());
  }
  {
    const THIDDevice byIDs(0x0FD9, 0x0060, "AL12");
    EXPECT_TRUE(StreamDeck->IsOpen());
    EXPECT_FALSE(StreamDeckOnUSB->IsOpen()) << "libusb would take the keypad from the HID core";
    const THIDDevice byPath("1-2:1.0");
    EXPECT_TRUE(IOWarrior->IsOpen());
  }
  // IsOpen shows just the present state; the count would also reveal an open that was undone in
  // between.
  EXPECT_EQ(StreamDeckOnUSB->OpenCount(), 0);

  // Held to the end of the test, so that opening, checking and closing happen under one lock.
  // Address 0 is the board with product ID 0x5500.
  std::lock_guard guard(K8055::LibraryLock());
  ASSERT_EQ(K8055::OpenDevice(0), 0);
  EXPECT_TRUE(K8055->IsOpen());
  K8055::CloseDevice();
}

TEST(HIDBackEndRouterLoadingTest, ABackEndThatCannotBeLoadedSaysWhyAndTheOtherStillServes)
{
  FakeHIDLibrary hidraw;
  hidraw.AddDevice(HIDDeviceInfo("/dev/hidraw1", 0x0FD9, 0x0060));
  hidraw.SetEnumerationError("No HID devices with requested VID/PID found in the system.");
  // Loading gives back an object even when the file is missing, and the reason comes out of its
  // later calls. That is why it can be dereferenced for the router.
  const std::unique_ptr<IHIDLibrary> missing = LoadHIDAPILibrary("libhidapi-orvalix-missing.so.0");
  THIDBackEndRouter router(hidraw, *missing);

  std::string error;
  EXPECT_EQ(router.Enumerate(0, 0, error).size(), 1u);
  EXPECT_TRUE(router.Enumerate(0x07C0, 0, error).empty());
  // Both reasons are kept, hidraw's first, joined by a semicolon; the loader's reason starts with
  // the file name.
  EXPECT_EQ(error, "No HID devices with requested VID/PID found in the system.; libhidapi-orvalix-missing.so.0: "
                   "cannot open shared object file: No such file or directory");
  // Emptied so that the text checked next can come from Open alone.
  error.clear();
  EXPECT_EQ(router.Open(0x10CF, 0x5501, "", error), nullptr);
  EXPECT_EQ(error, "libhidapi-orvalix-missing.so.0: cannot open shared object file: No such file or directory");
  EXPECT_NE(router.Open(0x0FD9, 0x0060, "", error), nullptr);
}

// The real back ends of this machine, loaded as the program loads them, with whatever is attached.
TEST(HIDAPIBackEndTest, TheLibusbBackEndLoadsAndListsWithoutErrorEvenWithNoDevice)
{
  // A back end linked into the program would answer the other one's inner calls.
  EXPECT_EQ(::dlsym(RTLD_DEFAULT, "hid_enumerate"), nullptr) << "hidapi is linked into the program";

  const std::unique_ptr<IHIDLibrary> libusb = LoadHIDAPILibrary(HIDAPILibraryFileName(THIDBackEnd::Libusb));
  std::string error;
  // The list is ignored on purpose: with no such board attached it is empty, and that must not
  // count as an error.
  libusb->Enumerate(0x07C0, 0, error);
  // A machine without the library skips the test; an error of another kind goes on to fail the
  // check below.
  if (error.find("cannot open shared object file") != std::string::npos)
    GTEST_SKIP() << error;
  EXPECT_EQ(error, "");
  libusb->Enumerate(0, 0, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(libusb->OpenPath("0-1:1.0", error), nullptr) << "there is no bus 0";
  EXPECT_EQ(error, "no such device, or no access to it");

  // The program's own: a board's path goes to libusb, which says so in its words.
  try {
    THIDDevice device("0-1:1.0");
    FAIL() << "opened";
  } catch (const EHIDError& e) {
    // The direct call above gave the bare reason, so the function name in front is added on the
    // way through THIDDevice.
    EXPECT_STREQ(e.what(), "hid_open_path: no such device, or no access to it");
  }
}
