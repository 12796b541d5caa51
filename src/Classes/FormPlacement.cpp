#include "Classes/FormPlacement.h"

#include <algorithm>
#include <cstdint>

namespace {

bool TouchesOrOverlaps(const TScreenRect& a, const TScreenRect& b)
{
  // 64-bit sums: values from the settings file may be anything an int holds.
  const auto right = [](const TScreenRect& r) { return int64_t{r.Left} + r.Width; };
  const auto bottom = [](const TScreenRect& r) { return int64_t{r.Top} + r.Height; };
  return a.Left <= right(b) && b.Left <= right(a) && a.Top <= bottom(b) && b.Top <= bottom(a);
}

}  // namespace

void SaveFormPlacement(TIniFile& ioIni, std::string_view iSection, const TScreenRect& iRestoredBounds,
                       bool iMaximized)
{
  ioIni.WriteInteger(iSection, "Left", iRestoredBounds.Left);
  ioIni.WriteInteger(iSection, "Top", iRestoredBounds.Top);
  ioIni.WriteInteger(iSection, "Width", iRestoredBounds.Width);
  ioIni.WriteInteger(iSection, "Height", iRestoredBounds.Height);
  ioIni.WriteBool(iSection, "Maximized", iMaximized);
}

TFormPlacementChange LoadFormPlacement(const TIniFile& iIni, std::string_view iSection, const TScreenRect& iCurrent,
                                       std::span<const TScreenRect> iMonitors, bool iDefaultMaximized)
{
  TFormPlacementChange change;
  if (iIni.SectionExists(iSection)) {
    const TScreenRect saved{iIni.ReadInteger(iSection, "Left", iCurrent.Left),
                            iIni.ReadInteger(iSection, "Top", iCurrent.Top),
                            iIni.ReadInteger(iSection, "Width", iCurrent.Width),
                            iIni.ReadInteger(iSection, "Height", iCurrent.Height)};
    if (std::any_of(iMonitors.begin(), iMonitors.end(),
                    [&](const TScreenRect& monitor) { return TouchesOrOverlaps(saved, monitor); })) {
      change.MoveTo = true;
      change.Bounds = saved;
    }
  }
  change.Maximize = iIni.ReadBool(iSection, "Maximized", iDefaultMaximized);
  return change;
}
