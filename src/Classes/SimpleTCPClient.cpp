#include "Classes/SimpleTCPClient.h"

#include <chrono>
#include <exception>
#include <utility>

namespace {

// The idle connect thread looks at `Active` at least this often, even without a wake-up.
constexpr uint32_t IdleWait = 10000;

std::string CurrentExceptionText()
{
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

}  // namespace

// ---- TBaseSimpleTCPClient ----------------------------------------------------------------------

TBaseSimpleTCPClient::TBaseSimpleTCPClient(TTCPClientTimings iTimings)
    : fTimings(iTimings),
      fConnectThread(std::make_unique<TSimpleThread>(
          false, [this](TSimpleThread::TControl& iThread) { ConnectThreadExecute(iThread); }, "ConnectThread"))
{
}

TBaseSimpleTCPClient::~TBaseSimpleTCPClient()
{
  SetActive(false);
  fConnectThread.reset();
}

std::string TBaseSimpleTCPClient::Host() const
{
  std::lock_guard lock(fSettingsMutex);
  return fHost;
}

void TBaseSimpleTCPClient::SetHost(const std::string& iHost)
{
  std::lock_guard lock(fSettingsMutex);
  fHost = iHost;
}

int TBaseSimpleTCPClient::Port() const
{
  std::lock_guard lock(fSettingsMutex);
  return fPort;
}

void TBaseSimpleTCPClient::SetPort(int iPort)
{
  std::lock_guard lock(fSettingsMutex);
  fPort = iPort;
}

int TBaseSimpleTCPClient::ConnectTimeout() const
{
  std::lock_guard lock(fSettingsMutex);
  return fConnectTimeout;
}

void TBaseSimpleTCPClient::SetConnectTimeout(int iTimeoutMs)
{
  std::lock_guard lock(fSettingsMutex);
  fConnectTimeout = iTimeoutMs;
}

int TBaseSimpleTCPClient::ReadTimeout() const
{
  std::lock_guard lock(fSettingsMutex);
  return fReadTimeout;
}

void TBaseSimpleTCPClient::SetReadTimeout(int iTimeoutMs)
{
  std::lock_guard lock(fSettingsMutex);
  fReadTimeout = iTimeoutMs;
}

void TBaseSimpleTCPClient::SetThreadNamePostfix(const std::string& iPostfix)
{
  {
    std::lock_guard lock(fSettingsMutex);
    fThreadNamePostfix = iPostfix;
  }
  fConnectThread->SetThreadName(ThreadName("ConnectThread"));
}

std::string TBaseSimpleTCPClient::ThreadName(const std::string& iBase) const
{
  std::lock_guard lock(fSettingsMutex);
  return fThreadNamePostfix.empty() ? iBase : iBase + " " + fThreadNamePostfix;
}

bool TBaseSimpleTCPClient::Active() const
{
  std::lock_guard lock(fStateMutex);
  return fActive;
}

void TBaseSimpleTCPClient::SetActive(bool iActive)
{
  if (!iActive) {
    SwitchOff();
    std::unique_lock lock(fStateMutex);
    fIdle.wait(lock, [this] { return !fRunning; });
    return;
  }
  std::lock_guard lock(fStateMutex);
  if (fActive)
    return;
  fActive = true;
  // Under the lock: a connect thread that has seen the new value also finds the signal pending.
  fConnectThread->SignalEvent();
}

void TBaseSimpleTCPClient::SwitchOff()
{
  {
    std::lock_guard lock(fStateMutex);
    if (!fActive)
      return;
    fActive = false;
    fConnectThread->SignalEvent();
  }
  // Ends a connect, read or write in progress at once, so stopping never waits for a time-out.
  fConnection.Disconnect();
}

TTCPConnectionState TBaseSimpleTCPClient::State() const
{
  std::lock_guard lock(fStateMutex);
  return fState;
}

void TBaseSimpleTCPClient::SetState(TTCPConnectionState iState)
{
  {
    std::lock_guard lock(fStateMutex);
    if (fState == iState)
      return;
    fState = iState;
  }
  if (OnStateChange) {
    try {
      OnStateChange(*this, iState);
    } catch (...) {  // a handler's failure must not end the connect thread
    }
  }
}

void TBaseSimpleTCPClient::Log(TTCPLogLevel iLevel, const std::string& iText)
{
  if (OnLog) {
    try {
      OnLog(*this, iLevel, iText);
    } catch (...) {  // nowhere left to report it
    }
  }
}

void TBaseSimpleTCPClient::DropLink()
{
  // Wakes the connect thread, which keeps even a link that ends at once for one interval.
  fConnection.Disconnect();
}

void TBaseSimpleTCPClient::DoAfterConnect()
{
  if (OnNewConnection)
    OnNewConnection(*this);
}

void TBaseSimpleTCPClient::DoAfterDisconnect()
{
  if (OnDisconnect)
    OnDisconnect(*this);
}

void TBaseSimpleTCPClient::ConnectThreadExecute(TSimpleThread::TControl& iThread)
{
  while (!iThread.Terminated()) {
    {
      std::lock_guard lock(fStateMutex);
      fRunning = fActive;
    }
    if (!fRunning) {  // only this thread writes it
      iThread.WaitForEvent(IdleWait);
      continue;
    }
    // The wake-up that switched the client on may still be pending: drop it, so that it does not
    // cut short the first pause. A later switch-off signals again.
    iThread.WaitForEvent(0);
    RunWhileActive(iThread);
    SetState(TTCPConnectionState::csDisabled);
    {
      std::lock_guard lock(fStateMutex);
      fRunning = false;
    }
    fIdle.notify_all();
  }
}

void TBaseSimpleTCPClient::RunWhileActive(TSimpleThread::TControl& iThread)
{
  for (;;) {
    // Cleared before `Active` is tested, so a stop that comes after the test still interrupts.
    fConnection.ResetInterrupt();
    if (!Active() || iThread.Terminated())
      return;
    if (!ConnectOnce(iThread))
      continue;

    SetState(TTCPConnectionState::csConnected);
    try {
      DoAfterConnect();
    } catch (...) {
      Log(TTCPLogLevel::llError, "DoAfterConnect: " + CurrentExceptionText());
    }
    WatchLink(iThread);

    fConnection.Disconnect();
    try {
      DoAfterDisconnect();
    } catch (...) {
      Log(TTCPLogLevel::llError, "DoAfterDisconnect: " + CurrentExceptionText());
    }
    // Nothing of the client's uses the link any more: release it and what it had received.
    fConnection.Close();
    if (!Active()) {
      Log(TTCPLogLevel::llError, "Connection closed");
      return;
    }
    SetState(TTCPConnectionState::csError);
    Log(TTCPLogLevel::llError, "Connection lost");
  }
}

bool TBaseSimpleTCPClient::ConnectOnce(TSimpleThread::TControl& iThread)
{
  SetState(TTCPConnectionState::csConnecting);
  std::string host;
  int port, connectTimeout, readTimeout;
  {
    std::lock_guard lock(fSettingsMutex);
    host = fHost;
    port = fPort;
    connectTimeout = fConnectTimeout;
    readTimeout = fReadTimeout;
  }
  if (readTimeout > 0)
    fConnection.SetReadTimeout(readTimeout);

  const std::string address = host + ":" + std::to_string(port);
  Log(TTCPLogLevel::llInfo, "Connecting to " + address);
  try {
    fConnection.Connect(host, port, connectTimeout);
    Log(TTCPLogLevel::llInfo, "Connection to " + address + " established");
    fConnection.SetNoDelay(true);
    return true;
  } catch (...) {
    const std::string error = CurrentExceptionText();
    fConnection.Close();
    if (!Active())
      return false;
    SetState(TTCPConnectionState::csError);
    Log(TTCPLogLevel::llError, "Unable to connect: " + error);
    iThread.WaitForEvent(fTimings.ReconnectDelay);
    return false;
  }
}

void TBaseSimpleTCPClient::WatchLink(TSimpleThread::TControl& iThread)
{
  // The thread sleeps while the link is fine: the peer closing or resetting it, a read or write
  // that finds it broken, and a switch-off each end the wait, so a loss is noticed at once.
  const auto linkUp = std::chrono::steady_clock::now();
  for (;;) {
    fConnection.WaitWhileLinked();
    if (!Active() || iThread.Terminated())
      return;
    {
      std::lock_guard lock(fConnectionMutex);
      if (!fConnection.Connected())
        break;
    }
    // The peer has closed its side, but data of it is still to be read: the link counts as up
    // until then, and is tested once an interval meanwhile.
    iThread.WaitForEvent(fTimings.LinkCheckInterval);
  }
  // A link is kept for one interval at least, also when the peer closes it at once: a device that
  // ends every link costs one link an interval, not as many as the machine can build.
  const auto earliestEnd = linkUp + std::chrono::milliseconds(fTimings.LinkCheckInterval);
  while (Active() && !iThread.Terminated()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(earliestEnd - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return;
    iThread.WaitForEvent(static_cast<uint32_t>(left.count()));
  }
}

TTcpSocket& TBaseSimpleTCPClient::LockConnection()
{
  fIOHandlerMutex.lock();
  bool connected;
  {
    std::lock_guard lock(fConnectionMutex);
    connected = fConnection.Connected();
  }
  if (!connected) {
    fIOHandlerMutex.unlock();
    throw ENotConnected("Not connected");
  }
  return fConnection;
}

void TBaseSimpleTCPClient::UnlockConnection()
{
  fIOHandlerMutex.unlock();
}

void TBaseSimpleTCPClient::LockedWriteLn(std::string_view iData)
{
  TTcpSocket& connection = LockConnection();
  std::lock_guard unlock(fIOHandlerMutex, std::adopt_lock);
  connection.WriteLn(iData);
}

std::string TBaseSimpleTCPClient::ReadLnWithTimeout()
{
  try {
    return fConnection.ReadLn(ReadTimeout());
  } catch (const EReadTimeout&) {
    throw ESocketError("Read timeout");
  }
}

// ---- TBaseSimpleAsyncTCPClient -----------------------------------------------------------------

void TBaseSimpleAsyncTCPClient::Write(std::span<const uint8_t> iData)
{
  bool report = false;
  {
    std::lock_guard lock(fWriteBufferMutex);
    // With nothing pending and nothing being sent, what the kernel takes at once goes out here,
    // saving the hand-over to the write thread; the order of the bytes stays the same.
    if (fWriteBuffer.empty() && !fSending && !fWriteStop)
      iData = iData.subspan(Connection().TrySend(iData));
    if (iData.empty())
      return;
    if (fWriteBuffer.size() + iData.size() > MaxWriteBuffer)
      report = !std::exchange(fOverflowReported, true);
    else
      fWriteBuffer.insert(fWriteBuffer.end(), iData.begin(), iData.end());
  }
  if (report)
    Log(TTCPLogLevel::llWarning, "Write buffer full, " + std::to_string(iData.size()) + " bytes dropped");
  else
    fWriteEvent.notify_one();
}

void TBaseSimpleAsyncTCPClient::Write(std::string_view iData)
{
  Write(std::span(reinterpret_cast<const uint8_t*>(iData.data()), iData.size()));
}

void TBaseSimpleAsyncTCPClient::DoAfterConnect()
{
  // The new-link handler runs before the first byte of the link is read, so that what it resets
  // for the link never meets data of that link; what it writes waits in the buffer meanwhile.
  // A handler that fails keeps the link (the connect thread logs it), so the threads start anyway.
  std::exception_ptr handlerFailure;
  try {
    TBaseSimpleTCPClient::DoAfterConnect();
  } catch (...) {
    handlerFailure = std::current_exception();
  }
  fReadThread = std::make_unique<TSimpleThread>(
      false, [this](TSimpleThread::TControl& iThread) { ReadThreadExecute(iThread); }, ThreadName("ReadThread"));
  fWriteThread = std::make_unique<TSimpleThread>(false, [this] { WriteThreadExecute(); }, ThreadName("WriteThread"));
  if (handlerFailure)
    std::rethrow_exception(handlerFailure);
}

void TBaseSimpleAsyncTCPClient::DoAfterDisconnect()
{
  // The link is shut by now, so a read or write in progress has ended.
  fReadThread.reset();
  {
    std::lock_guard lock(fWriteBufferMutex);
    fWriteStop = true;
  }
  fWriteEvent.notify_all();
  fWriteThread.reset();
  {
    std::lock_guard lock(fWriteBufferMutex);
    fWriteStop = false;
    fWriteBuffer.clear();
    fOverflowReported = false;
  }
  TBaseSimpleTCPClient::DoAfterDisconnect();
}

void TBaseSimpleAsyncTCPClient::WriteThreadExecute()
{
  std::vector<uint8_t> pending;
  for (;;) {
    {
      std::unique_lock lock(fWriteBufferMutex);
      fWriteEvent.wait(lock, [this] { return fWriteStop || !fWriteBuffer.empty(); });
      if (fWriteStop)
        return;
      pending.swap(fWriteBuffer);
      fOverflowReported = false;
      fSending = true;
    }
    try {
      Connection().Write(pending);
    } catch (...) {  // the link is failing: the connect thread notices, these bytes are lost
    }
    pending.clear();
    std::lock_guard lock(fWriteBufferMutex);
    fSending = false;
  }
}

// ---- the three clients -------------------------------------------------------------------------

TSimpleSyncTCPClient::~TSimpleSyncTCPClient()
{
  SetActive(false);
}

TSimpleAsyncTCPClient::~TSimpleAsyncTCPClient()
{
  SetActive(false);
}

void TSimpleAsyncTCPClient::ReadThreadExecute(TSimpleThread::TControl& iThread)
{
  if (!OnReceive) {
    Log(TTCPLogLevel::llError, "OnReceive event is not set");
    return;
  }
  while (!iThread.Terminated()) {
    try {
      OnReceive(*this);
    } catch (const ESocketError& e) {
      Log(TTCPLogLevel::llError, std::string("Read error: ") + e.what());
      DropLink();
      return;
    } catch (const EConnectionClosed&) {
      // Nothing more will arrive on this link; the connect thread reports the loss.
      DropLink();
      return;
    } catch (...) {  // a read time-out or a handler's own failure: read on
    }
  }
}

TSimpleBufferedAsyncTCPClient::~TSimpleBufferedAsyncTCPClient()
{
  SetActive(false);
}

void TSimpleBufferedAsyncTCPClient::ReadThreadExecute(TSimpleThread::TControl& iThread)
{
  try {
    while (!iThread.Terminated()) {
      // Without a time-out: the link's end, and every switch-off, ends this wait.
      if (!Connection().WaitForData(-1))
        continue;
      const std::vector<uint8_t> data = Connection().ExtractInput();
      if (OnData)
        OnData(*this, data);
      if (OnDataString)
        OnDataString(*this, std::string(data.begin(), data.end()));
    }
  } catch (...) {
    // Whatever ended reading drops the link, so that the connect thread builds a new one rather
    // than keeping a link that nobody reads.
    DropLink();
  }
}
