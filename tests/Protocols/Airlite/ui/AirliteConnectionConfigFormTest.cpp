#include "Protocols/Airlite/ui/AirliteConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "GUI/ShowConfigForm.h"
#include "Protocols/Airlite/AirliteConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <iostream>

namespace {

struct AirliteConnectionConfigFormTest : testing::Test {
  AirliteConnectionConfigFormTest() { RegisterBuiltinForms(); }

  std::unique_ptr<TBaseConnectionConfigForm> Open(TBaseConnectionConfigData& ioConfig)
  {
    return ShowConfigForm(Engine, ioConfig);
  }

  TempFolder Folder;
  TEngine Engine{Folder.Path().string() + "/"};
};

}  // namespace

TEST_F(AirliteConnectionConfigFormTest, ServesBothFamiliesAndSavesHostAndPorts)
{
  TWebstationConnectionConfigData webstation;
  auto form = Open(webstation);
  ASSERT_TRUE(dynamic_cast<TAirliteConnectionConfigForm*>(form.get()));
  EXPECT_EQ(Control<QGroupBox>(*form, "gbNetwork").title(), "Network Connection to Controller Software");
  EXPECT_EQ(Control<QLineEdit>(*form, "edHost").text(), "127.0.0.1");
  EXPECT_EQ(Control<QLineEdit>(*form, "edSendPort").text(), "18153");
  EXPECT_EQ(Control<QLineEdit>(*form, "edReceivePort").text(), "18152");
  const QString screenshot = QCoreApplication::applicationDirPath() + QStringLiteral("/AirliteConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(screenshot));
  std::cout << "Airlite dialog screenshot: " << screenshot.toStdString() << std::endl;

  Control<QLineEdit>(*form, "edHost").setText("studio-b");
  Control<QLineEdit>(*form, "edSendPort").setText("2000");
  Control<QLineEdit>(*form, "edReceivePort").setText("2001");
  Control<QPushButton>(*form, "btnOk").click();
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(webstation.Host, "studio-b");
  EXPECT_EQ(webstation.SendPort, 2000);
  EXPECT_EQ(webstation.ReceivePort, 2001);

  TAirliteConnectionConfigData airlite;
  EXPECT_TRUE(dynamic_cast<TAirliteConnectionConfigForm*>(Open(airlite).get()));
}

TEST_F(AirliteConnectionConfigFormTest, AnEmptyPortKeepsTheDialogOpenWithTheError)
{
  TAirliteConnectionConfigData config;
  auto form = Open(config);
  Control<QLineEdit>(*form, "edHost").setText("changed");
  Control<QLineEdit>(*form, "edReceivePort").clear();
  QString shown;
  WhenModalDialogShows([&](QDialog& ioDialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&ioDialog))
      shown = box->text();
    ioDialog.accept();
  });
  Control<QPushButton>(*form, "btnOk").click();
  EXPECT_EQ(shown, "'' is not a valid integer value");
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(config.ReceivePort, 19550);
}
