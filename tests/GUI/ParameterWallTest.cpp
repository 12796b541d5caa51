#include "GUI/ParameterWall.h"

#include "Classes/DateTime.h"

#include <gtest/gtest.h>

#include <QTest>

#include <stdexcept>
#include <string>

namespace {

const QColor Grey(149, 165, 166);
const QColor Green(46, 204, 113);
const QColor Red(231, 76, 60);

TParameterState KnownState(TParameterValue iValue, int64_t iUpdateSeq = 0)
{
  TParameterState state;
  state.CurrentValue = std::move(iValue);
  state.ValueKnown = true;
  state.UpdateSeq = iUpdateSeq;
  return state;
}

struct TileRectCase {
  int Index, SizeX, SizeY, Width, Height;
  QRect Expected;
};

struct TileIndexCase {
  int X, Y, SizeX, SizeY, Width, Height;
  int Expected;
};

// An 8 x 8 wall of 160 x 160 pixels, tiles 1..63 holding "logic/<index>", shown on screen.
class ParameterWallTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    for (int index = 1; index < 64; ++index)
      fWall.SetParameter(index, "logic/" + std::to_string(index));
    fWall.resize(160, 160);
    fWall.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fWall));
  }

  // The colour of a tile as the control shows it, away from its centred label.
  QColor ColorOf(int iIndex) { return fWall.grab().toImage().pixelColor(fWall.GetTileRect(iIndex).topLeft()); }

  TParameterWall fWall{nullptr, 8, 8, "desk1"};
};

}  // namespace

TEST(ParameterWallGeometry, TileRectanglesRoundHalvesToEven)
{
  const TileRectCase cases[] = {
      {3, 2, 2, 100, 100, QRect(QPoint(50, 50), QPoint(99, 99))},
      // 2.5 pixels a tile: the edges 2.5 and 7.5 round to 2 and 8, so the widths are 2, 3, 3, 2.
      {0, 4, 1, 10, 10, QRect(QPoint(0, 0), QPoint(1, 9))},
      {1, 4, 1, 10, 10, QRect(QPoint(2, 0), QPoint(4, 9))},
      {2, 4, 1, 10, 10, QRect(QPoint(5, 0), QPoint(7, 9))},
      {3, 4, 1, 10, 10, QRect(QPoint(8, 0), QPoint(9, 9))},
      {4, 3, 2, 100, 50, QRect(QPoint(33, 25), QPoint(66, 49))},
      {65, 64, 64, 700, 700, QRect(QPoint(11, 11), QPoint(21, 21))},
      {4095, 64, 64, 700, 768, QRect(QPoint(689, 756), QPoint(699, 767))},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TParameterWall::TileRect(c.Index, c.SizeX, c.SizeY, QSize(c.Width, c.Height)), c.Expected)
        << "tile " << c.Index << " of " << c.SizeX << " x " << c.SizeY << " in " << c.Width << " x " << c.Height;
}

TEST(ParameterWallGeometry, TilesFillTheControlWithoutGapsOrOverlap)
{
  const QSize sizes[] = {{700, 700}, {768, 513}, {97, 63}, {64, 64}, {1000, 1001}};
  for (const QSize size : sizes) {
    for (int row = 0; row < 64; ++row) {
      int nextLeft = 0;
      for (int column = 0; column < 64; ++column) {
        const QRect rect = TParameterWall::TileRect(column + row * 64, 64, 64, size);
        ASSERT_EQ(rect.left(), nextLeft) << size.width() << " x " << size.height() << " column " << column;
        ASSERT_GE(rect.width(), size.width() / 64);
        ASSERT_LE(rect.width(), size.width() / 64 + 1);
        nextLeft = rect.right() + 1;
      }
      EXPECT_EQ(nextLeft, size.width());
    }
    const QRect last = TParameterWall::TileRect(64 * 64 - 1, 64, 64, size);
    EXPECT_EQ(last.bottom(), size.height() - 1);
    EXPECT_EQ(TParameterWall::TileRect(64, 64, 64, size).top(),
              TParameterWall::TileRect(0, 64, 64, size).bottom() + 1);
  }
}

TEST(ParameterWallGeometry, TileUnderAPoint)
{
  const TileIndexCase cases[] = {
      {0, 0, 64, 64, 700, 700, 0},
      {10, 10, 64, 64, 700, 700, 0},
      {11, 11, 64, 64, 700, 700, 65},
      {699, 699, 64, 64, 700, 700, 4095},
      {60, 10, 3, 2, 100, 50, 1},
      {99, 49, 3, 2, 100, 50, 5},
      // Outside the control: the nearest tile of the row or column, never a tile of another row.
      {-5, 20, 64, 64, 700, 700, 64},
      {750, 20, 64, 64, 700, 700, 127},
      {20, 900, 64, 64, 700, 700, 4033},
      {-1, -1, 64, 64, 700, 700, 0},
      // A control without area.
      {0, 0, 64, 64, 0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TParameterWall::TileIndexAt(QPoint(c.X, c.Y), c.SizeX, c.SizeY, QSize(c.Width, c.Height)),
              c.Expected)
        << "(" << c.X << ", " << c.Y << ") in " << c.Width << " x " << c.Height;
}

TEST_F(ParameterWallTest, TileColourFollowsTheState)
{
  struct Case {
    const char* Name;
    TParameterState State;
    QColor Expected;
  };
  const Case cases[] = {
      {"true", KnownState(true), Green},
      {"false", KnownState(false), Red},
      {"unknown", TParameterState(), Grey},
      {"integer 1", KnownState(1), Green},
      {"integer 0", KnownState(0), Red},
      {"string true", KnownState("true"), Green},
  };
  EXPECT_EQ(ColorOf(9), Grey);
  for (const auto& c : cases) {
    fWall.ParameterStateReceived("logic/9", c.State);
    EXPECT_EQ(ColorOf(9), c.Expected) << c.Name;
  }
  // Only that tile changed; tile 0 has no parameter and stays grey.
  EXPECT_EQ(ColorOf(8), Grey);
  EXPECT_EQ(ColorOf(10), Grey);
  EXPECT_EQ(ColorOf(0), Grey);
}

TEST_F(ParameterWallTest, ParametersNotOnTheWallChangeNothing)
{
  fWall.ParameterStateReceived("logic/9", KnownState(true));
  const QImage before = fWall.grab().toImage();
  fWall.ParameterStateReceived("logic/64", KnownState(false));
  fWall.ParameterStateReceived("logic/0", KnownState(false));
  fWall.ParameterInfoReceived(TParameterInfo("logic/64", "Logic 64", "", TParameterValueDefinition::NewBoolean(), {}));
  EXPECT_EQ(fWall.grab().toImage(), before);
}

TEST_F(ParameterWallTest, StatesReceivedBeforeTheFirstPaintShowAfterIt)
{
  TParameterWall wall(nullptr, 4, 4, "desk1");
  wall.SetParameter(5, "logic/5");
  wall.ParameterStateReceived("logic/5", KnownState(true));
  wall.resize(40, 40);
  EXPECT_EQ(wall.grab().toImage().pixelColor(wall.GetTileRect(5).center()), Green);
}

TEST_F(ParameterWallTest, ReassigningATileForgetsItsValueAndItsOldParameter)
{
  fWall.ParameterStateReceived("logic/9", KnownState(true));
  ASSERT_EQ(ColorOf(9), Green);

  fWall.SetParameter(9, "mixer/1");
  EXPECT_EQ(ColorOf(9), Grey);
  EXPECT_EQ(fWall.Tile(9).ID, "mixer/1");
  fWall.ParameterStateReceived("logic/9", KnownState(false));
  EXPECT_EQ(ColorOf(9), Grey);
  fWall.ParameterStateReceived("mixer/1", KnownState(false));
  EXPECT_EQ(ColorOf(9), Red);

  // The freed ID may go to another tile.
  fWall.SetParameter(0, "logic/9");
  fWall.ParameterStateReceived("logic/9", KnownState(true));
  EXPECT_EQ(ColorOf(0), Green);
}

TEST_F(ParameterWallTest, AStateOlderThanTheTilesChangesNothing)
{
  fWall.ParameterStateReceived("logic/9", KnownState(true, 5));
  fWall.ParameterStateReceived("logic/9", KnownState(false, 4));  // overtaken on its way
  EXPECT_EQ(ColorOf(9), Green);
  fWall.ParameterStateReceived("logic/9", KnownState(false, 5));
  EXPECT_EQ(ColorOf(9), Red);

  // The sequence number went with the tile's former parameter.
  fWall.SetParameter(9, "mixer/1");
  fWall.ParameterStateReceived("mixer/1", KnownState(true, 1));
  EXPECT_EQ(ColorOf(9), Green);
}

TEST_F(ParameterWallTest, BadAssignmentsFailAndChangeNothing)
{
  EXPECT_THROW(fWall.SetParameter(-1, "x"), std::out_of_range);
  EXPECT_THROW(fWall.SetParameter(64, "x"), std::out_of_range);
  try {
    fWall.SetParameter(2, "logic/3");
    FAIL() << "a second tile took logic/3";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Duplicates not allowed");
  }
  EXPECT_EQ(fWall.Tile(2).ID, "logic/2");
  fWall.ParameterStateReceived("logic/3", KnownState(true));
  EXPECT_EQ(ColorOf(3), Green);
  EXPECT_EQ(ColorOf(2), Grey);
  // Assigning a tile its own ID again is no duplicate.
  EXPECT_NO_THROW(fWall.SetParameter(3, "logic/3"));
}

TEST(ParameterWallLabels, AppearOnTilesAtLeastTwelvePixelsHigh)
{
  TParameterWall wall(nullptr, 64, 64, "desk1");
  const struct {
    int Height;
    bool Labels;
  } cases[] = {{700, false}, {767, false}, {768, true}, {1024, true}};
  for (const auto& c : cases) {
    wall.resize(700, c.Height);
    wall.grab();
    EXPECT_EQ(wall.WallLabels(), c.Labels) << c.Height;
  }
}

TEST_F(ParameterWallTest, OneTileRedrawnLooksLikeTheWholeWallRedrawn)
{
  fWall.grab();
  ASSERT_TRUE(fWall.WallLabels());  // 20 pixels a tile
  fWall.ParameterStateReceived("logic/5", KnownState(true));
  fWall.ParameterStateReceived("logic/10", KnownState(false));
  const QImage oneTileAtATime = fWall.grab().toImage();

  // Tile 0 stays grey with its label; the assignment only makes the next paint redraw every tile.
  fWall.SetParameter(0, "logic/0");
  EXPECT_EQ(fWall.grab().toImage(), oneTileAtATime);
}

TEST_F(ParameterWallTest, HintShowsIndexSummaryStateAndTime)
{
  fWall.ParameterInfoReceived(
      TParameterInfo("logic/5", "Logic 5", "Mic on", TParameterValueDefinition::NewBoolean(), {}));
  EXPECT_EQ(fWall.GetTileHint(5), "5 - Logic 5 (Mic on)\nState: ");

  TParameterState state = KnownState(true);
  ASSERT_TRUE(TryEncodeDateTime(2026, 3, 12, 14, 5, 9, 0, state.StateUpdated));
  fWall.ParameterStateReceived("logic/5", state);
  EXPECT_EQ(fWall.GetTileHint(5), QString::fromStdString("5 - Logic 5 (Mic on)\nState: true\nUpdated: " +
                                                         DateTimeToLocaleText(state.StateUpdated)));

  // Without a summary the index stands alone.
  fWall.ParameterStateReceived("logic/6", KnownState(false));
  EXPECT_EQ(fWall.GetTileHint(6), "6\nState: false");
}

TEST_F(ParameterWallTest, HoveringAnAssignedTileSetsTheHintAndOthersKeepIt)
{
  const QString hintOf5 = fWall.GetTileHint(5);
  QTest::mouseMove(&fWall, fWall.GetTileRect(5).center());
  EXPECT_EQ(fWall.toolTip(), hintOf5);

  QTest::mouseMove(&fWall, fWall.GetTileRect(0).center());
  EXPECT_EQ(fWall.toolTip(), hintOf5);

  QTest::mouseMove(&fWall, fWall.GetTileRect(63).center());
  EXPECT_EQ(fWall.toolTip(), fWall.GetTileHint(63));
}
