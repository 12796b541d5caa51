#include "Protocols/DHD/DHDRESTConnection.h"

#include "Classes/Format.h"
#include "Classes/IdHTTPEx.h"
#include "Classes/Tools.h"
#include "Protocols/DHD/DHDRESTPicture.h"

namespace {

// A set request that becomes a GET action: ObjectID is the path's number plus the offset, the
// second pair carries the value as text or as an integer.
struct TGetAction {
  const char* Pattern;
  int Count;  // the path's number runs from 1 to Count
  const char* Action;
  int ObjectIDOffset;
  const char* ValueName;
  bool IntegerValue;
};

constexpr TGetAction GetActions[] = {
    {R"(channel/(\d+)/label)", DHDRESTChannelCount, "/action/setchannellabel", 0, "Name", false},
    {R"(channel/(\d+)/snapshot)", DHDRESTChannelCount, "/action/loadch", 0, "SnapshotID", true},
    {R"(mixer/(\d+)/snapshot)", DHDRESTMixerCount, "/action/loadmx", -1, "SnapshotID", true},
    {R"(globallabel/(\d+))", DHDRESTGlobalLabelCount, "/action/setgloballabel", 0, "Name", false},
};

bool InRange(int iNumber, int iCount)
{
  return iNumber >= 1 && iNumber <= iCount;
}

bool IsHostNameCharacter(char iChar)
{
  return (iChar >= 'A' && iChar <= 'Z') || (iChar >= 'a' && iChar <= 'z') || (iChar >= '0' && iChar <= '9') ||
         iChar == '-' || iChar == '.' || iChar == '_';
}

bool IsIPv6Character(char iChar)
{
  return (iChar >= '0' && iChar <= '9') || (iChar >= 'A' && iChar <= 'F') || (iChar >= 'a' && iChar <= 'f') ||
         iChar == ':' || iChar == '.';
}

// The character as a message shows it; the rest of the host is left out, as it may hold a credential
// ("user:password@console").
std::string CharacterText(char iChar)
{
  if (iChar == ' ')
    return "a blank";
  if (iChar > ' ' && iChar < 0x7F)
    return Format("\"%s\"", iChar);
  return Format("the byte 0x%.2x", static_cast<unsigned char>(iChar));
}

// Fails unless iHost is a host name, an IPv4 address or an IPv6 address in brackets: with anything
// else the URL's host would be taken from elsewhere (an empty host makes "http:///action/..." read
// "action" as the host, a "/" or "?" ends the host early, an "@" makes what precedes it user
// information).
void CheckHost(const std::string& iHost)
{
  if (iHost.empty())
    throw EConnectionError("No host is set");
  const bool bracketed = iHost.size() > 2 && iHost.front() == '[' && iHost.back() == ']';
  const std::string_view inner = bracketed ? std::string_view(iHost).substr(1, iHost.size() - 2) : iHost;
  for (const char c : inner)
    if (bracketed ? !IsIPv6Character(c) : !IsHostNameCharacter(c))
      throw EConnectionError(Format("The host holds %s, which a host name or address cannot hold", CharacterText(c)));
}

}  // namespace

std::string URLEncodeValue(std::string_view iValue)
{
  static constexpr char Digits[] = "0123456789ABCDEF";
  static constexpr std::string_view Unreserved = "!'()*-._~";
  std::string encoded;
  encoded.reserve(iValue.size());
  for (const char c : iValue) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        Unreserved.find(c) != std::string_view::npos) {
      encoded += c;
    } else if (c == ' ') {
      encoded += '+';
    } else {
      encoded += '%';
      encoded += Digits[byte >> 4];
      encoded += Digits[byte & 0x0F];
    }
  }
  return encoded;
}

TDHDRESTConnection::TDHDRESTConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseHTTPConnection(iContext, iConfigData),
    fDHDRESTConfigData(dynamic_cast<const TDHDRESTConnectionConfigData&>(iConfigData)),
    fToken(fDHDRESTConfigData.Token, "Token")
{
}

std::string TDHDRESTConnection::BuildURL(const TDHDRESTConnectionConfigData& iConfig, std::string_view iToken,
                                         std::string_view iAction, const TQuery* iQuery)
{
  CheckHost(iConfig.Host);
  std::string url = "http://" + iConfig.Host;
  if (iConfig.Port != DHDRESTDefaultPort)
    url += ":" + std::to_string(iConfig.Port);
  url += iAction;
  if (iQuery) {
    // The token is encoded too: one holding "&" or "#" must not change the request.
    url += "?Token=" + URLEncodeValue(iToken);
    for (const auto& [name, value] : *iQuery)
      url += "&" + name + "=" + URLEncodeValue(value);
  }
  return url;
}

void TDHDRESTConnection::DoStart()
{
  CheckHost(fDHDRESTConfigData.Host);
}

void TDHDRESTConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  TRegexMatch match;
  for (const TGetAction& action : GetActions)
    if (ioInfo.Matches(action.Pattern, match)) {
      const int number = StrToInt(match.Group(1));
      if (!InRange(number, action.Count))
        return;
      const std::string value =
          action.IntegerValue ? std::to_string(ioInfo.Value.ToInteger()) : ioInfo.Value.ToString();
      SendGet(action.Action, {{"ObjectID", std::to_string(number + action.ObjectIDOffset)}, {action.ValueName, value}});
      ioInfo.Handled = true;
      ioInfo.Echo = true;
      return;
    }
  if (ioInfo.Matches(R"(picture/(\d+))", match)) {
    const int picture = StrToInt(match.Group(1));
    if (!InRange(picture, DHDRESTPictureCount))
      return;
    UploadPicture(picture, ioInfo.Value.ToString());
    ioInfo.Handled = true;
    ioInfo.Echo = true;
  }
}

TIdHTTPEx TDHDRESTConnection::NewHTTPClient()
{
  TIdHTTPEx client(TIdHTTPEx::DefaultReadTimeout, true);
  client.MaxBodySize = MaxAnswerSize;
  client.Cancellation = &fCancellation;
  return client;
}

void TDHDRESTConnection::SendGet(std::string_view iAction, const TQuery& iQuery)
{
  NewHTTPClient().Get(BuildURL(fDHDRESTConfigData, fToken.Reveal(), iAction, &iQuery));
}

void TDHDRESTConnection::UploadPicture(int iPicture, const std::string& iName)
{
  TDHDRESTPicture picture = ReadDHDRESTPicture(iName, fDHDRESTConfigData.PictureFolder);
  const std::string token = fToken.Reveal();
  TIdMultiPartFormDataStream form;
  form.AddFormField("Token", token);
  form.AddFormField("ObjectID", std::to_string(iPicture));
  form.AddFile("file", std::move(picture.FileName), std::move(picture.Content), std::move(picture.ContentType));
  NewHTTPClient().Post(BuildURL(fDHDRESTConfigData, token, "/action/updatepic", nullptr), form);
}
