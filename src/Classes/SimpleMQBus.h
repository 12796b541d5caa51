#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "Classes/GUID.h"
#include "Classes/SimpleMQ.h"
#include "Classes/SimpleMQDispatchQueue.h"

// The in-process publish/subscribe hub. Publishing never waits: the message goes onto the dispatch
// queue, and the bus's own thread, "DispatchThread", hands it to every registered receiver (or to
// the one it is addressed to) in turn. The queue serves its publishers in turn (see
// TSimpleMQDispatchQueue), so a flood from one publisher delays another's messages by one slice at
// most; each publisher's messages arrive in order. Receivers register and unregister themselves
// (see TSimpleMQReceiver) and must all be gone before the bus is freed.
class TSimpleMQBus {
public:
  // Called on "DispatchThread" under the bus lock: it must return quickly (receivers only queue the
  // message) and must not wait for a thread that might be adding or removing a receiver.
  using TReceiveCallback = std::function<void(TSimpleMQBus& Sender, const ISimpleMQMessagePtr& iMessage)>;
  // Called the same way after every slice of at most TSimpleMQDispatchQueue::SliceSize messages, so
  // that a receiver may gather what a slice brought it and hand it to its thread in one step.
  using TBurstEndCallback = std::function<void()>;

  TSimpleMQBus();
  // Waits for the dispatch pass in progress; messages still queued are released undelivered.
  ~TSimpleMQBus();
  TSimpleMQBus(const TSimpleMQBus&) = delete;
  TSimpleMQBus& operator=(const TSimpleMQBus&) = delete;

  TGUID AddReceiver(TReceiveCallback iCallback, TBurstEndCallback iBurstEnd = {});
  // Once this returns, the callback is not called again. An unknown handle is ignored.
  void RemoveReceiver(const TGUID& iHandle);

  void Publish(ISimpleMQMessagePtr iMessage);
  // Publishes every message of ioMessages in one step (one lock, at most one wake-up of the dispatch
  // thread) and leaves ioMessages empty. Every receiver gets them exactly as if they had been
  // published one by one, in this order.
  void PublishAll(std::vector<ISimpleMQMessagePtr>& ioMessages);
  void Publish(const TGUID& iSender, std::unique_ptr<const TSimpleMQPayload<>> iPayload);
  void SendTo(const TGUID& iSender, const TGUID& iReceiver, std::unique_ptr<const TSimpleMQPayload<>> iPayload);

  // The record is copied into the message, or moved when it is a temporary.
  template <class T>
  void PublishData(const TGUID& iSender, T&& iData)
  {
    Publish(NewDataMessage<std::remove_cvref_t<T>>(iSender, TGUID(), std::forward<T>(iData)));
  }

private:
  struct TRegistration {
    TGUID Handle;
    TReceiveCallback Callback;
    TBurstEndCallback BurstEnd;
  };

  void DispatchMessage(const ISimpleMQMessagePtr& iMessage);
  void EndBurst();

  std::mutex fLock;  // the receiver table; held for a whole dispatch pass
  std::vector<TRegistration> fReceivers;
  TSimpleMQDispatchQueue fDispatchQueue;  // last: its thread ends before the table goes
};
