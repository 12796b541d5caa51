#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Classes/SimpleTCPClient.h"
#include "Classes/ThreadNames.h"

// Records what a TCP client reports through its events (log lines, states, new links, lost links),
// and lets a test wait for a condition on it. Declare it before the client, since the client's
// threads use it until the client is gone, and attach it before the client is switched on.
class TCPClientProbe {
public:
  using TLine = std::pair<TTCPLogLevel, std::string>;

  void Attach(TBaseSimpleTCPClient& iClient)
  {
    iClient.OnLog = [this](TBaseSimpleTCPClient&, TTCPLogLevel iLevel, const std::string& iText) {
      Record([&] { fLogs.emplace_back(iLevel, iText); });
    };
    iClient.OnStateChange = [this](TBaseSimpleTCPClient&, TTCPConnectionState iState) {
      Record([&] { fStates.push_back(iState); });
    };
    iClient.OnNewConnection = [this](TBaseSimpleTCPClient&) {
      Record([&] {
        ++fNewConnections;
        fConnectThreadName = CurrentThreadName();
      });
    };
    iClient.OnDisconnect = [this](TBaseSimpleTCPClient&) { Record([&] { ++fDisconnects; }); };
  }

  // Waits until iCondition holds (it is tested with the probe's lock free).
  template <class TCondition>
  bool WaitUntil(TCondition iCondition, std::chrono::milliseconds iTimeout = std::chrono::seconds(30))
  {
    const auto deadline = std::chrono::steady_clock::now() + iTimeout;
    for (;;) {
      const int seen = Read(fChanges);
      if (iCondition())
        return true;
      std::unique_lock lock(fLock);
      if (!fChanged.wait_until(lock, deadline, [&] { return fChanges != seen; }))
        return false;
    }
  }

  std::vector<TLine> Logs() const { return Read(fLogs); }
  std::vector<TTCPConnectionState> States() const { return Read(fStates); }
  int NewConnections() const { return Read(fNewConnections); }
  int Disconnects() const { return Read(fDisconnects); }
  std::string ConnectThreadName() const { return Read(fConnectThreadName); }
  // Log lines equal to iText (or beginning with it).
  int CountLog(const std::string& iText, bool iPrefix = false) const
  {
    std::lock_guard lock(fLock);
    int count = 0;
    for (const auto& [level, text] : fLogs)
      count += iPrefix ? text.starts_with(iText) : text == iText;
    return count;
  }

private:
  template <class TChange>
  void Record(TChange iChange)
  {
    {
      std::lock_guard lock(fLock);
      iChange();
      ++fChanges;
    }
    fChanged.notify_all();
  }
  template <class T>
  T Read(const T& iField) const
  {
    std::lock_guard lock(fLock);
    return iField;
  }

  mutable std::mutex fLock;
  std::condition_variable fChanged;
  int fChanges = 0;
  std::vector<TLine> fLogs;
  std::vector<TTCPConnectionState> fStates;
  int fNewConnections = 0;
  int fDisconnects = 0;
  std::string fConnectThreadName;
};
