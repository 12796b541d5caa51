#include "Protocols/XMLOutput/ui/XMLOutputConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "GUI/ShowConfigForm.h"
#include "Protocols/XMLOutput/XMLOutputConnection.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <iostream>

namespace {

struct XMLOutputConnectionConfigFormTest : testing::Test {
  XMLOutputConnectionConfigFormTest() { RegisterBuiltinForms(); }

  std::unique_ptr<TBaseConnectionConfigForm> Open() { return ShowConfigForm(Engine, Config); }

  TempFolder Folder;
  TEngine Engine{Folder.Path().string() + "/"};
  TXMLOutputConnectionConfigData Config;
};

}  // namespace

TEST_F(XMLOutputConnectionConfigFormTest, LoadsAndSavesTheFileAndTheTemplate)
{
  Config.Filename = "/srv/onair/now.xml";
  Config.Template = "<now>\n  <title>$Title</title>\n</now>";
  auto form = Open();
  EXPECT_TRUE(dynamic_cast<TXMLOutputConnectionConfigForm*>(form.get()));
  auto& filename = Control<QLineEdit>(*form, "edFilename");
  auto& templateText = Control<QPlainTextEdit>(*form, "memTemplate");
  EXPECT_EQ(filename.text(), "/srv/onair/now.xml");
  EXPECT_EQ(templateText.toPlainText(), "<now>\n  <title>$Title</title>\n</now>");

  const QString screenshot = QCoreApplication::applicationDirPath() + QStringLiteral("/XMLOutputConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(screenshot));
  std::cout << "XML output dialog screenshot: " << screenshot.toStdString() << std::endl;

  templateText.setPlainText("<a>\n$B</a>");
  Control<QPushButton>(*form, "btnOk").click();
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(Config.Filename, "/srv/onair/now.xml");
  EXPECT_EQ(Config.Template, "<a>\n$B</a>");
}

TEST_F(XMLOutputConnectionConfigFormTest, TheButtonPicksTheOutputFile)
{
  auto form = Open();
  const QString chosen = QString::fromStdString((Folder.Path() / "picked.xml").string());
  WhenModalDialogShows([&](QDialog& ioDialog) {
    auto* dialog = qobject_cast<QFileDialog*>(&ioDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Select Output File");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), "xml");
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"XML Files (*.xml)", "Any File (*)"}));
    dialog->selectFile(chosen);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  Control<QPushButton>(*form, "btnSelectFilename").click();
  EXPECT_EQ(Control<QLineEdit>(*form, "edFilename").text(), chosen);
}
