#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QTest>
#include <QTreeView>

#include "Fixtures/FakeDHDConsole.h"
#include "GUI/BaseConnectionStatusForm.h"
#include "GUI/BuiltinForms.h"
#include "GUI/MainFormTestBed.h"
#include "Protocols/BuiltinConnectionTypes.h"

namespace {

constexpr int GuiTimeout = 30000;  // ms; generous for sanitizer builds on a busy machine
constexpr FakeDevice::Duration ConsoleTimeout{30000};

// The text of a column in the row of a parameter, or empty while the list has no such row.
QString CellOf(const QAbstractItemModel& iModel, const QString& iParameter, int iColumn)
{
  const QModelIndexList found = iModel.match(iModel.index(0, 0), Qt::DisplayRole, iParameter, 1, Qt::MatchExactly);
  return found.isEmpty() ? QString() : found.first().siblingAtColumn(iColumn).data().toString();
}

// The window follows a console live: what the console reports shows in the connection's status
// window, change after change.
TEST_F(TMainFormTest, ShowsWhatARunningDHDConsoleReports)
{
  RegisterBuiltinConnectionTypes();
  RegisterBuiltinForms();
  FakeDHDConsole console;
  Open({NewPersistentObject()
            ->SetString("Type", "DHDECP")
            ->SetString("ID", "dhd-1")
            ->SetString("Host", "127.0.0.1")
            ->SetNumber("Port", console.Port())
            ->SetBoolean("Enabled", true)});
  Form().show();
  Select({"dhd-1"});
  console.Accept(ConsoleTimeout);
  console.ReadPacket(ConsoleTimeout);  // the level mode

  const auto* status = Pages().currentWidget()->findChild<TBaseConnectionStatusForm*>();
  ASSERT_NE(status, nullptr) << "the selected connection's status window is shown";
  const QAbstractItemModel& parameters = *status->findChild<QTreeView*>("vstParameters")->model();
  const QString level = QStringLiteral("channel/3/level");
  const int valueColumn = 2;

  console.SendLevelReport(16, 3, -1000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !CellOf(parameters, level, valueColumn).isEmpty(); }, GuiTimeout));
  const QString first = CellOf(parameters, level, valueColumn);
  console.SendLevelReport(16, 3, 250);
  EXPECT_TRUE(QTest::qWaitFor([&] { return CellOf(parameters, level, valueColumn) != first; }, GuiTimeout))
      << "the second report replaces " << first.toStdString();
}

}  // namespace
