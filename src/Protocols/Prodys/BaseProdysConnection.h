#pragma once

#include "Classes/BaseTCPConnection.h"
#include "Classes/SimpleThread.h"
#include "Protocols/Prodys/ProdysPacket.h"

#include <memory>
#include <string_view>

// The configuration shared by the Prodys codec types: the pause between two poll cycles.
class TBaseProdysConnectionConfigData : public TBaseTCPConnectionConfigData {
public:
  static constexpr std::string_view ClassCategoryAttribute = "Prodys";
  static constexpr int DefaultPort = 50031;
  static constexpr int DefaultPollInterval = 2;

  // Seconds from the end of one poll cycle to the start of the next.
  int PollInterval = DefaultPollInterval;

  IPersistentObjectPtr GetConfig() const override;
  void SetConfig(const IPersistentObjectPtr& iConfig) override;

protected:
  explicit TBaseProdysConnectionConfigData(const TConnectionConfigDataClassConfig& iClassConfig)
    : TBaseTCPConnectionConfigData(iClassConfig, DefaultPort)
  {
  }
};

// How long the connection's waits are. Tests shorten them.
struct TProdysTimings {
  int PollUnit = 1000;     // ms that one second of the poll interval lasts
  int ReadTimeout = 5000;  // ms each read of a reply may wait for data
};

// A Prodys codec controlled over TCP: every exchange is one frame sent and exactly one frame read
// back, under the client's lock, so that exchanges of the poll thread, the set-request thread and
// the connect thread never interleave on the wire. The codec reports nothing by itself: while a
// link is up, a thread "WorkerThread" runs Poll, then waits PollInterval, and again.
//
// Each exchange first drops what the codec sent unasked (a reply it sent twice), so the frame it
// reads came after its request; whether that frame answers the request is the caller's to judge (a
// query's reply of another code or size is ignored, a command's is a missing acknowledgement). An
// exchange that fails on the way (no reply in time, a link that ends, a frame that cannot be a
// reply) closes the link, so that a late or half-read reply is never taken for the next exchange's;
// the client then builds a new one.
// A poll cycle that raises is logged as an error, does the same and ends the worker: the new link
// starts a worker of its own, so a lost link is logged once however short the poll interval.
class TBaseProdysConnection : public TBaseSyncTCPConnection {
public:
  TBaseProdysConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                        const TProdysTimings& iTimings = {});
  ~TBaseProdysConnection() override;

protected:
  // Starts the worker thread; a type sends its greeting after calling this.
  void ClientNewConnection(TBaseSimpleTCPClient& iSender) override;
  // Ends the worker thread (its exchange in progress has failed with the link).
  void ClientDisconnect(TBaseSimpleTCPClient& iSender) override;

  // One poll cycle: queries, and the publication of what changed (everything while fFirstPoll).
  // Runs on the worker thread only.
  virtual void Poll() {}

  // One exchange. Raises "Not connected" while the link is down, and whatever ended a failed
  // exchange (which closed the link). The reply is not matched against the request.
  TReceivedPacket SendAndReceive(const TReceivedPacket& iPacket);
  // An exchange whose reply must acknowledge the command; a reply that does not, whatever its code
  // or size, is logged as a warning "Missing ACK on command %.8x" and gives false.
  bool SendCommand(const TReceivedPacket& iPacket);

  const TBaseProdysConnectionConfigData& fBaseProdysConfigData;
  // True until the first poll cycle of the object's life that ends without an exception; a failed
  // cycle leaves it as it is. Worker thread only (one worker at a time).
  bool fFirstPoll = true;

private:
  void WorkerThreadExecute(TSimpleThread::TControl& iThread);
  // The wait after a cycle in ms: the poll interval as it is, a negative one as 0.
  uint32_t PollWait() const;

  const TProdysTimings fTimings;
  std::unique_ptr<TSimpleThread> fWorkerThread;  // while a link is up; connect thread only
};
