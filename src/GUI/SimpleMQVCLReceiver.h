#pragma once

#include "Classes/SimpleMQReceiver.h"

#include <memory>

// A bus receiver whose handlers run on the GUI thread, so a window's handlers may touch its
// controls directly. The bus's dispatch thread only queues messages under a lock and posts one
// wake-up to the GUI thread's event loop (also served while a modal dialog runs); the GUI thread
// hands them to the handlers in delivery order. One wake-up handles the messages queued when it
// began and posts another for any that came later, so a flood never keeps the event loop from
// painting and taking input. Create and free it on the GUI thread; freeing it drops the messages
// still queued without calling any handler.
class TSimpleMQVCLReceiver final : public TSimpleMQReceiver {
public:
  explicit TSimpleMQVCLReceiver(TSimpleMQBus& iBus);
  ~TSimpleMQVCLReceiver() override;

private:
  class TPendingMessages;  // shared with the wake-ups posted to the GUI thread

  std::shared_ptr<TPendingMessages> fPendingMessages;
};
