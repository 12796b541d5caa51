#pragma once

#include "Classes/Tools.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The HTTP client of the connection types that talk HTTP, over libcurl. One object serves one
// request (GET or POST) of one thread and is then dropped.
//
// - The URL's scheme picks the transport: "https" (in any letter case) TLS, anything else plain
//   HTTP; a URL without a scheme is plain HTTP. No other protocol is ever fetched, redirects are
//   not followed.
// - TLS verifies the peer's certificate against the system's trust store (or CACertificateFile)
//   and its host name, with TLS 1.2 or later.
// - The read time-out ends a request on which no byte has moved for that long (the library checks
//   once a second, so it rounds up to whole seconds); connecting, the TLS handshake included, may
//   take as long. Besides, the whole request ends at its Deadline, however the bytes trickle.
// - Every failure (refused, time-out, TLS, an HTTP status of 400 or more) throws EIdHTTPError with
//   the library's text. The text never carries the URL, which may hold a credential.
// - A response body longer than MaxBodySize (16 MiB unless the caller asks for less) ends the
//   request when its first byte too many arrives.
// - A request whose TIdHTTPCancellation is cancelled ends at once, from any thread.

class EIdHTTPError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A multipart/form-data body: text fields and files, in the order added. No part carries a
// content-transfer encoding.
class TIdMultiPartFormDataStream {
public:
  struct TPart {
    std::string Name;
    std::string Content;
    bool IsFile = false;
    std::string FileName;
    std::string ContentType;
  };

  void AddFormField(std::string iName, std::string iValue);
  void AddFile(std::string iName, std::string iFileName, std::string iContent, std::string iContentType);
  const std::vector<TPart>& Parts() const { return fParts; }

private:
  std::vector<TPart> fParts;
};

// Ends the requests of the clients that share it, from any thread: the request in progress stops at
// once, and every later one fails before it is sent; each with EIdHTTPError "Cancelled". A
// cancellation stays in force for good. It must outlive the requests that use it.
class TIdHTTPCancellation {
public:
  void Cancel();
  bool Cancelled() const;
  // The client announces the transfer it runs (a libcurl multi handle), and none once it ended;
  // false, announcing none, when cancelled.
  bool Attach(void* iTransfer);

private:
  mutable std::mutex fLock;
  bool fCancelled = false;
  void* fTransfer = nullptr;
};

// "Mozilla/5.0 (compatible; Orvalix/1.2.3.4)" with the program's version, or
// "Mozilla/5.0 (compatible; Orvalix)" when no version is known.
std::string HTTPUserAgent(const std::optional<TExeVersion>& iVersion);

// What messages may say of an address the client fetches: its scheme in lower case ("http" for an
// address without one), its host, and whether it carries user information ("user:pass@"), which
// the client sends as credentials. None for an address the client cannot read.
struct THTTPAddress {
  std::string Scheme;
  std::string Host;
  bool HasUserInfo = false;
};
std::optional<THTTPAddress> ParseHTTPAddress(const std::string& iURL);

// Sets up the HTTP library for the process; call once before any thread starts (the client calls
// it too, for tests and tools that have no start-up of their own).
void InitializeHTTPClient();

class TIdHTTPEx {
public:
  static constexpr int DefaultReadTimeout = 10000;
  // The longest a whole request may take, in ms, from the connect to the last byte of the body.
  static constexpr int DefaultDeadline = 30000;
  static constexpr size_t DefaultMaxBodySize = size_t{16} << 20;

  // iReadTimeout in milliseconds, 0 or less for none; iSetUserAgent sends the program's user agent
  // (otherwise none).
  TIdHTTPEx(int iReadTimeout, bool iSetUserAgent);

  // Basic authentication with these when Username is not empty, sent only when the server answers
  // 401 without it: the request is then made once more with it.
  std::string Username;
  std::string Password;
  // Trust only this PEM file's certificates instead of the system's (for tests); empty for the system's.
  std::string CACertificateFile;
  // Called on each progress notification of a transfer, on the requesting thread.
  std::function<void()> OnProgress;
  // The longest response body accepted, in bytes. A longer one fails the request with "The
  // response body exceeds <n> bytes".
  size_t MaxBodySize = DefaultMaxBodySize;
  // The longest the whole request may take, in ms.
  int Deadline = DefaultDeadline;
  // Not owned; none when null.
  TIdHTTPCancellation* Cancellation = nullptr;

  // The response body.
  std::string Get(const std::string& iURL);
  std::string Post(const std::string& iURL, const std::string& iBody, const std::string& iContentType);
  std::string Post(const std::string& iURL, const TIdMultiPartFormDataStream& iForm);

  long ResponseCode() const { return fResponseCode; }

private:
  struct TRequest;
  std::string Perform(const std::string& iURL, const std::function<void(TRequest&)>& iPrepare);

  int fReadTimeout;
  std::string fUserAgent;
  long fResponseCode = 0;
};
