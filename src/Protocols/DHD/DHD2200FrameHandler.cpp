#include "Protocols/DHD/DHD2200FrameHandler.h"

#include "Classes/TextEncoding.h"
#include "Protocols/DHD/DHD2200Paths.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

constexpr uint8_t MainPanelGroup = 8;
constexpr uint8_t LastFaderButtonGroup = 3;  // groups 0..3 carry the fader buttons
constexpr int KeysPerFader = 10;
constexpr size_t LCDHeaderSize = 3;  // code, line, count

uint16_t Word(uint8_t iHigh, uint8_t iLow)
{
  return static_cast<uint16_t>(iHigh << 8 | iLow);
}

bool Bit(uint16_t iWord, size_t iBit)
{
  return (iWord >> iBit & 1) != 0;
}

}  // namespace

TDHD2200FrameHandler::TDHD2200FrameHandler(TDHD2200PublishEvent iOnPublish) : fOnPublish(std::move(iOnPublish))
{
}

void TDHD2200FrameHandler::HandleFrame(const TDHD2200Frame& iFrame)
{
  const auto& data = iFrame.Data;
  switch (iFrame.Code()) {
    case DHD2200CodeButton:
      if (iFrame.Length == 4)
        HandleButton(data[1], data[2], data[3] == 1);
      break;
    case DHD2200CodeFaderState:
      if (iFrame.Length == 6 && IsDHD2200Fader(data[1]))
        HandleFaderState(data[1], Word(data[2], data[3]), Word(data[4], data[5]));
      break;
    case DHD2200CodeSource:
      if (iFrame.Length == 4 && IsDHD2200Fader(data[1]))
        fOnPublish(DHD2200Paths().Faders[data[1] - 1].Source, int64_t{Word(data[2], data[3])});
      break;
    case DHD2200CodeLCD:
      if (iFrame.Length >= LCDHeaderSize)
        HandleLCD(iFrame);
      break;
    default:
      break;
  }
}

void TDHD2200FrameHandler::ForgetFaderStatus()
{
  std::lock_guard guard(fFaderStatusLock);
  for (TDHD2200FaderStatus& status : fLastFaderStatus)
    status.Known = false;
}

void TDHD2200FrameHandler::HandleButton(uint8_t iGroup, uint8_t iKey, bool iState)
{
  const TDHD2200Paths& paths = DHD2200Paths();
  if (iGroup == MainPanelGroup) {
    if (iKey >= 1 && iKey <= paths.MainButtons.size())
      fOnPublish(paths.MainButtons[iKey - 1], iState);
  } else if (iGroup <= LastFaderButtonGroup) {
    const int fader = iKey / KeysPerFader + 1;
    const size_t button = iKey % KeysPerFader;
    if (IsDHD2200Fader(fader) && button >= 1 && button <= DHDFaderButtons.size())
      fOnPublish(paths.Faders[fader - 1].Buttons[button - 1], iState);
  }
}

void TDHD2200FrameHandler::HandleFaderState(int iFader, uint16_t iLEDs, uint16_t iStatus)
{
  TDHD2200FaderStatus last;
  {
    std::lock_guard guard(fFaderStatusLock);
    last = std::exchange(fLastFaderStatus[iFader - 1], {true, iLEDs, iStatus});
  }
  const uint16_t changedLEDs = last.Known ? iLEDs ^ last.LEDs : 0xFFFF;
  const uint16_t changedStatus = last.Known ? iStatus ^ last.Status : 0xFFFF;

  const TDHD2200FaderPaths& paths = DHD2200Paths().Faders[iFader - 1];
  for (size_t bit = 0; bit < paths.LEDs.size(); ++bit) {
    if (!Bit(changedLEDs, bit))
      continue;
    const bool on = Bit(iLEDs, bit);
    fOnPublish(paths.LEDs[bit], on);
    if (bit == DHD2200CueLED)
      fOnPublish(paths.Cue, on);
    else if (bit == DHD2200ChannelOnLED)
      fOnPublish(paths.On, on);
  }
  for (size_t bit = 0; bit < paths.Status.size(); ++bit)
    if (Bit(changedStatus, bit))
      fOnPublish(paths.Status[bit], Bit(iStatus, bit));
}

void TDHD2200FrameHandler::HandleLCD(const TDHD2200Frame& iFrame)
{
  const uint8_t line = iFrame.Data[1];
  if (line < 1 || line > DHD2200Paths().LCD.size())
    return;
  // The count is the console's word: never more characters than the frame holds.
  const size_t count = std::min<size_t>(iFrame.Data[2], iFrame.Length - LCDHeaderSize);
  const std::string_view text(reinterpret_cast<const char*>(iFrame.Data.data()) + LCDHeaderSize, count);
  fOnPublish(DHD2200Paths().LCD[line - 1], Windows1252ToUtf8(text));
}
