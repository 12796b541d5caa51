#include "GUI/SimpleMQVCLReceiver.h"

#include <QCoreApplication>

#include <deque>
#include <mutex>

class TSimpleMQVCLReceiver::TPendingMessages : public std::enable_shared_from_this<TPendingMessages> {
public:
  TPendingMessages(std::function<void(const ISimpleMQMessagePtr&)> iDispatch, std::function<void()> iEndOfRun)
      : fDispatch(std::move(iDispatch)), fEndOfRun(std::move(iEndOfRun))
  {
  }

  // On the dispatch thread.
  void Append(std::vector<ISimpleMQMessagePtr>& ioMessages)
  {
    bool wake = false;
    {
      std::lock_guard lock(fLock);
      if (!fClosed) {
        for (ISimpleMQMessagePtr& message : ioMessages)
          fMessages.push_back(std::move(message));
        wake = !std::exchange(fWakePosted, true);
      }
    }
    ioMessages.clear();
    if (wake)
      PostWake();
  }

  // On the GUI thread: hands the messages queued when it began to the handlers, one at a time and
  // outside the lock, so a handler may publish or open a modal dialog (whose event loop runs a
  // nested drain that simply continues with the next message); then ends the run for the batch
  // handlers.
  void Drain()
  {
    size_t budget;
    {
      std::lock_guard lock(fLock);
      fWakePosted = false;
      budget = fMessages.size();
    }
    for (; budget > 0; --budget) {
      ISimpleMQMessagePtr message;
      bool wake = false;
      {
        std::lock_guard lock(fLock);
        if (fClosed || fMessages.empty())
          return;
        message = std::move(fMessages.front());
        fMessages.pop_front();
        // Whatever stays queued gets a wake-up of its own: it serves the messages beyond this
        // drain's share, and a modal dialog a handler opens runs the next messages meanwhile.
        wake = !fMessages.empty() && !std::exchange(fWakePosted, true);
      }
      if (wake)
        PostWake();
      fDispatch(message);
    }
    fEndOfRun();
  }

  // On the GUI thread, once the receiver has unregistered.
  void Close()
  {
    std::deque<ISimpleMQMessagePtr> dropped;
    std::lock_guard lock(fLock);
    fClosed = true;
    dropped.swap(fMessages);
  }

private:
  void PostWake()
  {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [self = shared_from_this()] { self->Drain(); }, Qt::QueuedConnection);
  }

  // Both do nothing once the receiver is gone.
  const std::function<void(const ISimpleMQMessagePtr&)> fDispatch;
  const std::function<void()> fEndOfRun;
  std::mutex fLock;
  std::deque<ISimpleMQMessagePtr> fMessages;
  bool fWakePosted = false;  // a wake-up is on its way to the GUI thread
  bool fClosed = false;
};

TSimpleMQVCLReceiver::TSimpleMQVCLReceiver(TSimpleMQBus& iBus)
    : TSimpleMQReceiver(iBus), fPendingMessages(std::make_shared<TPendingMessages>(DispatchToHandlers(), EndOfRun()))
{
  // A plain pointer: the forward is never called after Unregister, and a counted one would close a
  // cycle through the handler dispatch that the pending messages hold.
  Register([pending = fPendingMessages.get()](std::vector<ISimpleMQMessagePtr>& ioMessages) {
    pending->Append(ioMessages);
  });
}

TSimpleMQVCLReceiver::~TSimpleMQVCLReceiver()
{
  Unregister();
  fPendingMessages->Close();
}
