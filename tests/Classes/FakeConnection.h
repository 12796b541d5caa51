#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Classes/BaseParameterConnection.h"
#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQBus.h"
#include "Classes/SimpleMQReceiver.h"
#include "Classes/TypeRegistry.h"

// A connection type for the tests of the connection bases: a family base that declares the
// category, a final configuration class with ID and description, and a connection that records the
// set requests it is handed.
class TFakeFamilyConnectionConfigData : public TBaseParameterConnectionConfigData {
public:
  static constexpr std::string_view ClassCategoryAttribute = "Fakes";
  using TBaseParameterConnectionConfigData::TBaseParameterConnectionConfigData;
};

class TFakeConnectionConfigData final : public TFakeFamilyConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "FakeDevice";
  static constexpr std::string_view ClassDescriptionAttribute = "Fake Device";
  TFakeConnectionConfigData() : TFakeFamilyConnectionConfigData(GetClassConfig<TFakeConnectionConfigData>()) {}

  int ChannelCount = 2;
  // From the configuration ("Channels" gives ChannelCount): the link state a started connection reports, and the text its start
  // fails with (none: the start succeeds).
  bool Connected = true;
  std::string FailStart;

  void SetConfig(const IPersistentObjectPtr& iConfig) override
  {
    TFakeFamilyConnectionConfigData::SetConfig(iConfig);
    ChannelCount = int(iConfig->FindInteger("Channels", 2));
    Connected = iConfig->FindBoolean("Connected", true);
    FailStart = iConfig->FindString("FailStart", "");
  }

protected:
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override
  {
    for (int channel = 1; channel <= ChannelCount; ++channel)
      iCallback(TParameterInfo(Format("channel/%d/label", channel), Format("Label %d", channel), "",
                               TParameterValueDefinition::NewString(), {TParameterFlag::tsCanWrite}));
  }
};

// A condition that other threads bring about, awaited with a generous time-out.
class TWaitable {
public:
  template <class TPredicate>
  bool WaitFor(TPredicate iPredicate)
  {
    std::unique_lock lock(fLock);
    return fChanged.wait_for(lock, std::chrono::seconds(30), iPredicate);
  }
  template <class TChange>
  void Change(TChange iChange)
  {
    {
      std::lock_guard guard(fLock);
      iChange();
    }
    fChanged.notify_all();
  }
  template <class TRead>
  auto Read(TRead iRead)
  {
    std::lock_guard guard(fLock);
    return iRead();
  }

private:
  std::mutex fLock;
  std::condition_variable fChanged;
};

// DoSetParameter knows three paths: "channel/(\d+)/label" is handled and echoed as "Label <n>",
// "fail" raises, "block" waits until the test releases it.
class TFakeConnection : public TBaseParameterConnection {
public:
  using TBaseParameterConnection::TBaseParameterConnection;
  TFakeConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
    : TBaseParameterConnection(iContext, iConfigData, InitialStateOf(iConfigData))
  {
  }
  using TBaseParameterConnection::AdmitParameter;
  using TBaseParameterConnection::DeclareParameter;
  using TBaseParameterConnection::Log;
  using TBaseParameterConnection::LogDebugFmt;
  using TBaseParameterConnection::LogFmt;
  using TBaseParameterConnection::SetState;
  using TBaseParameterConnection::UpdateParameter;

  std::vector<std::string> Requests() { return fSignal.Read([&] { return fRequests; }); }
  bool WaitForRequests(size_t iCount)
  {
    return fSignal.WaitFor([&] { return fRequests.size() >= iCount; });
  }
  void ReleaseBlocked() { fSignal.Change([&] { fReleased = true; }); }
  bool Stopped() { return fSignal.Read([&] { return fStopped; }); }

protected:
  void DoSetParameter(TSetParameterInfo& ioInfo) override
  {
    fSignal.Change([&] { fRequests.push_back(ioInfo.Parameter); });
    TRegexMatch match;
    if (ioInfo.Matches(R"(channel/(\d+)/label)", match)) {
      ioInfo.Handled = true;
      ioInfo.Echo = true;
      ioInfo.EchoValue = TParameterValue("Label " + std::string(match.Group(1)));
    } else if (ioInfo.Matches("fail")) {
      throw std::runtime_error("device refused");
    } else if (ioInfo.Matches("block")) {
      fSignal.WaitFor([&] { return fReleased; });
    }
  }

  void DoStart() override
  {
    if (const auto* config = dynamic_cast<const TFakeConnectionConfigData*>(&ConfigData()); config && !config->FailStart.empty())
      throw EConnectionError(config->FailStart);
  }
  void DoStop() override { fSignal.Change([&] { fStopped = true; }); }

private:
  static TConnectionSubState InitialStateOf(const TBaseConnectionConfigData& iConfigData)
  {
    const auto* config = dynamic_cast<const TFakeConnectionConfigData*>(&iConfigData);
    return !config || config->Connected ? TConnectionSubState::cssConnected : TConnectionSubState::cssNotConnected;
  }

  TWaitable fSignal;
  std::vector<std::string> fRequests;
  bool fReleased = false;
  bool fStopped = false;
};

// Registers the fake type with the process-wide registry, once per test process.
inline void RegisterFakeConnectionType()
{
  static std::once_flag once;
  std::call_once(once, [] {
    TConnectionTypeRegistry::RegisterConnectionType(
        TConnectionTypeInfo::Create<TFakeConnection, TFakeConnectionConfigData>());
  });
}

// Everything connections publish, as a receiver on the bus records it.
class TBusRecorder {
public:
  explicit TBusRecorder(TSimpleMQBus& iBus) : fReceiver(iBus)
  {
    Record<TLogMessage>(fLogs);
    Record<TConnectionSubStateMessage>(fSubStates);
    Record<TParameterStateChangeMessage>(fStates);
    Record<TDeclareParameterMessage>(fDeclarations);
    Record<TConnectionStateMessage>(fConnectionStates);
  }

  std::vector<TLogMessage> Logs() { return fSignal.Read([&] { return fLogs; }); }
  std::vector<TConnectionSubStateMessage> SubStates() { return fSignal.Read([&] { return fSubStates; }); }
  std::vector<TParameterStateChangeMessage> States() { return fSignal.Read([&] { return fStates; }); }
  std::vector<TDeclareParameterMessage> Declarations() { return fSignal.Read([&] { return fDeclarations; }); }
  std::vector<TConnectionStateMessage> ConnectionStates() { return fSignal.Read([&] { return fConnectionStates; }); }

  // Waits until a log line with this text arrived; what its publisher sent before it has arrived too.
  bool WaitForLog(const std::string& iText)
  {
    return fSignal.WaitFor([&] {
      return std::any_of(fLogs.begin(), fLogs.end(), [&](const TLogMessage& m) { return m.Text == iText; });
    });
  }
  // Waits until a log line beginning with iPrefix arrived; the first such line.
  std::optional<TLogMessage> WaitForLogStartingWith(const std::string& iPrefix)
  {
    std::optional<TLogMessage> found;
    fSignal.WaitFor([&] {
      const auto log = std::find_if(fLogs.begin(), fLogs.end(),
                                    [&](const TLogMessage& m) { return m.Text.starts_with(iPrefix); });
      if (log != fLogs.end())
        found = *log;
      return found.has_value();
    });
    return found;
  }
  // Waits until iCount log lines beginning with iPrefix arrived.
  bool WaitForLogsStartingWith(const std::string& iPrefix, size_t iCount)
  {
    return fSignal.WaitFor([&] {
      return size_t(std::count_if(fLogs.begin(), fLogs.end(),
                                  [&](const TLogMessage& m) { return m.Text.starts_with(iPrefix); })) >= iCount;
    });
  }
  bool WaitForStates(size_t iCount)
  {
    return fSignal.WaitFor([&] { return fStates.size() >= iCount; });
  }
  // Waits until iCount states of iParameter arrived.
  bool WaitForStatesOf(const std::string& iParameter, size_t iCount)
  {
    return fSignal.WaitFor([&] {
      return size_t(std::count_if(fStates.begin(), fStates.end(),
                                  [&](const TParameterStateChangeMessage& m) { return m.Parameter == iParameter; })) >=
             iCount;
    });
  }
  bool WaitForDeclarations(size_t iCount)
  {
    return fSignal.WaitFor([&] { return fDeclarations.size() >= iCount; });
  }

private:
  template <class T>
  void Record(std::vector<T>& oList)
  {
    fReceiver.SubscribeData<T>(
        [this, &oList](TSimpleMQReceiver&, const T& iData) { fSignal.Change([&] { oList.push_back(iData); }); });
  }

  TWaitable fSignal;
  std::vector<TLogMessage> fLogs;
  std::vector<TConnectionSubStateMessage> fSubStates;
  std::vector<TParameterStateChangeMessage> fStates;
  std::vector<TDeclareParameterMessage> fDeclarations;
  std::vector<TConnectionStateMessage> fConnectionStates;
  TSimpleMQThreadReceiver fReceiver;  // last: stopped before the lists it fills
};

// A bus, a parameter cache and a recorder, as the engine would set them up around its connections.
struct TConnectionTestBed {
  TSimpleMQBus Bus;
  TParameterCache Cache{Bus};
  TBusRecorder Recorder{Bus};
  TSimpleMQThreadReceiver Publisher{Bus};

  TConnectionContext Context() { return {&Bus, &Cache}; }
  // The parameter states published so far as "path=value", once there are at least iCount (or
  // the wait timed out).
  std::vector<std::string> StateTexts(size_t iCount)
  {
    Recorder.WaitForStates(iCount);
    std::vector<std::string> states;
    for (const TParameterStateChangeMessage& message : Recorder.States())
      states.push_back(message.Parameter + "=" + message.State.CurrentValue.ToCaption());
    return states;
  }
  void RequestSet(const std::string& iConnection, const std::string& iParameter, TParameterValue iValue)
  {
    Publisher.PublishData(TSetParameterValueMessage(iConnection, iParameter, std::move(iValue), ""));
  }
};
