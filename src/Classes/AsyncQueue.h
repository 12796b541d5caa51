#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Classes/SimpleThread.h"
#include "Classes/ThreadExceptionReport.h"

// A first-in-first-out queue with one consumer thread of its own. Producers on any thread append
// items; the consumer hands them, oldest first, to OnProcessItem and removes an item only when the
// handler reports it processed. An item left unprocessed is offered again after 1000 ms, or sooner
// when something is enqueued or the owner signals the thread; the items behind it wait.
//
// Create it suspended, assign OnProcessItem, then call Thread().Start(). Freeing the queue waits for
// a handler call in progress and releases the remaining items without handing them to the handler.
template <class T>
class TAsyncQueue {
public:
  using TProcessItemEvent = std::function<void(TAsyncQueue& Sender, const T& Item, bool& Processed)>;
  using TBatchDoneEvent = std::function<void(TAsyncQueue& Sender)>;

  TAsyncQueue(bool iCreateSuspended, const std::string& iName)
    : fState(std::make_shared<TState>(*this)),
      fProcessThread(iCreateSuspended,
                     TSimpleThread::TControlledProc(
                         [state = fState](TSimpleThread::TControl& iThread) { ProcessQueue(*state, iThread); }),
                     iName)
  {
  }
  TAsyncQueue(const TAsyncQueue&) = delete;
  TAsyncQueue& operator=(const TAsyncQueue&) = delete;

  void Enqueue(T iItem)
  {
    bool wake = false;
    {
      std::lock_guard lock(fState->Lock);
      wake = NeedsSignal();
      fState->Items.push_back(std::move(iItem));
    }
    if (wake)
      fProcessThread.SignalEvent();
  }

  // Appends every item of ioItems in order under one lock, and leaves ioItems empty.
  void EnqueueAll(std::vector<T>& ioItems)
  {
    if (ioItems.empty())
      return;
    bool wake = false;
    {
      std::lock_guard lock(fState->Lock);
      wake = NeedsSignal();
      for (T& item : ioItems)
        fState->Items.push_back(std::move(item));
    }
    ioItems.clear();
    if (wake)
      fProcessThread.SignalEvent();
  }

  void SetOnProcessItem(TProcessItemEvent iHandler)
  {
    auto handler = std::make_shared<const TProcessItemEvent>(std::move(iHandler));
    std::lock_guard lock(fState->Lock);
    fState->OnProcessItem = std::move(handler);
  }

  // Called on the consumer thread whenever it has handed on every item it took in one step, before
  // it looks for more: the moment to pass on what the handler gathered.
  void SetOnBatchDone(TBatchDoneEvent iHandler)
  {
    auto handler = std::make_shared<const TBatchDoneEvent>(std::move(iHandler));
    std::lock_guard lock(fState->Lock);
    fState->OnBatchDone = std::move(handler);
  }

  TSimpleThread& Thread() { return fProcessThread; }

private:
  static constexpr uint32_t RetryWait = 1000;  // ms before an unprocessed item is offered again

  // Shared with the consumer thread, which may outlive the queue object by the rest of one handler
  // call when the queue is freed from inside its own handler.
  struct TState {
    explicit TState(TAsyncQueue& iOwner) : Owner(iOwner) {}
    TAsyncQueue& Owner;
    std::mutex Lock;
    std::deque<T> Items;
    std::shared_ptr<const TProcessItemEvent> OnProcessItem;
    std::shared_ptr<const TBatchDoneEvent> OnBatchDone;
    bool Retrying = false;  // the consumer waits to offer a refused item again
  };

  // Under the lock, before appending. A busy consumer takes new items together with those it was
  // signalled for; only an empty queue or a retry wait needs a signal.
  bool NeedsSignal() const { return fState->Items.empty() || fState->Retrying; }

  // The consumer takes everything queued in one step and works through that batch without the
  // lock; items enqueued meanwhile stay behind the batch, so the order is kept.
  static void ProcessQueue(TState& iState, TSimpleThread::TControl& iThread)
  {
    std::deque<T> batch;
    std::shared_ptr<const TProcessItemEvent> handler;
    std::shared_ptr<const TBatchDoneEvent> batchDone;
    while (!iThread.Terminated()) {
      if (batch.empty()) {
        // Signals sent for the items about to be taken are spent: they must not cut the next
        // retry wait short. A signal after this point is kept.
        iThread.ResetEvent();
        {
          std::lock_guard lock(iState.Lock);
          batch.swap(iState.Items);
          handler = iState.OnProcessItem;
          batchDone = iState.OnBatchDone;
        }
        if (batch.empty()) {
          // The next Enqueue signals, and a signal is never lost: an idle queue sleeps until then.
          iThread.WaitForEvent(TSimpleThread::Infinite);
          continue;
        }
      }
      bool processed = true;
      if (handler && *handler && !RunReportingExceptions([&] { (*handler)(iState.Owner, batch.front(), processed); }))
        processed = true;  // an item whose handler raised is dropped rather than offered for ever
      if (processed) {
        batch.pop_front();
        if (batch.empty() && batchDone && *batchDone)
          RunReportingExceptions([&] { (*batchDone)(iState.Owner); });
      } else {
        WaitToRetry(iState, iThread);
      }
    }
  }

  // Every Enqueue signals during this wait, so that it ends the wait early.
  static void WaitToRetry(TState& iState, TSimpleThread::TControl& iThread)
  {
    {
      std::lock_guard lock(iState.Lock);
      iState.Retrying = true;
    }
    iThread.WaitForEvent(RetryWait);
    std::lock_guard lock(iState.Lock);
    iState.Retrying = false;
  }

  std::shared_ptr<TState> fState;
  TSimpleThread fProcessThread;  // last: stopped before the state it uses is released
};
