#include "Classes/RepeatedErrorLog.h"

#include "Classes/Format.h"

std::string FormatCount(size_t iCount)
{
  std::string digits = std::to_string(iCount);
  for (size_t at = digits.size(); at > 3; at -= 3)
    digits.insert(at - 3, ",");
  return digits;
}

TRepeatedErrorLog::TLine TRepeatedErrorLog::Summary(const std::string& iKind, const TKind& iCounted,
                                                   TClock::time_point iNow)
{
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(iNow - iCounted.Since).count();
  return {iCounted.Level, Format("%s: %s more in the last %d s", iKind, FormatCount(iCounted.Repeats), static_cast<int64_t>(seconds))};
}

std::optional<TRepeatedErrorLog::TLine> TRepeatedErrorLog::Add(TLogLevel iLevel, const std::string& iKind,
                                                                const std::string& iText, TClock::time_point iNow)
{
  std::lock_guard guard(fLock);
  const auto [entry, first] = fKinds.try_emplace(iKind, TKind{iLevel, iNow, 0});
  if (first)
    return TLine{iLevel, iText};
  TKind& kind = entry->second;
  ++kind.Repeats;
  if (iNow - kind.Since < SummaryInterval)
    return std::nullopt;
  TLine summary = Summary(iKind, kind, iNow);
  kind.Since = iNow;
  kind.Repeats = 0;
  return summary;
}

std::vector<TRepeatedErrorLog::TLine> TRepeatedErrorLog::NewLink(TClock::time_point iNow)
{
  std::lock_guard guard(fLock);
  std::vector<TLine> summaries;
  for (const auto& [name, kind] : fKinds)
    if (kind.Repeats > 0)
      summaries.push_back(Summary(name, kind, iNow));
  fKinds.clear();
  return summaries;
}
