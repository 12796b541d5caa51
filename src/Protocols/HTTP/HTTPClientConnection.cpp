#include "Protocols/HTTP/HTTPClientConnection.h"

#include "Classes/FloatConvert.h"
#include "Classes/TextEncoding.h"

#include <exception>

namespace {

// A number without a fractional part is an Integer while it fits one; beyond, a Float.
TParameterValue JSONNumberValue(double iNumber)
{
  if (const auto whole = WholeInt64(iNumber))
    return TParameterValue(*whole);
  return TParameterValue(iNumber);
}

// The value of a leaf: null as an empty text.
TParameterValue JSONLeafValue(IPersistentStorage& iLeaf)
{
  switch (iLeaf.GetType()) {
    case TPersistentType::ptNumber:
      return JSONNumberValue(iLeaf.AsNumber()->GetValue());
    case TPersistentType::ptString:
      return TParameterValue(iLeaf.AsString()->GetValue());
    case TPersistentType::ptBoolean:
      return TParameterValue(iLeaf.AsBoolean()->GetValue());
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
  const std::string body = DecodeFileText(client.Get(fHTTPClientConfigData.URL));
  if (fHTTPClientConfigData.ParseMode == THTTPClientParseMode::pmJSON)
    PublishJSONValue("data", ParsePersistentJSON(body));
  else
    UpdateParameter("data", TParameterValue(body), true);
}

void THTTPClientConnection::PublishJSONValue(const std::string& iPath, const IPersistentStoragePtr& iValue)
{
  switch (iValue->GetType()) {
    case TPersistentType::ptArray: {
      const IPersistentArrayPtr array = iValue->AsArray();
      for (int index = 0; index < array->GetCount(); ++index)
        PublishJSONValue(iPath + "/" + std::to_string(index), array->GetItem(index));
      return;
    }
    case TPersistentType::ptObject: {
      const IPersistentObjectPtr object = iValue->AsObject();
      for (const std::string& name : object->GetNames())
        PublishJSONValue(iPath + "/" + name, object->GetValue(name));
      return;
    }
    case TPersistentType::ptDateTime:
      return;  // the model holds no such values
    default:
      // A leaf beyond the limit is dropped before its value is made.
      if (AdmitParameter(iPath))
        UpdateParameter(iPath, JSONLeafValue(*iValue), true);
  }
}
