#include "Protocols/EmberPlus/ui/EmberPlusConsumerConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "Protocols/EmberPlus/EmberPlusConsumerConnectionConfigData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <iostream>
#include <memory>
#include <stdexcept>

namespace {

class EmberPlusConsumerConnectionConfigFormTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    RegisterBuiltinForms();
    fConfig->ID = "ember-1";
    fConfig->Host = "provider";
  }

  std::unique_ptr<TBaseConnectionConfigForm> Open()
  {
    auto form = TBaseConnectionConfigForm::FindFormClass(fConfig->GetTypeID())(nullptr, fEngine, *fConfig, false);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    return form;
  }

  TempFolder fFolder;
  TEngine fEngine{fFolder.Path().string() + "/"};
  std::unique_ptr<TEmberPlusConsumerConnectionConfigData> fConfig =
      std::make_unique<TEmberPlusConsumerConnectionConfigData>();
};

}  // namespace

TEST_F(EmberPlusConsumerConnectionConfigFormTest, LoadsTheMatrixSupportAndTheFilters)
{
  fConfig->MatrixSupport = TEmberPlusMatrixSupport::msSimple;
  fConfig->ParameterFilter = {"mixer/input 1", "router"};
  auto form = Open();
  ASSERT_NE(dynamic_cast<TEmberPlusConsumerConnectionConfigForm*>(form.get()), nullptr);
  auto& matrixSupport = Control<QComboBox>(*form, "cbMatrixSupport");
  QStringList captions;
  for (int i = 0; i < matrixSupport.count(); ++i)
    captions << matrixSupport.itemText(i);
  EXPECT_EQ(captions, (QStringList{"Disabled", "Write-only (one string parameter)", "Simple (one string parameter)",
                                   "Extended (one parameter per target)"}));
  EXPECT_EQ(matrixSupport.currentIndex(), 2);
  EXPECT_EQ(Control<QPlainTextEdit>(*form, "memParameterFilter").toPlainText(), "mixer/input 1\nrouter");
  auto& pages = Control<QTabWidget>(*form, "pcMain");
  EXPECT_EQ(pages.tabText(pages.indexOf(&Control<QWidget>(*form, "tsParameterFilter"))), "Filter");
  EXPECT_EQ(Control<QLineEdit>(*form, "edPort").text(), "9000");

  pages.setCurrentIndex(0);
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/EmberPlusConsumerConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(path));
  std::cout << "Ember+ consumer dialog screenshot: " << path.toStdString() << std::endl;
}

TEST_F(EmberPlusConsumerConnectionConfigFormTest, SavesEveryMemoLineAsAFilter)
{
  const struct {
    QString memo;
    std::vector<std::string> filters;
  } cases[] = {
      {"mixer\nrouter/matrix", {"mixer", "router/matrix"}},
      {"mixer\n", {"mixer", ""}},  // the empty last line lets every node through
      {"", {}},
  };
  for (const auto& c : cases) {
    fConfig->ParameterFilter = {"old"};
    auto form = Open();
    Control<QComboBox>(*form, "cbMatrixSupport").setCurrentIndex(3);
    Control<QPlainTextEdit>(*form, "memParameterFilter").setPlainText(c.memo);
    Control<QPushButton>(*form, "btnOk").click();
    EXPECT_EQ(form->result(), QDialog::Accepted) << c.memo.toStdString();
    EXPECT_EQ(fConfig->MatrixSupport, TEmberPlusMatrixSupport::msExpand);
    EXPECT_EQ(fConfig->ParameterFilter, c.filters) << c.memo.toStdString();
  }

  // What was saved loads back as it was typed.
  fConfig->ParameterFilter = {"mixer", ""};
  auto form = Open();
  EXPECT_EQ(Control<QPlainTextEdit>(*form, "memParameterFilter").toPlainText(), "mixer\n");
}
