/*
 * Opens the configuration dialog the way the program finds it, by the connection type's ID, and
 * takes it through one edit. The form class must come from the registry, the picker must offer
 * only the devices of this type, and the chosen path must reach the config on OK. A screenshot of
 * the dialog is saved on the way.
 */
#include "Protocols/HID/ui/IOWarriorConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "Fixtures/FakeHIDDevice.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "Protocols/HID/IOWarriorConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <iostream>

TEST(IOWarriorConnectionConfigFormTest, IsTheTypesDialogAndItsPickerListsIOWarriorDevicesOnly)
{
  // Fills the registry that FindFormClass searches below, so it has to come first.
  RegisterBuiltinForms();
  FakeHIDLibrary library;
  library.AddDevice(HIDDeviceInfo("/dev/hidraw1", 0x07C0, 0x1500, "00001A2B", "Code Mercenaries", "IOWarrior40"));
  library.AddDevice(HIDDeviceInfo("/dev/hidraw2", 0x07C0, 0x1500, "00001A2B", "Code Mercenaries", "IOWarrior40"));
  // Has a foreign vendor ID and must be missing from the picker, which leaves two of the three
  // devices.
  library.AddDevice(HIDDeviceInfo("/dev/hidraw5", 0x0FD9, 0x0060, "", "Elgato Systems", "Stream Deck"));
  TempFolder folder;
  TEngine engine(folder.Path().string() + "/");
  TIOWarriorConnectionConfigData config;
  config.ID = "iow-1";
  config.Description = "Studio 2 lights";
  config.VendorID = 0x07C0;
  config.ProductID = 0x1500;

  // The lookup returns a factory, which is called at once with the form's arguments.
  auto form = TBaseConnectionConfigForm::FindFormClass(config.GetTypeID())(nullptr, engine, config, false);
  ASSERT_NE(dynamic_cast<TIOWarriorConnectionConfigForm*>(form.get()), nullptr);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(form->windowTitle(), "Edit Connection - IOWarrior - iow-1");

  WhenModalDialogShows([](QDialog& iDialog) {
    auto& list = Control<QListWidget>(iDialog, "lbItems");
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1)->text(), "07C0 1500 Code Mercenaries IOWarrior40 00001A2B");
    // Both rows carry the same text, so the path shows which one was picked.
    list.setCurrentRow(1);
    Control<QPushButton>(iDialog, "btnOk").click();
  });
  Control<QPushButton>(*form, "btnSelectDevice").click();
  EXPECT_EQ(Control<QLineEdit>(*form, "edPath").text(), "/dev/hidraw2");

  // Written next to the test program, after the pick, so the picture shows the filled edits.
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/IOWarriorConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(path));
  std::cout << "IO-Warrior dialog screenshot: " << path.toStdString() << std::endl;

  // The pick has only changed the edits; config gets the path with this click.
  Control<QPushButton>(*form, "btnOk").click();
  EXPECT_EQ(config.Path, "/dev/hidraw2");
}
