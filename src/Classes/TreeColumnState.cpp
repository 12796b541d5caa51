/*
 * Keeps a tree's column layout in an ini section and lays it over an existing layout again.
 * Loading treats ioState as the defaults, so the caller fills Columns and Order beforehand;
 * whatever the section lacks or spells wrongly mostly leaves them as they are. A hidden column is
 * saved as width 0, so its real width is not stored, and after loading it has the width the caller
 * gave it.
 */
#include "Classes/TreeColumnState.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace {

constexpr char ColumnWidthsKey[] = "ColumnWidths";
constexpr char ColumnOrderKey[] = "ColumnOrder";
constexpr char SortColumnKey[] = "SortColumn";
constexpr char SortDirectionKey[] = "SortDirection";

std::string JoinNumbers(const std::vector<int>& iNumbers)
{
  std::string text;
  for (const int number : iNumbers) {
    if (!text.empty())
      text += ',';
    text += std::to_string(number);
  }
  return text;
}

// An unreadable item keeps its place as an empty entry, so the items after it still match their
// columns: "80,x,120" gives 80, nothing, 120.
std::vector<std::optional<int>> SplitNumbers(std::string_view iText)
{
  std::vector<std::optional<int>> numbers;
  for (;;) {
    const size_t comma = iText.find(',');
    // Without a comma, the count is npos and substr takes all that is left.
    const std::string_view item = iText.substr(0, comma);
    int value = 0;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
    numbers.push_back(error == std::errc() && end == item.data() + item.size() && !item.empty()
                          ? std::optional<int>(value)
                          : std::nullopt);
    if (comma == std::string_view::npos)
      return numbers;
    iText.remove_prefix(comma + 1);
  }
}

}  // namespace

void SaveTreeColumnState(TIniFile& ioIni, std::string_view iSection, const TTreeColumnState& iState)
{
  std::vector<int> widths;
  for (const auto& column : iState.Columns)
    widths.push_back(column.Visible ? column.Width : 0);
  ioIni.WriteString(iSection, ColumnWidthsKey, JoinNumbers(widths));
  ioIni.WriteString(iSection, ColumnOrderKey, JoinNumbers(iState.Order));
  // Without sort glyphs the two sort keys are not written, and values already in the section are
  // left alone.
  if (iState.ShowsSortGlyphs) {
    ioIni.WriteInteger(iSection, SortColumnKey, iState.SortColumn);
    ioIni.WriteString(iSection, SortDirectionKey, TEnum<TSortDirection>::ToKey(iState.SortDirection));
  }
}

bool LoadTreeColumnState(const TIniFile& iIni, std::string_view iSection, TTreeColumnState& ioState)
{
  const std::string widthsText = iIni.ReadString(iSection, ColumnWidthsKey, "");
  if (widthsText.empty())
    return false;
  // Signed, because it is compared with entries that may be negative.
  const int count = static_cast<int>(ioState.Columns.size());

  const auto widths = SplitNumbers(widthsText);
  // Stops at the shorter list, so a layout saved with more or fewer columns still applies to those
  // in common.
  for (size_t i = 0; i < std::min(widths.size(), ioState.Columns.size()); ++i) {
    auto& column = ioState.Columns[i];
    const int width = widths[i].value_or(column.Width);
    column.Visible = width != 0;
    if (width != 0)
      column.Width = width;
  }

  const std::string orderText = iIni.ReadString(iSection, ColumnOrderKey, "");
  const auto order = orderText.empty() ? std::vector<std::optional<int>>() : SplitNumbers(orderText);
  auto& positions = ioState.Order;
  for (size_t position = 0; position < std::min(order.size(), positions.size()); ++position) {
    const std::optional<int> column = order[position];
    if (!column || *column < 0 || *column >= count)
      continue;
    const auto at = std::find(positions.begin(), positions.end(), *column);
    if (at == positions.end())
      continue;
    // Moving the entry instead of overwriting the slot keeps every column in Order exactly once.
    // With 0,1,2 and the list "2,0,1", the first step gives 2,0,1 and the others change nothing.
    // position is below the full size, so it is still a valid place to insert after the erase.
    positions.erase(at);
    positions.insert(positions.begin() + static_cast<ptrdiff_t>(position), *column);
  }

  if (ioState.ShowsSortGlyphs) {
    const int sortColumn = iIni.ReadInteger(iSection, SortColumnKey, ioState.SortColumn);
    // -1 is let through as it means no sort column.
    if (sortColumn >= -1 && sortColumn < count)
      ioState.SortColumn = sortColumn;
    // Read into a local, so that an unknown text cannot disturb the direction in ioState.
    TSortDirection direction;
    if (TEnum<TSortDirection>::TryFromKey(iIni.ReadString(iSection, SortDirectionKey, "Descending"), direction))
      ioState.SortDirection = direction;
  }
  return true;
}
