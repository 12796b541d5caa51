#include "Classes/ParameterCache.h"

#include "Classes/SimpleMQBus.h"
#include "Classes/Tools.h"


// What readers get of an entry: copies with the ID filled in from the table's key.
TParameterCacheItem TParameterCache::ItemOf(std::string_view iID, const TParameterCacheWrapper& iWrapper)
{
  auto item = iWrapper.CacheItem;
  item.Info.ID = iID;
  return item;
}

TParameterInfo TParameterCache::InfoOf(std::string_view iID, const TParameterCacheWrapper& iWrapper)
{
  auto info = iWrapper.CacheItem.Info;
  info.ID = iID;
  return info;
}

TParameterCache::TParameterCache(TSimpleMQBus& iMessageBus)
    : fMessageReceiver(std::make_unique<TSimpleMQThreadReceiver>(iMessageBus))
{
  fMessageReceiver->SubscribeDataBatch<TParameterStateChangeMessage>(
      [this](TSimpleMQReceiver&, std::span<const TParameterStateChangeMessage* const> iMessages) {
        UpdateParameterStates(iMessages);
      });
}

TParameterCache::~TParameterCache()
{
  fMessageReceiver.reset();
}

TParameterCache::TConnectionRecord& TParameterCache::GetConnectionTable(std::string_view iConnection)
{
  auto record = fParameterCache.find(iConnection);
  if (record == fParameterCache.end())
    record = fParameterCache.emplace(std::string(iConnection), TConnectionRecord()).first;
  record->second.HasTable = true;
  return record->second;
}

TParameterCache::TParameterCacheWrapper& TParameterCache::GetOrCreateWrapper(TConnectionRecord& ioRecord,
                                                                             std::string_view iParameter,
                                                                             bool iIsDynamic, bool& oCreated)
{
  auto entry = ioRecord.Entries.find(iParameter);
  oCreated = entry == ioRecord.Entries.end();
  if (!oCreated)
    return entry->second;

  auto& wrapper = ioRecord.Entries.emplace(std::string(iParameter), TParameterCacheWrapper()).first->second;
  auto& info = wrapper.CacheItem.Info;
  info = TParameterInfo::CreateForDynamic({});  // the ID stays in the key
  wrapper.CacheItem.IsDynamic = iIsDynamic;
  // The path's caption becomes the new entry's (empty) summary.
  wrapper.CaptionSeq = ++fCaptionSeq;
  if (const auto removed = ioRecord.RemovedCaptions.find(iParameter); removed != ioRecord.RemovedCaptions.end())
    ioRecord.RemovedCaptions.erase(removed);
  return wrapper;
}

void TParameterCache::StoreInfo(TParameterCacheWrapper& ioWrapper, const TParameterInfo& iInfo)
{
  auto& info = ioWrapper.CacheItem.Info;
  info.Caption = iInfo.Caption;
  info.Description = iInfo.Description;
  info.Flags = iInfo.Flags;
  info.ValueDefinition = iInfo.ValueDefinition;
  ioWrapper.CaptionSeq = ++fCaptionSeq;
}

void TParameterCache::RememberCaption(TConnectionRecord& ioRecord, const std::string& iParameter,
                                      const TParameterCacheWrapper& iWrapper)
{
  ioRecord.RemovedCaptions.insert_or_assign(iParameter,
                                            TRemovedCaption{iWrapper.CacheItem.Info.GetSummary(), iWrapper.CaptionSeq});
}

void TParameterCache::SetStaticParameters(std::string_view iConnection, const std::vector<TParameterInfo>& iParameters)
{
  std::lock_guard lock(fLock);
  auto& record = GetConnectionTable(iConnection);
  for (auto& [id, wrapper] : record.Entries)
    wrapper.Marked = wrapper.CacheItem.IsDynamic;

  for (const auto& info : iParameters) {
    bool created;
    auto& wrapper = GetOrCreateWrapper(record, info.ID, false, created);
    StoreInfo(wrapper, info);
    wrapper.CacheItem.State.CurrentValue.ValueType = info.ValueDefinition.ValueType;
    wrapper.Marked = false;
  }

  std::erase_if(record.Entries, [&](const auto& entry) {
    if (entry.second.Marked)
      RememberCaption(record, entry.first, entry.second);
    return entry.second.Marked;
  });
}

void TParameterCache::RemoveConnection(std::string_view iConnection)
{
  std::lock_guard lock(fLock);
  const auto found = fParameterCache.find(iConnection);
  if (found == fParameterCache.end() || !found->second.HasTable)
    return;
  auto& record = found->second;
  for (const auto& [id, wrapper] : record.Entries)
    RememberCaption(record, id, wrapper);
  record.Entries = {};
  record.HasTable = false;
  if (record.RemovedCaptions.empty())
    fParameterCache.erase(found);
}

void TParameterCache::DeclareDynamicParameter(std::string_view iConnection, const TParameterInfo& iInfo)
{
  {
    std::lock_guard lock(fLock);
    bool created;
    auto& wrapper = GetOrCreateWrapper(GetConnectionTable(iConnection), iInfo.ID, true, created);
    StoreInfo(wrapper, iInfo);
    if (created)
      wrapper.CacheItem.State.CurrentValue.ValueType = iInfo.ValueDefinition.ValueType;
  }
  // Outside the lock: a window's handler of the message may read the cache.
  fMessageReceiver->PublishData(TDeclareParameterMessage(std::string(iConnection), iInfo));
}

void TParameterCache::UpdateParameterState(const TParameterStateChangeMessage& iMessage)
{
  std::lock_guard lock(fLock);
  StoreParameterState(iMessage);
}

void TParameterCache::UpdateParameterStates(std::span<const TParameterStateChangeMessage* const> iMessages)
{
  std::lock_guard lock(fLock);
  for (const TParameterStateChangeMessage* message : iMessages)
    StoreParameterState(*message);
}

void TParameterCache::StoreParameterState(const TParameterStateChangeMessage& iMessage)
{
  bool created;
  auto& item = GetOrCreateWrapper(GetConnectionTable(iMessage.Connection), iMessage.Parameter, true, created).CacheItem;
  if (created)
    item.Info.ValueDefinition.ValueType = iMessage.State.CurrentValue.ValueType;
  else if (!iMessage.State.Supersedes(item.State))
    return;
  item.State = iMessage.State;
}

template <class T, class Copy, class IDOf>
std::vector<T> TParameterCache::SortedCopies(std::string_view iConnection, Copy iCopy, IDOf iIDOf) const
{
  std::vector<T> copies;
  {
    std::lock_guard lock(fLock);
    const auto record = fParameterCache.find(iConnection);
    if (record == fParameterCache.end())
      return copies;
    copies.reserve(record->second.Entries.size());
    for (const auto& [id, wrapper] : record->second.Entries)
      copies.push_back(iCopy(id, wrapper));
  }
  // The copies are the caller's own: sorting them needs no lock.
  SortNatural(copies, iIDOf);
  return copies;
}

std::vector<TParameterCacheItem> TParameterCache::GetParameterCache(std::string_view iConnection) const
{
  return SortedCopies<TParameterCacheItem>(iConnection, ItemOf, [](const TParameterCacheItem& iItem) -> const std::string& {
    return iItem.Info.ID;
  });
}

std::vector<TParameterInfo> TParameterCache::GetParametersOfConnection(std::string_view iConnection) const
{
  return SortedCopies<TParameterInfo>(iConnection, InfoOf, [](const TParameterInfo& iInfo) -> const std::string& {
    return iInfo.ID;
  });
}

std::vector<std::string> TParameterCache::GetConnections() const
{
  std::lock_guard lock(fLock);
  std::vector<std::string> connections;
  connections.reserve(fParameterCache.size());
  for (const auto& [id, record] : fParameterCache)
    if (record.HasTable)
      connections.push_back(id);
  return connections;
}

const TParameterCache::TParameterCacheWrapper* TParameterCache::FindWrapper(std::string_view iConnection,
                                                                            std::string_view iParameter) const
{
  const auto record = fParameterCache.find(iConnection);
  if (record == fParameterCache.end())
    return nullptr;
  const auto entry = record->second.Entries.find(iParameter);
  return entry == record->second.Entries.end() ? nullptr : &entry->second;
}

template <class T, class Copy>
bool TParameterCache::TryCopy(std::string_view iConnection, std::string_view iParameter, T& oCopy, Copy iCopy) const
{
  std::lock_guard lock(fLock);
  const auto* wrapper = FindWrapper(iConnection, iParameter);
  oCopy = wrapper ? iCopy(iParameter, *wrapper) : T();
  return wrapper;
}

bool TParameterCache::TryGetParameterCacheItem(std::string_view iConnection, std::string_view iParameter,
                                               TParameterCacheItem& oItem) const
{
  return TryCopy(iConnection, iParameter, oItem, ItemOf);
}

bool TParameterCache::TryGetParameterInfo(std::string_view iConnection, std::string_view iParameter,
                                          TParameterInfo& oInfo) const
{
  return TryCopy(iConnection, iParameter, oInfo, InfoOf);
}

bool TParameterCache::TryGetParameterState(std::string_view iConnection, std::string_view iParameter,
                                           TParameterState& oState) const
{
  return TryCopy(iConnection, iParameter, oState,
                 [](std::string_view, const TParameterCacheWrapper& iWrapper) { return iWrapper.CacheItem.State; });
}

std::string TParameterCache::GetCaptionOfParameterPath(std::string_view iPath, std::string_view iDefault) const
{
  std::lock_guard lock(fLock);
  // Connection IDs may hold "/" themselves: every split of the path can name a live or a removed
  // entry, and the path's caption is the one set last among them.
  const TParameterCacheWrapper* latestEntry = nullptr;
  const TRemovedCaption* latestRemoved = nullptr;
  uint64_t latestSeq = 0;
  for (auto slash = iPath.find('/'); slash != std::string_view::npos; slash = iPath.find('/', slash + 1)) {
    const auto record = fParameterCache.find(iPath.substr(0, slash));
    if (record == fParameterCache.end())
      continue;
    const auto parameter = iPath.substr(slash + 1);
    const auto entry = record->second.Entries.find(parameter);
    if (entry != record->second.Entries.end() && entry->second.CaptionSeq > latestSeq) {
      latestSeq = entry->second.CaptionSeq;
      latestEntry = &entry->second;
      latestRemoved = nullptr;
    }
    const auto removed = record->second.RemovedCaptions.find(parameter);
    if (removed != record->second.RemovedCaptions.end() && removed->second.CaptionSeq > latestSeq) {
      latestSeq = removed->second.CaptionSeq;
      latestRemoved = &removed->second;
      latestEntry = nullptr;
    }
  }
  if (latestRemoved)
    return latestRemoved->Caption;
  return latestEntry ? latestEntry->CacheItem.Info.GetSummary() : std::string(iDefault);
}
