/*
 * Opens the settings form of a K8055 connection, fills in its fields as a user would and checks
 * what reaches the config. The form is looked up by the config's type ID, so the forms must be
 * registered first, which the fixture does. OK either writes the fields and accepts the dialog, or
 * shows a message box and leaves both the dialog and the config as they were.
 */
#include "Protocols/Velleman/ui/K8055ConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "Protocols/Velleman/K8055ConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <iostream>

namespace {

struct K8055ConnectionConfigFormTest : testing::Test {
  // Runs once per test, as each test has its own fixture, so registering must bear repetition.
  K8055ConnectionConfigFormTest() { RegisterBuiltinForms(); }

  std::unique_ptr<TBaseConnectionConfigForm> Open(TBaseConnectionConfigData& ioConfig)
  {
    // OK writes into ioConfig itself, so the config must outlive the form; the tests declare it
    // first.
    auto form = TBaseConnectionConfigForm::FindFormClass(ioConfig.GetTypeID())(nullptr, Engine, ioConfig, false);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }

  // Must stand before Engine, whose initializer uses the path; the folder is also removed after
  // the engine is gone.
  TempFolder Folder;
  TEngine Engine{Folder.Path().string() + "/"};
};

}  // namespace

TEST_F(K8055ConnectionConfigFormTest, ShowsAndSavesTheCardAddressAndPollInterval)
{
  TK8055ConnectionConfigData config;
  config.ID = "k8055";
  auto form = Open(config);
  ASSERT_TRUE(dynamic_cast<TK8055ConnectionConfigForm*>(form.get()));
  EXPECT_EQ(Control<QGroupBox>(*form, "gbK8055").title(), "K8055 Settings");
  EXPECT_EQ(Control<QLineEdit>(*form, "edCardAddress").text(), "0");
  EXPECT_EQ(Control<QLineEdit>(*form, "edPollInterval").text(), "50");
  const QString screenshot = QCoreApplication::applicationDirPath() + QStringLiteral("/K8055ConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(screenshot));
  std::cout << "K8055 dialog screenshot: " << screenshot.toStdString() << std::endl;

  // Digits only.
  QTest::keyClicks(&Control<QLineEdit>(*form, "edCardAddress"), "-x");
  EXPECT_EQ(Control<QLineEdit>(*form, "edCardAddress").text(), "0");

  // setText replaces the whole text, whereas the key clicks above would add to the "0".
  Control<QLineEdit>(*form, "edCardAddress").setText("3");
  Control<QLineEdit>(*form, "edPollInterval").setText("250");
  Control<QPushButton>(*form, "btnOk").click();
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(config.CardAddress, 3);
  EXPECT_EQ(config.PollInterval, 250);
}

TEST_F(K8055ConnectionConfigFormTest, RefusesWhatTheBoardCannotTakeAndKeepsTheDialogOpen)
{
  struct TCase {
    const char* CardAddress;
    const char* PollInterval;
    const char* Error;
  };
  // 4 is the first address above the range and 0 the first interval below it. An empty field fails
  // earlier, as text that is no integer.
  for (const TCase& c : {TCase{"4", "50", "The card address must be between 0 and 3."},
                         TCase{"1", "0", "The poll interval must be at least 1 millisecond."},
                         TCase{"", "50", "'' is not a valid integer value"},
                         TCase{"1", "", "'' is not a valid integer value"}}) {
    TK8055ConnectionConfigData config;
    config.ID = "k8055";
    auto form = Open(config);
    // A valid change beside the bad field: that the ID is still "k8055" afterwards shows that
    // nothing is written until every field has passed.
    Control<QLineEdit>(*form, "edID").setText("changed");
    Control<QLineEdit>(*form, "edCardAddress").setText(c.CardAddress);
    Control<QLineEdit>(*form, "edPollInterval").setText(c.PollInterval);
    QString shown;
    // Must be set up before the click, which does not return while the modal box is open.
    // Accepting the box lets the click end; if no box comes up, shown stays empty and the
    // comparison fails.
    WhenModalDialogShows([&](QDialog& ioDialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&ioDialog))
        shown = box->text();
      ioDialog.accept();
    });
    Control<QPushButton>(*form, "btnOk").click();
    EXPECT_EQ(shown, c.Error);
    EXPECT_TRUE(form->isVisible()) << c.Error;
    EXPECT_EQ(config.ID, "k8055");
    EXPECT_EQ(config.CardAddress, 0);
    EXPECT_EQ(config.PollInterval, 50);
  }
}
