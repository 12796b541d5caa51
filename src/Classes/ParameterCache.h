#pragma once

#include "Classes/GlobalTypes.h"
#include "Classes/SimpleMQReceiver.h"
#include "Classes/StaticParameterTable.h"
#include "Classes/TextMap.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TSimpleMQBus;

// What readers get of one parameter: a copy of its description and last known state.
struct TParameterCacheItem {
  TParameterInfo Info;
  TParameterState State;
  bool IsDynamic = false;  // made by a run-time declaration or a state message, not by a static list
};

// The program's memory of every parameter of every connection, by connection ID and parameter path
// (both exact): its description and its last known state, fed by the state messages on the bus,
// which the cache takes on a receiver thread of its own. It also keeps, for the whole run, a caption
// for every path ("connection/parameter") it has seen. Thread-safe; readers get copies.
//
// Connections that list equal static parameters share one table of their descriptions; each keeps
// only the states reported for them and the entries of its own. Readers cannot tell the difference.
class TParameterCache {
public:
  explicit TParameterCache(TSimpleMQBus& iMessageBus);
  ~TParameterCache();
  TParameterCache(const TParameterCache&) = delete;
  TParameterCache& operator=(const TParameterCache&) = delete;

  // Hands over a connection type's list: drops the run-time entries the list does not name, keeps
  // the entries of earlier lists with their states, and refreshes the descriptions of the listed ones.
  void SetStaticParameters(std::string_view iConnection, const std::vector<TParameterInfo>& iParameters);
  // The same with a list made shared by ShareStaticParameters: connections that list equal
  // parameters hold their descriptions once.
  void SetStaticParameters(std::string_view iConnection, const TStaticParameterTablePtr& iTable);
  // The shared form of a list: the table an equal list has already, else a new one.
  TStaticParameterTablePtr ShareStaticParameters(const std::vector<TParameterInfo>& iParameters);
  // The table last shared under iKey while a connection holds it, else the shared form of the list
  // iEnumerate gives: iKey names everything the list is built from.
  TStaticParameterTablePtr ShareStaticParameters(const std::string& iKey,
                                                 const TStaticParameterTables::TEnumerate& iEnumerate);
  // Forgets the connection's entries; the captions of their paths stay.
  void RemoveConnection(std::string_view iConnection);
  // Stores the description of a parameter found at run time (keeping a state it has), then
  // announces it with a TDeclareParameterMessage.
  void DeclareDynamicParameter(std::string_view iConnection, const TParameterInfo& iInfo);
  // Stores a reported state; the handler of TParameterStateChangeMessage. An undeclared parameter
  // gets an entry described with the type of its first value. A state older than the stored one is
  // dropped (TParameterState::Supersedes).
  void UpdateParameterState(const TParameterStateChangeMessage& iMessage);
  // Stores the reported states in order, under one lock; how the cache takes them from the bus.
  void UpdateParameterStates(std::span<const TParameterStateChangeMessage* const> iMessages);

  // The connection's entries sorted by ID in natural order; empty for an unknown connection.
  std::vector<TParameterCacheItem> GetParameterCache(std::string_view iConnection) const;
  std::vector<TParameterInfo> GetParametersOfConnection(std::string_view iConnection) const;
  // The connections that have entries (or had a list), in no defined order.
  std::vector<std::string> GetConnections() const;

  // False, with an empty result, when the connection or the parameter is unknown.
  bool TryGetParameterCacheItem(std::string_view iConnection, std::string_view iParameter,
                                TParameterCacheItem& oItem) const;
  bool TryGetParameterInfo(std::string_view iConnection, std::string_view iParameter, TParameterInfo& oInfo) const;
  bool TryGetParameterState(std::string_view iConnection, std::string_view iParameter,
                            TParameterState& oState) const;

  // The caption last set for a path (connection ID + "/" + parameter ID), also when it is empty;
  // iDefault when the path was never seen.
  std::string GetCaptionOfParameterPath(std::string_view iPath, std::string_view iDefault) const;

private:
  struct TParameterCacheWrapper;
  // An own entry with its path, as the connection's table holds it.
  using TOwnEntry = std::pair<const std::string, TParameterCacheWrapper>;

  // An entry of a connection's own: one made at run time, or a listed one whose description a
  // declaration replaced. It hides the shared static entry of the same path. Its path is kept once,
  // as its key in the connection's table; the caption of a live entry's path is its summary.
  struct TParameterCacheWrapper {
    // Without ID (the key holds it); shared by all the undeclared entries of one value type.
    std::shared_ptr<const TParameterInfo> Info;
    TParameterState State;
    uint64_t CaptionSeq = 0;  // when the path's caption was last set
    // The own entry whose state was stored right after this one's last time. A connection reports
    // its paths in the same order again and again, so this is where its next state most likely goes.
    TOwnEntry* StoredNext = nullptr;
    bool IsDynamic = false;
    bool Marked = false;  // only during SetStaticParameters
  };

  // The caption of a path whose entry was removed.
  struct TRemovedCaption {
    std::string Caption;
    uint64_t CaptionSeq = 0;
  };

  // A static table a connection listed before its entries were removed: the captions of its paths.
  struct TRemovedTable {
    TStaticParameterTablePtr Table;
    uint64_t CaptionSeq = 0;
  };

  // All the cache holds of one connection, under its ID: the ID is kept once, however many
  // entries and remembered captions the connection has. Its static entries are a shared table and
  // the states set for them; an entry whose value was never set costs the connection nothing.
  struct TConnectionRecord {
    bool HasTable = false;  // from a list, declaration or state until removed
    TStaticParameterTablePtr Static;
    uint64_t StaticCaptionSeq = 0;  // when Static's captions were set
    std::unordered_map<uint32_t, TParameterState> StaticStates;  // of Static's entries, by index
    TTextMap<TParameterCacheWrapper> Entries;   // the connection's own, by parameter ID
    TOwnEntry* LastStored = nullptr;            // the own entry whose state was stored last
    TTextMap<TRemovedCaption> RemovedCaptions;  // of removed own entries' paths, by parameter ID
    std::vector<TRemovedTable> RemovedTables;
  };

  // One entry as the readers see it: an own entry, or a static one with its state if set.
  struct TEntryView {
    const TParameterCacheWrapper* Own = nullptr;
    const TConnectionRecord* Record = nullptr;
    uint32_t StaticIndex = 0;
  };

  // The connection's record, with a table from now on.
  TConnectionRecord& GetConnectionTable(std::string_view iConnection);
  TOwnEntry& AddOwnEntry(TConnectionRecord& ioRecord, std::string_view iParameter, bool iIsDynamic);
  void StoreInfo(TParameterCacheWrapper& ioWrapper, const TParameterInfo& iInfo);
  // Stores one reported state of the record's connection; under the lock.
  void StoreState(TConnectionRecord& ioRecord, const TParameterStateChangeMessage& iMessage);
  // The own entry of iParameter, found without a lookup while the reports come in the order of
  // last time, and from now on the entry stored last; null when the connection has none.
  static TOwnEntry* OwnEntryToStore(TConnectionRecord& ioRecord, std::string_view iParameter);
  // iEntry's state was stored just now: it follows the entry stored before.
  static void NoteStored(TConnectionRecord& ioRecord, TOwnEntry& iEntry);
  // Drops the learned order of the record's own entries; before any of them is removed.
  static void ForgetStoreOrder(TConnectionRecord& ioRecord);
  // The state of a static entry: the one set, else none of the definition's type.
  static TParameterState StaticState(const TConnectionRecord& iRecord, uint32_t iIndex);
  // Turns the static entries into own ones, so that a further list can be applied beside them.
  static void MakeStaticEntriesOwn(TConnectionRecord& ioRecord);
  static void RememberCaption(TConnectionRecord& ioRecord, const std::string& iParameter,
                              const TParameterCacheWrapper& iWrapper);
  static std::optional<TEntryView> FindEntry(const TConnectionRecord& iRecord, std::string_view iParameter);
  std::optional<TEntryView> FindEntry(std::string_view iConnection, std::string_view iParameter) const;
  // Calls iVisit(id, view) for every entry of the record.
  template <class Visit>
  static void ForEachEntry(const TConnectionRecord& iRecord, Visit iVisit);
  static TParameterInfo InfoOf(std::string_view iID, const TEntryView& iEntry);
  static TParameterState StateOf(const TEntryView& iEntry);
  static TParameterCacheItem ItemOf(std::string_view iID, const TEntryView& iEntry);
  // The caption of a path within one record and when it was set; 0 when the record never saw it.
  static uint64_t LatestCaption(const TConnectionRecord& iRecord, std::string_view iParameter,
                                std::string& oCaption);
  // Copies of the connection's entries made by iCopy(id, view) under the lock, then sorted by
  // iIDOf(copy) in natural order.
  template <class T, class Copy, class IDOf>
  std::vector<T> SortedCopies(std::string_view iConnection, Copy iCopy, IDOf iIDOf) const;
  // iCopy(id, view) of one entry under the lock, or an empty T (and false) when it is unknown.
  template <class T, class Copy>
  bool TryCopy(std::string_view iConnection, std::string_view iParameter, T& oCopy, Copy iCopy) const;

  mutable std::mutex fLock;  // guards everything below but the receiver
  TTextMap<TConnectionRecord> fParameterCache;
  uint64_t fCaptionSeq = 0;
  TStaticParameterTables fStaticTables;  // locks itself
  // Last: destroyed first, so that no handler runs once the tables go.
  std::unique_ptr<TSimpleMQThreadReceiver> fMessageReceiver;
};
