/*
 * Drives a libmosquitto client whose network thread feeds callbacks, while the test's thread waits
 * for what they record. The callbacks change fConnected, fSubscribed and fMessages under fLock and
 * notify fChanged, and the constructor and WaitForMessages sleep on that condition. Construction
 * goes in a fixed order: connect, start the thread, wait for the connection, subscribe, then wait
 * for the acknowledgements.
 */
#include "Fixtures/MQTTTestPeer.h"

#include <mosquitto.h>

#include <chrono>
#include <stdexcept>

namespace {

// The limit of each single wait; the constructor can wait twice in a row.
constexpr auto Patience = std::chrono::seconds(30);

}  // namespace

MQTTTestPeer::MQTTTestPeer(int iPort, const std::vector<std::string>& iFilters)
{
  mosquitto_lib_init();
  // With no id given the library makes one up, which needs the clean session asked for by true.
  // The last argument comes back to the callbacks as iSelf.
  fClient = mosquitto_new(nullptr, true, this);
  mosquitto_int_option(fClient, MOSQ_OPT_TCP_NODELAY, 1);
  mosquitto_connect_callback_set(fClient, [](mosquitto*, void* iSelf, int iResult) {
    auto& self = *static_cast<MQTTTestPeer*>(iSelf);
    std::lock_guard guard(self.fLock);
    self.fConnected = iResult == 0;
    self.fChanged.notify_all();
  });
  mosquitto_subscribe_callback_set(fClient, [](mosquitto*, void* iSelf, int, int, const int*) {
    auto& self = *static_cast<MQTTTestPeer*>(iSelf);
    std::lock_guard guard(self.fLock);
    // Each filter is subscribed by a call of its own and so brings one acknowledgement; the count
    // is compared with the number of filters.
    ++self.fSubscribed;
    self.fChanged.notify_all();
  });
  mosquitto_message_callback_set(fClient, [](mosquitto*, void* iSelf, const mosquitto_message* iMessage) {
    auto& self = *static_cast<MQTTTestPeer*>(iSelf);
    std::lock_guard guard(self.fLock);
    // The payload is not NUL-terminated, so its length has to be passed along.
    self.fMessages.emplace_back(iMessage->topic,
                                std::string(static_cast<const char*>(iMessage->payload),
                                            static_cast<size_t>(iMessage->payloadlen)));
    self.fChanged.notify_all();
  });
  if (mosquitto_connect(fClient, "127.0.0.1", iPort, 60) != MOSQ_ERR_SUCCESS ||
      mosquitto_loop_start(fClient) != MOSQ_ERR_SUCCESS) {
    // A throwing constructor runs no destructor, so the client is freed by hand. Close is not
    // used, as no network thread runs yet.
    mosquitto_destroy(fClient);
    throw std::runtime_error("MQTTTestPeer: cannot connect");
  }
  std::unique_lock lock(fLock);
  bool ready = fChanged.wait_for(lock, Patience, [this] { return fConnected; });
  // Released while calling into the library, so that callbacks on its thread can take it.
  lock.unlock();
  if (ready) {
    for (const std::string& filter : iFilters)
      mosquitto_subscribe(fClient, nullptr, filter.c_str(), 0);
    lock.lock();
    // Without filters 0 == 0 holds at once and nothing is waited for.
    ready = fChanged.wait_for(lock, Patience, [&] { return fSubscribed == static_cast<int>(iFilters.size()); });
    lock.unlock();
  }
  if (!ready) {
    Close();
    throw std::runtime_error("MQTTTestPeer: no CONNACK or SUBACK");
  }
}

MQTTTestPeer::~MQTTTestPeer()
{
  Close();
}

void MQTTTestPeer::Close()
{
  // The order matters: loop_stop without force joins the network thread, which ends only after a
  // disconnect, and the client may be destroyed only once that thread is gone.
  mosquitto_disconnect(fClient);
  mosquitto_loop_stop(fClient, false);
  mosquitto_destroy(fClient);
}

void MQTTTestPeer::Publish(const std::string& iTopic, const std::string& iPayload, bool iRetain)
{
  // At quality of service 0 no acknowledgement follows, so success says that the library took the
  // message, not that the broker has it.
  if (mosquitto_publish(fClient, nullptr, iTopic.c_str(), static_cast<int>(iPayload.size()), iPayload.data(), 0,
                        iRetain) != MOSQ_ERR_SUCCESS)
    throw std::runtime_error("MQTTTestPeer: cannot publish");
}

std::vector<MQTTTestPeer::TMessage> MQTTTestPeer::WaitForMessages(size_t iCount)
{
  std::unique_lock lock(fLock);
  // A time-out is not reported; the caller sees it by getting fewer than iCount messages.
  fChanged.wait_for(lock, Patience, [&] { return fMessages.size() >= iCount; });
  return fMessages;
}

std::vector<MQTTTestPeer::TMessage> MQTTTestPeer::Messages()
{
  std::lock_guard guard(fLock);
  return fMessages;
}

size_t MQTTTestPeer::Count()
{
  std::lock_guard guard(fLock);
  return fMessages.size();
}
