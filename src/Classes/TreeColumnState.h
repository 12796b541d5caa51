#pragma once

#include "Classes/IniFile.h"
#include "EnumHelpers.h"

#include <cstdint>
#include <string_view>
#include <vector>

enum class TSortDirection : uint8_t { sdAscending, sdDescending };

template <>
struct TEnumInfo<TSortDirection> {
  static constexpr std::string_view Prefix = "sd";
  static constexpr TEnumItem<TSortDirection> Items[] = {
      {.Value = TSortDirection::sdAscending, .Key = "Ascending"},
      {.Value = TSortDirection::sdDescending, .Key = "Descending"},
  };
};

// The layout of a tree's column header, as a window reads it from its header and applies it.
struct TTreeColumnState {
  struct TColumn {
    int Width = 0;
    bool Visible = true;
  };
  std::vector<TColumn> Columns;  // by column index
  std::vector<int> Order;        // for each display position from the left, the column index shown there
  bool ShowsSortGlyphs = false;  // only then the sort column and direction are kept
  int SortColumn = -1;           // -1 for none
  TSortDirection SortDirection = TSortDirection::sdAscending;
};

// Writes "ColumnWidths" (0 for a hidden column) and "ColumnOrder", each a list separated by ",",
// and with sort glyphs "SortColumn" and "SortDirection".
void SaveTreeColumnState(TIniFile& ioIni, std::string_view iSection, const TTreeColumnState& iState);
// False, changing nothing, when "ColumnWidths" is missing or empty. Otherwise applies the listed
// widths to the first columns (a width that is not a number keeps the column's width, 0 hides
// it), moves each column listed in "ColumnOrder" to its position (entries that name no column
// are skipped), and with sort glyphs reads the sort column (one that names no column is
// skipped) and the direction (missing: "Descending"; another text keeps it). Extra list entries
// are ignored.
bool LoadTreeColumnState(const TIniFile& iIni, std::string_view iSection, TTreeColumnState& ioState);
