#include "Protocols/Prodys/ui/ProntoNetControlConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "GUI/ShowConfigForm.h"
#include "Protocols/Prodys/ProntoNetControlConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>

#include <iostream>

namespace {

class ProntoNetControlConnectionConfigFormTest : public ::testing::Test {
protected:
  ProntoNetControlConnectionConfigFormTest() { RegisterBuiltinForms(); }

  // Clicks OK, which must show an error box; the box's text.
  static QString ClickOk(QWidget& iForm)
  {
    QString message;
    WhenModalDialogShows([&](QDialog& ioBox) {
      if (const auto* box = qobject_cast<QMessageBox*>(&ioBox))
        message = box->text();
      ioBox.reject();
    });
    Control<QPushButton>(iForm, "btnOk").click();
    return message;
  }

  TempFolder fFolder;
  TEngine fEngine{fFolder.Path().string() + "/"};
  TProntoNetControlConnectionConfigData fConfig;
};

TEST_F(ProntoNetControlConnectionConfigFormTest, ShowsThePollIntervalAndTheLineCountAndSavesThem)
{
  fConfig.Host = "codec.studio";
  fConfig.PollInterval = 5;
  fConfig.LineCount = 2;
  auto form = ShowConfigForm(fEngine, fConfig);
  EXPECT_EQ(Control<QLineEdit>(*form, "edPort").text(), "50031");
  EXPECT_EQ(Control<QLineEdit>(*form, "edPollInterval").text(), "5");
  EXPECT_EQ(Control<QLineEdit>(*form, "edLineCount").text(), "2");
  auto& pages = Control<QTabWidget>(*form, "pcMain");
  EXPECT_EQ(pages.tabText(pages.count() - 1), "Settings");
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/ProntoNetControlConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(path));
  std::cout << "ProntoNet dialog screenshot: " << path.toStdString() << std::endl;

  // Neither number has bounds, but each must be one.
  for (const char* edit : {"edPollInterval", "edLineCount"}) {
    const QString kept = Control<QLineEdit>(*form, edit).text();
    Control<QLineEdit>(*form, edit).setText("");
    EXPECT_EQ(ClickOk(*form), "'' is not a valid integer value") << edit;
    EXPECT_TRUE(form->isVisible());
    Control<QLineEdit>(*form, edit).setText(kept);
  }
  EXPECT_EQ(fConfig.PollInterval, 5);

  Control<QLineEdit>(*form, "edPollInterval").setText("0");
  Control<QLineEdit>(*form, "edLineCount").setText("7");
  Control<QPushButton>(*form, "btnOk").click();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(fConfig.Host, "codec.studio");
  EXPECT_EQ(fConfig.PollInterval, 0);
  EXPECT_EQ(fConfig.LineCount, 7);
}

}  // namespace
