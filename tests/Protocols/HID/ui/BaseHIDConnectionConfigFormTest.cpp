/*
 * Tests the configuration dialog shared by the HID connection types, using a minimal test type and
 * fake HID libraries. The fixture's Open builds a form on Config; the tests then fill its edits by
 * object name, click its buttons and compare the edits or Config. The form reads Config when it is
 * created and writes it back on OK, so values set in Config must be there before Open. Picker
 * tests register a handler with WhenModalDialogShows before the click that opens the list, because
 * that click returns only when the dialog is closed.
 */
#include "Protocols/HID/ui/BaseHIDConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "Fixtures/FakeHIDDevice.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "Protocols/HID/TestHIDConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The devices share manufacturer and product names, so rows differ only by IDs and serial.
THIDDeviceInfo Device(const char* iPath, uint16_t iVendorID, uint16_t iProductID, const char* iSerial)
{
  return HIDDeviceInfo(iPath, iVendorID, iProductID, iSerial, "Code Mercenaries", "IOWarrior40");
}

// The engine is built from the folder's path, so Folder has to stay declared before it. Forms are
// locals of the tests and go away before the Config they edit.
struct BaseHIDConnectionConfigFormTest : testing::Test {
  TempFolder Folder;
  TEngine Engine{Folder.Path().string() + "/"};
  TTestHIDConnectionConfigData Config;
  FakeHIDLibrary Library;

  std::unique_ptr<TBaseConnectionConfigForm> Open()
  {
    return TBaseConnectionConfigForm::CreateForm<TBaseHIDConnectionConfigForm>(nullptr, Engine, Config, false);
  }
  static QString Text(QWidget& iForm, const char* iEdit) { return Control<QLineEdit>(iForm, iEdit).text(); }
  static void SetText(QWidget& iForm, const char* iEdit, const char* iText)
  {
    Control<QLineEdit>(iForm, iEdit).setText(QString::fromLatin1(iText));
  }
  static void ClickOk(QWidget& iForm) { Control<QPushButton>(iForm, "btnOk").click(); }
};

}  // namespace

TEST_F(BaseHIDConnectionConfigFormTest, ShowsTheIDsAsFourHexDigitsAndEmptyForNone)
{
  struct TCase {
    int32_t ID;
    const char* Text;
  };
  // Four digits are a minimum, not a limit: 1984 is 0x7C0 and gets a leading zero, while 70000 is
  // 0x11170 and keeps its five digits. Zero stands for no ID and leaves the edit empty.
  for (const TCase& c : {TCase{0, ""}, TCase{1984, "07C0"}, TCase{0x1500, "1500"}, TCase{70000, "11170"}}) {
    Config.VendorID = c.ID;
    Config.ProductID = c.ID;
    Config.Serial = "0000A1B2";
    Config.Path = "/dev/hidraw2";
    auto form = Open();
    EXPECT_EQ(Text(*form, "edVendorID"), c.Text);
    EXPECT_EQ(Text(*form, "edProductID"), c.Text);
    EXPECT_EQ(Text(*form, "edSerial"), "0000A1B2");
    EXPECT_EQ(Text(*form, "edPath"), "/dev/hidraw2");
  }
}

TEST_F(BaseHIDConnectionConfigFormTest, StoresTheIDEditsAsHexadecimalAndAnythingElseAsZero)
{
  struct TCase {
    const char* Text;
    int32_t ID;
  };
  auto form = Open();
  // The whole text must be hexadecimal digits, in either case. A prefix or a trailing blank makes
  // it zero instead of using the part that could be read: "12 " does not give 0x12.
  for (const TCase& c : {TCase{"07c0", 1984}, TCase{"07C0", 1984}, TCase{"1500", 0x1500}, TCase{"xyz", 0}, TCase{"", 0},
                         TCase{"0x10", 0}, TCase{"12 ", 0}}) {
    // Preset to a value no case expects, so a zero afterwards was really written by OK.
    Config.VendorID = -1;
    Config.ProductID = -1;
    SetText(*form, "edVendorID", c.Text);
    SetText(*form, "edProductID", c.Text);
    ClickOk(*form);
    EXPECT_EQ(Config.VendorID, c.ID) << c.Text;
    EXPECT_EQ(Config.ProductID, c.ID) << c.Text;
  }
  SetText(*form, "edSerial", "S1");
  SetText(*form, "edPath", "/dev/hidraw7");
  // Set behind the open form's back: OK must write only the fields the dialog has edits for and
  // leave this one alone.
  Config.BestMatch = true;
  ClickOk(*form);
  EXPECT_EQ(Config.Serial, "S1");
  EXPECT_EQ(Config.Path, "/dev/hidraw7");
  EXPECT_TRUE(Config.BestMatch) << "not the dialog's";
}

TEST_F(BaseHIDConnectionConfigFormTest, TheDevicePickerListsEveryInterfaceAndFillsTheEditsFromThePickedOne)
{
  // The first two differ in nothing but the path, as two interfaces of one board do, so both must
  // keep a row of their own.
  Library.AddDevice(Device("/dev/hidraw1", 0x07C0, 0x1500, "00001A2B"));
  Library.AddDevice(Device("/dev/hidraw2", 0x07C0, 0x1500, "00001A2B"));
  Library.AddDevice(Device("/dev/hidraw5", 0x0FD9, 0x0060, ""));
  auto form = Open();
  SetText(*form, "edVendorID", "1234");

  WhenModalDialogShows([](QDialog& iDialog) {
    EXPECT_EQ(iDialog.windowTitle(), "Select Device");
    auto& list = Control<QListWidget>(iDialog, "lbItems");
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0)->text(), "07C0 1500 Code Mercenaries IOWarrior40 00001A2B");
    // An empty serial still leaves the blank in front of it.
    EXPECT_EQ(list.item(2)->text(), "0FD9 0060 Code Mercenaries IOWarrior40 ");
    EXPECT_TRUE(Control<QLabel>(iDialog, "lblDescription").isHidden());
    iDialog.reject();
  });
  Control<QPushButton>(*form, "btnSelectDevice").click();
  EXPECT_EQ(Text(*form, "edVendorID"), "1234") << "cancel changes nothing";

  WhenModalDialogShows([](QDialog& iDialog) {
    // Row 1 reads the same as row 0, so only the path filled in below tells that the right one was
    // taken.
    Control<QListWidget>(iDialog, "lbItems").setCurrentRow(1);
    Control<QPushButton>(iDialog, "btnOk").click();
  });
  Control<QPushButton>(*form, "btnSelectDevice").click();
  EXPECT_EQ(Text(*form, "edVendorID"), "07C0");
  EXPECT_EQ(Text(*form, "edProductID"), "1500");
  EXPECT_EQ(Text(*form, "edSerial"), "00001A2B");
  EXPECT_EQ(Text(*form, "edPath"), "/dev/hidraw2");
}

TEST_F(BaseHIDConnectionConfigFormTest, TheDevicePickerSaysWhyItListsNothing)
{
  // With no devices to list, the label shows the library's error text and OK is disabled, since
  // there is no row to accept.
  Library.SetEnumerationError("No HID devices found in the system.");
  auto form = Open();
  WhenModalDialogShows([](QDialog& iDialog) {
    EXPECT_EQ(Control<QListWidget>(iDialog, "lbItems").count(), 0);
    const auto& reason = Control<QLabel>(iDialog, "lblDescription");
    EXPECT_FALSE(reason.isHidden());
    EXPECT_EQ(reason.text(), "No HID devices found in the system.");
    EXPECT_FALSE(Control<QPushButton>(iDialog, "btnOk").isEnabled());
    iDialog.reject();
  });
  Control<QPushButton>(*form, "btnSelectDevice").click();
  EXPECT_EQ(Text(*form, "edPath"), "");
}

// The boards the kernel's HID core ignores are listed by libusb, the other devices by hidraw; libusb
// sees those too, and the picker still shows each once, as the back end that serves it lists it.
TEST_F(BaseHIDConnectionConfigFormTest, TheDevicePickerListsTheDevicesOfBothBackEndsEachOnce)
{
  // Six entries are added but four rows are expected. Vendor 0x07C0 occurs on both sides: its
  // product 0x1113 is kept from hidraw and 0x1500 comes from libusb, so the vendor alone does not
  // decide which back end serves a device.
  FakeHIDBackEnds backEnds;
  backEnds.HIDRaw.AddDevice(HIDDeviceInfo("/dev/hidraw1", 0x0FD9, 0x0060, "AL12", "Elgato", "Stream Deck"));
  backEnds.Libusb.AddDevice(HIDDeviceInfo("1-4:1.0", 0x0FD9, 0x0060, "AL12", "Elgato", "Stream Deck"));
  backEnds.HIDRaw.AddDevice(HIDDeviceInfo("/dev/hidraw2", 0x07C0, 0x1113, "", "Code Mercenaries", "JoyWarrior"));
  backEnds.Libusb.AddDevice(HIDDeviceInfo("1-5:1.0", 0x07C0, 0x1113, "", "Code Mercenaries", "JoyWarrior"));
  backEnds.Libusb.AddDevice(HIDDeviceInfo("1-2:1.0", 0x07C0, 0x1500, "00001A2B", "Code Mercenaries", "IOWarrior40"));
  backEnds.Libusb.AddDevice(HIDDeviceInfo("1-3:1.0", 0x10CF, 0x5500, "", "Velleman", "USB K8055"));
  auto form = Open();
  form->show();
  // The test uses real mouse events from here on, so the window has to be on screen first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

  QStringList lines;
  WhenModalDialogShows([&](QDialog& iDialog) {
    auto& list = Control<QListWidget>(iDialog, "lbItems");
    for (int row = 0; row < list.count(); ++row)
      lines << list.item(row)->text();
    // Items are no widgets of their own; the click goes to the viewport, in whose coordinates
    // visualItemRect gives the row. Row 2 is the first device from libusb, after the two from
    // hidraw.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(2)).center());
    QTest::mouseClick(&Control<QPushButton>(iDialog, "btnOk"), Qt::LeftButton);
  });
  QTest::mouseClick(&Control<QPushButton>(*form, "btnSelectDevice"), Qt::LeftButton);
  EXPECT_EQ(lines, (QStringList{"0FD9 0060 Elgato Stream Deck AL12", "07C0 1113 Code Mercenaries JoyWarrior ",
                                "07C0 1500 Code Mercenaries IOWarrior40 00001A2B", "10CF 5500 Velleman USB K8055 "}));
  EXPECT_EQ(Text(*form, "edVendorID"), "07C0");
  EXPECT_EQ(Text(*form, "edProductID"), "1500");
  EXPECT_EQ(Text(*form, "edSerial"), "00001A2B");
  // The path keeps the form of the back end that listed the device.
  EXPECT_EQ(Text(*form, "edPath"), "1-2:1.0");
}
