#include "Protocols/Barix/ui/BarionetConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "Fixtures/FakeDevice.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QApplication>
#include <QTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <iostream>

namespace {

// Answers the next message box once it shows, whatever other modal dialog shows before it.
void WhenMessageBoxShows(std::function<void(QMessageBox&)> iAction)
{
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [poll, action = std::move(iAction)] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      action(*box);
      *poll = nullptr;  // breaks the cycle
    } else {
      QTimer::singleShot(10, *poll);
    }
  };
  QTimer::singleShot(0, *poll);
}

struct BarionetConnectionConfigFormTest : testing::Test {
  BarionetConnectionConfigFormTest()
  {
    RegisterBuiltinForms();
    Config.Host = "127.0.0.1";
    Config.Port = Device.Port();
  }

  std::unique_ptr<TBaseConnectionConfigForm> Open()
  {
    auto form = TBaseConnectionConfigForm::FindFormClass("Barionet")(nullptr, Engine, Config, false);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }
  QString Counts(QWidget& iForm)
  {
    QStringList counts;
    for (const char* name : {"edIOAnalogIn", "edIODigitalIn", "edIOAnalogOut", "edIODigitalOut", "edIOIROut",
                             "edIORelay", "edIOTemperature"})
      counts << Control<QLineEdit>(iForm, name).text();
    return counts.join(',');
  }
  // Clicks "Retrieve from Device"; the device answers with iReply once asked, and the text of the
  // message box that follows, when one is expected, is returned.
  QString Retrieve(QWidget& iForm, const std::string& iReply, bool iExpectMessage)
  {
    QString message;
    WhenModalDialogShows([&](QDialog& ioProgress) {
      EXPECT_TRUE(qobject_cast<QProgressDialog*>(&ioProgress));
      Device.Accept();
      EXPECT_EQ(Device.ReadLine(), "iolist");
      Device.Send(iReply);
    });
    if (iExpectMessage)
      WhenMessageBoxShows([&](QMessageBox& ioBox) {
        message = ioBox.text();
        ioBox.accept();
      });
    Control<QPushButton>(iForm, "btnRetrieveProperties").click();
    return message;
  }

  FakeDevice Device;
  TempFolder Folder;
  TEngine Engine{Folder.Path().string() + "/"};
  TBarionetConnectionConfigData Config;
};

}  // namespace

TEST_F(BarionetConnectionConfigFormTest, LoadsAndSavesTheModeThePortsAndTheCounts)
{
  Config.IOList = {1, 2, 0, 0, 0, 4, 0};
  auto form = Open();
  EXPECT_EQ(Control<QLineEdit>(*form, "edPort").text(), QString::number(Device.Port()));
  EXPECT_FALSE(Control<QCheckBox>(*form, "cbUDPMode").isChecked());
  EXPECT_EQ(Control<QLineEdit>(*form, "edUDPPort").text(), "7777");
  EXPECT_EQ(Counts(*form), "1,2,0,0,0,4,0");
  const QString screenshot = QCoreApplication::applicationDirPath() + QStringLiteral("/BarionetConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(screenshot));
  std::cout << "Barionet dialog screenshot: " << screenshot.toStdString() << std::endl;

  Control<QCheckBox>(*form, "cbUDPMode").setChecked(true);
  Control<QLineEdit>(*form, "edUDPPort").setText("9000");
  Control<QLineEdit>(*form, "edIORelay").setText("8");
  Control<QLineEdit>(*form, "edIODigitalIn").clear();
  Control<QPushButton>(*form, "btnOk").click();
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_TRUE(Config.UDPMode);
  EXPECT_EQ(Config.UDPPort, 9000);
  EXPECT_EQ(Config.IOList, (TBarionetIOList{1, 0, 0, 0, 0, 8, 0}));
}

TEST_F(BarionetConnectionConfigFormTest, RetrievesTheCountsFromTheDevice)
{
  struct Case {
    std::string Reply;
    QString Message;
    QString Counts;
  };
  const Case cases[] = {
      {"welcome\rio,4,8,1,2,0,4,1\r", "", "4,8,1,2,0,4,1"},
      {"io,4,8\r", "Cannot parse reply: io,4,8", "0,0,0,0,0,0,0"},
      {"io,4,8,1,2,0,4,1,\r", "Cannot parse reply: io,4,8,1,2,0,4,1,", "0,0,0,0,0,0,0"},
      {"\r", "Error: Read timeout", "0,0,0,0,0,0,0"},
  };
  for (const Case& c : cases) {
    auto form = Open();
    EXPECT_EQ(Retrieve(*form, c.Reply, !c.Message.isEmpty()), c.Message) << c.Reply;
    EXPECT_EQ(Counts(*form), c.Counts) << c.Reply;
  }
}

TEST_F(BarionetConnectionConfigFormTest, TheOperatorCancelsADeviceThatDoesNotAnswer)
{
  auto form = Open();
  WhenModalDialogShows([&](QDialog& ioProgress) {
    Device.Accept();
    EXPECT_EQ(Device.ReadLine(), "iolist");
    Device.Send("io,4");  // and nothing more: a trickling device
    qobject_cast<QProgressDialog*>(&ioProgress)->cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  Control<QPushButton>(*form, "btnRetrieveProperties").click();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(Counts(*form), "0,0,0,0,0,0,0");
}
