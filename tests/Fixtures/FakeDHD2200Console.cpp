/*
 * Frames and unframes the panel protocol byte by byte over a FakeDevice link. A frame is a start
 * byte, then a length and that many data bytes, all escaped. ReadFrame pulls one frame, stores its
 * data bytes and hands them to Answer, which replies from the maps of fader states and sources.
 * The typed Send methods only lay out data bytes and leave the framing to SendFrame.
 */
#include "Fixtures/FakeDHD2200Console.h"

#include "Classes/Tools.h"

#include <array>
#include <stdexcept>

namespace {

constexpr uint8_t StartByte = 0xFD;
constexpr uint8_t EscapeByte = 0xF8;

uint8_t High(unsigned iValue)
{
  return static_cast<uint8_t>(iValue >> 8);
}

uint8_t Low(unsigned iValue)
{
  return static_cast<uint8_t>(iValue);
}

void AppendEscaped(std::string& ioWire, uint8_t iByte)
{
  // Bytes from 0xF8 up would clash with the control bytes, so they go out as a pair: 0xFD becomes
  // F8 0D. ReadUnescaped adds the 0xF0 back.
  if (iByte >= EscapeByte) {
    ioWire += static_cast<char>(EscapeByte);
    ioWire += static_cast<char>(iByte - 0xF0);
  } else {
    ioWire += static_cast<char>(iByte);
  }
}

}  // namespace

std::string BytesFromHex(std::string_view iHex)
{
  std::string bytes;
  // Each step covers two digits and a separator. Writing the bound as i + 1 keeps an empty string
  // from wrapping the unsigned size; a pair that is not hexadecimal makes std::stoi throw.
  for (size_t i = 0; i + 1 < iHex.size(); i += 3)
    bytes += static_cast<char>(std::stoi(std::string(iHex.substr(i, 2)), nullptr, 16));
  return bytes;
}

std::string HexFromBytes(std::string_view iBytes)
{
  std::string hex;
  AppendHexBytes({reinterpret_cast<const uint8_t*>(iBytes.data()), iBytes.size()}, 0, -1, hex);
  return hex;
}

std::unique_ptr<TDHD2200ConnectionConfigData> FakeDHD2200Console::ConnectionConfig(const std::string& iID) const
{
  auto config = std::make_unique<TDHD2200ConnectionConfigData>();
  config->ID = iID;
  config->Host = "127.0.0.1";
  config->Port = Port();
  return config;
}

// Returns the decoded byte but appends the raw ones to ioWire, so that ReadFrame can report the
// frame exactly as it was sent.
uint8_t FakeDHD2200Console::ReadUnescaped(std::string& ioWire, Duration iTimeout)
{
  ioWire += fDevice.ReadBytes(1, iTimeout);
  if (static_cast<uint8_t>(ioWire.back()) != EscapeByte)
    return static_cast<uint8_t>(ioWire.back());
  ioWire += fDevice.ReadBytes(1, iTimeout);
  return static_cast<uint8_t>(ioWire.back() + 0xF0);
}

std::string FakeDHD2200Console::ReadFrame(Duration iTimeout)
{
  std::string wire = fDevice.ReadBytes(1, iTimeout);
  if (static_cast<uint8_t>(wire[0]) != StartByte)
    throw std::runtime_error("FakeDHD2200Console: " + HexFromBytes(wire) + " where a frame should begin");
  const uint8_t length = ReadUnescaped(wire, iTimeout);
  std::vector<uint8_t> data;
  // The length counts decoded bytes, so an escaped pair counts once, just as SendFrame counts
  // before escaping.
  while (data.size() < length)
    data.push_back(ReadUnescaped(wire, iTimeout));
  fFrames.push_back(data);
  Answer(data);
  return HexFromBytes(wire);
}

void FakeDHD2200Console::Answer(const std::vector<uint8_t>& iData)
{
  // The first byte is the code, and the size tells a request from a set. A request for a fader
  // without a stored state stays unanswered.
  if (iData.size() == 2 && iData[0] == 201) {
    if (const auto state = fFaderStates.find(iData[1]); state != fFaderStates.end())
      SendFaderState(state->first, state->second.LEDs, state->second.Status);
  } else if (iData.size() == 2 && iData[0] == 203 && iData[1] == 0) {
    for (const auto& [fader, source] : fSources)
      SendSource(fader, source);
  } else if (iData.size() == 4 && iData[0] == 203) {
    // The source comes high byte first: CB 03 01 2C gives fader 3 the source 0x012C, which is 300.
    SetSource(iData[1], static_cast<uint16_t>(iData[2] << 8 | iData[3]));
    SendSource(iData[1], fSources[iData[1]]);
  }
}

void FakeDHD2200Console::SendFrame(std::span<const uint8_t> iData)
{
  std::string wire(1, static_cast<char>(StartByte));
  AppendEscaped(wire, static_cast<uint8_t>(iData.size()));
  for (uint8_t byte : iData)
    AppendEscaped(wire, byte);
  fDevice.Send(wire);
}

void FakeDHD2200Console::SendButton(uint8_t iGroup, uint8_t iKey, uint8_t iState)
{
  SendFrame(std::array<uint8_t, 4>{71, iGroup, iKey, iState});
}

void FakeDHD2200Console::SendFaderState(int iFader, uint16_t iLEDs, uint16_t iStatus)
{
  SendFrame(std::array<uint8_t, 6>{201, Low(iFader), High(iLEDs), Low(iLEDs), High(iStatus), Low(iStatus)});
}

void FakeDHD2200Console::SendSource(int iFader, uint16_t iSource)
{
  SendFrame(std::array<uint8_t, 4>{203, Low(iFader), High(iSource), Low(iSource)});
}

void FakeDHD2200Console::SendLCD(uint8_t iLine, uint8_t iCount, std::string_view iText)
{
  // iCount is sent as given and not checked against iText, so a test can announce more or fewer
  // characters than follow.
  std::vector<uint8_t> data{75, iLine, iCount};
  data.insert(data.end(), iText.begin(), iText.end());
  SendFrame(data);
}
