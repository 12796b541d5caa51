#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Classes/DateTime.h"
#include "Classes/Format.h"
#include "Classes/GlobalTypes.h"
#include "Classes/PersistentStorageInterface.h"
#include "Classes/RepeatedErrorLog.h"
#include "Classes/SimpleMQReceiver.h"
#include "Classes/TypeRegistry.h"

class TSimpleMQBus;
class TParameterCache;

// The root of every connection type's configuration data: the settings all types share, their
// JSON form, and the type's metadata. A connection type derives its configuration-data class from
// here (through the parameter and TCP bases), declares its metadata (see TypeRegistry.h), and hands
// that metadata to the base constructor so that even the root's defaults know the actual type:
//
//   class TFooConnectionConfigData final : public TBaseParameterConnectionConfigData {
//   public:
//     static constexpr std::string_view ClassIDAttribute = "Foo";
//     static constexpr std::string_view ClassDescriptionAttribute = "Foo Device";
//     TFooConnectionConfigData() : TBaseParameterConnectionConfigData(GetClassConfig<TFooConnectionConfigData>()) {}
//   };
//
// Every override of GetConfig calls the inherited one first and adds its keys; every override of
// SetConfig calls the inherited one first and reads its keys with the constructor's defaults, so
// that SetConfig(GetConfig()) reproduces every setting.
class TBaseConnectionConfigData {
public:
  std::string ID;
  std::string Description;
  std::string Location;
  std::string Group;
  bool DebugLog = false;

  virtual ~TBaseConnectionConfigData() = default;

  virtual IPersistentObjectPtr GetConfig() const;
  virtual void SetConfig(const IPersistentObjectPtr& iConfig);
  // The keys of GetConfig that hold credentials (protected text, see ProtectedCredential.h).
  virtual std::vector<std::string_view> CredentialKeys() const { return {}; }
  // Makes a configuration in GetConfig's form (read from a file, given by a dialog) fit to be saved,
  // with no credential in the clear: by default the plain text under CredentialKeys is protected.
  // Fails with ECredentialError when no master key is available.
  virtual void ProtectCredentials(IPersistentObject& ioConfig) const;

  // The metadata of the object's actual class (GetClassConfig<T>() gives a class's).
  const std::string& GetTypeID() const { return fClassConfig->ID; }
  const std::string& GetTypeCategory() const { return fClassConfig->Category; }
  const std::string& GetTypeDescription() const { return fClassConfig->Description; }

protected:
  // Sets the defaults of a new connection: a random ID made from the type ID, the type's description.
  explicit TBaseConnectionConfigData(const TConnectionConfigDataClassConfig& iClassConfig);
  TBaseConnectionConfigData(const TBaseConnectionConfigData&) = default;
  TBaseConnectionConfigData& operator=(const TBaseConnectionConfigData&) = default;

private:
  const TConnectionConfigDataClassConfig* fClassConfig;
};

// The ID of a new connection of a type: the lower-cased type ID, "-" and a pseudo-random number as
// eight upper-case hexadecimal digits ("dhdecp-0A1B2C3D"). The generator is seeded from the clock
// once per process.
std::string NewConnectionID(const std::string& iTypeID);

// What the engine hands every connection it creates: its bus and its parameter cache.
struct TConnectionContext {
  TSimpleMQBus* MessageBus = nullptr;
  TParameterCache* ParameterCache = nullptr;
};

// Raised by a connection that cannot start; its message becomes the connection's error message.
class EConnectionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The root of every connection class: the context, the configuration of this run, a bus receiver
// through which the connection publishes and subscribes, its link sub-state and its log lines.
//
// Lifetime: the engine constructs a connection, calls Start once and, before destroying it, Stop
// (also after a failed Start). Stop silences the connection's bus handlers (a handler in progress
// finishes first) and tells the set-request queue of parameter connections to take no further
// request. Then it cuts the I/O (DoInterruptIO: the socket is shut down, the HTTP transfer
// cancelled), so that whatever a thread of the connection waits on returns at once with an error,
// whatever the peer does. Only then are threads joined: the set-request queue after the request in
// progress, and in DoStop, where a connection type stops its own threads and transport.
// After Stop no thread of the bases calls into the object, so destruction never meets a virtual call
// into a half-destroyed object. A connection type subscribes to the bus only through SubscribeData
// below, so that Stop can silence its handlers too.
class TBaseConnection {
public:
  // The configuration data is not owned and must outlive the connection. Connections with a link of
  // their own to watch (the TCP bases) start as cssNotConnected, all others as cssConnected.
  TBaseConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                  TConnectionSubState iInitialState = TConnectionSubState::cssConnected);
  virtual ~TBaseConnection();
  TBaseConnection(const TBaseConnection&) = delete;
  TBaseConnection& operator=(const TBaseConnection&) = delete;

  // DoStart, then DoAfterStart; an exception from either reaches the caller.
  void Start();
  // Idempotent; see the lifetime rules above.
  void Stop();

  TBaseConnectionConfigData& ConfigData() const { return fConfigData; }
  TConnectionSubState State() const { return fState.load(std::memory_order_relaxed); }
  const std::string& ConnectionID() const { return fConnectionID; }

  // While one lives, what the connection publishes on the thread that made it (states, log lines,
  // link states) is gathered and put on the bus in one step when it ends, or a slice of SliceSize
  // messages at a time while it grows: one lock and at most one wake-up of the bus's thread for all
  // that one incoming message or one poll changes, and the receivers take on a large poll while it
  // is still being walked. Receivers get the messages one by one, in the order they were published.
  // A batch made while one of the same connection is open on the thread joins that one. Make and
  // free it on one thread, around the handling of what arrived, never around a wait.
  class TPublishBatch {
  public:
    explicit TPublishBatch(TBaseConnection& iConnection);
    ~TPublishBatch();
    TPublishBatch(const TPublishBatch&) = delete;
    TPublishBatch& operator=(const TPublishBatch&) = delete;

    static constexpr size_t SliceSize = 512;

    // The time stamp of the states the batch publishes: the clock is read once, when first asked.
    TDateTime Timestamp();

  private:
    friend class TBaseConnection;

    void Add(ISimpleMQMessagePtr iMessage);
    void Publish();

    TBaseConnection& fConnection;
    TPublishBatch* const fOuter;  // the batch open on this thread before this one
    const bool fJoined;           // a batch of the same connection was open: that one publishes
    std::vector<ISimpleMQMessagePtr> fMessages;
    std::optional<TDateTime> fTimestamp;
  };

protected:
  // Publishes a TConnectionSubStateMessage when the state changes; the same state publishes nothing.
  // A connection changes its sub-state from one thread at a time.
  void SetState(TConnectionSubState iState);

  virtual void DoStart() {}
  virtual void DoAfterStart() {}
  // Cuts the connection's I/O without waiting for anything: every read, write, connect or transfer
  // in progress on any thread of the connection ends at once with an error, and no new one starts.
  // Called once by Stop, before any thread is joined.
  virtual void DoInterruptIO() {}
  // Stops what the connection type runs itself; called once by Stop, after the bases' work ended.
  virtual void DoStop() {}
  // Whether Stop has begun: a failure then is most likely the stop cutting the I/O, not worth a
  // message.
  bool Stopping() const { return fStopping.load(std::memory_order_acquire); }

  void Log(TLogLevel iLevel, std::string iText);
  template <class... Args>
  void LogFmt(TLogLevel iLevel, TFormatString<FormatDetail::Decayed<Args>...> iFormat, const Args&... iArgs)
  {
    Log(iLevel, Format(iFormat, iArgs...));
  }
  // Logs an error that a peer may cause over and over on one link, at its own rate: the first of
  // each kind as it is, its repeats summed up at most every 10 s (see TRepeatedErrorLog). iKind
  // names the error without what the peer sent (a code, a handler).
  void LogPeerError(TLogLevel iLevel, const std::string& iKind, const std::string& iText);
  // A new link to the peer: the repeats not yet summed up are, and the counts start again. The TCP
  // bases call it when their link comes up.
  void NewPeerLink();
  // Whether debug lines are published; a caller whose arguments cost to build asks first.
  bool DebugLogEnabled() const { return fDebugLog; }
  // Formats and publishes only when the configuration's DebugLog is set.
  template <class... Args>
  void LogDebugFmt(TFormatString<FormatDetail::Decayed<Args>...> iFormat, const Args&... iArgs)
  {
    if (fDebugLog)
      Log(TLogLevel::llDebug, Format(iFormat, iArgs...));
  }

  // The record is copied into the message, or moved when it is a temporary. Inside a batch of this
  // connection (TPublishBatch) it waits for the batch's end.
  template <class T>
  void PublishData(T&& iData)
  {
    if (TPublishBatch* batch = OpenBatch())
      batch->Add(NewDataMessage<std::remove_cvref_t<T>>(fMessageReceiver->Handle(), TGUID(), std::forward<T>(iData)));
    else
      fMessageReceiver->PublishData(std::forward<T>(iData));
  }
  // The batch of this connection open on the calling thread, or nullptr.
  TPublishBatch* OpenBatch() const;
  // Runs iHandler(record) on the connection's receiver thread for every T the bus delivers, until
  // Stop; exceptions are swallowed by the receiver.
  template <class T, class THandler>
  void SubscribeData(THandler iHandler)
  {
    fMessageReceiver->SubscribeData<T>(
        [this, handler = std::move(iHandler)](TSimpleMQReceiver&, const T& iData) {
          std::lock_guard guard(fHandlerLock);
          if (!fDeleting)
            handler(iData);
        });
  }

  const TConnectionContext fContext;

private:
  // Tells the work the bases run on the connection's behalf to take on nothing new, without
  // waiting; called by Stop before the I/O is cut.
  virtual void EndBaseWorkSoon() {}
  // Ends that work, waiting for it; called by Stop after the I/O was cut, before DoStop.
  virtual void StopBaseWork() {}

  TBaseConnectionConfigData& fConfigData;
  const std::string fConnectionID;
  const bool fDebugLog;
  std::atomic<TConnectionSubState> fState;
  // Held while a subscribed handler runs and while Stop sets fDeleting, so that after Stop has set
  // it no handler is running or will run.
  std::mutex fHandlerLock;
  bool fDeleting = false;
  std::atomic<bool> fStopping = false;
  TRepeatedErrorLog fPeerErrors;
  std::unique_ptr<TSimpleMQThreadReceiver> fMessageReceiver;  // last: stopped first
};
