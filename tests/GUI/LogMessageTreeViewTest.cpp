#include "GUI/LogMessageTreeView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <string>

namespace {

TLogMessage Line(std::string iText) { return TLogMessage(TLogLevel::llInfo, "Desk", std::move(iText)); }

class LogMessageTreeViewTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    fView.resize(600, 200);
    fView.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fView));
  }

  void AddLines(int iCount, bool iAutoScroll = true)
  {
    for (int i = 0; i < iCount; ++i)
      fView.AddLog(Line("line " + std::to_string(fNext++)), iAutoScroll);
    QApplication::processEvents();
  }

  QScrollBar& Bar() { return *fView.verticalScrollBar(); }

  TLogMessageTreeView fView;
  int fNext = 0;
};

}  // namespace

TEST_F(LogMessageTreeViewTest, HasTheColumnWidthsAndAFlatList)
{
  const int widths[] = {120, 100, 150, 800};
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(fView.header()->sectionSize(column), widths[column]);
  EXPECT_FALSE(fView.rootIsDecorated());
  EXPECT_FALSE(fView.header()->isHidden());
  EXPECT_EQ(fView.MaxEntries(), 1000);
}

TEST_F(LogMessageTreeViewTest, NewEntriesScrollIntoViewOnlyWhenAtTheEnd)
{
  AddLines(100);
  ASSERT_GT(Bar().maximum(), 0);
  EXPECT_EQ(Bar().value(), Bar().maximum());

  AddLines(50);
  EXPECT_EQ(Bar().value(), Bar().maximum());

  Bar().setValue(10);
  AddLines(50);
  EXPECT_EQ(Bar().value(), 10);

  // Without autoscroll even a view at its end stays.
  Bar().setValue(Bar().maximum());
  const int end = Bar().value();
  AddLines(20, false);
  EXPECT_EQ(Bar().value(), end);
}

TEST_F(LogMessageTreeViewTest, TruncateKeepsMaxEntries)
{
  fView.SetMaxEntries(30);
  AddLines(45);
  fView.Truncate();
  ASSERT_EQ(fView.Model().rowCount(), 30);
  EXPECT_EQ(fView.Model().Message(0).Text, "line 15");
}

TEST_F(LogMessageTreeViewTest, FilteringHidesEntriesThatDoNotMatch)
{
  fView.AddLog(Line("Fader open"), true);
  fView.AddLog(Line("Mic muted"), true);
  fView.SetSearchTerms("fader");
  fView.SetFilterResults(true);
  EXPECT_FALSE(fView.isRowHidden(0, {}));
  EXPECT_TRUE(fView.isRowHidden(1, {}));

  fView.AddLog(Line("Mic open"), true);
  EXPECT_TRUE(fView.isRowHidden(2, {}));

  // Clearing the search shows every entry again, also while filtering is on.
  fView.SetSearchTerms("");
  for (int row = 0; row < 3; ++row)
    EXPECT_FALSE(fView.isRowHidden(row, {}));

  fView.SetSearchTerms("mic");
  fView.SetFilterResults(false);
  for (int row = 0; row < 3; ++row)
    EXPECT_FALSE(fView.isRowHidden(row, {}));
}

TEST_F(LogMessageTreeViewTest, SearchNextWalksMatchesAndWraps)
{
  for (const char* text : {"alpha", "fader 1", "beta", "fader 2"})
    fView.AddLog(Line(text), false);
  fView.SetSearchTerms("fader");

  fView.SearchNext();
  EXPECT_EQ(fView.currentIndex().row(), 1);
  fView.SearchNext();
  EXPECT_EQ(fView.currentIndex().row(), 3);
  fView.SearchNext();
  EXPECT_EQ(fView.currentIndex().row(), 1);
  EXPECT_EQ(fView.selectionModel()->selectedRows().size(), 1);

  // Only the focused entry matches: the focus stays.
  fView.SetSearchTerms("beta");
  fView.selectionModel()->setCurrentIndex(fView.Model().index(2, 0), QItemSelectionModel::ClearAndSelect);
  fView.SearchNext();
  EXPECT_EQ(fView.currentIndex().row(), 2);
}

TEST_F(LogMessageTreeViewTest, CopyReplacesTheClipboardWithTheSelectedLines)
{
  auto* old = new QMimeData;
  old->setData("Pellucor_Parameter", "stale");
  QApplication::clipboard()->setMimeData(old);

  fView.AddLog(Line("first"), false);
  fView.AddLog(Line("second"), false);
  fView.AddLog(Line("third"), false);
  fView.selectionModel()->select(fView.Model().index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  fView.selectionModel()->select(fView.Model().index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  fView.CopySelection();

  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_FALSE(data->hasFormat("Pellucor_Parameter"));
  const QString expected = QString::fromStdString(fView.Model().Message(2).ToString()) + "\n" +
                           QString::fromStdString(fView.Model().Message(0).ToString()) + "\n";
  EXPECT_EQ(data->text(), expected);
}
