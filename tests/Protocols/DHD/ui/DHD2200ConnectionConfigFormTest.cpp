#include "Protocols/DHD/ui/DHD2200ConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "Classes/Globals.h"
#include "Classes/IniFile.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "Protocols/DHD/DHD2200ConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <iostream>
#include <memory>

namespace {

class DHD2200ConnectionConfigFormTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    RegisterBuiltinForms();
    IniFile().EraseSection("ConnectionConfig_DHD2200");
  }

  std::unique_ptr<TBaseConnectionConfigForm> Open(bool iIsNew)
  {
    auto form = TBaseConnectionConfigForm::FindFormClass("DHD2200")(nullptr, fEngine, fConfig, iIsNew);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }

  TempFolder fFolder;
  TEngine fEngine{fFolder.Path().string() + "/"};
  TDHD2200ConnectionConfigData fConfig;
};

}  // namespace

// Leaves a picture of the dialog in the build folder for a person to look at.
TEST_F(DHD2200ConnectionConfigFormTest, ShowsHostAndPortWithTheConsolesDefaultAndSavesThem)
{
  auto form = Open(true);
  EXPECT_NE(qobject_cast<TDHD2200ConnectionConfigForm*>(form.get()), nullptr);
  EXPECT_EQ(Control<QTabWidget>(*form, "pcMain").count(), 1);  // "General" with the network box
  EXPECT_EQ(Control<QLineEdit>(*form, "edHost").text(), "");
  EXPECT_EQ(Control<QLineEdit>(*form, "edPort").text(), "2200");
  EXPECT_EQ(Control<QLineEdit>(*form, "edDescription").text(), "DHD RM2200D");

  Control<QLineEdit>(*form, "edHost").setText("rm2200.studio");
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/DHD2200ConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(path));
  std::cout << "RM2200D dialog screenshot: " << path.toStdString() << std::endl;

  Control<QLineEdit>(*form, "edPort").setText("22OO");
  QString message;
  WhenModalDialogShows([&](QDialog& ioBox) {
    if (const auto* box = qobject_cast<QMessageBox*>(&ioBox))
      message = box->text();
    ioBox.reject();
  });
  Control<QPushButton>(*form, "btnOk").click();
  EXPECT_EQ(message, QStringLiteral("'22OO' is not a valid integer value"));
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(fConfig.Port, 2200);

  Control<QLineEdit>(*form, "edPort").setText("2201");
  Control<QPushButton>(*form, "btnOk").click();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(fConfig.Host, "rm2200.studio");
  EXPECT_EQ(fConfig.Port, 2201);

  // Opened again, it shows what was saved.
  form = Open(false);
  EXPECT_EQ(Control<QLineEdit>(*form, "edHost").text(), "rm2200.studio");
  EXPECT_EQ(Control<QLineEdit>(*form, "edPort").text(), "2201");
}
