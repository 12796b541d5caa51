/*
 * Saves a tree's column widths, order and sorting to an INI section and loads them back. Each test
 * starts from the same four-column state, into which loading merges what the section holds.
 * Unusable entries leave the present value in place, and a section without widths is refused as a
 * whole.
 */
#include "Classes/TreeColumnState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TTreeColumnState FourColumns()
{
  TTreeColumnState state;
  // The third column is hidden yet has a width, which shows what saving does with it.
  state.Columns = {{100, true}, {50, true}, {70, false}, {30, true}};
  state.Order = {0, 1, 2, 3};
  state.ShowsSortGlyphs = true;
  state.SortColumn = 1;
  state.SortDirection = TSortDirection::sdAscending;
  return state;
}

}  // namespace

TEST(TreeColumnState, RoundTrip)
{
  TTreeColumnState saved = FourColumns();
  saved.Order = {3, 0, 2, 1};
  saved.SortDirection = TSortDirection::sdDescending;
  TIniFile ini;
  SaveTreeColumnState(ini, "StatusParameterColumns Desk 1", saved);
  // A hidden column is written as width 0, so its 70 is not saved.
  EXPECT_EQ(ini.GetText(),
            "[StatusParameterColumns Desk 1]\nColumnWidths=100,50,0,30\nColumnOrder=3,0,2,1\n"
            "SortColumn=1\nSortDirection=Descending\n");

  TTreeColumnState loaded = FourColumns();
  ASSERT_TRUE(LoadTreeColumnState(ini, "StatusParameterColumns Desk 1", loaded));
  EXPECT_EQ(loaded.Order, saved.Order);
  EXPECT_EQ(loaded.SortDirection, TSortDirection::sdDescending);
  EXPECT_FALSE(loaded.Columns[2].Visible);
  EXPECT_EQ(loaded.Columns[0].Width, 100);
}

TEST(TreeColumnState, OddTextsChangeOnlyWhatTheyCan)
{
  TIniFile ini;
  // With four columns, the entries past the fourth are ignored: the widths 99 and 99, and 1, 0, 3
  // in the order. Column 2 moves to the front and the rest keep their former sequence 0, 1, 3.
  ini.SetText("[Log]\nColumnWidths=120,x,0,40,99,99\nColumnOrder=2,9,-1,,1,0,3\nSortColumn=7\nSortDirection=Up\n"
              "[NoSort]\nColumnWidths=10\n[Empty]\nColumnWidths=\nColumnOrder=3,2,1,0\n");
  TTreeColumnState state = FourColumns();
  ASSERT_TRUE(LoadTreeColumnState(ini, "Log", state));
  EXPECT_EQ(state.Columns[0].Width, 120);
  EXPECT_EQ(state.Columns[1].Width, 50);  // not a number: kept
  EXPECT_TRUE(state.Columns[1].Visible);
  EXPECT_FALSE(state.Columns[2].Visible);
  EXPECT_EQ(state.Columns[3].Width, 40);
  EXPECT_EQ(state.Order, (std::vector<int>{2, 0, 1, 3}));  // only position 0 names a column
  EXPECT_EQ(state.SortColumn, 1);                         // 7 names no column
  EXPECT_EQ(state.SortDirection, TSortDirection::sdAscending);

  state = FourColumns();
  ASSERT_TRUE(LoadTreeColumnState(ini, "NoSort", state));
  EXPECT_EQ(state.SortDirection, TSortDirection::sdDescending);  // missing: descending
  EXPECT_EQ(state.SortColumn, 1);

  const TTreeColumnState before = FourColumns();
  state = before;
  // Without widths the valid ColumnOrder is not applied either.
  EXPECT_FALSE(LoadTreeColumnState(ini, "Empty", state));
  EXPECT_FALSE(LoadTreeColumnState(ini, "Missing", state));
  EXPECT_EQ(state.Order, before.Order);
  EXPECT_EQ(state.Columns[2].Visible, before.Columns[2].Visible);
}
