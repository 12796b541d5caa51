/*
 * Turns the device's state lines into parameter updates and set requests into commands, over
 * either transport. Received text reaches ProcessLine by two routes: TCP chunks pass through the
 * line splitter first, while a datagram from a resolved device address is handed over as it came.
 * In the other direction DoSetParameter maps a parameter path to a device address, and SetIO and
 * SendLine carry the command out. The addresses must be resolved before the UDP server starts,
 * because its callback reads them.
 */
#include "Protocols/Barix/BarionetConnection.h"

#include "Classes/Format.h"
#include "Classes/TcpSocket.h"

#include <algorithm>

// The reference cast throws std::bad_cast for any other configuration class. Only a reference is
// kept, so the configuration must outlive the connection.
TBarionetConnection::TBarionetConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData)
  : TBaseBufferedAsyncTCPConnection(iContext, iConfigData),
    fBarionetConfigData(dynamic_cast<TBarionetConnectionConfigData&>(iConfigData))
{
}

TBarionetConnection::~TBarionetConnection()
{
  // Called here because in the base destructor the splitter, the addresses and the UDP server are
  // already gone and this class's overrides no longer apply.
  Stop();
}

void TBarionetConnection::DoStart()
{
  if (!fBarionetConfigData.UDPMode) {
    TBaseBufferedAsyncTCPConnection::DoStart();
    return;
  }
  try {
    fDeviceAddresses = ResolveIPv4Host(fBarionetConfigData.Host);
    fUDPServer.Start(
        fBarionetConfigData.UDPPort,
        [this](std::string_view iData, const sockaddr_in& iSender) {
          // Any host could send to the port: only the device's datagrams drive parameters.
          if (std::any_of(fDeviceAddresses.begin(), fDeviceAddresses.end(),
                          [&](const in_addr& iAddress) { return iAddress.s_addr == iSender.sin_addr.s_addr; }))
            ProcessLine(iData);
        },
        "UDPServer " + ConnectionID());
  } catch (const ESocketError& e) {
    // A failed lookup and a failed bind both leave as EConnectionError, so the connected state
    // below is not reached.
    throw EConnectionError(e.what());
  }
  SetState(TConnectionSubState::cssConnected);
}

void TBarionetConnection::DoStop()
{
  // Both transports are stopped whatever the mode, so each stop has to cope with a transport that
  // was not started.
  TBaseBufferedAsyncTCPConnection::DoStop();
  fUDPServer.Stop();
}

void TBarionetConnection::ClientDisconnect(TBaseSimpleTCPClient& iSender)
{
  TBaseBufferedAsyncTCPConnection::ClientDisconnect(iSender);
  // The link's read thread has ended and the next one's has not begun.
  fLines.Reset();
}

void TBarionetConnection::ClientDataString(TBaseSimpleTCPClient&, const std::string& iData)
{
  // A chunk may hold several lines or part of one: "statechange,1,1\rstatech" gives one call of
  // ProcessLine and leaves "statech" for the next chunk.
  fLines.Add(iData, [this](std::string_view iLine) { ProcessLine(iLine); });
}

void TBarionetConnection::ProcessLine(std::string_view iLine)
{
  const std::optional<TBarionetStateChange> change = ParseBarionetStateChange(iLine);
  if (!change)
    return;
  const int32_t address = change->Address;
  const int32_t value = change->Value;
  // Tests whether the address falls in the configured part of a band: with ten digital inputs 205
  // lies in 201 to 210 and also updates digital/in/5, with four it updates raw/205 alone.
  auto within = [&](int32_t iFirst, TBarionetIOType iType) {
    return address >= iFirst + 1 && address <= iFirst + fBarionetConfigData.Count(iType);
  };
  UpdateParameter(Format("raw/%d", address), TParameterValue(int64_t{value}), false);
  if (within(0, TBarionetIOType::iotRelay))
    UpdateParameter(Format("relay/%d", address), TParameterValue(value != 0), false);
  if (within(200, TBarionetIOType::iotDigitalIn))
    UpdateParameter(Format("digital/in/%d", address - 200), TParameterValue(value != 0), false);
  // Scales the reading by 5/1024, so 512 becomes 2.5. The product is taken in 64 bits because five
  // times a large int32_t would overflow.
  if (within(500, TBarionetIOType::iotAnalogIn))
    UpdateParameter(Format("analog/in/%d", address - 500), TParameterValue(static_cast<double>(int64_t{value} * 5) / 1024),
                    false);
}

void TBarionetConnection::SendLine(const std::string& iText)
{
  if (fBarionetConfigData.UDPMode) {
    // Commands go to the first resolved address only, although datagrams from each of them are
    // accepted.
    fUDPServer.SendTo(fDeviceAddresses.front(), fBarionetConfigData.Port, iText);
    return;
  }
  TTcpSocket& connection = TCPClient().LockConnection();
  // Releases the connection also when Write throws. It is built after LockConnection has returned,
  // so a lock that failed is not released.
  struct TUnlock {
    TBaseSimpleTCPClient& Client;
    ~TUnlock() { Client.UnlockConnection(); }
  } unlock{TCPClient()};
  connection.Write(iText + "\r");
}

void TBarionetConnection::SetIO(int32_t iAddress, int32_t iValue)
{
  SendLine(Format("setio,%d,%d", iAddress, iValue));
}

void TBarionetConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  const auto value = static_cast<int32_t>(ioInfo.Value.ToInteger());
  TRegexMatch match;
  auto number = [&] { return TryStrToInt(match.Group(1)); };
  // Keeps a request inside its own band: with eight digital outputs, 8 leads to address 108 and 9
  // is refused.
  auto counted = [&](TBarionetIOType iType) {
    const std::optional<int> n = number();
    return n && *n >= 1 && *n <= fBarionetConfigData.Count(iType) ? n : std::nullopt;
  };
  std::optional<int32_t> address;
  if (ioInfo.Matches(R"(digital/out/(\d+))", match)) {
    if (const auto n = counted(TBarionetIOType::iotDigitalOut))
      address = 100 + *n;
  } else if (ioInfo.Matches(R"(relay/(\d+))", match)) {
    address = counted(TBarionetIOType::iotRelay);
  } else if (ioInfo.Matches(R"(raw/(\d+))", match)) {
    // A raw address is not checked against the configured counts.
    address = number();
  }
  if (!address)
    return;
  // Sent before the flags are set, so a request whose sending throws is marked neither handled nor
  // echoed.
  SetIO(*address, value);
  ioInfo.Handled = true;
  ioInfo.Echo = true;
}
