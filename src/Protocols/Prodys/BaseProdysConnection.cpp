#include "Protocols/Prodys/BaseProdysConnection.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <thread>

// ---- TBaseProdysConnectionConfigData -----------------------------------------------------------

IPersistentObjectPtr TBaseProdysConnectionConfigData::GetConfig() const
{
  IPersistentObjectPtr config = TBaseTCPConnectionConfigData::GetConfig();
  config->SetNumber("PollInterval", PollInterval);
  return config;
}

void TBaseProdysConnectionConfigData::SetConfig(const IPersistentObjectPtr& iConfig)
{
  TBaseTCPConnectionConfigData::SetConfig(iConfig);
  PollInterval = FindInt(*iConfig, "PollInterval", DefaultPollInterval);
}

// ---- TBaseProdysConnection ---------------------------------------------------------------------

TBaseProdysConnection::TBaseProdysConnection(const TConnectionContext& iContext,
                                             TBaseConnectionConfigData& iConfigData, const TProdysTimings& iTimings)
  : TBaseSyncTCPConnection(iContext, iConfigData),
    fBaseProdysConfigData(dynamic_cast<const TBaseProdysConnectionConfigData&>(iConfigData)),
    fTimings(iTimings)
{
}

TBaseProdysConnection::~TBaseProdysConnection()
{
  // The worker goes with the link, before the members it uses.
  TCPClient().SetActive(false);
}

void TBaseProdysConnection::ClientNewConnection(TBaseSimpleTCPClient& iSender)
{
  TBaseSyncTCPConnection::ClientNewConnection(iSender);
  fWorkerThread = std::make_unique<TSimpleThread>(
      true, [this](TSimpleThread::TControl& iThread) { WorkerThreadExecute(iThread); }, "WorkerThread");
  fWorkerThread->Start();
}

void TBaseProdysConnection::ClientDisconnect(TBaseSimpleTCPClient& iSender)
{
  TBaseSyncTCPConnection::ClientDisconnect(iSender);
  fWorkerThread.reset();
}

uint32_t TBaseProdysConnection::PollWait() const
{
  const int64_t wait = int64_t{std::max(fBaseProdysConfigData.PollInterval, 0)} * fTimings.PollUnit;
  return static_cast<uint32_t>(std::min<int64_t>(wait, std::numeric_limits<uint32_t>::max()));
}

void TBaseProdysConnection::WorkerThreadExecute(TSimpleThread::TControl& iThread)
{
  const uint32_t wait = PollWait();
  while (!iThread.Terminated()) {
    try {
      Poll();
      fFirstPoll = false;
    } catch (const std::exception& e) {
      // A stop that cut an exchange short is no error of the codec's.
      if (TCPClient().Active())
        Log(TLogLevel::llError, e.what());
      TCPClient().Connection().Disconnect();
      // The link is lost and this worker goes with it; the next link starts one of its own. Polling
      // on would only repeat the error, as often as the poll interval allows.
      return;
    }
    if (wait == 0)
      std::this_thread::yield();  // back to back, but never starving the other threads
    iThread.WaitForEvent(wait);
  }
}

TReceivedPacket TBaseProdysConnection::SendAndReceive(const TReceivedPacket& iPacket)
{
  const std::vector<uint8_t> bytes = iPacket.ToBytes();
  TTcpSocket& link = TCPClient().LockConnection();
  struct TUnlock {
    TBaseSimpleTCPClient& Client;
    ~TUnlock() { Client.UnlockConnection(); }
  } unlock{TCPClient()};

  if (DebugLogEnabled())
    LogDebugFmt("send: %s", iPacket.ToString());
  TReceivedPacket reply;
  try {
    // A reply the codec sent twice, or too late, must not pass for this request's.
    link.DiscardInput();
    link.Write(bytes);
    link.SetReadTimeout(fTimings.ReadTimeout);
    reply = ReadReceivedPacket(link);
  } catch (...) {
    // What the codec still sends for this request must not pass for the next one's reply.
    link.Disconnect();
    throw;
  }
  if (DebugLogEnabled())
    LogDebugFmt("receive: %s", reply.ToString());
  return reply;
}

bool TBaseProdysConnection::SendCommand(const TReceivedPacket& iPacket)
{
  const bool acknowledged = SendAndReceive(iPacket).IsAckForCommand(iPacket.Code);
  if (!acknowledged)
    LogFmt(TLogLevel::llWarning, "Missing ACK on command %.8x", iPacket.Code);
  return acknowledged;
}
