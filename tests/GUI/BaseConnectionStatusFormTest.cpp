/*
 * Runs a connection's status window against a test engine: the tests publish parameter states and
 * log lines on the message bus and check what the window shows, which actions it enables and what
 * it writes to the clipboard, the bus and the ini file. Messages arrive asynchronously, so a test
 * waits for the sequence number published last, or for the expected row order, before it checks
 * anything. Where a test should not depend on the refresh timer's own pace, it runs the timer's
 * work directly through Refresh.
 */
#include "GUI/BaseConnectionStatusForm.h"

#include "Classes/Clipboard.h"
#include "Classes/Globals.h"
#include "Classes/PersistentStorage.h"
#include "GUI/LogMessageTreeView.h"
#include "GUI/ModalDialog.h"
#include "GUI/ParameterImages.h"
#include "GUI/StatusFormTestBed.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

// The name is also spelled out in expected values such as "desk1/channel/1/label" and the ini
// section "StatusForm desk1", so those must change together with it.
constexpr char Desk[] = "desk1";
// Bus messages reach the window through its event loop; loaded CI machines under sanitizers may
// take long, so every wait is generous.
constexpr int WaitMs = 30000;

// The default, invalid parent stands for the top level. If the model returns an invalid index,
// data() is an empty variant and the text is empty, so a missing row shows up as a failed
// comparison.
QString TextOf(const QAbstractItemModel& iModel, int iRow, const QModelIndex& iParent = {}, int iColumn = 0)
{
  return iModel.index(iRow, iColumn, iParent).data().toString();
}

// Column 0 of every top-level row, top to bottom.
QStringList TopLevelTexts(const QAbstractItemModel& iModel)
{
  QStringList texts;
  for (int row = 0; row < iModel.rowCount(); ++row)
    texts << TextOf(iModel, row);
  return texts;
}

// iName must be the object name of an action somewhere below the form, because the search result
// is dereferenced directly.
QAction& ActionOf(const QWidget& iForm, const char* iName) { return *iForm.findChild<QAction*>(iName); }

// Selects and focuses the parameter's row.
void Focus(TStatusFormTestBed& ioBed, const std::string& iPath)
{
  // ClearAndSelect drops any earlier selection and Rows covers all columns, so exactly this row
  // stays selected. Tests that need more rows add them afterwards with select(), which leaves the
  // current index where it is.
  ioBed.Tree().selectionModel()->setCurrentIndex(ioBed.Model().IndexOfParameter(iPath),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Declares through the engine's parameter cache, from where the window hears of it later. Callers
// wait for the row or for a state before they use the parameter.
void DeclareParameter(TStatusFormTestBed& ioBed, const std::string& iPath, TParameterValueDefinition iDefinition,
                      TParameterFlags iFlags)
{
  ioBed.Engine->ParameterCache().DeclareDynamicParameter(Desk, TParameterInfo(iPath, "", "", iDefinition, iFlags));
}

// Waits until the window holds the parameter with the state of that sequence number.
bool WaitForState(const TStatusFormTestBed& iBed, const std::string& iPath, int64_t iSeq)
{
  // qWaitFor handles events between its polls, which lets the window receive messages at all. The
  // node is looked up afresh on each poll, since rows may come or move meanwhile.
  return QTest::qWaitFor([&] {
    const TParameterNodeData* data = iBed.Model().NodeData(iBed.Model().IndexOfParameter(iPath));
    // Null node data counts as not arrived yet. The number must match exactly, so pass the last
    // one published for this path: if a higher one replaced it first, the wait would run into its
    // timeout.
    return data && data->State.UpdateSeq == iSeq;
  }, WaitMs);
}

// Runs what the refresh timer runs on its next tick.
void Refresh(QWidget& ioForm) { QMetaObject::invokeMethod(ioForm.findChild<QTimer*>("timSort"), "timeout"); }

// Copies of a QIcon share one cache key, so equal keys identify the same image without comparing
// pixels.
qint64 ImageKey(const QVariant& iDecoration) { return iDecoration.value<QIcon>().cacheKey(); }

// A subclass as a connection type registers it: one page more, and the parameter hooks counted.
class TExtendedStatusForm : public TBaseConnectionStatusForm {
public:
  using TBaseConnectionStatusForm::TBaseConnectionStatusForm;
  // Counts only state messages of the window's own connection, each after the base class has
  // handled it.
  int StateChanges = 0;

protected:
  // The base runs first and the page is added after it, which leaves "Wall" as the last tab, at
  // index 2 in the registry test.
  void FormCreate() override
  {
    TBaseConnectionStatusForm::FormCreate();
    // addTab makes the tab widget the parent of the new page, so nobody else has to delete it.
    PageControl()->addTab(new QWidget, "Wall");
  }
  void HandleParameterStateChange(const TParameterStateChangeMessage& iMessage) override
  {
    TBaseConnectionStatusForm::HandleParameterStateChange(iMessage);
    if (iMessage.Connection == ConnectionID())
      ++StateChanges;
  }
};

}  // namespace

TEST(BaseConnectionStatusFormTest, ShowsTheOuterTextUntilTheFirstParameterArrives)
{
  TStatusFormTestBed bed;
  // With Channels at 0 the connection brings no parameters of its own, so the rows in such tests
  // come only from what the test publishes or declares.
  bed.AddConnection(Desk, NewPersistentObject()->SetNumber("Channels", 0));
  TBaseConnectionStatusForm& form = bed.Open(Desk);
  auto* outer = form.findChild<QWidget*>("pnlParametersOuter");
  EXPECT_EQ(outer->findChild<QLabel*>()->text(), "This connection does not currently expose any parameters.");
  // isHidden reports only the panel's own flag. isVisible would also be false as long as the
  // window around it is not shown.
  EXPECT_TRUE(form.findChild<QWidget*>("pnlParametersInner")->isHidden());

  // A parameter nobody declared still shows, described as a dynamic one.
  bed.PublishState(Desk, "mic/1/on", TParameterValue(true), 1);
  ASSERT_TRUE(WaitForState(bed, "mic/1/on", 1));
  EXPECT_FALSE(form.findChild<QWidget*>("pnlParametersInner")->isHidden());
  const QModelIndex index = bed.Model().IndexOfParameter("mic/1/on");
  EXPECT_EQ(bed.Model().NodeData(index)->ParameterInfo.Flags, TParameterInfo::CreateForDynamic("mic/1/on").Flags);
}

TEST(BaseConnectionStatusFormTest, TreeModeGroupsByPathAndListModeKeepsValuesAndFocus)
{
  TStatusFormTestBed bed;
  bed.AddConnection(Desk, NewPersistentObject()->SetNumber("Channels", 0));
  TBaseConnectionStatusForm& form = bed.Open(Desk);
  auto* tabs = form.findChild<QTabBar*>("tsDisplayMode");
  // Tab 1 is the tree and tab 0 the list.
  tabs->setCurrentIndex(1);
  ASSERT_EQ(form.DisplayMode(), TParameterDisplayMode::pdmTree);
  EXPECT_TRUE(bed.Tree().rootIsDecorated());

  bed.PublishState(Desk, "a/b/c", TParameterValue("x"), 1);
  bed.PublishState(Desk, "a/d", TParameterValue(int64_t(5)), 2);
  ASSERT_TRUE(WaitForState(bed, "a/d", 2));
  // Brings the rows up to date now, so the checks below need not wait for the timer.
  Refresh(form);

  const TParameterTreeModel& model = bed.Model();
  // The two paths share the prefix "a" and so make a single top-level row: a holds the folder b,
  // which holds c, and beside b the parameter d.
  ASSERT_EQ(model.rowCount(), 1);
  const QModelIndex a = model.index(0, 0);
  EXPECT_EQ(a.data().toString(), "a");
  EXPECT_EQ(model.NodeData(a)->NodeType, TParameterNodeType::ntPrefix);
  EXPECT_EQ(ImageKey(a.data(Qt::DecorationRole)), ParameterImage(TParameterImage::piFolder).cacheKey());
  ASSERT_EQ(model.rowCount(a), 2);
  EXPECT_EQ(TextOf(model, 0, a), "b");  // folders before parameters
  EXPECT_EQ(TextOf(model, 1, a), "d");
  EXPECT_EQ(TextOf(model, 0, model.index(0, 0, a)), "c");

  // The selection stays among the siblings of the node selected first.
  Focus(bed, "a/b/c");
  // c lies under b while d lies directly under a, so they are not siblings. Adding d must leave
  // only c selected, reported with the connection name in front.
  bed.Tree().selectionModel()->select(model.IndexOfParameter("a/d"),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_EQ(form.GetSelectedParameterPaths(), std::vector<std::string>{"desk1/a/b/c"});

  Focus(bed, "a/d");
  // Switching the mode rearranges the rows, so the focus on a/d has to follow the parameter rather
  // than a row position.
  tabs->setCurrentIndex(0);
  EXPECT_EQ(form.DisplayMode(), TParameterDisplayMode::pdmList);
  EXPECT_FALSE(bed.Tree().rootIsDecorated());
  ASSERT_EQ(model.rowCount(), 2);
  // In list mode a row shows the whole path, not just its last part. Each entry joins path and
  // value, as in "a/d=5".
  QStringList rows;
  for (int row = 0; row < 2; ++row)
    rows << TextOf(model, row) + "=" + TextOf(model, row, {}, TParameterTreeModel::colValue);
  EXPECT_EQ(rows, QStringList({"a/d=5", "a/b/c=x"}));  // newest first
  EXPECT_EQ(bed.Tree().currentIndex(), model.IndexOfParameter("a/d"));
  EXPECT_TRUE(bed.Tree().selectionModel()->isRowSelected(bed.Tree().currentIndex().row(), {}));
}

TEST(BaseConnectionStatusFormTest, NewestChangeMovesToTheTopWhenSortedByUpdated)
{
  TStatusFormTestBed bed;
  bed.AddConnection(Desk, NewPersistentObject()->SetNumber("Channels", 0));
  bed.Open(Desk);
  const auto order = [&] { return TopLevelTexts(bed.Model()); };
  for (int i = 1; i <= 3; ++i)
    bed.PublishState(Desk, "p" + std::to_string(i), TParameterValue(int64_t(i)), i);
  // Refresh is not called here, so the window has to put the rows in order by itself.
  EXPECT_TRUE(QTest::qWaitFor([&] { return order() == QStringList({"p3", "p2", "p1"}); }, WaitMs));

  // Number 4 is above 3, the highest so far, so p1 goes from the bottom to the top while p3 and p2
  // keep their order.
  bed.PublishState(Desk, "p1", TParameterValue(int64_t(10)), 4);
  EXPECT_TRUE(QTest::qWaitFor([&] { return order() == QStringList({"p1", "p3", "p2"}); }, WaitMs));
}

// Reports may overtake each other on their way: the window keeps the newest by sequence number, as
// the parameter cache does, whether it was open all along or opened between the two reports.
TEST(BaseConnectionStatusFormTest, KeepsTheNewestStateAsTheParameterCacheDoes)
{
  struct TCase {
    const char* Name;
    int64_t FirstSeq;
    const char* First;
    int64_t SecondSeq;
    const char* Second;
    const char* Shown;
  };
  // A report is dropped only if its number is lower than the one held: 4 after 5 is ignored, while
  // a second 5 replaces the first.
  const TCase cases[] = {
      {"overtaken", 5, "newer", 4, "older", "newer"},
      {"in order", 4, "older", 5, "newer", "newer"},
      {"same number", 5, "first", 5, "second", "second"},
  };
  TStatusFormTestBed bed;
  bed.AddConnection(Desk, NewPersistentObject()->SetNumber("Channels", 0));
  // Waits until the engine's parameter cache, not the window, holds the state with this number.
  const auto cached = [&](const std::string& iPath, int64_t iSeq) {
    return QTest::qWaitFor([&] {
      TParameterState state;
      return bed.Engine->ParameterCache().TryGetParameterState(Desk, iPath, state) && state.UpdateSeq == iSeq;
    }, WaitMs);
  };
  // Numbers for the "last" marker run on through all six rounds, from 101 to 106, so a marker left
  // from an earlier round cannot end a wait too soon.
  int64_t lastSeq = 100;
  for (const bool openedBetween : {false, true})
    for (const TCase& c : cases) {
      // Each round uses a path of its own, such as "overtaken/open all along". The engine and its
      // cache live through all rounds, and a state left under a reused path would falsify the
      // comparison.
      const std::string path = std::string(c.Name) + (openedBetween ? "/opened between" : "/open all along");
      if (!openedBetween)
        bed.Open(Desk);
      bed.PublishState(Desk, path, TParameterValue(c.First), c.FirstSeq);
      if (openedBetween) {
        // The first report must be in the cache before the window opens. Otherwise the window
        // might receive both reports live and the case would equal the other one.
        ASSERT_TRUE(cached(path, c.FirstSeq));
        bed.Open(Desk);
      }
      bed.PublishState(Desk, path, TParameterValue(c.Second), c.SecondSeq);
      bed.PublishState(Desk, "last", TParameterValue(int64_t(0)), ++lastSeq);  // delivered after the two
      // Waiting for the path's own number would not do: in the overtaken case it is 5 both before
      // and after the second report. Window and cache take messages independently, so the marker
      // is awaited in both.
      ASSERT_TRUE(WaitForState(bed, "last", lastSeq));
      ASSERT_TRUE(cached("last", lastSeq));

      const QModelIndex value = bed.Model().IndexOfParameter(path).siblingAtColumn(TParameterTreeModel::colValue);
      EXPECT_EQ(value.data().toString().toStdString(), c.Shown) << path;
      TParameterState state;
      ASSERT_TRUE(bed.Engine->ParameterCache().TryGetParameterState(Desk, path, state));
      EXPECT_EQ(state.CurrentValue.ToString(), c.Shown) << path;
    }
}

TEST(BaseConnectionStatusFormTest, HeaderClickSortsInNaturalOrderWithCaseAndLeadingZerosDeciding)
{
  TStatusFormTestBed bed;
  bed.AddConnection(Desk, NewPersistentObject()->SetNumber("Channels", 0));
  bed.Open(Desk);
  const auto order = [&] { return TopLevelTexts(bed.Model()); };
  // Digits compare as numbers, so ch2 comes before ch10. Among equals, more leading zeros come
  // first, ch01 before ch1, and upper case comes before lower case, Ch2 before ch2.
  const QStringList natural({"ch01", "ch1", "Ch2", "ch2", "ch10"});
  int64_t seq = 0;
  for (const QString& path : natural)
    bed.PublishState(Desk, path.toStdString(), TParameterValue(int64_t(1)), ++seq);
  // Newest first, so the rows that differ only in case or leading zeros stand the wrong way round.
  ASSERT_TRUE(QTest::qWaitFor([&] { return order() == QStringList({"ch10", "ch2", "Ch2", "ch1", "ch01"}); }, WaitMs));
  // Setting the indicator emits the same header signal as a user's click. The order is checked
  // right after it without a wait, so the sorting has to be done within that signal.
  bed.Tree().header()->setSortIndicator(TParameterTreeModel::colParameter, Qt::AscendingOrder);
  EXPECT_EQ(order(), natural);
}

TEST(BaseConnectionStatusFormTest, RefreshRepaintsOnlyTheChangedRowsWhenTheOrderStays)
{
  TStatusFormTestBed bed;
  // Six channels give the rows channel/1/label to channel/6/label, at positions 0 to 5 once sorted
  // by path.
  bed.AddConnection(Desk, NewPersistentObject()->SetNumber("Channels", 6));
  TBaseConnectionStatusForm& form = bed.Open(Desk);
  // Sorted by path, a new value does not move its row. Sorted by update time, each change would
  // reorder the list and force a new layout.
  bed.Tree().header()->setSortIndicator(TParameterTreeModel::colParameter, Qt::AscendingOrder);
  form.findChild<QTimer*>("timSort")->stop();  // one refresh, run below, takes all four changes
  // The spies start after the sorting above, so its layout change is not counted.
  QSignalSpy repainted(&bed.Model(), &QAbstractItemModel::dataChanged);
  QSignalSpy relaid(&bed.Model(), &QAbstractItemModel::layoutChanged);
  int64_t seq = 0;
  // Channel 3 changes twice and is published last, so waiting for its number 4 means the other
  // changes have been sent before it.
  for (const int channel : {2, 3, 5, 3})
    bed.PublishState(Desk, "channel/" + std::to_string(channel) + "/label", TParameterValue("x"), ++seq);
  ASSERT_TRUE(WaitForState(bed, "channel/3/label", seq));
  Refresh(form);

  QStringList ranges;
  for (const QList<QVariant>& signal : repainted) {
    const auto first = signal[0].value<QModelIndex>();
    const auto last = signal[1].value<QModelIndex>();
    ranges << QString("%1-%2 %3-%4").arg(first.row()).arg(last.row()).arg(first.column()).arg(last.column());
  }
  // Channels 2, 3 and 5 are rows 1, 2 and 4. Neighbouring rows join into one signal, 1-2, row 4
  // gets its own, and the double change of channel 3 causes no extra repaint. Each range spans
  // columns 0 to 3.
  EXPECT_EQ(ranges, QStringList({"1-2 0-3", "4-4 0-3"}));
  EXPECT_EQ(relaid.count(), 0);
}

TEST(BaseConnectionStatusFormTest, CopyPathAndCopyValue)
{
  TStatusFormTestBed bed;
  bed.AddConnection(Desk);
  TBaseConnectionStatusForm& form = bed.Open(Desk);
  // The row exists as soon as the window opens, since the connection brings its labels with it, so
  // no wait is needed.
  Focus(bed, "channel/1/label");
  EXPECT_TRUE(ActionOf(form, "acCopyPath").isEnabled());
  EXPECT_FALSE(ActionOf(form, "acCopyValue").isEnabled());  // no value known yet

  // Ctrl+C in the list is "Copy Path". A shortcut only fires in the active window; the window is
  // made active at once rather than whenever the platform gets round to it.
  form.show();
  QApplication::setActiveWindow(&form);
  bed.Tree().setFocus();
  ASSERT_EQ(QApplication::focusWidget(), &bed.Tree());
  QTest::keyClick(&bed.Tree(), Qt::Key_C, Qt::ControlModifier);
  const QMimeData* data = QApplication::clipboard()->mimeData();
  EXPECT_EQ(data->text(), "desk1/channel/1/label");
  const QByteArray utf16 = data->data(ParameterClipboardFormat);
  // Guards the length below: with no bytes, size / 2 - 1 would be -1, which fromUtf16 takes as
  // "read up to a terminator".
  ASSERT_GE(utf16.size(), 2);
  // The last 16-bit unit is left out as the terminator. A JSON text of 5 characters takes 12
  // bytes, and 12 / 2 - 1 gives 5 again.
  const QString json = QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2 - 1);
  const IPersistentArrayPtr paths = ParsePersistentJSON(json.toStdString())->AsArray();
  ASSERT_EQ(paths->GetCount(), 1);
  EXPECT_EQ(paths->GetItem(0)->AsString()->GetValue(), "desk1/channel/1/label");

  bed.PublishState(Desk, "channel/1/label", TParameterValue("On Air"), 1);
  ASSERT_TRUE(WaitForState(bed, "channel/1/label", 1));
  Refresh(form);
  ASSERT_TRUE(ActionOf(form, "acCopyValue").isEnabled());
  ActionOf(form, "acCopyValue").trigger();
  EXPECT_EQ(QApplication::clipboard()->mimeData()->text(), "On Air");
  // Copying a value replaces the clipboard content as a whole, so the path list from the earlier
  // copy must be gone.
  EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasFormat(ParameterClipboardFormat));
}

TEST(BaseConnectionStatusFormTest, SetValuePublishesARequestOnlyForWritableParameters)
{
  TStatusFormTestBed bed;
  bed.AddConnection(Desk);
  // The receiver's callback does not run in step with the test, so requests is changed and read
  // only through this object. Both are declared before the receiver that refers to them and
  // therefore outlive it.
  TWaitable signal;
  std::vector<TSetParameterValueMessage> requests;
  TSimpleMQThreadReceiver connection(bed.Engine->MessageBus());
  connection.SubscribeData<TSetParameterValueMessage>([&](TSimpleMQReceiver&, const TSetParameterValueMessage& iRequest) {
    signal.Change([&] { requests.push_back(iRequest); });
  });
  TBaseConnectionStatusForm& form = bed.Open(Desk);
  // Readable but not writable, in contrast to the connection's labels.
  DeclareParameter(bed, "meter", TParameterValueDefinition::NewFloat(), {TParameterFlag::tsCanRead});
  ASSERT_TRUE(QTest::qWaitFor([&] { return bed.Model().IndexOfParameter("meter").isValid(); }, WaitMs));

  Focus(bed, "channel/1/label");
  ASSERT_TRUE(ActionOf(form, "acSetValue").isEnabled());
  QString title;
  // Must be set up before the action is triggered: the modal dialog runs its own event loop, and
  // trigger() returns only once the dialog is closed. The title is copied because the dialog is no
  // longer at hand afterwards.
  WhenModalDialogShows([&](QDialog& iDialog) {
    title = iDialog.windowTitle();
    iDialog.findChild<QLineEdit*>("edValueString")->setText("Presenter");
    iDialog.findChild<QPushButton*>("btnOk")->click();
  });
  ActionOf(form, "acSetValue").trigger();
  EXPECT_EQ(title, "Label 1");
  ASSERT_TRUE(signal.WaitFor([&] { return !requests.empty(); }));
  // Takes a copy under the same protection, so the checks below need no further access to the
  // shared list.
  const TSetParameterValueMessage request = signal.Read([&] { return requests.front(); });
  EXPECT_EQ(request.Connection, Desk);
  EXPECT_EQ(request.Parameter, "channel/1/label");
  EXPECT_EQ(request.Value.ToString(), "Presenter");
  EXPECT_EQ(request.Value.ValueType, TParameterValueType::pvtString);
  EXPECT_EQ(request.Description, "");

  Focus(bed, "meter");
  EXPECT_FALSE(ActionOf(form, "acSetValue").isEnabled());
  EXPECT_TRUE(ActionOf(form, "acCopyPath").isEnabled());
  // A dialog that opened would run its event loop and meet this timer there.
  bool dialogShown = false;
  QTimer::singleShot(0, &form, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      dialogShown = true;
      dialog->reject();
    }
  });
  // A double click reaches the window without passing through the disabled action, so it needs a
  // check of its own.
  emit bed.Tree().doubleClicked(bed.Model().IndexOfParameter("meter"));
  // If no dialog opened, the timer is still pending. It fires here, while dialogShown, which it
  // captures by reference, still exists.
  QCoreApplication::processEvents();
  EXPECT_FALSE(dialogShown);
}

TEST(BaseConnectionStatusFormTest, ConverterRuleEntriesNeedTheFlagOfEverySelectedParameter)
{
  TStatusFormTestBed bed;
  bed.AddConnection(Desk);  // two labels, writable only
  TBaseConnectionStatusForm& form = bed.Open(Desk);
  std::vector<std::string> raised;
  // Only the destination entry gets a listener; the source entry stays without one for the last
  // step of this test.
  form.SetOnCreateConverterRuleDestination(
      [&](QObject*, const std::vector<std::string>& iPaths) { raised = iPaths; });
  DeclareParameter(bed, "meter", TParameterValueDefinition::NewFloat(), {TParameterFlag::tsCanRead});
  ASSERT_TRUE(QTest::qWaitFor([&] { return bed.Model().IndexOfParameter("meter").isValid(); }, WaitMs));
  QAction& asSource = ActionOf(form, "acCreateConverterRuleSource");
  QAction& asDestination = ActionOf(form, "acCreateConverterRuleDestination");

  // Channel 2 is selected before channel 1, and the paths handed to the listener keep that order
  // of selection.
  Focus(bed, "channel/2/label");
  bed.Tree().selectionModel()->select(bed.Model().IndexOfParameter("channel/1/label"),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_FALSE(asSource.isEnabled());
  ASSERT_TRUE(asDestination.isEnabled());
  EXPECT_FALSE(ActionOf(form, "acCopyPath").isEnabled());  // only for exactly one
  asDestination.trigger();
  EXPECT_EQ(raised, (std::vector<std::string>{"desk1/channel/2/label", "desk1/channel/1/label"}));

  // Now two write-only labels and one read-only meter are selected. Neither flag is shared by all
  // three, so both entries go off.
  bed.Tree().selectionModel()->select(bed.Model().IndexOfParameter("meter"),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  EXPECT_FALSE(asSource.isEnabled());
  EXPECT_FALSE(asDestination.isEnabled());
  Focus(bed, "meter");
  EXPECT_TRUE(asSource.isEnabled());
  asSource.trigger();  // nobody listens: nothing happens
}

TEST(BaseConnectionStatusFormTest, WarningStripPerConnectionState)
{
  struct TCase {
    const char* Name;
    IPersistentObjectPtr Config;
    bool Start;
    // When false, Colour and Text are not compared and may stay empty.
    bool Visible;
    QColor Colour;
    std::string Text;
  };
  // The stopped case has to stay first, because the wait below uses its text to tell whether the
  // strip has changed.
  const TCase cases[] = {
      {"stopped", NewPersistentObject(), false, true, QApplication::palette().color(QPalette::Button),
       "The connection is currently stopped. Please click Start to enabled it."},
      {"not connected", NewPersistentObject()->SetBoolean("Connected", false), true, true, QColor(255, 165, 0),
       "The device is not currently connected! Please check error log for details."},
      {"connected", NewPersistentObject(), true, false, {}, ""},
      {"error", NewPersistentObject()->SetString("FailStart", "Connection refused"), true, true, QColor(255, 0, 0),
       "Error starting device: Connection refused"},
  };
  TStatusFormTestBed bed;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bed.AddConnection(c.Name, c.Config);
    TBaseConnectionStatusForm& form = bed.Open(c.Name);
    auto* strip = form.findChild<QLabel*>("pnlWarning");
    if (c.Start) {
      // Until the start arrives, the strip still shows the stopped text. The wait therefore ends
      // when the strip is hidden, as for "connected", or shows another text.
      bed.Engine->StartConnection(c.Name);
      // The window learns of the start from the bus.
      ASSERT_TRUE(QTest::qWaitFor([&] { return strip->isHidden() || strip->text().toStdString() != cases[0].Text; }, WaitMs));
    }
    EXPECT_EQ(strip->isHidden(), !c.Visible);
    if (c.Visible) {
      EXPECT_EQ(strip->text().toStdString(), c.Text);
      // name() reduces both colours to the form "#ffa500", so only red, green and blue count, not
      // how the QColor was made.
      EXPECT_EQ(strip->palette().color(QPalette::Window).name().toStdString(), c.Colour.name().toStdString());
    }
  }
}

TEST(BaseConnectionStatusFormTest, ValueColumnShowsBooleanSquaresAndFlagImages)
{
  struct TCase {
    const char* Path;
    TParameterFlags Flags;
    TParameterValue Value;
    TParameterImage FlagImage;
    std::optional<TParameterImage> ValueImage;
  };
  // The coloured square depends on the value's type: the integer 1 and the string "true" get none.
  // A parameter without any flag shows the read-only image.
  const TCase cases[] = {
      {"on", {TParameterFlag::tsCanRead, TParameterFlag::tsCanWrite}, TParameterValue(true),
       TParameterImage::piReadWrite, TParameterImage::piTrue},
      {"off", {TParameterFlag::tsCanWrite}, TParameterValue(false), TParameterImage::piWriteOnly,
       TParameterImage::piFalse},
      {"level", {TParameterFlag::tsCanRead}, TParameterValue(int64_t(1)), TParameterImage::piReadOnly, std::nullopt},
      {"none", {}, TParameterValue("true"), TParameterImage::piReadOnly, std::nullopt},
  };
  TStatusFormTestBed bed;
  bed.AddConnection(Desk, NewPersistentObject()->SetNumber("Channels", 0));
  bed.Open(Desk);
  int64_t seq = 0;
  for (const TCase& c : cases) {
    DeclareParameter(bed, c.Path, TParameterValueDefinition(c.Value.ValueType), c.Flags);
    bed.PublishState(Desk, c.Path, c.Value, ++seq);
  }
  // "none" is published last, so once its state is there the earlier ones have been taken too.
  ASSERT_TRUE(WaitForState(bed, "none", seq));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    const QModelIndex index = bed.Model().IndexOfParameter(c.Path);
    EXPECT_EQ(ImageKey(index.data(Qt::DecorationRole)), ParameterImage(c.FlagImage).cacheKey());
    const QVariant valueImage = index.siblingAtColumn(TParameterTreeModel::colValue).data(Qt::DecorationRole);
    if (c.ValueImage)
      EXPECT_EQ(ImageKey(valueImage), ParameterImage(*c.ValueImage).cacheKey());
    else
      EXPECT_FALSE(valueImage.isValid());
    EXPECT_FALSE(index.siblingAtColumn(TParameterTreeModel::colUpdated).data().toString().isEmpty());
  }
}

TEST(BaseConnectionStatusFormTest, KeepsDisplayModeAndColumnsPerConnection)
{
  TStatusFormTestBed bed;
  bed.AddConnection(Desk);
  bed.AddConnection("desk2");
  bed.Open(Desk).findChild<QTabBar*>("tsDisplayMode")->setCurrentIndex(1);
  // 222 differs from the default of 300 checked below, so a restored width cannot be mistaken for
  // an untouched one.
  bed.Tree().header()->resizeSection(TParameterTreeModel::colDescription, 222);
  // Destroys the window, by which time its settings must be in the ini file.
  bed.Form.reset();
  EXPECT_EQ(IniFile().ReadString("StatusForm desk1", "DisplayMode", ""), "Tree");

  TBaseConnectionStatusForm& reopened = bed.Open(Desk);
  EXPECT_EQ(reopened.DisplayMode(), TParameterDisplayMode::pdmTree);
  EXPECT_EQ(reopened.findChild<QTabBar*>("tsDisplayMode")->currentIndex(), 1);
  EXPECT_EQ(bed.Model().DisplayMode(), TParameterDisplayMode::pdmTree);
  EXPECT_EQ(bed.Tree().header()->sectionSize(TParameterTreeModel::colDescription), 222);

  // The second connection has stored nothing, so it must open with the defaults and take over
  // neither the tree mode nor the width of desk1.
  TBaseConnectionStatusForm& other = bed.Open("desk2");
  EXPECT_EQ(other.DisplayMode(), TParameterDisplayMode::pdmList);
  EXPECT_EQ(bed.Tree().header()->sectionSize(TParameterTreeModel::colDescription), 300);
}

TEST(BaseConnectionStatusFormTest, TakesOnlyItsOwnConnectionsMessages)
{
  TStatusFormTestBed bed;
  bed.AddConnection(Desk, NewPersistentObject()->SetNumber("Channels", 0));
  bed.AddConnection("desk2", NewPersistentObject()->SetNumber("Channels", 0));
  TBaseConnectionStatusForm& form = bed.Open(Desk);
  // With this box ticked, value changes also appear in the log, which yields the line "gain -> 3".
  form.findChild<QCheckBox*>("cbParameterLog")->setChecked(true);
  bed.Publisher->PublishData(TLogMessage(TLogLevel::llInfo, "desk2", "other line"));
  bed.PublishState("desk2", "foreign", TParameterValue(int64_t(1)), 1);
  bed.Publisher->PublishData(TLogMessage(TLogLevel::llInfo, Desk, "own line"));
  bed.PublishState(Desk, "gain", TParameterValue(int64_t(3)), 2);
  // The foreign messages were published before this state, so by now they would have shown up if
  // the window took them.
  ASSERT_TRUE(WaitForState(bed, "gain", 2));

  EXPECT_FALSE(bed.Model().IndexOfParameter("foreign").isValid());
  const TLogMessageModel& log = form.findChild<TLogMessageTreeView*>()->Model();
  QStringList lines;
  for (int row = 0; row < log.rowCount(); ++row)
    lines << log.index(row, TLogMessageModel::colMessage).data().toString();
  EXPECT_EQ(lines, QStringList({"own line", "gain -> 3"}));
  EXPECT_TRUE(form.findChild<TLogMessageTreeView*>()->isColumnHidden(TLogMessageModel::colOrigin));
}

TEST(BaseConnectionStatusFormTest, RegistryFindsTheExactTypesWindowElseTheBase)
{
  // Registered before the window opens, since Open has to find the class for the connection's
  // type.
  TBaseConnectionStatusForm::Register<TFakeConnectionConfigData, TExtendedStatusForm>();
  TStatusFormTestBed bed;
  bed.AddConnection(Desk);
  // FindFormClass returns a pointer to the creating function, so comparing pointers tells which
  // window class would be built. A type nobody registered falls back to the base window.
  EXPECT_EQ(TBaseConnectionStatusForm::FindFormClass("FakeDevice"),
            &TBaseConnectionStatusForm::CreateForm<TExtendedStatusForm>);
  EXPECT_EQ(TBaseConnectionStatusForm::FindFormClass("Other"),
            &TBaseConnectionStatusForm::CreateForm<TBaseConnectionStatusForm>);

  // A cast to a reference throws std::bad_cast if another window class was created, which fails
  // the test at this point.
  auto& form = dynamic_cast<TExtendedStatusForm&>(bed.Open(Desk));
  const auto* pages = form.findChild<QTabWidget*>("pcMain");
  ASSERT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->tabText(2), "Wall");
  bed.PublishState(Desk, "gain", TParameterValue(int64_t(3)), 1);
  ASSERT_TRUE(WaitForState(bed, "gain", 1));
  // One state was published for this connection, so the overridden hook must have run for it
  // exactly once.
  EXPECT_EQ(form.StateChanges, 1);
}
