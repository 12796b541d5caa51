// A connection's status window is built when its page is first shown, and runs its timers only
// while it is shown.

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QTimer>

#include "Classes/Engine.h"
#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQReceiver.h"
#include "GUI/BaseConnectionStatusForm.h"
#include "GUI/MainFormTestBed.h"
#include "GUI/ParameterTreeModel.h"

namespace {

constexpr int WaitMs = 30000;  // generous for sanitizer builds on a busy machine

TParameterState StateOf(TParameterValue iValue, int64_t iSeq)
{
  TParameterState state;
  state.CurrentValue = std::move(iValue);
  state.ValueKnown = true;
  state.StateUpdated = Now();
  state.UpdateSeq = iSeq;
  return state;
}

// Every row's texts, top to bottom.
std::vector<QStringList> Rows(const QAbstractItemModel& iModel)
{
  std::vector<QStringList> rows;
  for (int row = 0; row < iModel.rowCount(); ++row) {
    QStringList texts;
    for (int column = 0; column < iModel.columnCount(); ++column)
      texts << iModel.index(row, column).data().toString();
    rows.push_back(texts);
  }
  return rows;
}

QTreeView& ParametersOf(const TBaseConnectionStatusForm& iForm) { return *iForm.findChild<QTreeView*>("vstParameters"); }

// Selects the rows of the paths as a person does (click, then Ctrl+click) and tells which of the
// list's commands are enabled then.
QString EnabledCommands(TBaseConnectionStatusForm& ioForm, const std::vector<std::string>& iPaths)
{
  QTreeView& view = ParametersOf(ioForm);
  const auto& model = dynamic_cast<const TParameterTreeModel&>(*view.model());
  Qt::KeyboardModifiers modifiers;
  for (const std::string& path : iPaths) {
    const QModelIndex index = model.IndexOfParameter(path);
    view.scrollTo(index);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.visualRect(index).center());
    modifiers = Qt::ControlModifier;
  }
  QStringList enabled;
  for (const char* name : {"acCopyPath", "acCopyValue", "acSetValue", "acCreateConverterRuleSource",
                           "acCreateConverterRuleDestination"})
    if (ioForm.findChild<QAction*>(name)->isEnabled())
      enabled << name;
  return enabled.join(' ');
}

TBaseConnectionStatusForm* ShownStatusForm(QStackedWidget& iPages)
{
  return iPages.currentWidget()->findChild<TBaseConnectionStatusForm*>();
}

}  // namespace

// The window built when the operator first selects the connection shows what one built at the
// start and kept up to date from the bus shows, and its selection enables the same commands.
TEST_F(TMainFormTest, AStatusWindowBuiltOnFirstShowingMatchesOneBuiltAtStart)
{
  Open({Connection("a", "Desk A", false), Connection("b", "Desk B", false)});
  Form().show();
  EXPECT_TRUE(Form().findChildren<TBaseConnectionStatusForm*>().isEmpty()) << "nothing shown, nothing built";

  TEngine& engine = Form().Engine();
  const std::unique_ptr<TBaseConnectionStatusForm> atStart =
      TBaseConnectionStatusForm::FindFormClass("EngineFake")(nullptr, engine, "a");
  atStart->show();
  {
    TSimpleMQThreadReceiver device(engine.MessageBus());
    device.PublishData(TParameterStateChangeMessage("a", "channel/1/level", StateOf(TParameterValue(-6.5), 1)));
    device.PublishData(TParameterStateChangeMessage("a", "mic/1/on", StateOf(TParameterValue(true), 2)));
    device.PublishData(TParameterStateChangeMessage("b", "mic/9/on", StateOf(TParameterValue(false), 3)));
  }
  const auto cached = [&] {
    TParameterState state;
    return engine.ParameterCache().TryGetParameterState("a", "mic/1/on", state);
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return cached() && ParametersOf(*atStart).model()->rowCount() == 3; }, WaitMs));

  Select({"a"});
  TBaseConnectionStatusForm* onFirstShowing = ShownStatusForm(Pages());
  ASSERT_NE(onFirstShowing, nullptr);
  EXPECT_EQ(Form().findChildren<TBaseConnectionStatusForm*>().size(), 1) << "only the shown one is built";
  ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(*ParametersOf(*atStart).model()).front()[0] == "mic/1/on"; }, WaitMs));
  EXPECT_EQ(Rows(*ParametersOf(*onFirstShowing).model()), Rows(*ParametersOf(*atStart).model()));

  const std::vector<std::vector<std::string>> selections = {
      {"mic/1/on"}, {"channel/1/level"}, {"channel/2/level"}, {"mic/1/on", "channel/1/level"}};
  for (const std::vector<std::string>& selection : selections)
    EXPECT_EQ(EnabledCommands(*onFirstShowing, selection), EnabledCommands(*atStart, selection)) << selection.front();
}

// Only the shown window's timers run; one hidden in the meantime shows what changed at once when
// it is shown again.
TEST_F(TMainFormTest, AHiddenStatusWindowsTimersDoNotRun)
{
  Open({Connection("a", "Desk A", false), Connection("b", "Desk B", false)});
  Form().show();
  Select({"a"});
  TBaseConnectionStatusForm* formA = ShownStatusForm(Pages());
  Select({"b"});
  TBaseConnectionStatusForm* formB = ShownStatusForm(Pages());
  ASSERT_NE(formA, nullptr);
  ASSERT_NE(formB, nullptr);
  for (const char* timer : {"timSort", "timLogTruncate"}) {
    EXPECT_FALSE(formA->findChild<QTimer*>(timer)->isActive()) << timer;
    EXPECT_TRUE(formB->findChild<QTimer*>(timer)->isActive()) << timer;
  }

  const QAbstractItemModel& parametersA = *ParametersOf(*formA).model();
  {
    TSimpleMQThreadReceiver device(Form().Engine().MessageBus());
    device.PublishData(TParameterStateChangeMessage("a", "channel/2/level", StateOf(TParameterValue(-1.0), 1)));
  }
  const auto& modelA = dynamic_cast<const TParameterTreeModel&>(parametersA);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const TParameterNodeData* data = modelA.NodeData(modelA.IndexOfParameter("channel/2/level"));
    return data && data->State.UpdateSeq == 1;
  }, WaitMs)) << "the hidden window takes the change";
  QTest::qWait(300);  // three ticks of a sort timer that would run
  EXPECT_EQ(parametersA.index(0, 0).data().toString(), "channel/1/level") << "the hidden window sorted nothing";

  Select({"a"});
  EXPECT_TRUE(formA->findChild<QTimer*>("timSort")->isActive());
  EXPECT_EQ(parametersA.index(0, 0).data().toString(), "channel/2/level") << "newest first as soon as it shows";
}
