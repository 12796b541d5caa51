#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct mosquitto;

// The other client of a test broker, straight on libmosquitto: connects anonymously on 127.0.0.1,
// subscribes to its filters (quality of service 0) and records what arrives; publishes what the
// test asks.
class MQTTTestPeer {
public:
  using TMessage = std::pair<std::string, std::string>;  // topic, payload

  // Returns once connected and subscribed; fails after 10 s.
  MQTTTestPeer(int iPort, const std::vector<std::string>& iFilters = {});
  ~MQTTTestPeer();
  MQTTTestPeer(const MQTTTestPeer&) = delete;
  MQTTTestPeer& operator=(const MQTTTestPeer&) = delete;

  void Publish(const std::string& iTopic, const std::string& iPayload, bool iRetain = false);
  // The messages received so far, once there are at least iCount (fewer after 10 s).
  std::vector<TMessage> WaitForMessages(size_t iCount);
  std::vector<TMessage> Messages();
  // How many messages arrived so far.
  size_t Count();

private:
  void Close();

  mosquitto* fClient = nullptr;
  std::mutex fLock;
  std::condition_variable fChanged;
  bool fConnected = false;
  int fSubscribed = 0;
  std::vector<TMessage> fMessages;
};
