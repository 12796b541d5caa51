#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Classes/AsyncQueue.h"
#include "Classes/BaseConnection.h"
#include "Classes/DateTime.h"
#include "Classes/GlobalTypes.h"
#include "Classes/ParameterValue.h"
#include "Classes/Regex.h"
#include "Classes/SharedString.h"
#include "Classes/StaticParameterTable.h"

// One set request, as the set-request queue hands it to DoSetParameter.
struct TSetParameterInfo {
  std::string Parameter;
  TParameterValue Value;
  std::string SourceConnection;
  std::string SourceParameter;
  TParameterValue SourceValue;
  std::string Description;
  // Set by the connection type when it recognised the path and acted on it.
  bool Handled = false;
  // Set beside Handled when the device will not report the change itself: the base then publishes
  // EchoValue (a copy of Value unless changed) as the parameter's new state.
  bool Echo = false;
  TParameterValue EchoValue;
  TDateTime Timestamp;

  static TSetParameterInfo CreateFromMessage(const TSetParameterValueMessage& iMessage);

  // Whether the whole of Parameter matches the regular expression (letter case significant; an
  // empty path never matches). oMatch gives the groups, as in "channel/(\d+)/label", and refers to
  // Parameter. Each pattern is compiled once per process.
  bool Matches(std::string_view iPattern, TRegexMatch& oMatch) const;
  bool Matches(std::string_view iPattern) const;
};

// The configuration data of every parameter connection: it lists the type's static parameters.
class TBaseParameterConnectionConfigData : public TBaseConnectionConfigData {
public:
  // Takes the description by value: a list of thousands moves each one into place.
  using TParameterCallback = std::function<void(TParameterInfo iInfo)>;

  // The static parameters DoEnumerateParameters reports, in its order.
  std::vector<TParameterInfo> EnumerateParameters() const;
  // The configuration keys that never change the static parameters (the connection's identity,
  // placement and link): connections whose configurations differ in these alone list the same.
  virtual std::vector<std::string_view> KeysBesideStaticParameters() const;

  // The shared table of this configuration's static parameters, when the engine has one: the
  // connection then looks its static paths up there instead of listing them again.
  TStaticParameterTablePtr StaticParameters;

protected:
  using TBaseConnectionConfigData::TBaseConnectionConfigData;

  // Reports each static parameter of the type once, in the type's order; may use the current
  // settings (counts, names) to build the list.
  virtual void DoEnumerateParameters(const TParameterCallback& iCallback) const {}
};

// The next number of the process-wide parameter state sequence: 1 for the first state published,
// a larger number for every later one, across all connections.
int64_t NextParameterSequence();

// The base of every connection type: publishes parameter values as states with a sequence number,
// declares parameters found at run time, and carries out the set requests addressed to the
// connection one at a time on the thread "UpdateQueue " + ID through DoSetParameter.
//
// A connection holds at most DynamicParameterLimit parameters beyond its static table, whatever
// made them (topics, JSON leaves, device addresses, Ember+ elements), so that no peer can grow the
// parameter cache without bound: a new path beyond the limit is dropped, and the first one dropped
// is logged once.
class TBaseParameterConnection : public TBaseConnection {
public:
  static constexpr size_t DynamicParameterLimit = 100000;

  // Fails with std::bad_cast when the configuration data is not parameter configuration data.
  TBaseParameterConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                           TConnectionSubState iInitialState = TConnectionSubState::cssConnected);
  ~TBaseParameterConnection() override;

  TBaseParameterConnectionConfigData& ConfigData() const { return fParameterConnectionConfigData; }

  // For tests, before Start: a smaller limit than DynamicParameterLimit.
  void SetDynamicParameterLimit(size_t iLimit) { fDynamicParameterLimit = iLimit; }

protected:
  // Carries out one set request on the queue thread, never twice at a time. Overrides match
  // Parameter with Matches, send the device command and set Handled (and Echo with EchoValue where
  // the device will not report the change). Unknown paths are ignored; an exception is logged as a
  // warning "Error setting <path>: <message>" and the queue goes on with the next request.
  virtual void DoSetParameter(TSetParameterInfo& ioInfo) {}

  void DoAfterStart() override;

  // Whether the connection holds iPath or may take it on: a path of the static table, one admitted
  // before, or a new one while fewer than the limit are held (it is then held from now on). The
  // first refusal logs "Parameter limit of <limit> parameters reached: further parameters are
  // dropped". A type asks before it builds the value of a path a peer chose, and for each element
  // of a peer it keeps; UpdateParameter and DeclareParameter apply the same rule to what reaches
  // them. Callable from any thread.
  bool AdmitParameter(const std::string& iPath);

  // Publishes the value as the parameter's new state, unless the limit refuses a new path (see
  // AdmitParameter). With iOnlyIfChanged a value equal to the last
  // one published so for the path publishes nothing; without it the value is published and the
  // last-value cache is neither read nor written (an echo of a set request goes this way, so the
  // device's own reports are still compared with what it reported last). Callable from any thread;
  // inside a TPublishBatch the state goes out with the batch and carries the batch's time stamp.
  void UpdateParameter(const std::string& iParameter, const TParameterValue& iValue, bool iOnlyIfChanged);
  // The same, moving the value into the state it publishes.
  void UpdateParameter(const std::string& iParameter, TParameterValue&& iValue, bool iOnlyIfChanged);
  // Declares a parameter found at run time in the parameter cache, unless the limit refuses it.
  void DeclareParameter(const TParameterInfo& iInfo);

private:
  void EndBaseWorkSoon() final;
  void StopBaseWork() final;
  void ProcessSetParameter(const TSetParameterInfo& iInfo);

  // What the connection keeps of each path it published: the text its state messages share, and
  // the last value published with iOnlyIfChanged.
  struct TPublishedPath {
    TSharedString Path;
    std::optional<TParameterValue> LastValue;
    TPublishedPath* Next = nullptr;  // the entry looked up after this one the last time
  };

  template <class Value>
  void PublishState(const std::string& iParameter, Value&& iValue, bool iOnlyIfChanged);
  // Under fPublishedLock: the entry of iParameter; a new one for a static path or when the limit
  // allows, else nullptr.
  TPublishedPath* PublishedPath(const std::string& iParameter);
  TPublishedPath* FindPublishedPath(const std::string& iParameter);
  TPublishedPath& AddPublishedPath(const std::string& iParameter);
  void LogLimitReachedOnce();

  TBaseParameterConnectionConfigData& fParameterConnectionConfigData;
  const TSharedString fSharedConnectionID;  // the ID every state message carries
  std::mutex fPublishedLock;
  // The static paths, shared with every connection configured alike; always held.
  const TStaticParameterTablePtr fStaticParameters;
  // Every path the connection has published or admitted; keyed by a view of the entry's Path.
  std::unordered_map<std::string_view, TPublishedPath> fPublished;
  TPublishedPath* fLastPublishedPath = nullptr;  // the entry looked up last
  size_t fDynamicPathCount = 0;  // of fPublished's paths, those beyond the static table
  size_t fDynamicParameterLimit = DynamicParameterLimit;
  std::atomic<bool> fLimitLogged = false;
  std::unique_ptr<TAsyncQueue<TSetParameterInfo>> fSetParameterQueue;  // last: stopped first
};
