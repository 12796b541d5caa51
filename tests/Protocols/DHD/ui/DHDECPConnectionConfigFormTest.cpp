#include "Protocols/DHD/ui/DHDECPConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ShowConfigForm.h"
#include "Protocols/DHD/DHDECPToolboxImport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

constexpr TDHDAudioID MonoInput = 0x00000001;
constexpr TDHDAudioID OtherMonoInput = 0x00000002;
constexpr TDHDAudioID StereoInput = 0x00400003;
constexpr TDHDAudioID MonoOutput = 0x00008001;
constexpr TDHDAudioID StereoOutput = 0x00408002;

// Answers the modal dialogs that show while iAction runs, one handler per dialog in order, and
// returns how many handlers were left unused.
size_t AnsweringDialogs(std::deque<std::function<void(QDialog&)>> iHandlers, const std::function<void()>& iAction)
{
  QPointer<QDialog> answered;  // a later dialog may take the address of a closed one
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog == answered || iHandlers.empty())
      return;
    answered = dialog;
    auto handler = std::move(iHandlers.front());
    iHandlers.pop_front();
    handler(*dialog);
  });
  poll.start(10);
  iAction();
  return iHandlers.size();
}

std::function<void(QDialog&)> ExpectMessage(QString iText)
{
  return [text = std::move(iText)](QDialog& ioDialog) {
    auto* box = qobject_cast<QMessageBox*>(&ioDialog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), text);
    box->accept();
  };
}

// Picks the list line of a selection dialog and checks what it offered.
std::function<void(QDialog&)> Pick(QString iCaption, QStringList iLines, int iPreselected, int iLine)
{
  return [=](QDialog& ioDialog) {
    EXPECT_EQ(ioDialog.windowTitle(), iCaption);
    auto& list = Control<QListWidget>(ioDialog, "lbItems");
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
      lines << list.item(i)->text();
    EXPECT_EQ(lines, iLines);
    EXPECT_EQ(list.selectedItems().isEmpty() ? -1 : list.row(list.selectedItems().first()), iPreselected);
    list.setCurrentRow(iLine, QItemSelectionModel::ClearAndSelect);
    ioDialog.accept();
  };
}

class DHDECPConnectionConfigFormTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    RegisterBuiltinForms();
    fConfig->Host = "console";
    fConfig->KeepaliveLogic = 0;
    fConfig->LogicConfig[4] = {"Mic On", "Studio", true};
    fConfig->ChannelConfig[2] = {"Mic 3", ""};
    fConfig->FaderConfig[DHDECPFaderConfigIndex(2, 5)] = {"", "Guest"};
    fConfig->PotentiometerConfig[119] = {"Pot", "Monitor"};
    fConfig->RoutingConfig = {{MonoOutput, "Out", "", 0, true},
                              {MonoInput, "Mic L", "", OtherMonoInput, false},
                              {StereoInput, "CD", "", 0, false},
                              {StereoOutput, "PGM", "Program", 0, false},
                              {OtherMonoInput, "Mic R", "Right mic", 0, false}};
  }

  std::unique_ptr<TBaseConnectionConfigForm> Open() { return ShowConfigForm(fEngine, *fConfig); }

  static QAbstractItemModel& Model(QWidget& iForm, const char* iGrid)
  {
    return *Control<QTreeView>(iForm, iGrid).model();
  }
  static QString Text(QWidget& iForm, const char* iGrid, int iRow, int iColumn)
  {
    return Model(iForm, iGrid).index(iRow, iColumn).data().toString();
  }
  static void ClickOk(QWidget& iForm) { Control<QPushButton>(iForm, "btnOk").click(); }

  TempFolder fFolder;
  TEngine fEngine{fFolder.Path().string() + "/"};
  std::unique_ptr<TDHDECPConnectionConfigData> fConfig = std::make_unique<TDHDECPConnectionConfigData>();
};

}  // namespace

TEST(RightChannelChoices, OfferNoneThenTheMonoInputsByAudioID)
{
  const TDHDECPMonoInputs inputs = {{0x20, "Mic B"}, {0x03, "Mic A"}};
  const QStringList lines = {"(none)", "00000003 - Mic A", "00000020 - Mic B"};
  struct TCase {
    TDHDAudioID Current;
    int Index;
  };
  for (const TCase& c : {TCase{0, 0}, TCase{0x20, 2}, TCase{0x07, -1}}) {
    const TRightChannelChoices choices = GetRightChannelChoices(inputs, c.Current);
    EXPECT_EQ(choices.Lines, lines);
    EXPECT_EQ(choices.AudioIDs, (std::vector<TDHDAudioID>{0, 0x03, 0x20}));
    EXPECT_EQ(choices.Index, c.Index) << c.Current;
  }
  EXPECT_EQ(GetRightChannelChoices({}, 5).Lines, QStringList{"(none)"});
}

TEST_F(DHDECPConnectionConfigFormTest, ShowsTheListsAndSavesThemBackWithTheOperatorsChanges)
{
  fConfig->KeepaliveLogic = 12;
  fConfig->LevelNotification = TDHDECPLevelNotification::lnFader;
  auto form = Open();
  EXPECT_EQ(Control<QLineEdit>(*form, "edKeepaliveLogic").text(), "12");
  auto& levels = Control<QComboBox>(*form, "cbLevelNotification");
  EXPECT_EQ(levels.currentText(), "Fader-based");
  EXPECT_EQ(levels.count(), 3);
  EXPECT_EQ(Model(*form, "vstLogics").rowCount(), 4095);
  EXPECT_EQ(Text(*form, "vstLogics", 4, 0), "5");
  EXPECT_EQ(Text(*form, "vstLogics", 4, 1), "Mic On");
  EXPECT_EQ(Model(*form, "vstLogics").index(4, 0).data(Qt::CheckStateRole), Qt::Checked);
  EXPECT_EQ(Text(*form, "vstChannels", 2, 1), "Mic 3");
  EXPECT_EQ(Text(*form, "vstPotentiometers", 119, 2), "Monitor");

  // The fader grid shows the mixer of the selected tab.
  EXPECT_EQ(Model(*form, "vstFaders").rowCount(), 48);
  EXPECT_EQ(Text(*form, "vstFaders", 4, 1), "");
  Control<QTabBar>(*form, "tcMixer").setCurrentIndex(1);
  EXPECT_EQ(Text(*form, "vstFaders", 4, 1), "Guest");
  Model(*form, "vstFaders").setData(Model(*form, "vstFaders").index(0, 1), "Host", Qt::EditRole);

  auto& logics = Model(*form, "vstLogics");
  logics.setData(logics.index(4, 0), Qt::Unchecked, Qt::CheckStateRole);
  logics.setData(logics.index(9, 0), Qt::Checked, Qt::CheckStateRole);
  logics.setData(logics.index(9, 2), "Talkback", Qt::EditRole);
  EXPECT_FALSE(logics.setData(logics.index(9, 1), "caption", Qt::EditRole));  // captions come from Toolbox only
  auto& routing = Model(*form, "vstRouting");
  routing.setData(routing.index(0, 5), Qt::Unchecked, Qt::CheckStateRole);
  routing.setData(routing.index(3, 3), "Air", Qt::EditRole);
  levels.setCurrentIndex(0);
  Control<QCheckBox>(*form, "cbCrosspointNotification").setChecked(true);
  ClickOk(*form);
  ASSERT_EQ(form->result(), QDialog::Accepted);

  EXPECT_EQ(fConfig->KeepaliveLogic, 12);
  EXPECT_EQ(fConfig->LevelNotification, TDHDECPLevelNotification::lnNone);
  EXPECT_TRUE(fConfig->CrosspointNotification);
  EXPECT_FALSE(fConfig->LogicConfig[4].Request);
  EXPECT_EQ(fConfig->LogicConfig[4].Name, "Mic On");
  EXPECT_TRUE(fConfig->LogicConfig[9].Request);
  EXPECT_EQ(fConfig->LogicConfig[9].Description, "Talkback");
  EXPECT_EQ(fConfig->FaderConfig[DHDECPFaderConfigIndex(2, 1)].Description, "Host");
  EXPECT_EQ(fConfig->FaderConfig[DHDECPFaderConfigIndex(2, 5)].Description, "Guest");
  EXPECT_EQ(fConfig->PotentiometerConfig[119].Description, "Monitor");
  ASSERT_EQ(fConfig->RoutingConfig.size(), 5u);
  EXPECT_FALSE(fConfig->RoutingConfig[0].Request);
  EXPECT_EQ(fConfig->RoutingConfig[3].Description, "Air");
  EXPECT_EQ(fConfig->RoutingConfig[1].RightChannel, OtherMonoInput);
  EXPECT_EQ(fConfig->Host, "console");
}

TEST_F(DHDECPConnectionConfigFormTest, KeepaliveLogicIsEmptyForNoneAndNonNumbersSaveNone)
{
  auto form = Open();
  auto& keepalive = Control<QLineEdit>(*form, "edKeepaliveLogic");
  EXPECT_EQ(keepalive.text(), "");
  for (const char* text : {"", "99999999999", "4095"}) {
    fConfig->KeepaliveLogic = -1;
    keepalive.setText(text);
    ClickOk(*form);
    EXPECT_EQ(fConfig->KeepaliveLogic, std::string_view(text) == "4095" ? 4095 : 0) << text;
  }
}

TEST_F(DHDECPConnectionConfigFormTest, RoutingTabsShowOutputsWithRequestsOrInputsWithRightChannels)
{
  auto form = Open();
  auto& grid = Control<QTreeView>(*form, "vstRouting");
  auto& tabs = Control<QTabBar>(*form, "tcRouting");
  EXPECT_EQ(tabs.tabText(0), "Outputs");
  const std::vector<bool> isOutput = {true, false, false, true, false};
  for (const int tab : {0, 1, 0}) {
    tabs.setCurrentIndex(tab);
    const bool outputs = tab == 0;
    for (int row = 0; row < 5; ++row)
      EXPECT_EQ(grid.isRowHidden(row, {}), isOutput[static_cast<size_t>(row)] != outputs) << tab << row;
    EXPECT_EQ(grid.isColumnHidden(5), !outputs);
    EXPECT_EQ(grid.isColumnHidden(4), outputs);
  }
  auto& model = *grid.model();
  EXPECT_EQ(Text(*form, "vstRouting", 3, 1), "Stereo");
  EXPECT_EQ(model.index(0, 5).data(Qt::CheckStateRole), Qt::Checked);
  EXPECT_FALSE(model.index(1, 5).data(Qt::CheckStateRole).isValid());  // inputs have no request box

  // Right channels: of mono rows only, shown with the text of the paired input or "?".
  EXPECT_EQ(Text(*form, "vstRouting", 1, 4), "00000002 - Right mic");
  EXPECT_FALSE(model.index(2, 4).flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(model.setData(model.index(4, 3), "", Qt::EditRole));
  EXPECT_EQ(Text(*form, "vstRouting", 1, 4), "00000002 - Mic R");
  EXPECT_TRUE(model.setData(model.index(1, 4), "00400003", Qt::EditRole));
  EXPECT_EQ(Text(*form, "vstRouting", 1, 4), "?");
  EXPECT_TRUE(model.setData(model.index(1, 4), "not hex", Qt::EditRole));
  EXPECT_EQ(Text(*form, "vstRouting", 1, 4), "");
}

TEST_F(DHDECPConnectionConfigFormTest, RightChannelButtonOffersTheMonoInputs)
{
  auto form = Open();
  Control<QTabWidget>(*form, "pcMain").setCurrentIndex(1);
  Control<QTabWidget>(*form, "pcElements").setCurrentIndex(4);
  Control<QTabBar>(*form, "tcRouting").setCurrentIndex(1);
  auto& grid = Control<QTreeView>(*form, "vstRouting");
  const QModelIndex cell = grid.model()->index(1, 4);
  grid.setCurrentIndex(cell);  // the focused cell goes into edit mode at once
  QApplication::processEvents();
  QWidget* editor = grid.indexWidget(cell);
  ASSERT_NE(editor, nullptr);
  auto* edit = editor->findChild<QLineEdit*>();
  EXPECT_EQ(edit->text(), "00000002");

  const QStringList lines = {"(none)", "00000001 - Mic L", "00000002 - Right mic"};
  EXPECT_EQ(AnsweringDialogs({Pick("Select Right Channel", lines, 2, 1)},
                             [&] { editor->findChild<QToolButton*>()->click(); }),
            0u);
  EXPECT_EQ(edit->text(), "00000001");
  EXPECT_EQ(AnsweringDialogs({Pick("Select Right Channel", lines, 1, 0)},
                             [&] { editor->findChild<QToolButton*>()->click(); }),
            0u);
  EXPECT_EQ(edit->text(), "");
  edit->setText("00000001");
  grid.setCurrentIndex(grid.model()->index(1, 3));  // leaving the cell ends its editing
  QApplication::processEvents();
  EXPECT_EQ(Text(*form, "vstRouting", 1, 4), "00000001 - Mic L");
}

// The operator leaves the editor with the keyboard: Enter keeps the text, Escape drops it, and
// neither closes the dialog; the next Escape does.
TEST_F(DHDECPConnectionConfigFormTest, RightChannelEditorEndsOnEnterOrEscapeAndTheNextEscapeCancelsTheDialog)
{
  auto form = Open();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Control<QTabWidget>(*form, "pcMain").setCurrentIndex(1);
  Control<QTabWidget>(*form, "pcElements").setCurrentIndex(4);
  Control<QTabBar>(*form, "tcRouting").setCurrentIndex(1);
  auto& grid = Control<QTreeView>(*form, "vstRouting");
  struct TCase {
    Qt::Key Key;
    const char* Cell;
  };
  for (const TCase& c : {TCase{Qt::Key_Escape, "00000002 - Right mic"}, TCase{Qt::Key_Return, "00000001 - Mic L"}}) {
    const QModelIndex cell = grid.model()->index(1, 4);
    grid.setCurrentIndex(grid.model()->index(1, 3));
    grid.setCurrentIndex(cell);  // the focused cell goes into edit mode at once
    QApplication::processEvents();
    ASSERT_NE(grid.indexWidget(cell), nullptr) << c.Key;
    auto* edit = grid.indexWidget(cell)->findChild<QLineEdit*>();
    edit->setText("00000001");
    QTest::keyClick(edit, c.Key);
    QApplication::processEvents();
    EXPECT_EQ(grid.indexWidget(cell), nullptr) << c.Key;
    EXPECT_EQ(Text(*form, "vstRouting", 1, 4).toStdString(), c.Cell) << c.Key;
    EXPECT_TRUE(form->isVisible()) << c.Key;
  }

  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->window(), form.get());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), QDialog::Rejected);
  EXPECT_EQ(fConfig->RoutingConfig[1].RightChannel, OtherMonoInput) << "a cancelled dialog saves nothing";
}

TEST_F(DHDECPConnectionConfigFormTest, AToolboxFileThatCannotBeImportedShowsTheErrorAndChangesNothing)
{
  const std::string fileName = (fFolder.Path() / "huge.dpx").string();
  std::ofstream(fileName) << "[Logic.Core1]\n0x0001=Core 1\n";
  std::filesystem::resize_file(fileName, DHDECPMaxToolboxExportSize + 1);  // sparse: no disk space taken
  auto form = Open();
  auto chooseFile = [&](QDialog& ioDialog) {
    Control<QLineEdit>(ioDialog, "fileNameEdit").setText(QString::fromStdString(fileName));
    ioDialog.accept();
  };
  EXPECT_EQ(AnsweringDialogs({chooseFile, ExpectMessage(QString::fromStdString("Cannot read file \"" + fileName +
                                                                                   "\". File too large"))},
                             [&] { Control<QPushButton>(*form, "btnToolboxImport").click(); }),
            0u);
  EXPECT_EQ(Text(*form, "vstLogics", 4, 1), "Mic On");
  EXPECT_TRUE(form->isVisible());
}

TEST_F(DHDECPConnectionConfigFormTest, ToolboxImportAsksForFileAndCoreAndFillsTheGrids)
{
  const std::string fileName = (fFolder.Path() / "studio.dpx").string();
  std::ofstream(fileName) << "[Logic.Core1]\n0x0001=Core 1\n[Logic.Core2]\n0x0002=Talk\n"
                          << "[Audio.Core2]\n0x00000002=Mic Right;mono\n0x00000009=New\n";
  auto form = Open();
  auto chooseFile = [&](QDialog& ioDialog) {
    auto* dialog = qobject_cast<QFileDialog*>(&ioDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->defaultSuffix(), "dpx");
    EXPECT_EQ(dialog->nameFilters().first(), "Ext. DHD AudioID/LogicID Export (*.dpx)");
    // The typed name, as the operator would enter it: the folder listing loads in the background.
    Control<QLineEdit>(ioDialog, "fileNameEdit").setText(QString::fromStdString(fileName));
    ioDialog.accept();
  };
  auto& button = Control<QPushButton>(*form, "btnToolboxImport");
  EXPECT_EQ(button.text(), "Load Toolbox Data...");

  // Cancelling the device choice changes nothing.
  EXPECT_EQ(AnsweringDialogs({chooseFile,
                              ExpectMessage("This Toolbox project contains multiple devices. Please select the core "
                                            "that corresponds to this connection."),
                              [](QDialog& ioDialog) { ioDialog.reject(); }},
                             [&] { button.click(); }),
            0u);
  EXPECT_EQ(Text(*form, "vstLogics", 4, 1), "Mic On");

  EXPECT_EQ(AnsweringDialogs({chooseFile, ExpectMessage("This Toolbox project contains multiple devices. Please "
                                                        "select the core that corresponds to this connection."),
                              Pick("Select Device", {"Core1", "Core2"}, -1, 1),
                              ExpectMessage("Loaded 3 captions and AudioIDs.")},
                             [&] { button.click(); }),
            0u);
  EXPECT_EQ(Text(*form, "vstLogics", 4, 1), "");
  EXPECT_EQ(Text(*form, "vstLogics", 1, 1), "Talk");
  EXPECT_EQ(Text(*form, "vstChannels", 2, 1), "");
  auto& routing = Model(*form, "vstRouting");
  ASSERT_EQ(routing.rowCount(), 2);
  EXPECT_EQ(Text(*form, "vstRouting", 0, 2), "Mic Right");
  EXPECT_EQ(Text(*form, "vstRouting", 0, 3), "Right mic");  // the operator's description stays
  EXPECT_EQ(Control<QTabBar>(*form, "tcRouting").currentIndex(), 0);
  EXPECT_TRUE(Control<QTreeView>(*form, "vstRouting").isRowHidden(1, {}));  // an input on the outputs tab

  ClickOk(*form);
  EXPECT_EQ(fConfig->LogicConfig[1].Name, "Talk");
  EXPECT_EQ(fConfig->RoutingConfig.size(), 2u);
}
