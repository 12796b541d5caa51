#include "Classes/BaseParameterConnection.h"

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "Classes/ParameterCache.h"

namespace {

// The compiled form of each pattern, anchored as a whole so that an alternation cannot match a
// prefix or a suffix only. Connection types match constant patterns on every request; the cache
// is emptied should it ever grow large (patterns built from settings).
std::shared_ptr<const TRegex> AnchoredRegex(std::string_view iPattern)
{
  static std::mutex lock;
  static std::unordered_map<std::string, std::shared_ptr<const TRegex>> compiled;
  constexpr size_t MaxPatterns = 4096;

  std::string key(iPattern);
  {
    std::lock_guard guard(lock);
    if (auto found = compiled.find(key); found != compiled.end())
      return found->second;
  }
  auto regex = std::make_shared<const TRegex>("^(?:" + key + ")$");
  std::lock_guard guard(lock);
  if (compiled.size() >= MaxPatterns)
    compiled.clear();
  return compiled.try_emplace(std::move(key), std::move(regex)).first->second;
}

}  // namespace

TSetParameterInfo TSetParameterInfo::CreateFromMessage(const TSetParameterValueMessage& iMessage)
{
  TSetParameterInfo info;
  info.Parameter = iMessage.Parameter;
  info.Value = iMessage.Value;
  info.SourceConnection = iMessage.SourceConnection;
  info.SourceParameter = iMessage.SourceParameter;
  info.SourceValue = iMessage.SourceValue;
  info.Description = iMessage.Description;
  info.EchoValue = iMessage.Value;
  info.Timestamp = iMessage.Timestamp;
  return info;
}

bool TSetParameterInfo::Matches(std::string_view iPattern, TRegexMatch& oMatch) const
{
  return RegexMatch(Parameter, *AnchoredRegex(iPattern), oMatch);
}

bool TSetParameterInfo::Matches(std::string_view iPattern) const
{
  TRegexMatch match;
  return Matches(iPattern, match);
}

std::vector<TParameterInfo> TBaseParameterConnectionConfigData::EnumerateParameters() const
{
  std::vector<TParameterInfo> result;
  DoEnumerateParameters([&result](TParameterInfo iInfo) { result.push_back(std::move(iInfo)); });
  return result;
}

std::vector<std::string_view> TBaseParameterConnectionConfigData::KeysBesideStaticParameters() const
{
  auto keys = CredentialKeys();
  keys.insert(keys.end(), {"ID", "Description", "Location", "Group", "DebugLog"});
  return keys;
}

int64_t NextParameterSequence()
{
  static std::atomic<int64_t> sequence = 0;
  return sequence.fetch_add(1, std::memory_order_relaxed) + 1;
}

TBaseParameterConnection::TBaseParameterConnection(const TConnectionContext& iContext,
                                                   TBaseConnectionConfigData& iConfigData,
                                                   TConnectionSubState iInitialState)
  : TBaseConnection(iContext, iConfigData, iInitialState),
    fParameterConnectionConfigData(dynamic_cast<TBaseParameterConnectionConfigData&>(iConfigData)),
    fSharedConnectionID(ConnectionID()),
    fStaticParameters(fParameterConnectionConfigData.StaticParameters
                          ? fParameterConnectionConfigData.StaticParameters
                          : std::make_shared<const TStaticParameterTable>(
                                fParameterConnectionConfigData.EnumerateParameters()))
{
}

TBaseParameterConnection::~TBaseParameterConnection() = default;

void TBaseParameterConnection::DoAfterStart()
{
  TBaseConnection::DoAfterStart();
  fSetParameterQueue = std::make_unique<TAsyncQueue<TSetParameterInfo>>(true, "UpdateQueue " + ConnectionID());
  fSetParameterQueue->SetOnProcessItem(
      [this](TAsyncQueue<TSetParameterInfo>&, const TSetParameterInfo& iInfo, bool&) { ProcessSetParameter(iInfo); });
  SubscribeData<TSetParameterValueMessage>([this](const TSetParameterValueMessage& iMessage) {
    if (iMessage.Connection == ConnectionID())
      fSetParameterQueue->Enqueue(TSetParameterInfo::CreateFromMessage(iMessage));
  });
  fSetParameterQueue->Thread().Start();
}

void TBaseParameterConnection::EndBaseWorkSoon()
{
  // The request in progress may be waiting on the network until the I/O is cut; no queued request
  // must start after it.
  if (fSetParameterQueue)
    fSetParameterQueue->Thread().Terminate();
}

void TBaseParameterConnection::StopBaseWork()
{
  // The bus handlers are silent already; freeing the queue ends its thread after the request in
  // progress and drops the ones still waiting.
  fSetParameterQueue.reset();
}

void TBaseParameterConnection::ProcessSetParameter(const TSetParameterInfo& iInfo)
{
  TSetParameterInfo info = iInfo;
  try {
    DoSetParameter(info);
    if (info.Handled && info.Echo)
      UpdateParameter(info.Parameter, info.EchoValue, false);
  } catch (const std::exception& e) {
    if (!Stopping())  // a request that the stop cut short failed for no fault of its own
      LogFmt(TLogLevel::llWarning, "Error setting %s: %s", info.Parameter, e.what());
  }
}

TBaseParameterConnection::TPublishedPath& TBaseParameterConnection::AddPublishedPath(const std::string& iParameter)
{
  TSharedString path(iParameter);
  const std::string_view key = path;  // views the shared text, which lives as long as the entry
  return fPublished.emplace(key, TPublishedPath{std::move(path), std::nullopt}).first->second;
}

TBaseParameterConnection::TPublishedPath* TBaseParameterConnection::PublishedPath(const std::string& iParameter)
{
  // A device reports its values in much the same order every time: the entry looked up after the
  // last one the time before is tried first, which costs no hashing.
  TPublishedPath* const expected = fLastPublishedPath ? fLastPublishedPath->Next : nullptr;
  TPublishedPath* const found =
      expected && expected->Path == iParameter ? expected : FindPublishedPath(iParameter);
  if (found) {
    if (fLastPublishedPath)
      fLastPublishedPath->Next = found;
    fLastPublishedPath = found;
  }
  return found;
}

TBaseParameterConnection::TPublishedPath* TBaseParameterConnection::FindPublishedPath(const std::string& iParameter)
{
  if (const auto found = fPublished.find(iParameter); found != fPublished.end())
    return &found->second;
  if (!fStaticParameters->Find(iParameter)) {
    if (fDynamicPathCount >= fDynamicParameterLimit)
      return nullptr;
    ++fDynamicPathCount;
  }
  return &AddPublishedPath(iParameter);
}

void TBaseParameterConnection::LogLimitReachedOnce()
{
  if (!fLimitLogged.exchange(true))
    LogFmt(TLogLevel::llWarning, "Parameter limit of %d parameters reached: further parameters are dropped",
           static_cast<int64_t>(fDynamicParameterLimit));
}

bool TBaseParameterConnection::AdmitParameter(const std::string& iPath)
{
  bool admitted;
  {
    std::lock_guard guard(fPublishedLock);
    admitted = PublishedPath(iPath) != nullptr;
  }
  if (!admitted)
    LogLimitReachedOnce();
  return admitted;
}

void TBaseParameterConnection::UpdateParameter(const std::string& iParameter, const TParameterValue& iValue,
                                               bool iOnlyIfChanged)
{
  PublishState(iParameter, iValue, iOnlyIfChanged);
}

void TBaseParameterConnection::UpdateParameter(const std::string& iParameter, TParameterValue&& iValue,
                                               bool iOnlyIfChanged)
{
  PublishState(iParameter, std::move(iValue), iOnlyIfChanged);
}

template <class Value>
void TBaseParameterConnection::PublishState(const std::string& iParameter, Value&& iValue, bool iOnlyIfChanged)
{
  TParameterState state;
  TSharedString path;
  {
    // The sequence number is taken under the lock, so that of two threads reporting the same
    // parameter the one whose value is kept as the last one also carries the larger number.
    std::unique_lock guard(fPublishedLock);
    TPublishedPath* published = PublishedPath(iParameter);
    if (!published) {
      guard.unlock();
      LogLimitReachedOnce();
      return;
    }
    if (iOnlyIfChanged) {
      if (published->LastValue && published->LastValue->Equals(iValue))
        return;
      published->LastValue = iValue;
    }
    path = published->Path;
    state.UpdateSeq = NextParameterSequence();
  }
  // The value is copied only once it is known to be published.
  state.CurrentValue = std::forward<Value>(iValue);
  state.ValueKnown = true;
  // The states of one batch share one reading of the clock.
  TPublishBatch* const batch = OpenBatch();
  state.StateUpdated = batch ? batch->Timestamp() : Now();
  PublishData(TParameterStateChangeMessage(fSharedConnectionID, std::move(path), std::move(state)));
}

void TBaseParameterConnection::DeclareParameter(const TParameterInfo& iInfo)
{
  if (!AdmitParameter(iInfo.ID))
    return;
  fContext.ParameterCache->DeclareDynamicParameter(ConnectionID(), iInfo);
}
