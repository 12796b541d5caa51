#include "Protocols/DHD/DHD2200Connection.h"

#include "Protocols/DHD/DHD2200Frame.h"
#include "Protocols/DHD/DHD2200Requests.h"
#include "Protocols/DHD/DHD2200SetRequests.h"

TDHD2200Connection::TDHD2200Connection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseAsyncTCPConnection(iContext, iConfigData),
    fFrameHandler([this](const std::string& iParameter, const TParameterValue& iValue) {
      // Every report is published, also when the value did not change.
      UpdateParameter(iParameter, iValue, false);
    })
{
}

TDHD2200Connection::~TDHD2200Connection()
{
  // No client thread may call into the frame handler while it goes.
  TCPClient().SetActive(false);
}

void TDHD2200Connection::SendFrame(std::span<const uint8_t> iData)
{
  // One write per frame: the client appends it to its buffer whole, under the buffer's lock.
  fAsyncTCPClient.Write(BuildDHD2200Frame(iData));
}

void TDHD2200Connection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  TBaseAsyncTCPConnection::DoSetParameter(ioInfo);
  SetDHD2200Parameter(ioInfo, [this](std::span<const uint8_t> iData) { SendFrame(iData); });
}

void TDHD2200Connection::ClientNewConnection(TBaseSimpleTCPClient& iSender)
{
  TBaseAsyncTCPConnection::ClientNewConnection(iSender);
  // The first state frame of each fader on this link publishes all its LEDs and status bits.
  fFrameHandler.ForgetFaderStatus();
  for (int fader = 1; fader <= DHD2200FaderCount; ++fader)
    SendFrame(DHD2200FaderStateRequest(fader));
  SendFrame(DHD2200SourcesRequest());
}

void TDHD2200Connection::ClientReceive(TBaseSimpleTCPClient& iSender)
{
  if (const auto frame = ReadDHD2200Frame(iSender.Connection()))
    fFrameHandler.HandleFrame(*frame);
}
