#pragma once

#include "Classes/GlobalTypes.h"
#include "Classes/SimpleMQReceiver.h"
#include "Classes/TextMap.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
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
class TParameterCache {
public:
  explicit TParameterCache(TSimpleMQBus& iMessageBus);
  ~TParameterCache();
  TParameterCache(const TParameterCache&) = delete;
  TParameterCache& operator=(const TParameterCache&) = delete;

  // Hands over a connection type's list: drops the run-time entries the list does not name, keeps
  // the entries of earlier lists with their states, and refreshes the descriptions of the listed ones.
  void SetStaticParameters(std::string_view iConnection, const std::vector<TParameterInfo>& iParameters);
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
  // One entry. Its path is kept once, as its key in the connection's table: CacheItem.Info.ID stays
  // empty here and is filled in on the copies readers get. The caption of a live entry's path is
  // its summary, so it needs no store of its own.
  struct TParameterCacheWrapper {
    TParameterCacheItem CacheItem;
    bool Marked = false;       // only during SetStaticParameters
    uint64_t CaptionSeq = 0;   // when the path's caption was last set
  };

  // The caption of a path whose entry was removed.
  struct TRemovedCaption {
    std::string Caption;
    uint64_t CaptionSeq = 0;
  };

  // All the cache holds of one connection, under its ID: the ID is kept once, however many
  // entries and remembered captions the connection has.
  struct TConnectionRecord {
    bool HasTable = false;                      // from a list, declaration or state until removed
    TTextMap<TParameterCacheWrapper> Entries;   // by parameter ID
    TTextMap<TRemovedCaption> RemovedCaptions;  // of removed entries' paths, by parameter ID
  };

  // The connection's record, with a table from now on.
  TConnectionRecord& GetConnectionTable(std::string_view iConnection);
  TParameterCacheWrapper& GetOrCreateWrapper(TConnectionRecord& ioRecord, std::string_view iParameter, bool iIsDynamic,
                                             bool& oCreated);
  void StoreInfo(TParameterCacheWrapper& ioWrapper, const TParameterInfo& iInfo);
  // UpdateParameterState under the lock.
  void StoreParameterState(const TParameterStateChangeMessage& iMessage);
  static void RememberCaption(TConnectionRecord& ioRecord, const std::string& iParameter,
                              const TParameterCacheWrapper& iWrapper);
  const TParameterCacheWrapper* FindWrapper(std::string_view iConnection, std::string_view iParameter) const;
  static TParameterCacheItem ItemOf(std::string_view iID, const TParameterCacheWrapper& iWrapper);
  static TParameterInfo InfoOf(std::string_view iID, const TParameterCacheWrapper& iWrapper);
  // Copies of the connection's entries made by iCopy(id, wrapper) under the lock, then sorted by
  // iIDOf(copy) in natural order.
  template <class T, class Copy, class IDOf>
  std::vector<T> SortedCopies(std::string_view iConnection, Copy iCopy, IDOf iIDOf) const;
  // iCopy(id, wrapper) of one entry under the lock, or an empty T (and false) when it is unknown.
  template <class T, class Copy>
  bool TryCopy(std::string_view iConnection, std::string_view iParameter, T& oCopy, Copy iCopy) const;

  mutable std::mutex fLock;  // guards everything below but the receiver
  TTextMap<TConnectionRecord> fParameterCache;
  uint64_t fCaptionSeq = 0;
  // Last: destroyed first, so that no handler runs once the tables go.
  std::unique_ptr<TSimpleMQThreadReceiver> fMessageReceiver;
};
