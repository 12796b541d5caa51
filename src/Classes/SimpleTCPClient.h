#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Classes/SimpleThread.h"
#include "Classes/TcpSocket.h"

// The link state of a TCP client.
enum class TTCPConnectionState { csDisabled, csConnecting, csConnected, csError };

// The level of a TCP client's log line.
enum class TTCPLogLevel { llInfo, llWarning, llError };

// An owner locked a link that is down.
class ENotConnected : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TBaseSimpleTCPClient;

using TTCPNotifyEvent = std::function<void(TBaseSimpleTCPClient& iSender)>;
using TTCPConnectionStateEvent = std::function<void(TBaseSimpleTCPClient& iSender, TTCPConnectionState iState)>;
using TTCPLogEvent = std::function<void(TBaseSimpleTCPClient& iSender, TTCPLogLevel iLevel, const std::string& iText)>;
using TTCPDataEvent = std::function<void(TBaseSimpleTCPClient& iSender, const std::vector<uint8_t>& iData)>;
using TTCPDataStringEvent = std::function<void(TBaseSimpleTCPClient& iSender, const std::string& iData)>;

// The pauses of the connect thread, in milliseconds. Tests shorten them.
struct TTCPClientTimings {
  uint32_t ReconnectDelay = 5000;     // after a failed connect attempt
  // The least time a link is kept before its loss is acted on, and the pause between tests of a
  // link whose peer closed its side while data of it is left unread.
  uint32_t LinkCheckInterval = 1000;
};

// A client that, while it is active, connects to a host and port on a thread of its own
// ("ConnectThread"), watches the link, and reconnects after a failure (after ReconnectDelay) or a
// loss (at once). The connect thread sleeps while the link is up; the link's end wakes it (the peer
// closing or resetting it, a read or write finding it broken), and it keeps every link for
// LinkCheckInterval at least. It reports each state change and a log line for every step through
// its events, all fired on its own threads. Set the events before the client is first made active.
//
// Switching `Active` off interrupts a connect or read in progress and returns once the connect
// thread is idle (state `csDisabled`); no event fires after that. It must not be called from the
// client's own threads or event handlers. Every concrete client switches itself off first thing in
// its destructor, so no thread calls into a half-destroyed client.
class TBaseSimpleTCPClient {
public:
  static constexpr int DefaultConnectTimeout = 10000;

  virtual ~TBaseSimpleTCPClient();
  TBaseSimpleTCPClient(const TBaseSimpleTCPClient&) = delete;
  TBaseSimpleTCPClient& operator=(const TBaseSimpleTCPClient&) = delete;

  // Read again at every connect attempt.
  std::string Host() const;
  void SetHost(const std::string& iHost);
  int Port() const;
  void SetPort(int iPort);
  int ConnectTimeout() const;
  void SetConnectTimeout(int iTimeoutMs);
  // 0 keeps the link's read time-out as it is (no time-out unless one was set before).
  int ReadTimeout() const;
  void SetReadTimeout(int iTimeoutMs);

  bool Active() const;
  // Switching off is SwitchOff, then a wait until the connect thread is idle (`csDisabled`).
  void SetActive(bool iActive);
  // Switches the client off without waiting: stores `Active` false, wakes the connect thread and
  // shuts the link down, so that every connect, read and write in progress on it ends at once with
  // an error and no new link is built. Callable from any thread.
  void SwitchOff();
  // Appended to the names of the client's threads ("ConnectThread " + postfix and so on).
  void SetThreadNamePostfix(const std::string& iPostfix);
  TTCPConnectionState State() const;
  // The link itself, for reads and writes under `LockConnection` or on the read thread.
  TTcpSocket& Connection() { return fConnection; }

  // Holds the link for one exchange: returns it with the lock held, or throws ENotConnected
  // ("Not connected") with the lock released when the link is down. Re-entrant.
  TTcpSocket& LockConnection();
  void UnlockConnection();
  // Writes one line under the lock.
  void LockedWriteLn(std::string_view iData);
  // Reads one line with the client's read time-out, without locking (the caller holds the lock or
  // is the only reader). A time-out throws ESocketError "Read timeout".
  std::string ReadLnWithTimeout();

  TTCPNotifyEvent OnNewConnection;
  TTCPNotifyEvent OnDisconnect;
  TTCPConnectionStateEvent OnStateChange;
  TTCPLogEvent OnLog;

protected:
  explicit TBaseSimpleTCPClient(TTCPClientTimings iTimings);

  // Run on the connect thread when a link is up / after a link went down and was shut.
  virtual void DoAfterConnect();
  virtual void DoAfterDisconnect();

  void Log(TTCPLogLevel iLevel, const std::string& iText);
  // Ends the link from the read thread; the connect thread wakes and reconnects.
  void DropLink();
  // iBase, then a space and the postfix when one is set.
  std::string ThreadName(const std::string& iBase) const;

private:
  void ConnectThreadExecute(TSimpleThread::TControl& iThread);
  // One active period: connect, watch, reconnect, until the client is switched off.
  void RunWhileActive(TSimpleThread::TControl& iThread);
  bool ConnectOnce(TSimpleThread::TControl& iThread);
  void WatchLink(TSimpleThread::TControl& iThread);
  void SetState(TTCPConnectionState iState);

  const TTCPClientTimings fTimings;

  mutable std::mutex fSettingsMutex;
  std::string fHost;
  int fPort = 0;
  int fConnectTimeout = DefaultConnectTimeout;
  int fReadTimeout = 0;
  std::string fThreadNamePostfix;

  // fActive, fState and whether the connect thread is inside an active period.
  mutable std::mutex fStateMutex;
  std::condition_variable fIdle;
  bool fActive = false;
  bool fRunning = false;
  TTCPConnectionState fState = TTCPConnectionState::csDisabled;

  TTcpSocket fConnection;
  std::mutex fConnectionMutex;               // guards the test whether the link is up
  std::recursive_mutex fIOHandlerMutex;      // held by an owner for one exchange

  std::unique_ptr<TSimpleThread> fConnectThread;  // last: stopped before the rest goes
};

// Adds a read thread ("ReadThread") and a write thread ("WriteThread") that live as long as a link.
// `Write` appends to a buffer that the write thread sends, batching what came in meanwhile; bytes
// written while no link is up are sent when the next one is, bytes pending when a link goes down
// are dropped, and beyond MaxWriteBuffer pending bytes further writes are dropped with a warning.
class TBaseSimpleAsyncTCPClient : public TBaseSimpleTCPClient {
public:
  static constexpr size_t MaxWriteBuffer = 1 << 20;

  // Callable from any thread; never blocks on the network.
  void Write(std::span<const uint8_t> iData);
  void Write(std::string_view iData);

protected:
  using TBaseSimpleTCPClient::TBaseSimpleTCPClient;

  void DoAfterConnect() override;
  void DoAfterDisconnect() override;
  // The body of the read thread; ends when the thread is terminated or the link fails.
  virtual void ReadThreadExecute(TSimpleThread::TControl& iThread) = 0;

private:
  void WriteThreadExecute();

  std::mutex fWriteBufferMutex;
  std::condition_variable fWriteEvent;
  std::vector<uint8_t> fWriteBuffer;
  bool fWriteStop = false;        // tells the write thread to end
  bool fSending = false;          // the write thread is sending what it took
  bool fOverflowReported = false;  // one warning per run of dropped writes

  std::unique_ptr<TSimpleThread> fReadThread;
  std::unique_ptr<TSimpleThread> fWriteThread;
};

// The owner reads and writes itself, holding `LockConnection` for each exchange.
class TSimpleSyncTCPClient final : public TBaseSimpleTCPClient {
public:
  explicit TSimpleSyncTCPClient(TTCPClientTimings iTimings = {}) : TBaseSimpleTCPClient(iTimings) {}
  ~TSimpleSyncTCPClient() override;
};

// Calls `OnReceive` over and over on the read thread; the handler reads one message from
// `Connection()` itself (blocking). A socket error in it is logged ("Read error: %s") and drops
// the link; a closed link ends the loop; any other exception (a read time-out) is ignored.
class TSimpleAsyncTCPClient final : public TBaseSimpleAsyncTCPClient {
public:
  explicit TSimpleAsyncTCPClient(TTCPClientTimings iTimings = {}) : TBaseSimpleAsyncTCPClient(iTimings) {}
  ~TSimpleAsyncTCPClient() override;

  TTCPNotifyEvent OnReceive;

protected:
  void ReadThreadExecute(TSimpleThread::TControl& iThread) override;
};

// Hands every chunk of received bytes to `OnData` and then, as a byte string, to `OnDataString`.
class TSimpleBufferedAsyncTCPClient final : public TBaseSimpleAsyncTCPClient {
public:
  explicit TSimpleBufferedAsyncTCPClient(TTCPClientTimings iTimings = {}) : TBaseSimpleAsyncTCPClient(iTimings) {}
  ~TSimpleBufferedAsyncTCPClient() override;

  TTCPDataEvent OnData;
  TTCPDataStringEvent OnDataString;

protected:
  void ReadThreadExecute(TSimpleThread::TControl& iThread) override;
};
