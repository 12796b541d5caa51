#include "Protocols/HTTP/ui/HTTPClientConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "CredentialKeyScope.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "GUI/ShowConfigForm.h"
#include "Protocols/HTTP/HTTPClientConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <iostream>
#include <memory>

namespace {

QLineEdit& Edit(QWidget& iForm, const char* iName)
{
  return Control<QLineEdit>(iForm, iName);
}

class HTTPClientConnectionConfigFormTest : public ::testing::Test {
protected:
  HTTPClientConnectionConfigFormTest()
  {
    RegisterBuiltinForms();
    fConfig.URL = "https://studio.example/status.json";
    fConfig.AuthUser = "op";
    fConfig.AuthPassword = TProtectedCredential::FromPlain("secret-password");
    fConfig.AuthToken = TProtectedCredential::FromPlain("secret-token");
    fConfig.PollingEnabled = false;
    fConfig.PollingInterval = 250;
    fConfig.ParseMode = THTTPClientParseMode::pmJSON;
  }

  std::unique_ptr<TBaseConnectionConfigForm> Open() { return ShowConfigForm(fEngine, fConfig); }
  static void ClickOk(QWidget& iForm) { Control<QPushButton>(iForm, "btnOk").click(); }

  CredentialKeyScope fKeys;
  TempFolder fFolder;
  TEngine fEngine{fFolder.Path().string() + "/"};
  THTTPClientConnectionConfigData fConfig;
};

TEST_F(HTTPClientConnectionConfigFormTest, ShowsTheSettingsWithTheCredentialsMaskedAndSavesTheOperatorsChanges)
{
  auto form = Open();
  EXPECT_EQ(Edit(*form, "edURL").text(), "https://studio.example/status.json");
  EXPECT_EQ(Edit(*form, "edAuthUser").text(), "op");
  EXPECT_EQ(Edit(*form, "edAuthUser").echoMode(), QLineEdit::Normal);
  for (const char* name : {"edAuthPassword", "edAuthToken"})
    EXPECT_EQ(Edit(*form, name).echoMode(), QLineEdit::Password) << name;
  EXPECT_EQ(Edit(*form, "edAuthPassword").text(), "secret-password");
  EXPECT_EQ(Edit(*form, "edAuthToken").text(), "secret-token");
  EXPECT_EQ(Edit(*form, "edPollingInterval").text(), "250");
  EXPECT_FALSE(Control<QCheckBox>(*form, "cbPollingEnabled").isChecked());
  EXPECT_EQ(Control<QCheckBox>(*form, "cbPollingEnabled").text(), "Enable polling");
  auto& parseMode = Control<QComboBox>(*form, "cbParseMode");
  ASSERT_EQ(parseMode.count(), 2);
  EXPECT_EQ(parseMode.itemText(0), "None");
  EXPECT_EQ(parseMode.itemText(1), "JSON");
  EXPECT_EQ(parseMode.currentIndex(), 1);
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/HTTPClientConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(path));
  std::cout << "HTTP client dialog screenshot: " << path.toStdString() << std::endl;

  Edit(*form, "edURL").setText("http://127.0.0.1:8080/");
  Edit(*form, "edAuthUser").setText("");
  QTest::keyClicks(&Edit(*form, "edAuthPassword"), "-2");
  Edit(*form, "edPollingInterval").setText("0");
  Control<QCheckBox>(*form, "cbPollingEnabled").setChecked(true);
  parseMode.setCurrentIndex(0);
  ClickOk(*form);
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(fConfig.URL, "http://127.0.0.1:8080/");
  EXPECT_EQ(fConfig.AuthUser, "");
  EXPECT_EQ(fConfig.AuthPassword.Reveal("AuthPassword"), "secret-password-2");
  EXPECT_EQ(fConfig.AuthToken.Reveal("AuthToken"), "secret-token");
  EXPECT_EQ(fConfig.PollingInterval, 0);
  EXPECT_TRUE(fConfig.PollingEnabled);
  EXPECT_EQ(fConfig.ParseMode, THTTPClientParseMode::pmNone);
}

// A user and password that cannot be taken out of the URL would be saved in it in clear.
TEST_F(HTTPClientConnectionConfigFormTest, AURLWhoseUserAndPasswordCannotBeTakenOutIsRefused)
{
  struct Case {
    const char* URL;
    bool Refused;
  };
  for (const Case& c : {Case{"http://alice:pw@127.0.0.1:99999/v2", true}, Case{"alice:pw@127.0.0.1:8080/a b", true},
                        Case{" http://alice:pw@127.0.0.1:8080/v2", true}, Case{"alice:pw@127.0.0.1:8080/v2", false},
                        Case{"http://127.0.0.1:99999/v2@x", false}}) {
    SCOPED_TRACE(c.URL);
    auto form = Open();
    Edit(*form, "edURL").setText(c.URL);
    if (!c.Refused) {
      ClickOk(*form);
      EXPECT_EQ(form->result(), QDialog::Accepted);
      EXPECT_EQ(fConfig.URL, c.URL);
      continue;
    }
    QString shown;
    WhenModalDialogShows([&](QDialog& ioDialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&ioDialog))
        shown = box->text();
      ioDialog.accept();
    });
    ClickOk(*form);
    EXPECT_EQ(shown.toStdString(), "The URL holds a user name and password but cannot be read as an address. Correct "
                                   "the URL, or enter them under \"Auth User\" and \"Auth Password\" instead.");
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(fConfig.URL, "https://studio.example/status.json");
  }
}

TEST_F(HTTPClientConnectionConfigFormTest, AnIntervalThatIsNotAnIntegerSavesAsTheDefault)
{
  for (const char* text : {"", "99999999999"}) {
    auto form = Open();
    Edit(*form, "edPollingInterval").setText(text);
    ClickOk(*form);
    ASSERT_EQ(form->result(), QDialog::Accepted) << text;
    EXPECT_EQ(fConfig.PollingInterval, 5000) << text;
  }
}

TEST_F(HTTPClientConnectionConfigFormTest, UnreadableCredentialsShowEmptyAndAreKeptUntilNewOnesAreTyped)
{
  const std::string password = fConfig.AuthPassword.Stored();
  const std::string token = fConfig.AuthToken.Stored();
  SetCredentialKeyLocation({(fFolder.Path() / "other.key").string(), false});
  fConfig.AuthPassword = TProtectedCredential::FromStored(password);
  fConfig.AuthToken = TProtectedCredential::FromStored(token);
  {
    auto form = Open();
    EXPECT_EQ(Edit(*form, "edAuthPassword").text(), "");
    EXPECT_EQ(Edit(*form, "edAuthToken").text(), "");
    ClickOk(*form);
    EXPECT_EQ(fConfig.AuthPassword.Stored(), password);
    EXPECT_EQ(fConfig.AuthToken.Stored(), token);
  }
  auto form = Open();
  QTest::keyClicks(&Edit(*form, "edAuthToken"), "new");
  ClickOk(*form);
  EXPECT_EQ(fConfig.AuthToken.Reveal("AuthToken"), "new");
  EXPECT_EQ(fConfig.AuthPassword.Stored(), password);
}

}  // namespace
