#include "Classes/SimpleMQBus.h"

#include <algorithm>

TSimpleMQBus::TSimpleMQBus()
  : fDispatchQueue(
        "DispatchThread", [this](const ISimpleMQMessagePtr& iMessage) { DispatchMessage(iMessage); },
        [this] { EndBurst(); })
{
}

TSimpleMQBus::~TSimpleMQBus() = default;

TGUID TSimpleMQBus::AddReceiver(TReceiveCallback iCallback, TBurstEndCallback iBurstEnd)
{
  const TGUID handle = NewGUID();
  std::lock_guard lock(fLock);
  fReceivers.push_back({handle, std::move(iCallback), std::move(iBurstEnd)});
  return handle;
}

void TSimpleMQBus::RemoveReceiver(const TGUID& iHandle)
{
  TRegistration removed;  // its callbacks are released outside the lock
  std::lock_guard lock(fLock);
  const auto found =
      std::find_if(fReceivers.begin(), fReceivers.end(), [&](const TRegistration& r) { return r.Handle == iHandle; });
  if (found == fReceivers.end())
    return;
  removed = std::move(*found);
  fReceivers.erase(found);
}

void TSimpleMQBus::Publish(ISimpleMQMessagePtr iMessage)
{
  fDispatchQueue.Enqueue(std::move(iMessage));
}

void TSimpleMQBus::PublishAll(std::vector<ISimpleMQMessagePtr>& ioMessages)
{
  fDispatchQueue.EnqueueAll(ioMessages);
}

void TSimpleMQBus::Publish(const TGUID& iSender, std::unique_ptr<const TSimpleMQPayload<>> iPayload)
{
  SendTo(iSender, TGUID(), std::move(iPayload));
}

void TSimpleMQBus::SendTo(const TGUID& iSender, const TGUID& iReceiver,
                          std::unique_ptr<const TSimpleMQPayload<>> iPayload)
{
  Publish(std::make_shared<const TSimpleMQMessage>(iSender, iReceiver, std::move(iPayload)));
}

void TSimpleMQBus::DispatchMessage(const ISimpleMQMessagePtr& iMessage)
{
  const TGUID receiver = iMessage->GetReceiver();
  const bool broadcast = receiver.IsEmpty();
  std::lock_guard lock(fLock);
  for (const TRegistration& registration : fReceivers)
    if (broadcast || registration.Handle == receiver)
      registration.Callback(*this, iMessage);
}

void TSimpleMQBus::EndBurst()
{
  std::lock_guard lock(fLock);
  for (const TRegistration& registration : fReceivers)
    if (registration.BurstEnd)
      registration.BurstEnd();
}
