#include "Classes/SimpleMQDispatchQueue.h"

#include <algorithm>
#include <utility>

#include "Classes/ThreadExceptionReport.h"

TSimpleMQDispatchQueue::TSimpleMQDispatchQueue(const std::string& iThreadName, TDispatchEvent iDispatch,
                                               TSliceDoneEvent iSliceDone)
  : fDispatch(std::move(iDispatch)),
    fSliceDone(std::move(iSliceDone)),
    fThread(false, TSimpleThread::TControlledProc([this](TSimpleThread::TControl& iThread) { Run(iThread); }),
            iThreadName)
{
}

void TSimpleMQDispatchQueue::Enqueue(ISimpleMQMessagePtr iMessage)
{
  bool wake = false;
  {
    std::lock_guard lock(fLock);
    wake = Append(std::move(iMessage));
  }
  if (wake)
    fThread.SignalEvent();
}

void TSimpleMQDispatchQueue::EnqueueAll(std::vector<ISimpleMQMessagePtr>& ioMessages)
{
  bool wake = false;
  {
    std::lock_guard lock(fLock);
    for (ISimpleMQMessagePtr& message : ioMessages)
      wake = Append(std::move(message)) || wake;
  }
  ioMessages.clear();
  if (wake)
    fThread.SignalEvent();
}

bool TSimpleMQDispatchQueue::Append(ISimpleMQMessagePtr iMessage)
{
  const TGUID sender = iMessage->GetSender();
  if (fLanes.size() >= MaxLanes && !fLanes.contains(sender))
    std::erase_if(fLanes, [](const auto& iLane) { return iLane.second.empty(); });
  std::deque<ISimpleMQMessagePtr>& lane = fLanes[sender];
  bool wake = false;
  if (lane.empty()) {
    // Only an idle thread needs a signal: a busy one finds the new turn after its slice.
    wake = fTurns.empty();
    fTurns.push_back(sender);
  }
  lane.push_back(std::move(iMessage));
  return wake;
}

bool TSimpleMQDispatchQueue::TakeSlice(std::vector<ISimpleMQMessagePtr>& oSlice)
{
  std::lock_guard lock(fLock);
  if (fTurns.empty())
    return false;
  const TGUID sender = fTurns.front();
  fTurns.pop_front();
  const auto lane = fLanes.find(sender);
  const size_t count = std::min(lane->second.size(), SliceSize);
  std::move(lane->second.begin(), lane->second.begin() + static_cast<ptrdiff_t>(count), std::back_inserter(oSlice));
  lane->second.erase(lane->second.begin(), lane->second.begin() + static_cast<ptrdiff_t>(count));
  if (!lane->second.empty())
    fTurns.push_back(sender);
  return true;
}

void TSimpleMQDispatchQueue::Run(TSimpleThread::TControl& iThread)
{
  std::vector<ISimpleMQMessagePtr> slice;
  slice.reserve(SliceSize);
  while (!iThread.Terminated()) {
    if (!TakeSlice(slice)) {
      // A message enqueued since the check has signalled, which ends this wait at once; a signal is
      // never lost, so an idle bus sleeps until the next message.
      iThread.WaitForEvent(TSimpleThread::Infinite);
      continue;
    }
    for (const ISimpleMQMessagePtr& message : slice) {
      if (iThread.Terminated())
        return;
      RunReportingExceptions([&] { fDispatch(message); });
    }
    slice.clear();
    RunReportingExceptions(fSliceDone);
  }
}
