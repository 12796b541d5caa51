#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// How a hostile peer treats every link it accepts.
enum class THostileBehaviour {
  NeverReads,   // holds the link and reads nothing, with a small receive buffer: writes soon stall
  Trickles,     // sends its prologue, then one byte every 0.3 s, for ever
  EndlessBody,  // sends its prologue, then bytes as fast as they are taken, for ever
  Vanishes,     // sends its prologue and resets the link 0.2 s after accepting it
};

// A peer that misbehaves as studio equipment and networks do, listening on 127.0.0.1 at a free port
// on a thread of its own until it is destroyed. The prologue goes out first on every link (an HTTP
// status line and header, so that a client takes what follows as a body; empty for a device). What
// the client sends is never read.
class HostilePeer {
public:
  explicit HostilePeer(THostileBehaviour iBehaviour, std::string iPrologue = {});
  ~HostilePeer();
  HostilePeer(const HostilePeer&) = delete;
  HostilePeer& operator=(const HostilePeer&) = delete;

  int Port() const { return fPort; }
  // Whether a client has connected within the time-out.
  bool WaitForConnection(std::chrono::milliseconds iTimeout = std::chrono::seconds(20)) const;

  // The status line and header of an answer whose body runs until the link closes.
  static const char* const HTTPAnswerHeader;

private:
  void Serve();

  const THostileBehaviour fBehaviour;
  const std::string fPrologue;
  int fListener = -1;
  int fPort = 0;
  std::atomic<int> fConnectionCount = 0;
  std::atomic<bool> fStop = false;
  std::thread fThread;
};
