#include "Protocols/MQTT/ui/MQTTConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "CredentialKeyScope.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "GUI/ShowConfigForm.h"
#include "Protocols/MQTT/MQTTConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <iostream>
#include <memory>

namespace {

QLineEdit& Edit(QWidget& iForm, const char* iName)
{
  return Control<QLineEdit>(iForm, iName);
}

QPlainTextEdit& Memo(QWidget& iForm, const char* iName)
{
  return Control<QPlainTextEdit>(iForm, iName);
}

class MQTTConnectionConfigFormTest : public ::testing::Test {
protected:
  MQTTConnectionConfigFormTest()
  {
    RegisterBuiltinForms();
    fConfig.ID = "mqtt-1";
    fConfig.Host = "broker.studio";
    fConfig.Port = 8883;
    fConfig.UseSSL = true;
    fConfig.ClientID = "hub-1";
    fConfig.User = "hub";
    fConfig.Password = TProtectedCredential::FromPlain("s3cret");
    fConfig.SubscribedTopics = {"studio/+/level", "studio/on-air"};
    fConfig.PublishedTopics = {"studio/cmd"};
  }

  std::unique_ptr<TBaseConnectionConfigForm> Open() { return ShowConfigForm(fEngine, fConfig); }
  static void ClickOk(QWidget& iForm) { Control<QPushButton>(iForm, "btnOk").click(); }
  // Clicks OK and returns the text of the message box it shows.
  static QString ClickOkForMessage(QWidget& iForm)
  {
    QString shown;
    WhenModalDialogShows([&](QDialog& ioDialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&ioDialog))
        shown = box->text();
      ioDialog.accept();
    });
    Control<QPushButton>(iForm, "btnOk").click();
    return shown;
  }

  CredentialKeyScope fKeys;
  TempFolder fFolder;
  TEngine fEngine{fFolder.Path().string() + "/"};
  TMQTTConnectionConfigData fConfig;
};

TEST_F(MQTTConnectionConfigFormTest, ShowsTheSettingsWithThePasswordMaskedAndSavesTheOperatorsChanges)
{
  auto form = Open();
  ASSERT_TRUE(dynamic_cast<TMQTTConnectionConfigForm*>(form.get()));
  EXPECT_EQ(Edit(*form, "edHost").text(), "broker.studio");
  EXPECT_EQ(Edit(*form, "edPort").text(), "8883");
  EXPECT_TRUE(Control<QCheckBox>(*form, "cbUseSSL").isChecked());
  EXPECT_EQ(Control<QCheckBox>(*form, "cbUseSSL").text(), "Use SSL connection");
  EXPECT_EQ(Edit(*form, "edClientID").text(), "hub-1");
  EXPECT_EQ(Edit(*form, "edUser").text(), "hub");
  EXPECT_EQ(Edit(*form, "edPassword").text(), "s3cret");
  EXPECT_EQ(Edit(*form, "edPassword").echoMode(), QLineEdit::Password);
  EXPECT_EQ(Memo(*form, "memSubscribedTopics").toPlainText(), "studio/+/level\nstudio/on-air");
  EXPECT_EQ(Memo(*form, "memPublishedTopics").toPlainText(), "studio/cmd");
  EXPECT_FALSE(Control<QCheckBox>(*form, "cbAllowAnyPublish").isChecked());
  auto& pages = Control<QTabWidget>(*form, "pcMain");
  EXPECT_EQ(pages.tabText(pages.indexOf(&Control<QWidget>(*form, "tsSubscribedTopics"))), "Subscribed Topics");
  EXPECT_EQ(pages.tabText(pages.indexOf(&Control<QWidget>(*form, "tsPublishedTopics"))), "Published Topics");
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/MQTTConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(path));
  std::cout << "MQTT dialog screenshot: " << path.toStdString() << std::endl;

  Edit(*form, "edHost").setText("127.0.0.1");
  Edit(*form, "edPort").setText("1883");
  Control<QCheckBox>(*form, "cbUseSSL").setChecked(false);
  Edit(*form, "edClientID").setText("");
  QTest::keyClicks(&Edit(*form, "edPassword"), "-2");
  Memo(*form, "memSubscribedTopics").setPlainText("a/#\n\n+/b\n");
  Memo(*form, "memPublishedTopics").setPlainText("\nStudio/CMD");
  Control<QCheckBox>(*form, "cbAllowAnyPublish").setChecked(true);
  ClickOk(*form);
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(fConfig.Host, "127.0.0.1");
  EXPECT_EQ(fConfig.Port, 1883);
  EXPECT_FALSE(fConfig.UseSSL);
  EXPECT_EQ(fConfig.ClientID, "");
  EXPECT_EQ(fConfig.Password.Reveal("Password"), "s3cret-2");
  EXPECT_EQ(fConfig.SubscribedTopics, (std::vector<std::string>{"a/#", "", "+/b"}));  // empty lines kept
  EXPECT_EQ(fConfig.PublishedTopics, (std::vector<std::string>{"", "Studio/CMD"}));
  EXPECT_TRUE(fConfig.AllowAnyPublish);
}

TEST_F(MQTTConnectionConfigFormTest, RefusesTheFirstInvalidTopicLineAndStaysOpen)
{
  struct Case {
    const char* Subscribed;
    const char* Published;
    const char* Error;
  };
  const Case cases[] = {
      {"a/+\na/#/b\nc#", "a/+", "\"a/#/b\" is not a valid topic filter"},
      {"a/+\n\n#", "ok\na/+", "\"a/+\" is not a valid topic"},
      {"", "x/#", "\"x/#\" is not a valid topic"},
  };
  for (const Case& c : cases) {
    auto form = Open();
    Memo(*form, "memSubscribedTopics").setPlainText(c.Subscribed);
    Memo(*form, "memPublishedTopics").setPlainText(c.Published);
    EXPECT_EQ(ClickOkForMessage(*form), c.Error);
    EXPECT_TRUE(form->isVisible()) << c.Error;
    EXPECT_EQ(fConfig.PublishedTopics, std::vector<std::string>{"studio/cmd"});
  }
}

TEST_F(MQTTConnectionConfigFormTest, AnUnreadablePasswordShowsEmptyAndIsKeptUntilANewOneIsTyped)
{
  const std::string stored = fConfig.Password.Stored();
  SetCredentialKeyLocation({(fFolder.Path() / "other.key").string(), false});
  fConfig.Password = TProtectedCredential::FromStored(stored);
  auto form = Open();
  EXPECT_EQ(Edit(*form, "edPassword").text(), "");
  ClickOk(*form);
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(fConfig.Password.Stored(), stored);
}

}  // namespace
