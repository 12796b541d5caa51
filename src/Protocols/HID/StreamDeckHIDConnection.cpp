/*
 * Runs a Stream Deck as a set of parameters: key reports become "down" and "press" updates, while
 * set requests change the brightness or a key's stored state and redraw the key. DoStart
 * identifies the model first, because the key count, the state arrays and the device class depend
 * on it. Keys count from 1 in parameters and in fKeyState, but from 0 towards the device.
 */
#include "Protocols/HID/StreamDeckHIDConnection.h"

#include <algorithm>
#include <cstdint>

#include "Classes/BaseConnection.h"
#include "Classes/Format.h"
#include "Protocols/HID/StreamDeckKeyPicture.h"

TStreamDeckHIDConnection::TStreamDeckHIDConnection(const TConnectionContext& iContext,
                                                   TBaseConnectionConfigData& iConfigData)
  : TBaseHIDConnection(iContext, iConfigData),
    fStreamDeckHIDConfigData(dynamic_cast<TStreamDeckHIDConnectionConfigData&>(iConfigData))
{
}

THIDDeviceClass TStreamDeckHIDConnection::GetDeviceClass() const
{
  return StreamDeckDeviceClass(fModel);
}

void TStreamDeckHIDConnection::DoStart()
{
  fModel = fStreamDeckHIDConfigData.IdentifyModel();
  if (fModel == TStreamDeckModel::sdmUnknown)
    throw EConnectionError("Unable to determine Stream Deck model from VID/PID");
  fKeyCount = StreamDeckKeyCount(fModel);
  // One entry more than there are keys, so that a key number is its own index; entry 0 stays
  // unused. fLastDown counts from 0 instead.
  fKeyState.assign(static_cast<size_t>(fKeyCount) + 1, TKeyInfo());
  fLastDown.assign(static_cast<size_t>(fKeyCount), false);
  TBaseHIDConnection::DoStart();
  // Set only once the base class has started, so that DoStop sends no reset after a start that
  // failed earlier.
  fDeviceOpen = true;
  StreamDeck().SetBrightness(100);
  for (int key = 1; key <= fKeyCount; ++key)
    DrawKey(key);
}

void TStreamDeckHIDConnection::DoStop()
{
  if (fDeviceOpen)
    StreamDeck().Reset();
  fDeviceOpen = false;
  TBaseHIDConnection::DoStop();
}

void TStreamDeckHIDConnection::HandleReport(std::span<const uint8_t> iReport)
{
  LogReportDump(iReport);
  StreamDeck().ReadKeyChanges(iReport, fLastDown, [this](int iKey, bool iDown) {
    UpdateParameter(Format("key/%d/down", iKey + 1), TParameterValue(iDown), false);
    // A press is published as true only, when the key goes down; the release shows in "down"
    // alone.
    if (iDown)
      UpdateParameter(Format("key/%d/press", iKey + 1), TParameterValue(true), false);
  });
}

TStreamDeckHIDConnection::TKeyInfo* TStreamDeckHIDConnection::KeyInfo(int64_t iKey)
{
  // Key 0 is refused although fKeyState has an entry for it.
  return iKey >= 1 && iKey <= fKeyCount ? &fKeyState[static_cast<size_t>(iKey)] : nullptr;
}

void TStreamDeckHIDConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  TBaseHIDConnection::DoSetParameter(ioInfo);
  TRegexMatch match;
  if (ioInfo.Parameter == "brightness") {
    // Clamped before it is narrowed: 300 gives 100, where a bare cast would give 44. The echo
    // carries the clamped value.
    const auto percent = static_cast<uint8_t>(std::clamp<int64_t>(ioInfo.Value.ToInteger(), 0, 100));
    StreamDeck().SetBrightness(percent);
    ioInfo.Handled = true;
    ioInfo.Echo = true;
    ioInfo.EchoValue = TParameterValue(static_cast<int64_t>(percent));
  } else if (ioInfo.Matches(R"(key/(\d+)/color)", match)) {
    const int key = StrToInt(match.Group(1));
    TKeyInfo* info = KeyInfo(key);
    TColor color = 0;
    if (!info || !TryHTMLColorToColor(ioInfo.Value.ToString(), color))
      return;
    info->Color = color;
    DrawKey(key);
    ioInfo.Handled = true;
    ioInfo.Echo = true;
    ioInfo.EchoValue = TParameterValue(ColorToHTMLColor(color));
  } else if (ioInfo.Matches(R"(key/(\d+)/state/(.+))", match)) {
    const int key = StrToInt(match.Group(1));
    TKeyInfo* info = KeyInfo(key);
    TKeyState state;
    if (!info || !TEnum<TKeyState>::TryFromID(match.Group(2), state))
      return;
    // False turns the key to ksOff whichever state the request names, even if the key shows
    // another one.
    info->State = ioInfo.Value.ToBoolean() ? state : TKeyState::ksOff;
    DrawKey(key);
    ioInfo.Handled = true;
    ioInfo.Echo = true;
  }
}

// Indexes fKeyState unchecked, so the key must be in 1..fKeyCount; callers pass a loop value or
// one that KeyInfo accepted.
void TStreamDeckHIDConnection::DrawKey(int iKey)
{
  const TKeyStateColors& colors = fStreamDeckHIDConfigData.StateColors(fKeyState[static_cast<size_t>(iKey)].State);
  TKeyImage image = StreamDeck().PrepareImage();
  DrawKeyPicture(image, iKey, colors.Background, colors.Text);
  StreamDeck().SetImage(static_cast<uint8_t>(iKey - 1), image);
}
