#include "Protocols/Prodys/ui/IkusNetConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "CredentialKeyScope.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ShowConfigForm.h"
#include "Protocols/Prodys/IkusNetConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <iostream>

namespace {

class IkusNetConnectionConfigFormTest : public ::testing::Test {
protected:
  IkusNetConnectionConfigFormTest() { RegisterBuiltinForms(); }

  static QLineEdit& Edit(QWidget& iForm, const char* iName) { return Control<QLineEdit>(iForm, iName); }
  static void ClickOk(QWidget& iForm) { Control<QPushButton>(iForm, "btnOk").click(); }

  CredentialKeyScope fKeys;
  TempFolder fFolder;
  TEngine fEngine{fFolder.Path().string() + "/"};
  TIkusNetConnectionConfigData fConfig;
};

TEST_F(IkusNetConnectionConfigFormTest, ShowsTheSettingsWithThePasswordMaskedAndSavesTheOperatorsChanges)
{
  fConfig.Host = "quantum.studio";
  fConfig.User = "ops";
  fConfig.Password = TProtectedCredential::FromPlain("s3cret");
  fConfig.CodecCount = 2;
  fConfig.LineCount = 4;
  auto form = ShowConfigForm(fEngine, fConfig);
  EXPECT_EQ(Edit(*form, "edPollInterval").text(), "2");
  EXPECT_EQ(Edit(*form, "edUser").text(), "ops");
  EXPECT_EQ(Edit(*form, "edPassword").text(), "s3cret");
  EXPECT_EQ(Edit(*form, "edPassword").echoMode(), QLineEdit::Password);
  EXPECT_EQ(Edit(*form, "edCodecCount").text(), "2");
  EXPECT_EQ(Edit(*form, "edLineCount").text(), "4");
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/IkusNetConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(path));
  std::cout << "IkusNet dialog screenshot: " << path.toStdString() << std::endl;
  auto& pages = Control<QTabWidget>(*form, "pcMain");
  pages.setCurrentIndex(pages.count() - 1);
  const QString settingsPath =
      QCoreApplication::applicationDirPath() + QStringLiteral("/IkusNetConnectionConfigFormSettings.png");
  ASSERT_TRUE(form->grab().save(settingsPath));
  std::cout << "IkusNet dialog settings page screenshot: " << settingsPath.toStdString() << std::endl;

  // Typed counts stay within the up-downs' ranges.
  QTest::keyClicks(&Edit(*form, "edUser"), "2");
  QTest::keyClicks(&Edit(*form, "edPassword"), "!");
  Edit(*form, "edCodecCount").selectAll();
  QTest::keyClicks(&Edit(*form, "edCodecCount"), "7");
  Control<QSpinBox>(*form, "udLineCount").setValue(12);
  ClickOk(*form);
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(fConfig.User, "ops2");
  EXPECT_EQ(fConfig.Password.Reveal("Password"), "s3cret!");
  EXPECT_EQ(fConfig.CodecCount, 2);
  EXPECT_EQ(fConfig.LineCount, 10);
}

TEST_F(IkusNetConnectionConfigFormTest, ANewConnectionIsSavedWithOneCodecOfOneLine)
{
  ASSERT_EQ(fConfig.CodecCount, 0);
  auto form = ShowConfigForm(fEngine, fConfig);
  EXPECT_EQ(Edit(*form, "edCodecCount").text(), "1");
  EXPECT_EQ(Edit(*form, "edLineCount").text(), "1");
  EXPECT_EQ(Edit(*form, "edPassword").text(), "");
  ClickOk(*form);
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(fConfig.CodecCount, 1);
  EXPECT_EQ(fConfig.LineCount, 1);
  EXPECT_TRUE(fConfig.Password.Empty());
}

TEST_F(IkusNetConnectionConfigFormTest, AnUnreadablePasswordShowsEmptyAndIsKeptUntilANewOneIsTyped)
{
  fConfig.Password = TProtectedCredential::FromPlain("s3cret");
  const std::string stored = fConfig.Password.Stored();
  SetCredentialKeyLocation({(fFolder.Path() / "other.key").string(), false});
  fConfig.Password = TProtectedCredential::FromStored(stored);
  auto form = ShowConfigForm(fEngine, fConfig);
  EXPECT_EQ(Edit(*form, "edPassword").text(), "");
  ClickOk(*form);
  EXPECT_EQ(fConfig.Password.Stored(), stored);
}

}  // namespace
