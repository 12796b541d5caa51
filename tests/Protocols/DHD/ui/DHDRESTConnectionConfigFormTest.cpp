#include "Protocols/DHD/ui/DHDRESTConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "CredentialKeyScope.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "GUI/ShowConfigForm.h"
#include "Protocols/DHD/DHDRESTConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <iostream>
#include <memory>

namespace {

QLineEdit& Edit(QWidget& iForm, const char* iName)
{
  return Control<QLineEdit>(iForm, iName);
}

class DHDRESTConnectionConfigFormTest : public ::testing::Test {
protected:
  DHDRESTConnectionConfigFormTest()
  {
    RegisterBuiltinForms();
    fConfig.Host = "console";
    fConfig.Port = 8080;
    fConfig.Token = TProtectedCredential::FromPlain("secret-token");
    fConfig.PictureFolder = "/srv/pictures";
  }

  std::unique_ptr<TBaseConnectionConfigForm> Open() { return ShowConfigForm(fEngine, fConfig); }
  static void ClickOk(QWidget& iForm) { Control<QPushButton>(iForm, "btnOk").click(); }

  CredentialKeyScope fKeys;
  TempFolder fFolder;
  TEngine fEngine{fFolder.Path().string() + "/"};
  TDHDRESTConnectionConfigData fConfig;
};

TEST_F(DHDRESTConnectionConfigFormTest, ShowsTheSettingsWithTheTokenMaskedAndSavesTheOperatorsChanges)
{
  auto form = Open();
  EXPECT_EQ(Edit(*form, "edHost").text(), "console");
  EXPECT_EQ(Edit(*form, "edPort").text(), "8080");
  EXPECT_EQ(Edit(*form, "edToken").text(), "secret-token");
  EXPECT_EQ(Edit(*form, "edToken").echoMode(), QLineEdit::Password);
  EXPECT_EQ(Edit(*form, "edPictureFolder").text(), "/srv/pictures");
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/DHDRESTConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(path));
  std::cout << "DHD REST dialog screenshot: " << path.toStdString() << std::endl;

  Edit(*form, "edHost").setText("10.0.0.9");
  Edit(*form, "edPort").setText("80");
  QTest::keyClicks(&Edit(*form, "edToken"), "-2");
  Edit(*form, "edPictureFolder").setText("");
  ClickOk(*form);
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(fConfig.Host, "10.0.0.9");
  EXPECT_EQ(fConfig.Port, 80);
  EXPECT_EQ(fConfig.Token.Reveal("Token"), "secret-token-2");
  EXPECT_EQ(fConfig.PictureFolder, "");
}

TEST_F(DHDRESTConnectionConfigFormTest, AnUnreadableTokenShowsEmptyAndIsKeptUntilANewOneIsTyped)
{
  const std::string stored = fConfig.Token.Stored();
  SetCredentialKeyLocation({(fFolder.Path() / "other.key").string(), false});
  fConfig.Token = TProtectedCredential::FromStored(stored);
  {
    auto form = Open();
    EXPECT_EQ(Edit(*form, "edToken").text(), "");
    ClickOk(*form);
    EXPECT_EQ(fConfig.Token.Stored(), stored);
  }
  auto form = Open();
  QTest::keyClicks(&Edit(*form, "edToken"), "new");
  ClickOk(*form);
  EXPECT_EQ(fConfig.Token.Reveal("Token"), "new");
}

TEST_F(DHDRESTConnectionConfigFormTest, TheFolderButtonPutsTheChosenFolderIntoTheEdit)
{
  const std::filesystem::path chosen = fFolder.Path() / "pictures";
  std::filesystem::create_directories(chosen);
  auto form = Open();
  auto* button = &Control<QPushButton>(*form, "btnPictureFolderSelect");
  EXPECT_EQ(button->text(), "...");
  WhenModalDialogShows([&](QDialog& ioDialog) {
    EXPECT_EQ(ioDialog.windowTitle(), "Select Default Picture Folder");
    Edit(ioDialog, "fileNameEdit").setText(QString::fromStdString(chosen.string()));
    ioDialog.accept();
  });
  button->click();
  EXPECT_EQ(Edit(*form, "edPictureFolder").text().toStdString(), chosen.string());
}

}  // namespace
