#include "Protocols/HID/ui/StreamDeckHIDConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "Fixtures/FakeHIDDevice.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "Protocols/HID/StreamDeckHIDConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <iostream>

TEST(StreamDeckHIDConnectionConfigFormTest, IsTheTypesDialogLoadsAndSavesTheDeviceAndItsPickerListsEveryDevice)
{
  RegisterBuiltinForms();
  FakeHIDLibrary library;
  library.AddDevice(HIDDeviceInfo("/dev/hidraw1", 0x07C0, 0x1500, "00001A2B", "Code Mercenaries", "IOWarrior40"));
  library.AddDevice(HIDDeviceInfo("/dev/hidraw5", 0x0FD9, 0x006C, "CL12K1A00042", "Elgato", "Stream Deck XL"));
  TempFolder folder;
  TEngine engine(folder.Path().string() + "/");
  TStreamDeckHIDConnectionConfigData config;
  config.ID = "deck-1";
  config.Description = "Studio 2 keypad";
  config.VendorID = 0x0FD9;
  config.ProductID = 0x0060;
  config.BestMatch = true;

  auto form = TBaseConnectionConfigForm::FindFormClass(config.GetTypeID())(nullptr, engine, config, false);
  ASSERT_NE(dynamic_cast<TStreamDeckHIDConnectionConfigForm*>(form.get()), nullptr);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(form->windowTitle(), "Edit Connection - Elgato Stream Deck HID - deck-1");
  EXPECT_EQ(Control<QLineEdit>(*form, "edVendorID").text(), "0FD9");
  EXPECT_EQ(Control<QLineEdit>(*form, "edProductID").text(), "0060");

  WhenModalDialogShows([](QDialog& iDialog) {
    auto& list = Control<QListWidget>(iDialog, "lbItems");
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1)->text(), "0FD9 006C Elgato Stream Deck XL CL12K1A00042");
    list.setCurrentRow(1);
    Control<QPushButton>(iDialog, "btnOk").click();
  });
  Control<QPushButton>(*form, "btnSelectDevice").click();
  EXPECT_EQ(Control<QLineEdit>(*form, "edProductID").text(), "006C");

  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/StreamDeckHIDConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(path));
  std::cout << "Stream Deck dialog screenshot: " << path.toStdString() << std::endl;

  Control<QPushButton>(*form, "btnOk").click();
  EXPECT_EQ(config.ProductID, 0x006C);
  EXPECT_EQ(config.Serial, "CL12K1A00042");
  EXPECT_EQ(config.Path, "/dev/hidraw5");
  EXPECT_TRUE(config.BestMatch);
}
