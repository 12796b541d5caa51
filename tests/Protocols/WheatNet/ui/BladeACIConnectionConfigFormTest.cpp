/*
 * Opens the real configuration dialog on a Blade ACI configuration and operates it as a user
 * would: through its edits, grids, buttons and message boxes, found by their control names.
 * Changes reach the configuration when OK is clicked, so the tests read it afterwards. The tests
 * that ask the device run the fake Blade on a second thread, because the dialog blocks while it
 * waits for the reply.
 */
#include "Protocols/WheatNet/ui/BladeACIConnectionConfigForm.h"

#include "Classes/Engine.h"
#include "Fixtures/FakeBlade.h"
#include "GUI/BuiltinForms.h"
#include "GUI/Control.h"
#include "GUI/ModalDialog.h"
#include "GUI/ShowConfigForm.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <iostream>
#include <memory>
#include <thread>

namespace {

using enum TSlioMode;
using enum TSlioDirection;

// Prepares a configuration with recognisable values that point at the fake Blade. The dialog works
// on this same object, so a test compares fConfig directly after OK.
class BladeACIConnectionConfigFormTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    RegisterBuiltinForms();
    fConfig->Host = "127.0.0.1";
    fConfig->Port = fBlade.Port();
    fConfig->KeepaliveInterval = 12;
    // More than the grid's 192 rows on purpose: the field must show and save this number
    // unchanged, while the grid stops at 192.
    fConfig->SLIOCount = 250;
    fConfig->LIOCount = 4;
    fConfig->UtilityMixerCount = 2;
    fConfig->SLIOConfig[4] = {smPulse, sdInput, "Jingle"};
    fConfig->LIOConfig[0] = {smTally, sdOutput, "Door"};
  }

  std::unique_ptr<TBaseConnectionConfigForm> Open() { return ShowConfigForm(fEngine, *fConfig); }

  static QAbstractItemModel& Model(QWidget& iForm, const char* iGrid)
  {
    return *Control<QTreeView>(iForm, iGrid).model();
  }
  // Joins the cells of a row as the grid displays them, for example "5|Pulse|Input|Jingle".
  static QString Row(QWidget& iForm, const char* iGrid, int iRow)
  {
    const QAbstractItemModel& model = Model(iForm, iGrid);
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
      cells << model.index(iRow, column).data().toString();
    return cells.join('|');
  }
  static bool Greyed(QWidget& iForm, const char* iGrid, int iRow)
  {
    // Looks at the mode column. A row in use may supply no foreground at all, in which case the
    // variant is invalid and the row counts as not greyed.
    const QVariant foreground = Model(iForm, iGrid).index(iRow, 1).data(Qt::ForegroundRole);
    return foreground.isValid() && foreground.value<QBrush>().color() ==
                                       QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
  }
  static QString Text(QWidget& iForm, const char* iEdit) { return Control<QLineEdit>(iForm, iEdit).text(); }
  static void SetText(QWidget& iForm, const char* iEdit, const QString& iText)
  {
    Control<QLineEdit>(iForm, iEdit).setText(iText);
  }
  static void ClickOk(QWidget& iForm) { Control<QPushButton>(iForm, "btnOk").click(); }

  // Clicks "Retrieve from Device" while the Blade takes the link and does what iDevice says.
  void RetrieveFromBlade(QWidget& iForm, const std::function<void(FakeBlade&)>& iDevice)
  {
    // The click below returns after the query has finished, so the device's side cannot run on the
    // same thread.
    std::thread device([&] {
      fBlade.Accept();
      iDevice(fBlade);
    });
    Control<QPushButton>(iForm, "btnRetrieveProperties").click();
    // Joined before the test goes on, so fBlade is not used from two threads at once and the
    // captures are still alive.
    device.join();
  }

  FakeBlade fBlade;
  TempFolder fFolder;
  // Initialised from fFolder, which must therefore be declared before it.
  TEngine fEngine{fFolder.Path().string() + "/"};
  std::unique_ptr<TBladeACIConnectionConfigData> fConfig = std::make_unique<TBladeACIConnectionConfigData>();
};

}  // namespace

TEST_F(BladeACIConnectionConfigFormTest, ShowsTheSettingsAndSavesTheOperatorsChanges)
{
  auto form = Open();
  auto& pages = Control<QTabWidget>(*form, "pcMain");
  EXPECT_EQ(pages.tabText(1), "SLIO");
  EXPECT_EQ(pages.tabText(2), "LIO");
  EXPECT_EQ(Text(*form, "edKeepaliveInterval"), "12");
  EXPECT_EQ(Text(*form, "edSLIOCount"), "250");
  EXPECT_EQ(Text(*form, "edLIOCount"), "4");
  EXPECT_EQ(Text(*form, "edUtilityMixerCount"), "2");
  EXPECT_EQ(Control<QPushButton>(*form, "btnRetrieveProperties").text(), "Retrieve from Device");
  // The pictures are left beside the test program for a person to look at; the test itself only
  // demands that saving works.
  const QString shot = QCoreApplication::applicationDirPath() + QStringLiteral("/BladeACIConnectionConfigForm.png");
  ASSERT_TRUE(form->grab().save(shot));
  std::cout << "Blade ACI dialog screenshot: " << shot.toStdString() << std::endl;

  auto& slio = Model(*form, "vstSLIOConfig");
  // The grids list the full range of signals whatever the counts say; the counts merely grey rows
  // out.
  EXPECT_EQ(slio.rowCount(), 192);
  EXPECT_EQ(Model(*form, "vstLIOConfig").rowCount(), 48);
  EXPECT_EQ(slio.headerData(3, Qt::Horizontal).toString(), "Description");
  EXPECT_EQ(Row(*form, "vstSLIOConfig", 4), "5|Pulse|Input|Jingle");
  EXPECT_EQ(Row(*form, "vstLIOConfig", 0), "1|Tally|Output|Door");
  // The first column is the signal number, which follows from the row and cannot be edited.
  EXPECT_FALSE(slio.flags(slio.index(4, 0)) & Qt::ItemIsEditable);

  // Edits go through the model with the captions a user would pick, and not with enum values.
  EXPECT_TRUE(slio.setData(slio.index(5, 1), "Tally", Qt::EditRole));
  EXPECT_TRUE(slio.setData(slio.index(5, 2), "Output", Qt::EditRole));
  EXPECT_TRUE(slio.setData(slio.index(5, 3), "On air", Qt::EditRole));
  // The call still reports success. Captions are matched by case, so row 4 is expected to remain
  // Pulse after OK.
  EXPECT_TRUE(slio.setData(slio.index(4, 1), "tally", Qt::EditRole));  // no caption: the mode stays
  pages.setCurrentIndex(1);
  const QString slioShot =
      QCoreApplication::applicationDirPath() + QStringLiteral("/BladeACIConnectionConfigForm-SLIO.png");
  ASSERT_TRUE(form->grab().save(slioShot));
  std::cout << "Blade ACI dialog SLIO page screenshot: " << slioShot.toStdString() << std::endl;

  SetText(*form, "edLIOCount", "6");
  SetText(*form, "edKeepaliveInterval", "");  // not a number: the interval stays
  ClickOk(*form);
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(fConfig->KeepaliveInterval, 12);
  // Saved as typed and not cut to 192; limiting the number is left to the code that uses it.
  EXPECT_EQ(fConfig->SLIOCount, 250);
  EXPECT_EQ(fConfig->LIOCount, 6);
  EXPECT_EQ(fConfig->UtilityMixerCount, 2);
  EXPECT_EQ(fConfig->SLIOConfig[4], (TBladeLogicConfig{smPulse, sdInput, "Jingle"}));
  EXPECT_EQ(fConfig->SLIOConfig[5], (TBladeLogicConfig{smTally, sdOutput, "On air"}));
  EXPECT_EQ(fConfig->LIOConfig[0], (TBladeLogicConfig{smTally, sdOutput, "Door"}));

  // The count saved survives a restart: the type declares the LIO signals in use up to it.
  TBladeACIConnectionConfigData restarted;
  // Passes the saved settings through their stored form into a fresh object, as a restart would.
  restarted.SetConfig(fConfig->GetConfig());
  EXPECT_EQ(restarted.LIOCount, 6);
  size_t lios = 0;
  for (const TParameterInfo& info : restarted.EnumerateParameters())
    lios += info.ID.starts_with("lio/");
  // Six LIOs are counted, but only LIO 1 has a mode other than Disabled, so one parameter is
  // declared.
  EXPECT_EQ(lios, 1u);
}

TEST_F(BladeACIConnectionConfigFormTest, GreysTheRowsFromTheCountOnAndSavesCountsThatAreNoNumbersAsZero)
{
  auto form = Open();
  struct TCase {
    const char* Count;
    int FirstGreyedSLIO;  // 192: none
  };
  // With "7" the rows 0 to 6 stay normal and row 7 is the first grey one. An empty field and "x"
  // count as 0 and grey every row. The "192" case comes last because its value is the one saved
  // below.
  for (const TCase& c : {TCase{"250", 192}, TCase{"7", 7}, TCase{"0", 0}, TCase{"", 0}, TCase{"x", 0},
                         TCase{"192", 192}}) {
    SetText(*form, "edSLIOCount", c.Count);
    SetText(*form, "edLIOCount", c.Count);
    // The first and last row, and the two on either side of the limit for a count of 7.
    for (int row : {0, 6, 7, 191})
      EXPECT_EQ(Greyed(*form, "vstSLIOConfig", row), row >= c.FirstGreyedSLIO) << c.Count << " row " << row;
    // Row 47 is LIO 48, the last one: it stays normal for 250 and 192 and turns grey for the
    // smaller counts.
    EXPECT_EQ(Greyed(*form, "vstLIOConfig", 47), c.FirstGreyedSLIO <= 47) << c.Count;
  }
  SetText(*form, "edUtilityMixerCount", "x");
  ClickOk(*form);
  EXPECT_EQ(fConfig->SLIOCount, 192);
  // It was 2 before, so the zero shows that the invalid text was saved and not skipped, unlike an
  // invalid keep-alive interval.
  EXPECT_EQ(fConfig->UtilityMixerCount, 0);
}

// Works with the live cell editors instead of the model, since an edit still open when OK is
// clicked must not be lost.
TEST_F(BladeACIConnectionConfigFormTest, EditsModesAndDirectionsInPlaceAndKeepsAnEditInProgressOnOk)
{
  auto form = Open();
  Control<QTabWidget>(*form, "pcMain").setCurrentIndex(1);
  auto& grid = Control<QTreeView>(*form, "vstSLIOConfig");
  const QModelIndex mode = grid.model()->index(0, 1);
  grid.setCurrentIndex(mode);  // the focused cell goes into edit mode at once
  // Lets pending events run before the editor is looked up.
  QApplication::processEvents();
  auto* combo = qobject_cast<QComboBox*>(grid.indexWidget(mode));
  ASSERT_NE(combo, nullptr);
  // Not editable, so a user cannot type a mode that does not exist.
  EXPECT_FALSE(combo->isEditable());
  QStringList items;
  for (int i = 0; i < combo->count(); ++i)
    items << combo->itemText(i);
  EXPECT_EQ(items, (QStringList{"Disabled", "Tally", "Pulse"}));
  // Entry 2 is "Pulse". The choice is checked through the model only after the focus has moved on.
  combo->setCurrentIndex(2);

  const QModelIndex direction = grid.model()->index(0, 2);
  grid.setCurrentIndex(direction);  // leaving the cell ends its editing
  QApplication::processEvents();
  EXPECT_EQ(grid.model()->index(0, 1).data().toString(), "Pulse");
  combo = qobject_cast<QComboBox*>(grid.indexWidget(direction));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 2);
  // An unconfigured signal starts as an input.
  EXPECT_EQ(combo->currentText(), "Input");
  combo->setCurrentText("Output");

  // Typing a description and confirming at once, in both grids.
  const QModelIndex description = grid.model()->index(0, 3);
  // Moving on also ends the direction's editing, which stores "Output".
  grid.setCurrentIndex(description);
  QApplication::processEvents();
  auto* edit = qobject_cast<QLineEdit*>(grid.indexWidget(description));
  ASSERT_NE(edit, nullptr);
  edit->setText("Typed");
  // The description editor is left as it is, neither confirmed nor followed by another cell of its
  // grid, so its text has to survive the change of page.
  Control<QTabWidget>(*form, "pcMain").setCurrentIndex(2);
  auto& lioGrid = Control<QTreeView>(*form, "vstLIOConfig");
  const QModelIndex lioDescription = lioGrid.model()->index(2, 3);
  lioGrid.setCurrentIndex(lioDescription);
  QApplication::processEvents();
  auto* lioEdit = qobject_cast<QLineEdit*>(lioGrid.indexWidget(lioDescription));
  ASSERT_NE(lioEdit, nullptr);
  lioEdit->setText("Studio door");
  // OK comes while the LIO editor is still open and must store its text first.
  ClickOk(*form);
  EXPECT_EQ(fConfig->SLIOConfig[0], (TBladeLogicConfig{smPulse, sdOutput, "Typed"}));
  EXPECT_EQ(fConfig->LIOConfig[2].Description, "Studio door");
}

TEST_F(BladeACIConnectionConfigFormTest, RetrievesTheCountsFromTheDevice)
{
  auto form = Open();
  // The configuration holds 2 utility mixers, so a field that was merely left alone would still
  // show "2".
  fBlade.Properties = {{"MODEL", "BLADE-3"}, {"SLIO", "128"}, {"LIO", "12"}};  // no utility mixer count
  RetrieveFromBlade(*form, [](FakeBlade& ioBlade) { EXPECT_EQ(ioBlade.ReadLine(), "<SYS?>"); });
  EXPECT_EQ(Text(*form, "edSLIOCount"), "128");
  EXPECT_EQ(Text(*form, "edLIOCount"), "12");
  // A count the device does not report empties its field and does not keep the old number.
  EXPECT_EQ(Text(*form, "edUtilityMixerCount"), "");
  // The retrieved count takes effect on the grid at once: with 128, row 127 is the last in use and
  // row 128 the first grey one.
  EXPECT_TRUE(Greyed(*form, "vstSLIOConfig", 128));
  EXPECT_FALSE(Greyed(*form, "vstSLIOConfig", 127));
}

TEST_F(BladeACIConnectionConfigFormTest, ShowsWhyTheDeviceCouldNotBeAskedAndKeepsTheFields)
{
  auto form = Open();
  QString shown;
  // Has to be called before the click: the message box is modal, so the click does not return
  // until something closes it. The handler stores the text and then accepts the box to let the
  // test go on.
  const auto answer = [&] {
    WhenModalDialogShows([&](QDialog& ioDialog) {
      shown = static_cast<QMessageBox&>(ioDialog).text();
      ioDialog.accept();
    });
  };

  // An empty port fails before a link is opened, so this part needs no device thread.
  SetText(*form, "edPort", "");
  answer();
  Control<QPushButton>(*form, "btnRetrieveProperties").click();
  EXPECT_EQ(shown, "'' is not a valid integer value");

  // Restored so that the second attempt reaches the device and fails on its reply.
  SetText(*form, "edPort", QString::number(fBlade.Port()));
  answer();
  RetrieveFromBlade(*form, [](FakeBlade& ioBlade) {
    // Takes the query without the fake's automatic answer, which leaves the malformed line below
    // as the only reply.
    ioBlade.Device().ReadLine();
    ioBlade.Send("not a message");
  });
  EXPECT_EQ(shown, "Syntax error");
  // Both counts still show the configured values: a failed query must not clear or change fields.
  EXPECT_EQ(Text(*form, "edSLIOCount"), "250");
  EXPECT_EQ(Text(*form, "edUtilityMixerCount"), "2");
}
