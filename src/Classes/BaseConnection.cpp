#include "Classes/BaseConnection.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>

#include "Classes/Format.h"
#include "Classes/ProtectedCredential.h"
#include "Classes/Tools.h"

std::string NewConnectionID(const std::string& iTypeID)
{
  static std::mutex lock;
  static std::mt19937 generator(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int32_t> distribution(0, 2147483646);
  int32_t number;
  {
    std::lock_guard guard(lock);
    number = distribution(generator);
  }
  return Format("%s-%.8x", LowerCase(iTypeID), number);
}

TBaseConnectionConfigData::TBaseConnectionConfigData(const TConnectionConfigDataClassConfig& iClassConfig)
  : ID(NewConnectionID(iClassConfig.ID)), Description(iClassConfig.Description), fClassConfig(&iClassConfig)
{
}

void TBaseConnectionConfigData::ProtectCredentials(IPersistentObject& ioConfig) const
{
  ProtectCredentialKeys(ioConfig, CredentialKeys());
}

IPersistentObjectPtr TBaseConnectionConfigData::GetConfig() const
{
  IPersistentObjectPtr config = NewPersistentObject();
  config->SetString("Type", GetTypeID());
  config->SetString("ID", ID);
  config->SetString("Description", Description);
  config->SetString("Location", Location);
  config->SetString("Group", Group);
  config->SetBoolean("DebugLog", DebugLog);
  return config;
}

void TBaseConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  ID = iConfig->FindString("ID", "");
  Description = iConfig->FindString("Description", "");
  Location = iConfig->FindString("Location", "");
  Group = iConfig->FindString("Group", "");
  DebugLog = iConfig->FindBoolean("DebugLog", false);
}

TBaseConnection::TBaseConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                                 TConnectionSubState iInitialState)
  : fContext(iContext),
    fConfigData(iConfigData),
    fConnectionID(iConfigData.ID),
    fDebugLog(iConfigData.DebugLog),
    fState(iInitialState),
    fMessageReceiver(std::make_unique<TSimpleMQThreadReceiver>(*iContext.MessageBus))
{
}

TBaseConnection::~TBaseConnection() = default;

void TBaseConnection::Start()
{
  DoStart();
  DoAfterStart();
}

void TBaseConnection::Stop()
{
  {
    std::lock_guard guard(fHandlerLock);
    if (fDeleting)
      return;
    fDeleting = true;
  }
  fStopping.store(true, std::memory_order_release);
  EndBaseWorkSoon();
  DoInterruptIO();
  StopBaseWork();
  DoStop();
}

namespace {

// The innermost batch open on this thread; each one links to the one open before it.
thread_local TBaseConnection::TPublishBatch* tOpenBatch = nullptr;

}  // namespace

TBaseConnection::TPublishBatch::TPublishBatch(TBaseConnection& iConnection)
  : fConnection(iConnection), fOuter(tOpenBatch), fJoined(iConnection.OpenBatch() != nullptr)
{
  if (!fJoined)
    tOpenBatch = this;
}

TBaseConnection::TPublishBatch::~TPublishBatch()
{
  if (fJoined)
    return;
  tOpenBatch = fOuter;
  Publish();
}

void TBaseConnection::TPublishBatch::Add(ISimpleMQMessagePtr iMessage)
{
  fMessages.push_back(std::move(iMessage));
  if (fMessages.size() >= SliceSize)
    Publish();
}

void TBaseConnection::TPublishBatch::Publish()
{
  if (!fMessages.empty())
    fConnection.fMessageReceiver->Bus().PublishAll(fMessages);  // leaves it empty
}

TDateTime TBaseConnection::TPublishBatch::Timestamp()
{
  if (!fTimestamp)
    fTimestamp = Now();
  return *fTimestamp;
}

TBaseConnection::TPublishBatch* TBaseConnection::OpenBatch() const
{
  for (TPublishBatch* batch = tOpenBatch; batch; batch = batch->fOuter)
    if (&batch->fConnection == this)
      return batch;
  return nullptr;
}

void TBaseConnection::SetState(TConnectionSubState iState)
{
  if (fState.load(std::memory_order_relaxed) == iState)
    return;
  fState.store(iState, std::memory_order_relaxed);
  PublishData(TConnectionSubStateMessage(fConnectionID, iState));
}

void TBaseConnection::Log(TLogLevel iLevel, std::string iText)
{
  PublishData(TLogMessage(iLevel, fConnectionID, std::move(iText), nullptr));
}

void TBaseConnection::LogPeerError(TLogLevel iLevel, const std::string& iKind, const std::string& iText)
{
  if (auto line = fPeerErrors.Add(iLevel, iKind, iText, TRepeatedErrorLog::TClock::now()))
    Log(line->Level, std::move(line->Text));
}

void TBaseConnection::NewPeerLink()
{
  for (TRepeatedErrorLog::TLine& line : fPeerErrors.NewLink(TRepeatedErrorLog::TClock::now()))
    Log(line.Level, std::move(line.Text));
}
