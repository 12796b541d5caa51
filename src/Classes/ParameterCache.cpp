#include "Classes/ParameterCache.h"

#include "Classes/SimpleMQBus.h"
#include "Classes/Tools.h"


namespace {

std::string PathOf(std::string_view iConnection, std::string_view iParameter)
{
  std::string path;
  path.reserve(iConnection.size() + 1 + iParameter.size());
  return path.append(iConnection).append(1, '/').append(iParameter);
}

}  // namespace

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
  fMessageReceiver->SubscribeData<TParameterStateChangeMessage>(
      [this](TSimpleMQReceiver&, const TParameterStateChangeMessage& iMessage) { UpdateParameterState(iMessage); });
}

TParameterCache::~TParameterCache()
{
  fMessageReceiver.reset();
}

TParameterCache::TConnectionTable& TParameterCache::GetConnectionTable(std::string_view iConnection)
{
  auto table = fParameterCache.find(iConnection);
  if (table == fParameterCache.end())
    table = fParameterCache.emplace(std::string(iConnection), TConnectionTable()).first;
  return table->second;
}

TParameterCache::TParameterCacheWrapper& TParameterCache::GetOrCreateWrapper(TConnectionTable& ioTable,
                                                                             std::string_view iConnection,
                                                                             std::string_view iParameter,
                                                                             bool iIsDynamic, bool& oCreated)
{
  auto entry = ioTable.find(iParameter);
  oCreated = entry == ioTable.end();
  if (!oCreated)
    return entry->second;

  auto& wrapper = ioTable.emplace(std::string(iParameter), TParameterCacheWrapper()).first->second;
  auto& info = wrapper.CacheItem.Info;
  info = TParameterInfo::CreateForDynamic({});  // the ID stays in the key
  wrapper.CacheItem.IsDynamic = iIsDynamic;
  // The path's caption becomes the new entry's (empty) summary.
  wrapper.CaptionSeq = ++fCaptionSeq;
  if (!fRemovedPathCaptions.empty())
    fRemovedPathCaptions.erase(PathOf(iConnection, iParameter));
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

void TParameterCache::RememberCaption(std::string_view iConnection, std::string_view iParameter,
                                      const TParameterCacheWrapper& iWrapper)
{
  fRemovedPathCaptions.insert_or_assign(PathOf(iConnection, iParameter),
                                        TRemovedCaption{iWrapper.CacheItem.Info.GetSummary(), iWrapper.CaptionSeq});
}

void TParameterCache::SetStaticParameters(std::string_view iConnection, const std::vector<TParameterInfo>& iParameters)
{
  std::lock_guard lock(fLock);
  auto& table = GetConnectionTable(iConnection);
  for (auto& [id, wrapper] : table)
    wrapper.Marked = wrapper.CacheItem.IsDynamic;

  for (const auto& info : iParameters) {
    bool created;
    auto& wrapper = GetOrCreateWrapper(table, iConnection, info.ID, false, created);
    StoreInfo(wrapper, info);
    wrapper.CacheItem.State.CurrentValue.ValueType = info.ValueDefinition.ValueType;
    wrapper.Marked = false;
  }

  std::erase_if(table, [&](const auto& entry) {
    if (entry.second.Marked)
      RememberCaption(iConnection, entry.first, entry.second);
    return entry.second.Marked;
  });
}

void TParameterCache::RemoveConnection(std::string_view iConnection)
{
  std::lock_guard lock(fLock);
  const auto table = fParameterCache.find(iConnection);
  if (table == fParameterCache.end())
    return;
  for (const auto& [id, wrapper] : table->second)
    RememberCaption(iConnection, id, wrapper);
  fParameterCache.erase(table);
}

void TParameterCache::DeclareDynamicParameter(std::string_view iConnection, const TParameterInfo& iInfo)
{
  {
    std::lock_guard lock(fLock);
    bool created;
    auto& wrapper = GetOrCreateWrapper(GetConnectionTable(iConnection), iConnection, iInfo.ID, true, created);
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
  bool created;
  auto& item =
      GetOrCreateWrapper(GetConnectionTable(iMessage.Connection), iMessage.Connection, iMessage.Parameter, true, created)
          .CacheItem;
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
    const auto table = fParameterCache.find(iConnection);
    if (table == fParameterCache.end())
      return copies;
    copies.reserve(table->second.size());
    for (const auto& [id, wrapper] : table->second)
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
  for (const auto& [id, table] : fParameterCache)
    connections.push_back(id);
  return connections;
}

const TParameterCache::TParameterCacheWrapper* TParameterCache::FindWrapper(std::string_view iConnection,
                                                                            std::string_view iParameter) const
{
  const auto table = fParameterCache.find(iConnection);
  if (table == fParameterCache.end())
    return nullptr;
  const auto entry = table->second.find(iParameter);
  return entry == table->second.end() ? nullptr : &entry->second;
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
  // Connection IDs may hold "/" themselves: every split of the path can name a live entry, and the
  // path's caption is the one set last among them and a removed entry's.
  const TParameterCacheWrapper* latest = nullptr;
  for (auto slash = iPath.find('/'); slash != std::string_view::npos; slash = iPath.find('/', slash + 1)) {
    const auto* wrapper = FindWrapper(iPath.substr(0, slash), iPath.substr(slash + 1));
    if (wrapper && (!latest || wrapper->CaptionSeq > latest->CaptionSeq))
      latest = wrapper;
  }
  const auto removed = fRemovedPathCaptions.find(iPath);
  if (removed != fRemovedPathCaptions.end() && (!latest || removed->second.CaptionSeq > latest->CaptionSeq))
    return removed->second.Caption;
  return latest ? latest->CacheItem.Info.GetSummary() : std::string(iDefault);
}
