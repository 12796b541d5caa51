#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// One request as the test server received it.
struct TRecordedHTTPRequest {
  std::string Method;
  std::string Target;  // path and query as sent
  std::string Body;
  std::map<std::string, std::string> Headers;  // names in lower case

  std::string Path() const { return Target.substr(0, Target.find('?')); }
  std::string Query() const;  // after "?", empty without one
  std::string Header(const std::string& iLowerCaseName) const;
};

// A self-signed certificate for 127.0.0.1 (and no host name) with its key, made by the openssl
// tool; iSubjectAltName names other subjects ("DNS:broker.test").
struct TTestCertificate {
  std::string CertificateFile;
  std::string KeyFile;
};
TTestCertificate MakeTestCertificate(const std::filesystem::path& iFolder,
                                     const std::string& iSubjectAltName = "IP:127.0.0.1");

// What the test server answers on one path: the body with status 200 unless set otherwise.
struct THTTPTestRoute {
  std::string Body;
  int Status = 200;
  size_t Repeat = 1;  // the body goes out this many times over
  int DelayMs = 0;    // before the answer
  // "user:password" a request must carry as basic authorization, else it gets 401 and a challenge;
  // empty for none.
  std::string BasicAuth;

  THTTPTestRoute(std::string iBody = {}, int iStatus = 200) : Body(std::move(iBody)), Status(iStatus) {}
  THTTPTestRoute& RepeatedTimes(size_t iRepeat)
  {
    Repeat = iRepeat;
    return *this;
  }
  THTTPTestRoute& Delayed(int iDelayMs)
  {
    DelayMs = iDelayMs;
    return *this;
  }
  THTTPTestRoute& WithBasicAuth(std::string iCredentials)
  {
    BasicAuth = std::move(iCredentials);
    return *this;
  }
};

// A real HTTP server (Python's http.server, with its ssl module for TLS) in a child process on
// 127.0.0.1 and a free port. It answers every request with 200 "OK" ("/status/<code>" with that
// status), or as a route says, and records it.
class HTTPTestServer {
public:
  explicit HTTPTestServer(const std::optional<TTestCertificate>& iTLS = std::nullopt);
  ~HTTPTestServer();
  HTTPTestServer(const HTTPTestServer&) = delete;
  HTTPTestServer& operator=(const HTTPTestServer&) = delete;

  int Port() const { return fPort; }
  // "http://127.0.0.1:<port>" or "https://...", then iTarget.
  std::string URL(const std::string& iTarget) const;
  // Answers requests for iPath (the target without its query) as iRoute says from now on.
  void Route(const std::string& iPath, const THTTPTestRoute& iRoute);
  // The requests received so far once there are at least iCount (fewer after the time-out).
  std::vector<TRecordedHTTPRequest> WaitForRequests(size_t iCount,
                                                    std::chrono::milliseconds iTimeout = std::chrono::seconds(20));

private:
  void ReadRecords();
  void Shutdown();

  bool fTLS;
  pid_t fProcess = -1;
  int fOutput = -1;
  int fInput = -1;  // the server's standard input
  int fPort = 0;
  std::mutex fLock;
  std::condition_variable fChanged;
  std::vector<TRecordedHTTPRequest> fRequests;
  size_t fRoutesHeld = 0;
  std::thread fReader;
};
