#include "Classes/SimpleMQReceiver.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "Classes/PayloadTypeFilter.h"
#include "Classes/ThreadExceptionReport.h"

// What the bus's dispatch thread and the handler thread use. Kept alive by whoever still runs, so
// that a receiver freed from inside its own handler leaves it valid until that handler returns.
class TSimpleMQReceiver::TCore {
public:
  explicit TCore(TSimpleMQReceiver& iOwner) : fOwner(iOwner) {}

  void SetForward(TForwardMessages iForward) { fForward = std::move(iForward); }

  // On "DispatchThread", under the bus lock, like EndBurst.
  void ReceiveMessage(const ISimpleMQMessagePtr& iMessage)
  {
    const TSimpleMQPayload<>& payload = iMessage->GetPayload();
    if (!fFilter.Accepts(typeid(payload)))
      return;
    fGathered.push_back(iMessage);
  }

  void EndBurst()
  {
    if (!fGathered.empty())
      fForward(fGathered);
  }

  void AddHandler(TSimpleMQMessageEvent iHandler, const std::type_info* iPayloadClass)
  {
    std::lock_guard lock(fHandlerLock);
    fHandlers.push_back(std::move(iHandler));
    fFilter.Add(iPayloadClass);
  }

  void AddRunEndHandler(std::function<void(TSimpleMQReceiver&)> iHandler)
  {
    std::lock_guard lock(fHandlerLock);
    fRunEndHandlers.push_back(std::move(iHandler));
  }

  void DispatchToHandlers(const ISimpleMQMessagePtr& iMessage)
  {
    std::lock_guard lock(fHandlerLock);
    // Handlers added by a handler start with the next message. The deque keeps the running handler
    // in place while one is added.
    const size_t count = fHandlers.size();
    for (size_t i = 0; i < count && !fClosed.load(std::memory_order_acquire); ++i)
      RunReportingExceptions([&] { fHandlers[i](fOwner, iMessage); });
  }

  void EndRun()
  {
    std::lock_guard lock(fHandlerLock);
    const size_t count = fRunEndHandlers.size();
    for (size_t i = 0; i < count && !fClosed.load(std::memory_order_acquire); ++i)
      RunReportingExceptions([&] { fRunEndHandlers[i](fOwner); });
  }

  void Close()
  {
    fClosed.store(true, std::memory_order_release);
    // Waits for a handler running on another thread. The lock is re-entrant, so a receiver freed
    // from inside its own handler passes straight through.
    std::lock_guard lock(fHandlerLock);
  }

private:
  TSimpleMQReceiver& fOwner;
  TForwardMessages fForward;  // set before registration, read only afterwards
  std::vector<ISimpleMQMessagePtr> fGathered;  // the dispatch thread's alone
  TPayloadTypeFilter fFilter;
  std::atomic<bool> fClosed = false;
  std::recursive_mutex fHandlerLock;
  std::deque<TSimpleMQMessageEvent> fHandlers;
  std::deque<std::function<void(TSimpleMQReceiver&)>> fRunEndHandlers;
};

TSimpleMQReceiver::TSimpleMQReceiver(TSimpleMQBus& iBus) : fBus(iBus), fCore(std::make_shared<TCore>(*this)) {}

TSimpleMQReceiver::~TSimpleMQReceiver()
{
  Unregister();
}

void TSimpleMQReceiver::CatchAll(TSimpleMQMessageEvent iHandler)
{
  AddHandler(std::move(iHandler), nullptr);
}

void TSimpleMQReceiver::AddHandler(TSimpleMQMessageEvent iHandler, const std::type_info* iPayloadClass)
{
  fCore->AddHandler(std::move(iHandler), iPayloadClass);
}

void TSimpleMQReceiver::AddRunEndHandler(std::function<void(TSimpleMQReceiver&)> iHandler)
{
  fCore->AddRunEndHandler(std::move(iHandler));
}

void TSimpleMQReceiver::Publish(std::unique_ptr<const TSimpleMQPayload<>> iPayload)
{
  fBus.Publish(fHandle, std::move(iPayload));
}

void TSimpleMQReceiver::SendTo(const TGUID& iReceiver, std::unique_ptr<const TSimpleMQPayload<>> iPayload)
{
  fBus.SendTo(fHandle, iReceiver, std::move(iPayload));
}

std::function<void(const ISimpleMQMessagePtr&)> TSimpleMQReceiver::DispatchToHandlers() const
{
  return [core = fCore](const ISimpleMQMessagePtr& iMessage) { core->DispatchToHandlers(iMessage); };
}

std::function<void()> TSimpleMQReceiver::EndOfRun() const
{
  return [core = fCore] { core->EndRun(); };
}

void TSimpleMQReceiver::Register(TForwardMessages iForward)
{
  fCore->SetForward(std::move(iForward));
  fHandle = fBus.AddReceiver(
      [core = fCore](TSimpleMQBus&, const ISimpleMQMessagePtr& iMessage) { core->ReceiveMessage(iMessage); },
      [core = fCore] { core->EndBurst(); });
  fRegistered = true;
}

void TSimpleMQReceiver::Unregister()
{
  if (!fRegistered)
    return;
  fRegistered = false;
  fBus.RemoveReceiver(fHandle);
  fCore->Close();
}

TSimpleMQThreadReceiver::TSimpleMQThreadReceiver(TSimpleMQBus& iBus)
  : TSimpleMQReceiver(iBus), fQueue(true, "ThreadSimpleMQReceiver")
{
  fQueue.SetOnProcessItem([dispatch = DispatchToHandlers()](TAsyncQueue<ISimpleMQMessagePtr>&,
                                                            const ISimpleMQMessagePtr& iMessage,
                                                            bool&) { dispatch(iMessage); });
  fQueue.SetOnBatchDone([endOfRun = EndOfRun()](TAsyncQueue<ISimpleMQMessagePtr>&) { endOfRun(); });
  Register([queue = &fQueue](std::vector<ISimpleMQMessagePtr>& ioMessages) { queue->EnqueueAll(ioMessages); });
  fQueue.Thread().Start();
}

TSimpleMQThreadReceiver::~TSimpleMQThreadReceiver()
{
  Unregister();
}
