#pragma once

#include "Classes/GlobalTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A connection type's list of static parameters as the parameter cache keeps it: immutable, and
// shared by every connection whose list is equal, so that connections of one type and one
// configuration hold their thousands of descriptions once. The entries keep the list's order; the
// value definitions, which a list repeats for whole families of parameters, are held once each.
class TStaticParameterTable {
public:
  // A path the list names twice is described by its last entry, at the place of its first.
  explicit TStaticParameterTable(const std::vector<TParameterInfo>& iParameters);
  TStaticParameterTable(const TStaticParameterTable&) = delete;
  TStaticParameterTable& operator=(const TStaticParameterTable&) = delete;

  uint32_t Size() const { return static_cast<uint32_t>(fEntries.size()); }
  std::optional<uint32_t> Find(std::string_view iID) const;
  const std::string& ID(uint32_t iIndex) const { return fEntries[iIndex].ID; }
  TParameterInfo Info(uint32_t iIndex) const;
  TParameterValueType ValueType(uint32_t iIndex) const { return fEntries[iIndex].Definition->ValueType; }
  std::string Summary(uint32_t iIndex) const;
  // Whether this table lists every path of iOther.
  bool ListsEveryPathOf(const TStaticParameterTable& iOther) const;
  // Same entries with the same descriptions, in the same order.
  bool Equals(const TStaticParameterTable& iOther) const;
  size_t Hash() const { return fHash; }

private:
  struct TEntry {
    std::string ID;
    std::string Caption;
    std::string Description;
    const TParameterValueDefinition* Definition = nullptr;  // one of fDefinitions
    TParameterFlags Flags;
  };

  const TParameterValueDefinition* SharedDefinition(const TParameterValueDefinition& iDefinition);

  std::vector<TEntry> fEntries;
  std::vector<std::unique_ptr<const TParameterValueDefinition>> fDefinitions;  // distinct ones
  std::unordered_multimap<size_t, const TParameterValueDefinition*> fDefinitionsByHash;  // only while building
  std::unordered_map<std::string_view, uint32_t> fIndex;  // views of the entries' IDs
  size_t fHash = 0;
};

using TStaticParameterTablePtr = std::shared_ptr<const TStaticParameterTable>;

// Hands out one table for every equal list while any connection holds it. Thread-safe.
class TStaticParameterTables {
public:
  using TEnumerate = std::function<std::vector<TParameterInfo>()>;

  // The table of the list: an equal one that is still held, else a new one.
  TStaticParameterTablePtr Share(const std::vector<TParameterInfo>& iParameters);
  // The table last shared under iKey while it is held, else the table of the list iEnumerate
  // gives. The key names everything the list is built from (a type and its settings), so that
  // connections configured alike have their list enumerated once.
  TStaticParameterTablePtr Share(const std::string& iKey, const TEnumerate& iEnumerate);

private:
  // Forgets the tables nobody holds any more once the maps have doubled.
  void SweepWhenGrown();

  std::mutex fLock;
  std::unordered_multimap<size_t, std::weak_ptr<const TStaticParameterTable>> fTables;  // by Hash
  std::unordered_map<std::string, std::weak_ptr<const TStaticParameterTable>> fTablesByKey;
  size_t fSweepAt = 64;
};
