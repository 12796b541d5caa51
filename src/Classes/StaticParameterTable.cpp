#include "Classes/StaticParameterTable.h"

#include <algorithm>
#include <bit>
#include <functional>

namespace {

void HashInto(size_t& ioHash, size_t iValue)
{
  ioHash ^= iValue + 0x9e3779b97f4a7c15ull + (ioHash << 6) + (ioHash >> 2);
}

size_t HashOf(std::string_view iText)
{
  return std::hash<std::string_view>{}(iText);
}

size_t HashOf(const TParameterValueDefinition& iDefinition)
{
  size_t hash = static_cast<size_t>(iDefinition.ValueType);
  HashInto(hash, iDefinition.IntegerRangeSet + 2 * iDefinition.FloatRangeSet);
  for (int64_t bound : {iDefinition.IntegerDefaultLow, iDefinition.IntegerDefaultHigh, iDefinition.IntegerRangeLow,
                        iDefinition.IntegerRangeHigh})
    HashInto(hash, static_cast<size_t>(bound));
  for (double bound : {iDefinition.FloatDefaultLow, iDefinition.FloatDefaultHigh, iDefinition.FloatRangeLow,
                       iDefinition.FloatRangeHigh})
    HashInto(hash, std::bit_cast<size_t>(bound));
  HashInto(hash, HashOf(iDefinition.StringPickList));
  HashInto(hash, HashOf(iDefinition.CaptionMapping));
  return hash;
}

}  // namespace

TStaticParameterTable::TStaticParameterTable(const std::vector<TParameterInfo>& iParameters)
{
  // Never grows beyond this: the index views the entries' IDs, which must not move.
  fEntries.reserve(iParameters.size());
  for (const auto& info : iParameters) {
    const auto found = fIndex.find(info.ID);
    TEntry* entry = found == fIndex.end() ? nullptr : &fEntries[found->second];
    if (!entry) {
      entry = &fEntries.emplace_back();
      entry->ID = info.ID;
      fIndex.emplace(entry->ID, static_cast<uint32_t>(fEntries.size() - 1));
    }
    entry->Caption = info.Caption;
    entry->Description = info.Description;
    entry->Definition = SharedDefinition(info.ValueDefinition);
    entry->Flags = info.Flags;
  }
  fDefinitionsByHash = {};
  for (const auto& entry : fEntries) {
    HashInto(fHash, HashOf(entry.ID));
    HashInto(fHash, HashOf(entry.Caption));
    HashInto(fHash, HashOf(entry.Description));
    HashInto(fHash, HashOf(*entry.Definition));
    HashInto(fHash, entry.Flags.Mask());
  }
}

const TParameterValueDefinition* TStaticParameterTable::SharedDefinition(const TParameterValueDefinition& iDefinition)
{
  const size_t hash = HashOf(iDefinition);
  const auto [first, last] = fDefinitionsByHash.equal_range(hash);
  const auto found = std::find_if(first, last, [&](const auto& iCandidate) { return *iCandidate.second == iDefinition; });
  if (found != last)
    return found->second;
  const auto* shared = fDefinitions.emplace_back(std::make_unique<const TParameterValueDefinition>(iDefinition)).get();
  fDefinitionsByHash.emplace(hash, shared);
  return shared;
}

std::optional<uint32_t> TStaticParameterTable::Find(std::string_view iID) const
{
  const auto found = fIndex.find(iID);
  if (found == fIndex.end())
    return std::nullopt;
  return found->second;
}

TParameterInfo TStaticParameterTable::Info(uint32_t iIndex) const
{
  const auto& entry = fEntries[iIndex];
  return TParameterInfo(entry.ID, entry.Caption, entry.Description, *entry.Definition, entry.Flags);
}

std::string TStaticParameterTable::Summary(uint32_t iIndex) const
{
  const auto& entry = fEntries[iIndex];
  return TParameterInfo({}, entry.Caption, entry.Description, {}, {}).GetSummary();
}

bool TStaticParameterTable::ListsEveryPathOf(const TStaticParameterTable& iOther) const
{
  return std::all_of(iOther.fEntries.begin(), iOther.fEntries.end(),
                     [this](const TEntry& iEntry) { return fIndex.contains(iEntry.ID); });
}

bool TStaticParameterTable::Equals(const TStaticParameterTable& iOther) const
{
  return fHash == iOther.fHash &&
         std::equal(fEntries.begin(), fEntries.end(), iOther.fEntries.begin(), iOther.fEntries.end(),
                    [](const TEntry& a, const TEntry& b) {
                      return a.ID == b.ID && a.Caption == b.Caption && a.Description == b.Description &&
                             a.Flags == b.Flags && *a.Definition == *b.Definition;
                    });
}

TStaticParameterTablePtr TStaticParameterTables::Share(const std::vector<TParameterInfo>& iParameters)
{
  // Built outside the lock: a large list takes a while, and equal ones are rare to come at once.
  auto table = std::make_shared<const TStaticParameterTable>(iParameters);
  std::lock_guard lock(fLock);
  const auto [first, last] = fTables.equal_range(table->Hash());
  for (auto candidate = first; candidate != last; ++candidate)
    if (auto held = candidate->second.lock(); held && held->Equals(*table))
      return held;
  fTables.emplace(table->Hash(), table);
  SweepWhenGrown();
  return table;
}

TStaticParameterTablePtr TStaticParameterTables::Share(const std::string& iKey, const TEnumerate& iEnumerate)
{
  {
    std::lock_guard lock(fLock);
    if (const auto found = fTablesByKey.find(iKey); found != fTablesByKey.end())
      if (auto held = found->second.lock())
        return held;
  }
  auto table = Share(iEnumerate());
  std::lock_guard lock(fLock);
  fTablesByKey.insert_or_assign(iKey, table);
  SweepWhenGrown();
  return table;
}

void TStaticParameterTables::SweepWhenGrown()
{
  if (fTables.size() + fTablesByKey.size() < fSweepAt)
    return;
  const auto unheld = [](const auto& iTable) { return iTable.second.expired(); };
  std::erase_if(fTables, unheld);
  std::erase_if(fTablesByKey, unheld);
  fSweepAt = std::max<size_t>(64, 2 * (fTables.size() + fTablesByKey.size()));
}
