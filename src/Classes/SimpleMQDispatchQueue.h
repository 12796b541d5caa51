#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Classes/GUID.h"
#include "Classes/SimpleMQ.h"
#include "Classes/SimpleThread.h"

// The bus's queue of published messages, with a thread of its own that hands them on. Every
// publisher (by sender handle) has a lane of its own, and the thread serves the lanes in turn, a
// slice of at most SliceSize messages at a time: a message waits behind at most one slice of each
// other publisher's backlog, never behind all of it, and each publisher's messages keep their order.
class TSimpleMQDispatchQueue {
public:
  using TDispatchEvent = std::function<void(const ISimpleMQMessagePtr& iMessage)>;
  using TSliceDoneEvent = std::function<void()>;

  static constexpr size_t SliceSize = 64;

  // Starts the thread. iSliceDone runs after every slice, before the next lane's turn.
  TSimpleMQDispatchQueue(const std::string& iThreadName, TDispatchEvent iDispatch, TSliceDoneEvent iSliceDone);
  // Waits for the message in hand; the messages still queued are released undelivered.
  ~TSimpleMQDispatchQueue() = default;
  TSimpleMQDispatchQueue(const TSimpleMQDispatchQueue&) = delete;
  TSimpleMQDispatchQueue& operator=(const TSimpleMQDispatchQueue&) = delete;

  void Enqueue(ISimpleMQMessagePtr iMessage);
  // Appends every message of ioMessages, in order, to its sender's lane under one lock with at most
  // one wake-up, and leaves ioMessages empty: the thread serves them exactly as if each had been
  // enqueued on its own.
  void EnqueueAll(std::vector<ISimpleMQMessagePtr>& ioMessages);

private:
  static constexpr size_t MaxLanes = 64;

  // Under the lock: appends the message to its sender's lane. True when the thread may be idle and
  // needs a signal.
  bool Append(ISimpleMQMessagePtr iMessage);
  void Run(TSimpleThread::TControl& iThread);
  // Moves the next lane's slice into oSlice; false when no lane holds a message.
  bool TakeSlice(std::vector<ISimpleMQMessagePtr>& oSlice);

  const TDispatchEvent fDispatch;
  const TSliceDoneEvent fSliceDone;
  std::mutex fLock;
  // The lanes of recent publishers. A lane that runs empty is kept, so that a publisher whose
  // messages are dispatched as fast as it sends them does not have its lane made and freed for
  // every message; empty lanes are dropped once there are more than MaxLanes.
  std::unordered_map<TGUID, std::deque<ISimpleMQMessagePtr>> fLanes;
  std::deque<TGUID> fTurns;  // the senders of the lanes that hold messages, in the order they are served
  TSimpleThread fThread;  // last: it ends before what it uses goes
};
