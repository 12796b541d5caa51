#include "GUI/LogMessageModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QColor>

#include <string>
#include <vector>

namespace {

TLogMessage Line(std::string iText, TLogLevel iLevel = TLogLevel::llInfo)
{
  return TLogMessage(iLevel, "Desk 1", std::move(iText));
}

QString TextAt(const TLogMessageModel& iModel, int iRow, int iColumn)
{
  return iModel.data(iModel.index(iRow, iColumn), Qt::DisplayRole).toString();
}

}  // namespace

TEST(LogMessageModelTest, ShowsTheFourColumnsWithLevelCaptions)
{
  TLogMessageModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const std::vector<TLogMessage> lines = {Line("Link up", TLogLevel::llWarning)};
  model.Append(lines);

  ASSERT_EQ(model.columnCount(), 4);
  const QStringList captions = {"Time", "Level", "Origin", "Message"};
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), captions[column]);
  EXPECT_EQ(TextAt(model, 0, 0), QString::fromStdString(DateTimeToLocaleText(lines[0].Timestamp)));
  EXPECT_EQ(TextAt(model, 0, 1), "Warning");
  EXPECT_EQ(TextAt(model, 0, 2), "Desk 1");
  EXPECT_EQ(TextAt(model, 0, 3), "Link up");
}

TEST(LogMessageModelTest, TruncateKeepsTheNewestEntries)
{
  TLogMessageModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  std::vector<TLogMessage> lines;
  for (int i = 0; i < 1500; ++i)
    lines.push_back(Line("line " + std::to_string(i)));
  model.Append(lines);

  model.Truncate(1000);
  ASSERT_EQ(model.rowCount(), 1000);
  EXPECT_EQ(TextAt(model, 0, 3), "line 500");
  EXPECT_EQ(TextAt(model, 999, 3), "line 1499");

  model.Truncate(1000);
  EXPECT_EQ(model.rowCount(), 1000);
}

TEST(LogMessageModelTest, SearchMatchesEveryWordInAnyOrderAndCase)
{
  TLogMessageModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  model.Append(std::vector<TLogMessage>{Line("Fader ON AIR"), Line("fader off"), Line("Mic on air")});

  model.SetSearchTerms("  air   FADER ");
  EXPECT_TRUE(model.Matches(0));
  EXPECT_FALSE(model.Matches(1));
  EXPECT_FALSE(model.Matches(2));
  EXPECT_EQ(model.data(model.index(0, 3), Qt::BackgroundRole).value<QColor>(), QColor(241, 196, 15));
  EXPECT_FALSE(model.data(model.index(1, 3), Qt::BackgroundRole).isValid());

  // A line added while searching gets its flag at once.
  model.Append(std::vector<TLogMessage>{Line("AIR on fader 2")});
  EXPECT_TRUE(model.Matches(3));

  model.SetSearchTerms("");
  for (int row = 0; row < model.rowCount(); ++row) {
    EXPECT_FALSE(model.Matches(row));
    EXPECT_FALSE(model.data(model.index(row, 0), Qt::BackgroundRole).isValid());
  }
}
