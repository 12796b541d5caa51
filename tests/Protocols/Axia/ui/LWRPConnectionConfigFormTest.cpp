/*
 * Drives the LWRP connection dialog through its widgets, with a fake node on the loopback address
 * in the device's place. The fixture owns a configuration that Open loads into a new form; tests
 * change widgets by name, click OK and read the configuration to see what was stored. Retrieving
 * from the device takes two threads, because the click waits for an answer that a helper thread
 * has to give. Message boxes block as well, so a callback that reads and closes them is installed
 * before the action that shows them.
 */
#include "Protocols/Axia/ui/LWRPConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "CredentialKeyScope.h"
#include "Fixtures/FakeLWRPNode.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "GUI/ShowConfigForm.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

#include <functional>
#include <iostream>
#include <memory>
#include <thread>

namespace {

class LWRPConnectionConfigFormTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    RegisterBuiltinForms();
    fConfig->Host = "127.0.0.1";
    // Without this the form would keep the default port 93 and never reach the fake node.
    fConfig->Port = fNode.Port();
  }

  // The form works on *fConfig itself, so the configuration must outlive the form, and saved
  // values are read from it after OK.
  std::unique_ptr<TBaseConnectionConfigForm> Open() { return ShowConfigForm(fEngine, *fConfig); }

  // This is the live model behind the grid: what a test sets through it is what OK stores.
  static QAbstractItemModel& Levels(QWidget& iForm) { return *Control<QTreeView>(iForm, "vstLevelDetect").model(); }
  // Joins the displayed text of each column, as in "Input 1|0.0|0|0.0|0". The tick of column 0 has
  // a role of its own and is not part of the text; Ticked reads it.
  static QString Row(QWidget& iForm, int iRow)
  {
    const QAbstractItemModel& model = Levels(iForm);
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
      cells << model.index(iRow, column).data().toString();
    return cells.join('|');
  }
  static bool Ticked(QWidget& iForm, int iRow)
  {
    // A cell without a check state gives an invalid variant, which converts to 0 and so counts as
    // not ticked.
    return Levels(iForm).index(iRow, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  }
  static QString Text(QWidget& iForm, const char* iEdit) { return Control<QLineEdit>(iForm, iEdit).text(); }
  static void SetText(QWidget& iForm, const char* iEdit, const QString& iText)
  {
    // setText emits textChanged but not textEdited, so to the form this is not the same as typing.
    Control<QLineEdit>(iForm, iEdit).setText(iText);
  }
  static bool Checked(QWidget& iForm, const char* iBox) { return Control<QCheckBox>(iForm, iBox).isChecked(); }

  static void ClickOk(QWidget& iForm) { Control<QPushButton>(iForm, "btnOk").click(); }

  // The text of the message box that iAction shows.
  static QString MessageShownBy(const std::function<void()>& iAction)
  {
    QString shown;
    // This has to be installed before iAction runs, since a modal box holds iAction until it is
    // closed. Without a box the returned text stays empty.
    WhenModalDialogShows([&](QDialog& ioDialog) {
      // The cast is unchecked, so iAction must bring up a QMessageBox and no other kind of dialog.
      shown = static_cast<QMessageBox&>(ioDialog).text();
      ioDialog.accept();
    });
    iAction();
    return shown;
  }

  // Clicks "Retrieve from Device" while the node takes the link and answers.
  void RetrieveFromNode(QWidget& iForm, const std::function<void(FakeLWRPNode&)>& iNode)
  {
    // The node has to accept and answer while the click below is still waiting on this thread. Its
    // Replies must be filled before the call, because from here on the second thread uses the
    // node.
    std::thread node([&] {
      fNode.Accept();
      iNode(fNode);
    });
    Control<QPushButton>(iForm, "btnRetrieveProperties").click();
    // The thread refers to iNode and to this object, and destroying an unjoined std::thread would
    // end the program.
    node.join();
  }

  // Declared first, so it is in place before the engine and the configuration are built and goes
  // away after both.
  CredentialKeyScope fKeys;
  FakeLWRPNode fNode;
  TempFolder fFolder;
  // Must stay below fFolder: members are built in declaration order and the path is read here. The
  // engine is also destroyed first, while the folder still exists.
  TEngine fEngine{fFolder.Path().string() + "/"};
  std::unique_ptr<TLWRPConnectionConfigData> fConfig = std::make_unique<TLWRPConnectionConfigData>();
};

}  // namespace

TEST_F(LWRPConnectionConfigFormTest, ANewConnectionShowsTheDefaults)
{
  TLWRPConnectionConfigData fresh;
  // Uses an untouched configuration instead of fConfig, whose host and port SetUp has already
  // changed.
  auto form = TBaseConnectionConfigForm::FindFormClass("LWRP")(nullptr, fEngine, fresh, true);
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  EXPECT_EQ(Text(*form, "edPort"), "93");
  EXPECT_EQ(Control<QLineEdit>(*form, "edPassword").echoMode(), QLineEdit::Password);
  EXPECT_TRUE(Checked(*form, "cbInvertLogic"));
  EXPECT_EQ(Control<QCheckBox>(*form, "cbInvertLogic").text(), "GPIO High = false");
  EXPECT_FALSE(Checked(*form, "cbWriteableGPIs"));
  EXPECT_FALSE(Checked(*form, "cbFPSTATEnabled"));
  EXPECT_EQ(Text(*form, "edFPSTATInterval"), "15");
  for (const char* count : {"edDestinationCount", "edSourceCount", "edGPICount", "edGPOCount", "edMixpointCount",
                            "edInputCount"})
    EXPECT_EQ(Text(*form, count), "0") << count;
  EXPECT_EQ(Control<QPushButton>(*form, "btnRetrieveProperties").text(), "Retrieve from Device");
  const QString shot = QCoreApplication::applicationDirPath() + QStringLiteral("/LWRPConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(shot));
  std::cout << "LWRP dialog screenshot: " << shot.toStdString() << std::endl;

  auto& pages = Control<QTabWidget>(*form, "pcMain");
  EXPECT_EQ(pages.tabText(1), "Level Detection");
  // Inputs fill rows 0 to 23 and outputs start at row 24, in one list.
  EXPECT_EQ(Levels(*form).rowCount(), 48);
  EXPECT_EQ(Levels(*form).headerData(2, Qt::Horizontal).toString(), "Silence Duration");
  EXPECT_EQ(Row(*form, 0), "Input 1|0.0|0|0.0|0");
  EXPECT_EQ(Row(*form, 23), "Input 24|0.0|0|0.0|0");
  EXPECT_EQ(Row(*form, 24), "Output 1|0.0|0|0.0|0");
  for (int row = 0; row < 48; ++row)
    EXPECT_FALSE(Ticked(*form, row)) << row;
  pages.setCurrentIndex(1);
  const QString levelShot =
      QCoreApplication::applicationDirPath() + QStringLiteral("/LWRPConnectionConfigForm-LevelDetection.png");
  ASSERT_TRUE(form->grab().save(levelShot));
  std::cout << "LWRP dialog level page screenshot: " << levelShot.toStdString() << std::endl;
}

TEST_F(LWRPConnectionConfigFormTest, LoadsTheSettingsAndSavesTheOperatorsChanges)
{
  fConfig->Password = TProtectedCredential::FromPlain("old");
  fConfig->SourceCount = 8;
  fConfig->GPOCount = 4;
  fConfig->FPSTATEnabled = true;
  fConfig->FPSTATInterval = 30;
  // The index is the row of the grid, so 24 is Output 1. The values follow the columns: the tick,
  // then -60.0, 3000, -10.0 and 2500.
  fConfig->LevelDetectConfig[24] = {true, -60, 3000, -10, 2500};
  auto form = Open();
  EXPECT_EQ(Text(*form, "edPassword"), "old");
  EXPECT_EQ(Text(*form, "edSourceCount"), "8");
  EXPECT_TRUE(Checked(*form, "cbFPSTATEnabled"));
  EXPECT_EQ(Text(*form, "edFPSTATInterval"), "30");
  EXPECT_EQ(Row(*form, 24), "Output 1|-60.0|3000|-10.0|2500");
  EXPECT_TRUE(Ticked(*form, 24));

  QAbstractItemModel& levels = Levels(*form);
  EXPECT_FALSE(levels.flags(levels.index(0, 0)) & Qt::ItemIsEditable);
  // A comma is taken as the decimal sign too, so this is stored as -12.5.
  EXPECT_TRUE(levels.setData(levels.index(24, 1), "-12,5", Qt::EditRole));
  EXPECT_TRUE(levels.setData(levels.index(24, 2), "abc", Qt::EditRole));  // keeps 3000
  // The grid shows one decimal, here -2.5, while the stored value stays -2.55.
  EXPECT_TRUE(levels.setData(levels.index(24, 3), "-2.55", Qt::EditRole));
  EXPECT_TRUE(levels.setData(levels.index(24, 4), "400", Qt::EditRole));
  // The tick can be changed although column 0 is not editable, because it goes through the
  // check-state role.
  EXPECT_TRUE(levels.setData(levels.index(2, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(levels.setData(levels.index(24, 0), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(Row(*form, 24), "Output 1|-12.5|3000|-2.5|400");

  Control<QLineEdit>(*form, "edPassword").clear();
  Control<QLineEdit>(*form, "edPassword").insert("new");  // typed: the password changes
  SetText(*form, "edDestinationCount", "999");            // beyond the node's range
  SetText(*form, "edMixpointCount", "65");
  Control<QCheckBox>(*form, "cbInvertLogic").setChecked(false);
  Control<QCheckBox>(*form, "cbWriteableGPIs").setChecked(true);
  ClickOk(*form);
  // The stored values below mean something only if the form accepted the input.
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(fConfig->Password.Reveal("Password"), "new");
  EXPECT_EQ(fConfig->SourceCount, 8);
  // A count that is too high is held to its limit on OK, not refused: 999 becomes 256 and, for
  // mixpoints, 65 becomes 64.
  EXPECT_EQ(fConfig->DestinationCount, 256);
  EXPECT_EQ(fConfig->MixpointCount, 64);
  EXPECT_EQ(fConfig->GPOCount, 4);
  EXPECT_FALSE(fConfig->InvertLogic);
  EXPECT_TRUE(fConfig->WriteableGPIs);
  EXPECT_EQ(fConfig->LevelDetectConfig[24], (TLWRPLevelConfig{false, -12.5, 3000, -2.55, 400}));
  EXPECT_TRUE(fConfig->LevelDetectConfig[2].Enabled);
}

TEST_F(LWRPConnectionConfigFormTest, RefusesInputThatCannotBeStoredAndStaysOpen)
{
  struct TCase {
    const char* Edit;
    QString Text;
    const char* Shown;
  };
  for (const TCase& c : {TCase{"edSourceCount", "", "'' is not a valid integer value"},
                         TCase{"edFPSTATInterval", "x", "'x' is not a valid integer value"},
                         TCase{"edFPSTATInterval", "0", "The FPSTAT interval must be at least 1 second."},
                         TCase{"edPassword", "pw\nADD GPO", "The password must not hold control characters."}}) {
    // Each case gets a new form on the same configuration, so the bad input of one case does not
    // reach the next.
    auto form = Open();
    SetText(*form, c.Edit, c.Text);
    EXPECT_EQ(MessageShownBy([&] { ClickOk(*form); }), c.Shown) << c.Edit;
    EXPECT_NE(form->result(), QDialog::Accepted) << c.Edit;
  }
  // Neither x nor 0 may have got into the configuration, so the default is still there.
  EXPECT_EQ(fConfig->FPSTATInterval, 15);
}

TEST_F(LWRPConnectionConfigFormTest, RetrievesTheCountsFromTheNode)
{
  auto form = Open();
  fNode.Replies["VER"] = {R"(VER LWRP:1.4.2 DEVN:"Studio A" NSRC:8 NDST:4 NGPI:5 NGPO:6 MIX:1000 PRODUCT:"xNode")"};
  // No password is configured, so VER is the first line the node receives.
  RetrieveFromNode(*form, [](FakeLWRPNode& ioNode) { EXPECT_EQ(ioNode.ReadLine(), "VER"); });
  EXPECT_EQ(Text(*form, "edSourceCount"), "8");
  EXPECT_EQ(Text(*form, "edDestinationCount"), "4");
  EXPECT_EQ(Text(*form, "edGPICount"), "5");
  EXPECT_EQ(Text(*form, "edGPOCount"), "6");
  EXPECT_EQ(Text(*form, "edMixpointCount"), "64");  // held to the range
  EXPECT_EQ(Text(*form, "edInputCount"), "0");       // not in the reply
}

TEST_F(LWRPConnectionConfigFormTest, ShowsAnUnexpectedReplyAndKeepsTheCounts)
{
  fConfig->SourceCount = 3;
  auto form = Open();
  fNode.Replies["VER"] = {"ERROR 1000 bad command"};
  // The box appears during the click, so it has to be closed before the helper thread can be
  // joined.
  EXPECT_EQ(MessageShownBy([&] { RetrieveFromNode(*form, [](FakeLWRPNode& ioNode) { ioNode.ReadLine(); }); }),
            "Unexpected reply: ERROR 1000 bad command");
  EXPECT_EQ(Text(*form, "edSourceCount"), "3");

  SetText(*form, "edPort", "");
  // No helper thread is needed here: the port text is refused before a link is opened.
  EXPECT_EQ(MessageShownBy([&] { Control<QPushButton>(*form, "btnRetrieveProperties").click(); }),
            "'' is not a valid integer value");
}
