/*
 * Merges static lists, run-time declarations and state messages into one record per connection. A
 * path is looked up first among the record's own entries and then in its shared static table,
 * whose states lie apart in StaticStates. Readers reach both through TEntryView and copy what they
 * need under fLock. Captions are numbered from fCaptionSeq, so that the latest one can be picked
 * among live and removed entries. Links between own entries remember the order in which states
 * arrive; they have to be cleared before entries are erased.
 */
#include "Classes/ParameterCache.h"

#include "Classes/SimpleMQBus.h"
#include "Classes/Tools.h"

#include <array>

namespace {

// Takes pvtTrigger as the highest value of the enumeration. A type added after it would get the
// description of pvtString from UndeclaredInfo.
constexpr size_t ValueTypeCount = static_cast<size_t>(TParameterValueType::pvtTrigger) + 1;

// The description of an undeclared parameter whose first value has the given type; every such
// entry shares it.
std::shared_ptr<const TParameterInfo> UndeclaredInfo(TParameterValueType iValueType)
{
  // Built once, on the first call; the language makes the initialisation of a local static
  // thread-safe.
  static const auto infos = [] {
    std::array<std::shared_ptr<const TParameterInfo>, ValueTypeCount> all;
    for (size_t type = 0; type < ValueTypeCount; ++type) {
      auto info = TParameterInfo::CreateForDynamic({});
      info.ValueDefinition.ValueType = static_cast<TParameterValueType>(type);
      all[type] = std::make_shared<const TParameterInfo>(std::move(info));
    }
    return all;
  }();
  const auto type = static_cast<size_t>(iValueType);
  // A value outside the enumeration gets the string description; the second call finds pvtString
  // in range, so the recursion ends there.
  return type < ValueTypeCount ? infos[type] : UndeclaredInfo(TParameterValueType::pvtString);
}

// A description as an own entry keeps it: without the ID, which its key holds.
std::shared_ptr<const TParameterInfo> InfoWithoutID(const TParameterInfo& iInfo)
{
  return std::make_shared<const TParameterInfo>(std::string(), iInfo.Caption, iInfo.Description,
                                                iInfo.ValueDefinition, iInfo.Flags);
}

std::optional<uint32_t> StaticIndexOf(const TStaticParameterTablePtr& iTable, std::string_view iParameter)
{
  return iTable ? iTable->Find(iParameter) : std::nullopt;
}

// Starts loading the texts that storing iMessage compares and copies, so that the loads overlap
// with the work on the message before: they lie in memory the publishing thread wrote last.
void PrefetchTexts(const TParameterStateChangeMessage& iMessage)
{
  // A prefetch is only a hint and does not fault on a bad address, so empty texts need no check.
  __builtin_prefetch(iMessage.Parameter.data());
  __builtin_prefetch(iMessage.State.CurrentValue.StringValue.data());
}

}  // namespace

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
  // The handler captures this and uses the tables and the lock. Resetting the receiver here ends
  // it before the members go, whatever their order in the class.
  fMessageReceiver.reset();
}

// The caller holds fLock. A record may exist with HasTable false, kept by RemoveConnection for its
// captions; setting the flag makes the connection appear in GetConnections again.
TParameterCache::TConnectionRecord& TParameterCache::GetConnectionTable(std::string_view iConnection)
{
  auto record = fParameterCache.find(iConnection);
  if (record == fParameterCache.end())
    record = fParameterCache.emplace(std::string(iConnection), TConnectionRecord()).first;
  record->second.HasTable = true;
  return record->second;
}

// The caller has to make sure that the record has no own entry for the path: emplace would return
// the existing one, and its description and origin would be overwritten here.
TParameterCache::TOwnEntry& TParameterCache::AddOwnEntry(TConnectionRecord& ioRecord, std::string_view iParameter,
                                                         bool iIsDynamic)
{
  auto& entry = *ioRecord.Entries.emplace(std::string(iParameter), TParameterCacheWrapper()).first;
  auto& wrapper = entry.second;
  // InfoOf, LatestCaption and RememberCaption dereference Info without a null check, so a new
  // entry gets a description at once. Callers then put the right one in its place.
  wrapper.Info = UndeclaredInfo(TParameterValueType::pvtString);
  wrapper.IsDynamic = iIsDynamic;
  // The path's caption becomes the new entry's (empty) summary.
  wrapper.CaptionSeq = ++fCaptionSeq;
  // The new number outranks the remembered caption, so that one can no longer be chosen.
  if (const auto removed = ioRecord.RemovedCaptions.find(iParameter); removed != ioRecord.RemovedCaptions.end())
    ioRecord.RemovedCaptions.erase(removed);
  return entry;
}

// Puts a new object in place instead of changing the old one, which other undeclared entries may
// share. The new number makes this caption the latest of its path.
void TParameterCache::StoreInfo(TParameterCacheWrapper& ioWrapper, const TParameterInfo& iInfo)
{
  ioWrapper.Info = InfoWithoutID(iInfo);
  ioWrapper.CaptionSeq = ++fCaptionSeq;
}

void TParameterCache::RememberCaption(TConnectionRecord& ioRecord, const std::string& iParameter,
                                      const TParameterCacheWrapper& iWrapper)
{
  ioRecord.RemovedCaptions.insert_or_assign(iParameter, TRemovedCaption{iWrapper.Info->GetSummary(), iWrapper.CaptionSeq});
}

TParameterState TParameterCache::StaticState(const TConnectionRecord& iRecord, uint32_t iIndex)
{
  if (const auto state = iRecord.StaticStates.find(iIndex); state != iRecord.StaticStates.end())
    return state->second;
  TParameterState state;
  state.CurrentValue.ValueType = iRecord.Static->ValueType(iIndex);
  return state;
}

// Needs Static to be set. Own entries that hide a listed one stay as they are, because try_emplace
// leaves an existing key alone.
void TParameterCache::MakeStaticEntriesOwn(TConnectionRecord& ioRecord)
{
  const auto& table = *ioRecord.Static;
  for (uint32_t index = 0; index < table.Size(); ++index) {
    const auto [entry, added] = ioRecord.Entries.try_emplace(table.ID(index));
    if (!added)
      continue;  // hidden by an own entry
    // IsDynamic keeps its default of false, so the list applied next does not drop these entries
    // as run-time ones.
    auto& wrapper = entry->second;
    wrapper.Info = InfoWithoutID(table.Info(index));
    wrapper.State = StaticState(ioRecord, index);
    // Moving the description does not set the caption anew, so it keeps the table's number.
    wrapper.CaptionSeq = ioRecord.StaticCaptionSeq;
  }
  // The states are keyed by index into this table and mean nothing without it, so both go
  // together, and only after the loop has read them.
  ioRecord.Static.reset();
  ioRecord.StaticStates = {};
}

TStaticParameterTablePtr TParameterCache::ShareStaticParameters(const std::vector<TParameterInfo>& iParameters)
{
  return fStaticTables.Share(iParameters);
}

TStaticParameterTablePtr TParameterCache::ShareStaticParameters(const std::string& iKey,
                                                               const TStaticParameterTables::TEnumerate& iEnumerate)
{
  return fStaticTables.Share(iKey, iEnumerate);
}

void TParameterCache::SetStaticParameters(std::string_view iConnection, const std::vector<TParameterInfo>& iParameters)
{
  SetStaticParameters(iConnection, ShareStaticParameters(iParameters));
}

// iTable must not be null. A different earlier table is turned into own entries before the new one
// takes its place. For example, with list {x, y} and a run-time entry z, a new list {y} leaves x
// with its old description, gives y the new one and drops z, keeping z's caption.
void TParameterCache::SetStaticParameters(std::string_view iConnection, const TStaticParameterTablePtr& iTable)
{
  std::lock_guard lock(fLock);
  auto& record = GetConnectionTable(iConnection);
  // Normally the table is empty here (the engine removes it first). Entries of an earlier, other
  // list stay beside the new one.
  if (record.Static && record.Static != iTable)
    MakeStaticEntriesOwn(record);
  record.Static = iTable;
  record.StaticCaptionSeq = ++fCaptionSeq;
  // States are left here only when the same table is set again, since MakeStaticEntriesOwn clears
  // them. A reported state may have brought another value type; the listed one is restored.
  for (auto& [index, state] : record.StaticStates)
    state.CurrentValue.ValueType = iTable->ValueType(index);

  // Own entries the list names keep their state and origin and take its description.
  ForgetStoreOrder(record);
  for (auto& [id, wrapper] : record.Entries) {
    // Run-time entries are dropped unless the list names them; entries from earlier lists stay
    // either way.
    wrapper.Marked = wrapper.IsDynamic;
    if (const auto index = iTable->Find(id)) {
      StoreInfo(wrapper, iTable->Info(*index));
      wrapper.State.CurrentValue.ValueType = iTable->ValueType(*index);
      // IsDynamic is left alone, so a run-time entry spared by this list can still be dropped by a
      // later one that does not name it.
      wrapper.Marked = false;
    }
  }
  std::erase_if(record.Entries, [&](const auto& entry) {
    // The caption is saved inside the predicate because the entry is gone once it returns true.
    if (entry.second.Marked)
      RememberCaption(record, entry.first, entry.second);
    return entry.second.Marked;
  });

  // The table's captions are newer than the remembered ones of the paths it lists.
  std::erase_if(record.RemovedTables, [&](const TRemovedTable& iRemoved) {
    // A removed table goes only if the new one lists each of its paths. One that is covered in
    // part stays for its other paths, and for the common ones the new table's higher number
    // decides.
    return iRemoved.Table == iTable || iTable->ListsEveryPathOf(*iRemoved.Table);
  });
  std::erase_if(record.RemovedCaptions, [&](const auto& iRemoved) { return iTable->Find(iRemoved.first).has_value(); });
}

void TParameterCache::RemoveConnection(std::string_view iConnection)
{
  std::lock_guard lock(fLock);
  const auto found = fParameterCache.find(iConnection);
  if (found == fParameterCache.end() || !found->second.HasTable)
    return;
  auto& record = found->second;
  // LastStored and the links point into Entries, which is emptied below.
  ForgetStoreOrder(record);
  for (const auto& [id, wrapper] : record.Entries)
    RememberCaption(record, id, wrapper);
  if (record.Static) {
    std::erase_if(record.RemovedTables, [&](const TRemovedTable& iRemoved) { return iRemoved.Table == record.Static; });
    // The table is kept whole as the source of its captions, which saves a remembered caption for
    // each path. It keeps the number under which those captions were set.
    record.RemovedTables.push_back({std::move(record.Static), record.StaticCaptionSeq});
  }
  record.Entries = {};
  record.StaticStates = {};
  record.HasTable = false;
  if (record.RemovedCaptions.empty() && record.RemovedTables.empty())
    fParameterCache.erase(found);
}

void TParameterCache::DeclareDynamicParameter(std::string_view iConnection, const TParameterInfo& iInfo)
{
  {
    std::lock_guard lock(fLock);
    auto& record = GetConnectionTable(iConnection);
    TParameterCacheWrapper* wrapper = nullptr;
    // An own entry keeps its state, the value type of that state and its IsDynamic flag; only the
    // description and the caption number change.
    if (const auto entry = record.Entries.find(iInfo.ID); entry != record.Entries.end()) {
      wrapper = &entry->second;
    } else if (const auto index = StaticIndexOf(record.Static, iInfo.ID)) {
      // A listed entry takes a description of its own; it keeps its state and its origin.
      wrapper = &AddOwnEntry(record, iInfo.ID, false).second;
      // The state moves to the own entry, which from now on hides the listed one. It has to be
      // read before the erase, and AddOwnEntry alone would leave the entry without it.
      wrapper->State = StaticState(record, *index);
      record.StaticStates.erase(*index);
    } else {
      wrapper = &AddOwnEntry(record, iInfo.ID, true).second;
      // No value has been reported yet, so readers get an empty state that already has the
      // declared type.
      wrapper->State.CurrentValue.ValueType = iInfo.ValueDefinition.ValueType;
    }
    StoreInfo(*wrapper, iInfo);
  }
  // Outside the lock: a window's handler of the message may read the cache.
  fMessageReceiver->PublishData(TDeclareParameterMessage(std::string(iConnection), iInfo));
}

void TParameterCache::UpdateParameterState(const TParameterStateChangeMessage& iMessage)
{
  const TParameterStateChangeMessage* const message = &iMessage;
  UpdateParameterStates({&message, 1});
}

void TParameterCache::UpdateParameterStates(std::span<const TParameterStateChangeMessage* const> iMessages)
{
  std::lock_guard lock(fLock);
  // A connection publishes many states at once: its record is looked up once for each run of them.
  TConnectionRecord* record = nullptr;
  // Points into the message last used for a lookup instead of copying its connection ID; the
  // messages have to stay alive for the whole call.
  const TSharedString* recordConnection = nullptr;
  for (size_t index = 0; index < iMessages.size(); ++index) {
    const TParameterStateChangeMessage& message = *iMessages[index];
    // Messages for connections A, A, B, A cost three lookups.
    if (!record || message.Connection != *recordConnection) {
      record = &GetConnectionTable(message.Connection);
      recordConnection = &message.Connection;
    }
    StoreState(*record, message);
    if (index + 1 < iMessages.size())
      PrefetchTexts(*iMessages[index + 1]);
  }
}

// Tries the own entries first, because they hide the table's entry of the same path; a state put
// into StaticStates for a hidden path would not be seen by readers.
void TParameterCache::StoreState(TConnectionRecord& ioRecord, const TParameterStateChangeMessage& iMessage)
{
  if (TOwnEntry* entry = OwnEntryToStore(ioRecord, iMessage.Parameter)) {
    // The entry counts as stored last even if its state is dropped as outdated, so the learned
    // order follows the reports and not the changes.
    if (iMessage.State.Supersedes(entry->second.State))
      entry->second.State = iMessage.State;
    return;
  }
  if (const auto index = StaticIndexOf(ioRecord.Static, iMessage.Parameter)) {
    // The first report is taken without a comparison, as there is no stored state to compare it
    // with.
    const auto [state, added] = ioRecord.StaticStates.try_emplace(*index, iMessage.State);
    if (!added && iMessage.State.Supersedes(state->second))
      state->second = iMessage.State;
    return;
  }
  // An undeclared parameter is described with the type of its first value.
  auto& entry = AddOwnEntry(ioRecord, iMessage.Parameter, true);
  // Links the entry while it is new, so that the first round of reports already teaches most of
  // the order.
  NoteStored(ioRecord, entry);
  entry.second.Info = UndeclaredInfo(iMessage.State.CurrentValue.ValueType);
  entry.second.State = iMessage.State;
}

// Takes the entry that followed last time if its path matches, which replaces a map lookup by one
// comparison. Suppose a, b, c are reported in rounds: the first round creates them and links a to
// b and b to c, the second looks up a and links c to a, and from then on each is found through its
// predecessor.
TParameterCache::TOwnEntry* TParameterCache::OwnEntryToStore(TConnectionRecord& ioRecord, std::string_view iParameter)
{
  TOwnEntry* const expected = ioRecord.LastStored ? ioRecord.LastStored->second.StoredNext : nullptr;
  if (expected && expected->first == iParameter) {
    ioRecord.LastStored = expected;
    return expected;
  }
  // Out of the usual order (or the first time): the lookup finds it, and the order is learned anew.
  if (ioRecord.Entries.empty())
    return nullptr;
  const auto found = ioRecord.Entries.find(iParameter);
  // LastStored is not touched for a path without an own entry, so reports for static entries in
  // between do not break the chain.
  if (found == ioRecord.Entries.end())
    return nullptr;
  NoteStored(ioRecord, *found);
  return &*found;
}

// Keeps plain pointers to map elements, so Entries has to be a map whose elements stay at their
// address when it grows. The same path twice in a row links an entry to itself, which is harmless:
// the next other path is looked up and replaces the link.
void TParameterCache::NoteStored(TConnectionRecord& ioRecord, TOwnEntry& iEntry)
{
  if (ioRecord.LastStored)
    ioRecord.LastStored->second.StoredNext = &iEntry;
  ioRecord.LastStored = &iEntry;
}

// Any entry may link to one that is about to be erased, and OwnEntryToStore would follow that
// pointer. Clearing all links costs one pass over the entries, and the next round of reports
// learns them again.
void TParameterCache::ForgetStoreOrder(TConnectionRecord& ioRecord)
{
  ioRecord.LastStored = nullptr;
  for (auto& [id, wrapper] : ioRecord.Entries)
    wrapper.StoredNext = nullptr;
}

// The view holds pointers into the record, so it may be used only while fLock is held and the
// record is unchanged.
std::optional<TParameterCache::TEntryView> TParameterCache::FindEntry(const TConnectionRecord& iRecord,
                                                                      std::string_view iParameter)
{
  if (const auto entry = iRecord.Entries.find(iParameter); entry != iRecord.Entries.end())
    return TEntryView{&entry->second, &iRecord, 0};
  if (const auto index = StaticIndexOf(iRecord.Static, iParameter))
    return TEntryView{nullptr, &iRecord, *index};
  return std::nullopt;
}

std::optional<TParameterCache::TEntryView> TParameterCache::FindEntry(std::string_view iConnection,
                                                                      std::string_view iParameter) const
{
  const auto record = fParameterCache.find(iConnection);
  // A removed connection can still have a record for its captions; with no own entries and no
  // table, it yields nothing either.
  if (record == fParameterCache.end())
    return std::nullopt;
  return FindEntry(record->second, iParameter);
}

// Visits a hidden path once, as its own entry. With own entries x and z and a table of x and y,
// the visits are x and z in map order, then y.
template <class Visit>
void TParameterCache::ForEachEntry(const TConnectionRecord& iRecord, Visit iVisit)
{
  for (const auto& [id, wrapper] : iRecord.Entries)
    iVisit(id, TEntryView{&wrapper, &iRecord, 0});
  if (!iRecord.Static)
    return;
  for (uint32_t index = 0; index < iRecord.Static->Size(); ++index) {
    const auto& id = iRecord.Static->ID(index);
    // The test for an empty map spares a lookup per listed parameter when the connection has no
    // own entries.
    if (iRecord.Entries.empty() || !iRecord.Entries.contains(id))
      iVisit(id, TEntryView{nullptr, &iRecord, index});
  }
}

TParameterInfo TParameterCache::InfoOf(std::string_view iID, const TEntryView& iEntry)
{
  if (!iEntry.Own)
    return iEntry.Record->Static->Info(iEntry.StaticIndex);
  // The stored description has no ID and may be shared by many entries, so the ID is set in a
  // copy.
  auto info = *iEntry.Own->Info;
  info.ID = iID;
  return info;
}

TParameterState TParameterCache::StateOf(const TEntryView& iEntry)
{
  return iEntry.Own ? iEntry.Own->State : StaticState(*iEntry.Record, iEntry.StaticIndex);
}

// What readers get of an entry: copies with the ID filled in.
TParameterCacheItem TParameterCache::ItemOf(std::string_view iID, const TEntryView& iEntry)
{
  return TParameterCacheItem{InfoOf(iID, iEntry), StateOf(iEntry), iEntry.Own && iEntry.Own->IsDynamic};
}

// iCopy runs under fLock, which is not recursive, so it must not call a public reader of the
// cache.
template <class T, class Copy, class IDOf>
std::vector<T> TParameterCache::SortedCopies(std::string_view iConnection, Copy iCopy, IDOf iIDOf) const
{
  std::vector<T> copies;
  {
    std::lock_guard lock(fLock);
    const auto record = fParameterCache.find(iConnection);
    if (record == fParameterCache.end())
      return copies;
    const auto& table = record->second;
    // An upper bound, since hidden paths count twice: 3 own entries, 2 of them hiding some of 10
    // listed ones, reserve 13 places for 11 copies.
    copies.reserve(table.Entries.size() + (table.Static ? table.Static->Size() : 0));
    ForEachEntry(table, [&](std::string_view iID, const TEntryView& iEntry) { copies.push_back(iCopy(iID, iEntry)); });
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
  // Records kept only for the captions of a removed connection are left out.
  for (const auto& [id, record] : fParameterCache)
    if (record.HasTable)
      connections.push_back(id);
  return connections;
}

template <class T, class Copy>
bool TParameterCache::TryCopy(std::string_view iConnection, std::string_view iParameter, T& oCopy, Copy iCopy) const
{
  std::lock_guard lock(fLock);
  const auto entry = FindEntry(iConnection, iParameter);
  // The result is assigned even on failure, so a caller that reuses its variable does not see the
  // values of an earlier call. The copy is made before the lock is released because the view
  // points into the tables.
  oCopy = entry ? iCopy(iParameter, *entry) : T();
  return entry.has_value();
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
                 [](std::string_view, const TEntryView& iEntry) { return StateOf(iEntry); });
}

uint64_t TParameterCache::LatestCaption(const TConnectionRecord& iRecord, std::string_view iParameter,
                                        std::string& oCaption)
{
  // Numbers start at 1, because fCaptionSeq is raised before it is used, so 0 can mean that the
  // record never saw the path. In that case oCaption is left unchanged.
  uint64_t latest = 0;
  // The caption comes as a function, so its text is made only if its number is the highest so far.
  const auto consider = [&](uint64_t iCaptionSeq, const auto& iCaption) {
    if (iCaptionSeq > latest) {
      latest = iCaptionSeq;
      oCaption = iCaption();
    }
  };
  if (const auto entry = FindEntry(iRecord, iParameter))
    consider(entry->Own ? entry->Own->CaptionSeq : iRecord.StaticCaptionSeq, [&] {
      return entry->Own ? entry->Own->Info->GetSummary() : iRecord.Static->Summary(entry->StaticIndex);
    });
  if (const auto removed = iRecord.RemovedCaptions.find(iParameter); removed != iRecord.RemovedCaptions.end())
    consider(removed->second.CaptionSeq, [&] { return removed->second.Caption; });
  for (const auto& removed : iRecord.RemovedTables)
    if (const auto index = removed.Table->Find(iParameter))
      consider(removed.CaptionSeq, [&] { return removed.Table->Summary(*index); });
  return latest;
}

std::string TParameterCache::GetCaptionOfParameterPath(std::string_view iPath, std::string_view iDefault) const
{
  std::lock_guard lock(fLock);
  // Connection IDs may hold "/" themselves: every split of the path can name a live or a removed
  // entry, and the path's caption is the one set last among them.
  std::string latestCaption(iDefault);
  uint64_t latestSeq = 0;
  // For "a/b/c" this tries connection "a" with parameter "b/c", then connection "a/b" with
  // parameter "c". If their captions have the numbers 4 and 9, the second wins. A path without a
  // slash gives iDefault.
  for (auto slash = iPath.find('/'); slash != std::string_view::npos; slash = iPath.find('/', slash + 1)) {
    const auto record = fParameterCache.find(iPath.substr(0, slash));
    if (record == fParameterCache.end())
      continue;
    std::string caption;
    // An empty caption has a number above 0 too, so it replaces iDefault, while a record that
    // never saw the path returns 0 and changes nothing.
    if (const uint64_t seq = LatestCaption(record->second, iPath.substr(slash + 1), caption); seq > latestSeq) {
      latestSeq = seq;
      latestCaption = std::move(caption);
    }
  }
  return latestCaption;
}
