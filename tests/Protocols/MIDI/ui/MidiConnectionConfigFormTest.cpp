#include "Protocols/MIDI/ui/MidiConnectionConfigForms.h"

#include "Classes/Engine.h"
#include "Fixtures/FakeMidiLibrary.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "Protocols/MIDI/MidiConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <iostream>
#include <memory>
#include <vector>

namespace {

struct MidiConnectionConfigFormTest : testing::Test {
  MidiConnectionConfigFormTest() { RegisterBuiltinForms(); }

  std::unique_ptr<TBaseConnectionConfigForm> Open(TBaseConnectionConfigData& ioConfig, bool iIsNew)
  {
    auto form = TBaseConnectionConfigForm::FindFormClass(ioConfig.GetTypeID())(nullptr, Engine, ioConfig, iIsNew);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }

  static QStringList Lines(const QComboBox& iList)
  {
    QStringList lines;
    for (int i = 0; i < iList.count(); ++i)
      lines << iList.itemText(i);
    return lines;
  }

  TempFolder Folder;
  TEngine Engine{Folder.Path().string() + "/"};
};

}  // namespace

TEST_F(MidiConnectionConfigFormTest, ListsThePortsOfItsDirectionAndSavesTheChosenLine)
{
  FakeMidiLibrary midi({"Keyboard", "Faders"}, {"Synth", "Lights", "Mixer"});
  TMidiInputConnectionConfigData input;
  input.ID = "midi-in";
  auto inputForm = Open(input, true);
  ASSERT_TRUE(dynamic_cast<TMidiInputConnectionConfigForm*>(inputForm.get()));
  EXPECT_EQ(Control<QGroupBox>(*inputForm, "gbMidiDevice").title(), "MIDI Device");
  auto& inputList = Control<QComboBox>(*inputForm, "cbDeviceIndex");
  EXPECT_EQ(Lines(inputList), (QStringList{"Keyboard", "Faders"}));
  EXPECT_EQ(inputList.currentIndex(), 0);  // a new connection preselects the first port
  EXPECT_FALSE(Control<QLabel>(*inputForm, "lblNoDevices").isVisible());
  const QString screenshot = QCoreApplication::applicationDirPath() + QStringLiteral("/MidiInputConnectionConfigForm.png");
  ASSERT_TRUE(inputForm->grab().save(screenshot));
  std::cout << "MIDI input dialog screenshot: " << screenshot.toStdString() << std::endl;
  inputList.setCurrentIndex(1);
  Control<QPushButton>(*inputForm, "btnOk").click();
  ASSERT_EQ(inputForm->result(), QDialog::Accepted);
  EXPECT_EQ(input.DeviceIndex, 1);

  TMidiOutputConnectionConfigData output;
  output.ID = "midi-out";
  output.DeviceIndex = 2;
  auto outputForm = Open(output, false);
  ASSERT_TRUE(dynamic_cast<TMidiOutputConnectionConfigForm*>(outputForm.get()));
  auto& outputList = Control<QComboBox>(*outputForm, "cbDeviceIndex");
  EXPECT_EQ(Lines(outputList), (QStringList{"Synth", "Lights", "Mixer"}));
  EXPECT_EQ(outputList.currentText(), "Mixer");
  Control<QPushButton>(*outputForm, "btnOk").click();
  EXPECT_EQ(output.DeviceIndex, 2);
}

TEST_F(MidiConnectionConfigFormTest, WithoutTheStoredPortNothingIsSelectedAndSavingKeepsTheStoredDevice)
{
  struct TCase {
    std::vector<std::string> Ports;
    int32_t DeviceIndex;
    bool ShowsWhy;
  };
  for (const TCase& c : {TCase{{}, 0, true}, TCase{{"Keyboard"}, 1, false}, TCase{{"Keyboard"}, -1, false}}) {
    FakeMidiLibrary midi(c.Ports, {});
    midi.Problem = "No MIDI input port found: no JACK server is running.";
    TMidiInputConnectionConfigData config;
    config.ID = "midi-in";
    config.DeviceIndex = c.DeviceIndex;
    auto form = Open(config, false);
    EXPECT_EQ(Control<QComboBox>(*form, "cbDeviceIndex").currentIndex(), -1) << c.DeviceIndex;
    const auto& why = Control<QLabel>(*form, "lblNoDevices");
    EXPECT_EQ(why.isVisible(), c.ShowsWhy) << c.DeviceIndex;
    if (c.ShowsWhy) {
      EXPECT_EQ(why.text(), "No MIDI input port found: no JACK server is running.");
      const QString screenshot = QCoreApplication::applicationDirPath() + QStringLiteral("/MidiConnectionConfigFormNoPorts.png");
      ASSERT_TRUE(form->grab().save(screenshot));
    }
    Control<QPushButton>(*form, "btnOk").click();
    ASSERT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(config.DeviceIndex, c.DeviceIndex);
  }
}
