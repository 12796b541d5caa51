#pragma once

#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Classes/AsyncQueue.h"
#include "Classes/GUID.h"
#include "Classes/SimpleMQ.h"
#include "Classes/SimpleMQBus.h"

// An object's endpoint on the message bus: a handle given by the bus, an ordered list of handlers,
// typed subscriptions and publishing with this receiver's handle as sender. Subclasses decide on
// which thread the handlers run: they supply how a message gets from the bus's dispatch thread to
// that thread, and there hand it to DispatchToHandlers().
//
// Handlers run one message at a time, in subscription order, under the handler lock. A handler that
// raises is reported and the next handler and the next message still run. Once the receiver has
// unregistered, no handler is called any more; unregistering waits for a handler running on another
// thread, and a receiver may be freed from inside its own handler.
class TSimpleMQReceiver {
public:
  using TSimpleMQMessageEvent = std::function<void(TSimpleMQReceiver& Sender, const ISimpleMQMessagePtr& iMessage)>;
  template <class T>
  using TSimpleMQPayloadEvent = std::function<void(TSimpleMQReceiver& Sender, const T& iPayload)>;
  template <class T>
  using TSimpleMQPayloadDataEvent = std::function<void(TSimpleMQReceiver& Sender, const T& iData)>;
  template <class T>
  using TSimpleMQPayloadDataBatchEvent = std::function<void(TSimpleMQReceiver& Sender, std::span<const T* const> iData)>;

  // The most records a batch handler gets at once (see SubscribeDataBatch).
  static constexpr size_t MaxDataBatch = 1024;

  virtual ~TSimpleMQReceiver();
  TSimpleMQReceiver(const TSimpleMQReceiver&) = delete;
  TSimpleMQReceiver& operator=(const TSimpleMQReceiver&) = delete;

  TSimpleMQBus& Bus() const { return fBus; }
  const TGUID& Handle() const { return fHandle; }

  // Handlers live as long as the receiver. CatchAll sees every message this receiver gets.
  void CatchAll(TSimpleMQMessageEvent iHandler);

  // Calls iHandler for messages whose payload is a T (or derived from T).
  template <class T>
  void Subscribe(TSimpleMQPayloadEvent<T> iHandler)
  {
    static_assert(std::is_base_of_v<TSimpleMQPayload<>, T>, "T must be a payload class");
    // A final class is matched by its exact type, also before queueing; any other needs every message.
    if constexpr (std::is_final_v<T>)
      AddHandler(
          [handler = std::move(iHandler)](TSimpleMQReceiver& Sender, const ISimpleMQMessagePtr& iMessage) {
            const TSimpleMQPayload<>& payload = iMessage->GetPayload();
            if (typeid(payload) == typeid(T))
              handler(Sender, static_cast<const T&>(payload));
          },
          &typeid(T));
    else
      AddHandler(
          [handler = std::move(iHandler)](TSimpleMQReceiver& Sender, const ISimpleMQMessagePtr& iMessage) {
            if (const auto* payload = dynamic_cast<const T*>(&iMessage->GetPayload()))
              handler(Sender, *payload);
          },
          nullptr);
  }

  // Calls iHandler with the record of every TSimpleMQPayload<T> message.
  template <class T>
  void SubscribeData(TSimpleMQPayloadDataEvent<T> iHandler)
  {
    Subscribe<TSimpleMQPayload<T>>(
        [handler = std::move(iHandler)](TSimpleMQReceiver& Sender, const TSimpleMQPayload<T>& iPayload) {
          handler(Sender, iPayload.Data());
        });
  }

  // Calls iHandler with the records of the TSimpleMQPayload<T> messages, in delivery order, several
  // at a time: those among the messages the receiver's thread took in one step (at most
  // MaxDataBatch), once it has handed them one by one to the other handlers. For a handler that
  // does per batch what it would otherwise do per record, such as taking a lock.
  template <class T>
  void SubscribeDataBatch(TSimpleMQPayloadDataBatchEvent<T> iHandler)
  {
    auto batch = std::make_shared<TDataBatch<T>>(std::move(iHandler));
    AddHandler(
        [batch](TSimpleMQReceiver& Sender, const ISimpleMQMessagePtr& iMessage) {
          if (typeid(iMessage->GetPayload()) == typeid(TSimpleMQPayload<T>))
            batch->Add(Sender, iMessage);
        },
        &typeid(TSimpleMQPayload<T>));
    AddRunEndHandler([batch](TSimpleMQReceiver& Sender) { batch->Deliver(Sender); });
  }

  void Publish(std::unique_ptr<const TSimpleMQPayload<>> iPayload);
  void SendTo(const TGUID& iReceiver, std::unique_ptr<const TSimpleMQPayload<>> iPayload);

  // The record is copied into the message, or moved when it is a temporary.
  template <class T>
  void PublishData(T&& iData)
  {
    fBus.PublishData(fHandle, std::forward<T>(iData));
  }

protected:
  // Moves every message of ioMessages, oldest first, into the handler thread's queue, leaves
  // ioMessages empty and makes sure the handler thread looks at its queue. Called on the bus's
  // dispatch thread under the bus lock: it must only queue, wake and return.
  using TForwardMessages = std::function<void(std::vector<ISimpleMQMessagePtr>& ioMessages)>;

  explicit TSimpleMQReceiver(TSimpleMQBus& iBus);

  // Runs the handlers for one message on the calling thread. The function stays valid after the
  // receiver is freed (it then does nothing), so a handler thread may outlive its receiver by the
  // rest of a handler call.
  std::function<void(const ISimpleMQMessagePtr& iMessage)> DispatchToHandlers() const;
  // Tells the handlers that the thread has handed on every message it took in one step, before it
  // waits for more (batch handlers then get what they gathered). Valid after the receiver is freed
  // like DispatchToHandlers.
  std::function<void()> EndOfRun() const;

  // The last step of a subclass's constructor: from here on messages can arrive. The messages of a
  // dispatch slice are forwarded together; those whose payload no handler wants are passed over.
  void Register(TForwardMessages iForward);
  // The first step of a subclass's destructor: no message is forwarded and no handler starts
  // afterwards, and a handler running on another thread has finished.
  void Unregister();

private:
  class TCore;

  // The records of a batch handler's messages, gathered until the run ends or MaxDataBatch is
  // reached. Used on the handlers' thread only, under the handler lock.
  template <class T>
  class TDataBatch {
  public:
    explicit TDataBatch(TSimpleMQPayloadDataBatchEvent<T> iHandler) : fHandler(std::move(iHandler)) {}

    void Add(TSimpleMQReceiver& Sender, const ISimpleMQMessagePtr& iMessage)
    {
      fMessages.push_back(iMessage);  // keeps the record alive until it is delivered
      fRecords.push_back(&static_cast<const TSimpleMQPayload<T>&>(iMessage->GetPayload()).Data());
      if (fRecords.size() >= MaxDataBatch)
        Deliver(Sender);
    }

    void Deliver(TSimpleMQReceiver& Sender)
    {
      if (fRecords.empty())
        return;
      // Delivered once, also when the handler raises.
      struct TClear {
        TDataBatch& Batch;
        ~TClear()
        {
          Batch.fRecords.clear();
          Batch.fMessages.clear();
        }
      } clear{*this};
      fHandler(Sender, fRecords);
    }

  private:
    const TSimpleMQPayloadDataBatchEvent<T> fHandler;
    std::vector<ISimpleMQMessagePtr> fMessages;
    std::vector<const T*> fRecords;
  };

  void AddHandler(TSimpleMQMessageEvent iHandler, const std::type_info* iPayloadClass);
  void AddRunEndHandler(std::function<void(TSimpleMQReceiver& Sender)> iHandler);

  TSimpleMQBus& fBus;
  TGUID fHandle;
  bool fRegistered = false;
  std::shared_ptr<TCore> fCore;  // shared with the bus registration and the handler thread
};

// A receiver whose handlers run on a thread of its own, "ThreadSimpleMQReceiver": the dispatch
// thread only queues. Freeing it waits for the handler in progress; queued messages are released
// unhandled.
class TSimpleMQThreadReceiver final : public TSimpleMQReceiver {
public:
  explicit TSimpleMQThreadReceiver(TSimpleMQBus& iBus);
  ~TSimpleMQThreadReceiver() override;

private:
  TAsyncQueue<ISimpleMQMessagePtr> fQueue;
};
