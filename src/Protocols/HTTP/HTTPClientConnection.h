#pragma once

#include "Classes/BaseHTTPConnection.h"
#include "Classes/DeferredCredential.h"
#include "Classes/IdHTTPEx.h"
#include "Classes/PersistentStorageInterface.h"
#include "Classes/SimpleTimer.h"
#include "Protocols/HTTP/HTTPClientConnectionConfigData.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

// How a poll's request is made: its read time-out, the longest body accepted, and the
// certificates trusted for https (empty: the system's; tests trust their own).
struct THTTPClientPollOptions {
  int ReadTimeout = TIdHTTPEx::DefaultReadTimeout;  // ms
  size_t MaxBodySize = TIdHTTPEx::DefaultMaxBodySize;
  std::string CACertificateFile;
};

// Fetches one URL with GET, on a timer and on a set request on "poll", and publishes what changed:
// in text mode the whole body as "data", in JSON mode every leaf of the body's JSON tree at its
// path below "data" ("data/a/0"). Members that disappear from the body keep their last value.
// Leaves at new paths beyond the connection's parameter limit are dropped, which is logged once;
// the leaves already published go on being updated.
// Every poll is a new HTTP connection; the connection itself has no link state of its own.
class THTTPClientConnection : public TBaseHTTPConnection {
public:
  THTTPClientConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                        const THTTPClientPollOptions& iOptions = {});
  ~THTTPClientConnection() override;

protected:
  // Reveals the password (one that cannot be unprotected fails the start, naming the key), warns
  // when credentials would cross the network in the clear, and starts the poll timer when polling
  // is enabled: it polls at once and then the interval after the end of each poll.
  void DoStart() override;
  // Ends the timer (a poll in progress was cancelled already).
  void DoStop() override;
  // "poll" polls once and echoes the trigger; a failed poll is the request's failure.
  void DoSetParameter(TSetParameterInfo& ioInfo) override;

  // One GET and its publication; fails on any error, publishing nothing. Polls run one at a time.
  void Poll();
  // The timer's callback: a failed poll is logged as an error and polling goes on.
  void PollTimerTick();
  // Publishes a leaf at ioPath, or each item of a container below it ("<path>/<index>",
  // "<path>/<name>"); only values that changed are published. ioPath is the one buffer the whole
  // walk builds its paths in; it holds the same text again on return. The texts of ioValue's
  // leaves are taken out of it rather than copied.
  void PublishJSONValue(std::string& ioPath, IPersistentStorage& ioValue);

private:
  void WarnOfCredentialsInTheClear();

  const THTTPClientConnectionConfigData& fHTTPClientConfigData;
  const THTTPClientPollOptions fOptions;
  TDeferredCredential fPassword;  // revealed by the first poll that sends it
  std::mutex fPollingLock;
  std::unique_ptr<TSimpleTimer> fPollTimer;  // last: stopped first
};
