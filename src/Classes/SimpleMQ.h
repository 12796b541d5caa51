#pragma once

#include <memory>
#include <utility>

#include "Classes/GUID.h"
#include "Classes/RecyclingAllocator.h"

// Bus messages: a reference-counted message carries one payload object, the handle of the receiver
// that published it and the handle of the receiver it is addressed to.

// The payload classes. TSimpleMQPayload<> is the empty base that every payload derives from;
// receivers tell payloads apart by their class. TSimpleMQPayload<T> holds a copy of one bus record.
template <class T = void>
class TSimpleMQPayload;

template <>
class TSimpleMQPayload<void> {
public:
  virtual ~TSimpleMQPayload() = default;

protected:
  TSimpleMQPayload() = default;
  TSimpleMQPayload(const TSimpleMQPayload&) = default;
  TSimpleMQPayload& operator=(const TSimpleMQPayload&) = default;
};

template <class T>
class TSimpleMQPayload final : public TSimpleMQPayload<> {
public:
  explicit TSimpleMQPayload(T iData) : fData(std::move(iData)) {}
  // Read only: every receiver of a message shares its payload.
  const T& Data() const { return fData; }

private:
  T fData;
};

class ISimpleMQMessage {
public:
  virtual ~ISimpleMQMessage() = default;
  // The publishing receiver's handle; empty when it was not published through a receiver.
  virtual TGUID GetSender() const = 0;
  // The handle of the one receiver the message is addressed to; empty for every receiver.
  virtual TGUID GetReceiver() const = 0;
  virtual const TSimpleMQPayload<>& GetPayload() const = 0;
};

using ISimpleMQMessagePtr = std::shared_ptr<const ISimpleMQMessage>;

// The sender and addressee part shared by the message classes.
class TSimpleMQAddressedMessage : public ISimpleMQMessage {
public:
  TGUID GetSender() const override { return fSender; }
  TGUID GetReceiver() const override { return fReceiver; }

protected:
  TSimpleMQAddressedMessage(const TGUID& iSender, const TGUID& iReceiver) : fSender(iSender), fReceiver(iReceiver) {}

private:
  TGUID fSender;
  TGUID fReceiver;
};

// A message that owns a payload created by the publisher.
class TSimpleMQMessage final : public TSimpleMQAddressedMessage {
public:
  TSimpleMQMessage(const TGUID& iSender, const TGUID& iReceiver, std::unique_ptr<const TSimpleMQPayload<>> iPayload)
    : TSimpleMQAddressedMessage(iSender, iReceiver), fPayload(std::move(iPayload))
  {
  }

  const TSimpleMQPayload<>& GetPayload() const override { return *fPayload; }

private:
  std::unique_ptr<const TSimpleMQPayload<>> fPayload;
};

// A message that holds one record in its own payload: one allocation per published record. A
// record handed over as a temporary is moved in, any other copied.
template <class T>
class TSimpleMQDataMessage final : public TSimpleMQAddressedMessage {
public:
  template <class U>
  TSimpleMQDataMessage(const TGUID& iSender, const TGUID& iReceiver, U&& iData)
    : TSimpleMQAddressedMessage(iSender, iReceiver), fPayload(std::forward<U>(iData))
  {
  }

  const TSimpleMQPayload<>& GetPayload() const override { return fPayload; }

private:
  TSimpleMQPayload<T> fPayload;
};

// A message holding iData for the bus. Its memory is recycled: messages are made by a publisher
// and freed on a receiver's thread, many thousands a second.
template <class T, class U>
ISimpleMQMessagePtr NewDataMessage(const TGUID& iSender, const TGUID& iReceiver, U&& iData)
{
  return std::allocate_shared<const TSimpleMQDataMessage<T>>(TRecyclingAllocator<TSimpleMQDataMessage<T>>(),
                                                              iSender, iReceiver, std::forward<U>(iData));
}
