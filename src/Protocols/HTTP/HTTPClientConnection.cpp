#include "Protocols/HTTP/HTTPClientConnection.h"

#include "Classes/FloatConvert.h"
#include "Classes/TextEncoding.h"

#include <charconv>
#include <exception>
#include <iterator>
#include <string_view>
#include <utility>

namespace {

// A number without a fractional part is an Integer while it fits one; beyond, a Float.
TParameterValue JSONNumberValue(double iNumber)
{
  if (const auto whole = WholeInt64(iNumber))
    return TParameterValue(*whole);
  return TParameterValue(iNumber);
}

// The value of a leaf, whose text it takes: null as an empty text.
TParameterValue TakeJSONLeafValue(IPersistentStorage& ioLeaf)
{
  switch (ioLeaf.GetType()) {
    case TPersistentType::ptNumber:
      return JSONNumberValue(static_cast<const IPersistentNumber&>(ioLeaf).GetValue());
    case TPersistentType::ptString:
      return TParameterValue(static_cast<IPersistentString&>(ioLeaf).TakeValue());
    case TPersistentType::ptBoolean:
      return TParameterValue(static_cast<const IPersistentBoolean&>(ioLeaf).GetValue());
    default:
      return TParameterValue(std::string());
  }
}

}  // namespace

THTTPClientConnection::THTTPClientConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData,
                                             const THTTPClientPollOptions& iOptions)
  : TBaseHTTPConnection(iContext, iConfigData),
    fHTTPClientConfigData(dynamic_cast<const THTTPClientConnectionConfigData&>(iConfigData)),
    fOptions(iOptions),
    fPassword(fHTTPClientConfigData.AuthPassword, "AuthPassword")
{
}

THTTPClientConnection::~THTTPClientConnection()
{
  Stop();
}

void THTTPClientConnection::DoStart()
{
  TBaseParameterConnection::DoStart();
  WarnOfCredentialsInTheClear();
  if (fHTTPClientConfigData.PollingEnabled)
    fPollTimer = std::make_unique<TSimpleTimer>(fHTTPClientConfigData.PollingInterval, [this] { PollTimerTick(); },
                                                "PollTimer " + ConnectionID());
}

void THTTPClientConnection::DoStop()
{
  fPollTimer.reset();
  TBaseHTTPConnection::DoStop();
}

void THTTPClientConnection::WarnOfCredentialsInTheClear()
{
  const auto address = ParseHTTPAddress(fHTTPClientConfigData.URL);
  if (!address || address->Scheme != "http")
    return;
  if (!fHTTPClientConfigData.AuthUser.empty() || address->HasUserInfo)
    LogFmt(TLogLevel::llWarning, "Credentials for %s are sent over plain HTTP, unencrypted", address->Host);
}

void THTTPClientConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  TBaseParameterConnection::DoSetParameter(ioInfo);
  if (ioInfo.Parameter != "poll")
    return;
  Poll();
  ioInfo.Handled = true;
  ioInfo.Echo = true;
}

void THTTPClientConnection::PollTimerTick()
{
  try {
    Poll();
  } catch (const std::exception& e) {
    if (!fCancellation.Cancelled())  // a poll ended by stopping is no error
      Log(TLogLevel::llError, e.what());
  }
}

void THTTPClientConnection::Poll()
{
  std::lock_guard guard(fPollingLock);
  TIdHTTPEx client(fOptions.ReadTimeout, true);
  client.MaxBodySize = fOptions.MaxBodySize;
  client.CACertificateFile = fOptions.CACertificateFile;
  client.Cancellation = &fCancellation;
  if (!fHTTPClientConfigData.AuthUser.empty()) {
    // Both are UTF-8, so the authorisation carries the password's UTF-8 bytes.
    client.Username = fHTTPClientConfigData.AuthUser;
    client.Password = fPassword.Reveal();
  }
  // Valid UTF-8 as it is, anything else one byte per character.
  std::string body = DecodeFileText(client.Get(fHTTPClientConfigData.URL));
  if (fHTTPClientConfigData.ParseMode == THTTPClientParseMode::pmJSON) {
    const IPersistentStoragePtr root = ParsePersistentJSON(body);
    TPublishBatch batch(*this);
    std::string path = "data";
    PublishJSONValue(path, *root);
  } else {
    UpdateParameter("data", TParameterValue(std::move(body)), true);
  }
}

void THTTPClientConnection::PublishJSONValue(std::string& ioPath, IPersistentStorage& ioValue)
{
  const size_t length = ioPath.size();
  // Makes ioPath the path of the container's member iName, below the container's own.
  const auto toMember = [&](std::string_view iName) {
    ioPath.resize(length);
    ioPath += '/';
    ioPath += iName;
  };
  switch (ioValue.GetType()) {
    case TPersistentType::ptArray: {
      int index = 0;
      static_cast<IPersistentArray&>(ioValue).ForEachItem([&](IPersistentStorage& ioItem) {
        char digits[16];
        toMember(std::string_view(digits, std::to_chars(std::begin(digits), std::end(digits), index++).ptr));
        PublishJSONValue(ioPath, ioItem);
      });
      break;
    }
    case TPersistentType::ptObject:
      static_cast<IPersistentObject&>(ioValue).ForEachMember(
          [&](const std::string& iName, IPersistentStorage& ioMember) {
            toMember(iName);
            PublishJSONValue(ioPath, ioMember);
          });
      break;
    case TPersistentType::ptDateTime:
      return;  // the model holds no such values
    default:
      // One look-up of the path, which also drops a new leaf beyond the parameter limit.
      UpdateParameter(ioPath, TakeJSONLeafValue(ioValue), true);
      return;
  }
  ioPath.resize(length);
}
