#pragma once

#include "Classes/ParameterValue.h"
#include "Protocols/DHD/DHD2200Frame.h"
#include "Protocols/DHD/DHD2200Tables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

using TDHD2200PublishEvent = std::function<void(const std::string& iParameter, const TParameterValue& iValue)>;

// What the connection knows of one fader's LEDs and status bits.
struct TDHD2200FaderStatus {
  bool Known = false;  // a state frame has been received since the link came up
  uint16_t LEDs = 0;
  uint16_t Status = 0;
};

// Turns the frames the console sends into parameter states: buttons, fader states, sources and
// LCD lines. The frames are untrusted: an unknown code, a wrong length or a number outside the
// console's range drops the frame without a word, so only paths of the parameter table are published.
//
// A fader's first state frame since the link came up publishes every LED and status bit, later
// ones only the bits that changed.
class TDHD2200FrameHandler {
public:
  explicit TDHD2200FrameHandler(TDHD2200PublishEvent iOnPublish);

  // On the read thread.
  void HandleFrame(const TDHD2200Frame& iFrame);
  // At link up, from the connect thread while the read thread may be handling a state frame.
  void ForgetFaderStatus();

private:
  void HandleButton(uint8_t iGroup, uint8_t iKey, bool iState);
  void HandleFaderState(int iFader, uint16_t iLEDs, uint16_t iStatus);
  void HandleLCD(const TDHD2200Frame& iFrame);

  const TDHD2200PublishEvent fOnPublish;
  std::mutex fFaderStatusLock;
  std::array<TDHD2200FaderStatus, DHD2200FaderCount> fLastFaderStatus;  // fader 1 first
};
