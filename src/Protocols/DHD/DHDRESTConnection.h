#pragma once

#include "Classes/BaseHTTPConnection.h"
#include "Classes/DeferredCredential.h"
#include "Protocols/DHD/DHDRESTConnectionConfigData.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A DHD console driven through its REST API: each set request becomes one HTTP request made on the
// spot on the set-request thread. Nothing is read back; a request the console answered is echoed.
//
//   channel/<1..250>/label     GET /action/setchannellabel  ObjectID=<channel>, Name=<text>
//   channel/<1..250>/snapshot  GET /action/loadch           ObjectID=<channel>, SnapshotID=<integer>
//   mixer/<1..4>/snapshot      GET /action/loadmx           ObjectID=<mixer - 1>, SnapshotID=<integer>
//   globallabel/<1..500>       GET /action/setgloballabel   ObjectID=<label>, Name=<text>
//   picture/<1..70>            POST /action/updatepic       multipart: Token, ObjectID, file
//
// Every GET query begins with Token=<token>. A number outside its range sends nothing. The answer
// is not looked at: one longer than MaxAnswerSize fails the request rather than fill memory.
class TDHDRESTConnection final : public TBaseHTTPConnection {
public:
  static constexpr size_t MaxAnswerSize = 64 * 1024;

  using TQuery = std::vector<std::pair<std::string, std::string>>;

  TDHDRESTConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);

  // "http://" + host, ":" + port unless it is 80, the action, and with iQuery "?Token=..." and the
  // pairs, every value URL-encoded. Fails with EConnectionError when the host is empty or not a host
  // name, an IPv4 address or an IPv6 address in brackets.
  static std::string BuildURL(const TDHDRESTConnectionConfigData& iConfig, std::string_view iToken,
                              std::string_view iAction, const TQuery* iQuery);

protected:
  // Checks the host as BuildURL does. The token is revealed by the first request, on the set-request
  // thread: one that cannot be unprotected fails each request, naming the key.
  void DoStart() override;
  void DoSetParameter(TSetParameterInfo& ioInfo) override;

private:
  // A client for one request, cancelled when the connection stops.
  TIdHTTPEx NewHTTPClient();
  void SendGet(std::string_view iAction, const TQuery& iQuery);
  void UploadPicture(int iPicture, const std::string& iName);

  const TDHDRESTConnectionConfigData& fDHDRESTConfigData;
  TDeferredCredential fToken;  // revealed by the first request
};

// The value's UTF-8 bytes for a URL query: ASCII letters, digits and ! ' ( ) * - . _ ~ as they
// are, a space as "+", every other byte as "%" and two upper-case hexadecimal digits.
std::string URLEncodeValue(std::string_view iValue);
