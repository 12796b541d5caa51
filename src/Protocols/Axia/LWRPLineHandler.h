#pragma once

#include "Classes/ParameterValue.h"
#include "Protocols/Axia/LWRPConnectionConfigData.h"
#include "Protocols/Axia/LWRPLine.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using TLWRPPublish = std::function<void(const std::string& iParameter, const TParameterValue& iValue)>;

// Turns the lines a Livewire node sends into parameter values: its version reply, source and
// destination reports and status, GPI and GPO pin and message reports, mix points, level detector
// events and the front-panel status. Lines of any other command or shape change nothing.
//
// It remembers what it needs across lines and links: the last pin string of each GPI and GPO (the
// first report of one publishes all five pins, later ones the pins written in upper case), the last
// value of each mix point (only changes are published) and the silence and clipping state of both
// sides of each level detector (the "any" and "both" parameters follow them). Sources, destinations,
// GPIs, GPOs and inputs are published whatever the configured counts, numbered 1..LWRPMaxCount,
// and level detectors on channels 1..24; only the mixer is sized by the configuration when the
// handler is made, and a mix point outside it is ignored.
//
// Used by one thread at a time (the connection's read thread).
class TLWRPLineHandler {
public:
  explicit TLWRPLineHandler(const TLWRPConnectionConfigData& iConfig);

  void HandleLine(std::string_view iLine, const TLWRPPublish& iPublish);

private:
  struct TMixerState {
    bool Known = false;
    int Value = -1000;
  };
  struct TLevelSideState {
    bool Silent = false;
    bool SilenceKnown = false;
    bool Clipping = false;
    bool ClippingKnown = false;
  };
  using TLevelChannelState = std::array<TLevelSideState, 2>;  // left, right

  void HandleVersion(const TLWRPPublish& iPublish) const;
  void HandleDestination(int iNumber, const TLWRPPublish& iPublish) const;
  void HandleSource(int iNumber, const TLWRPPublish& iPublish) const;
  void HandleGPIO(const char* iPath, std::vector<std::string>& ioLastStates, int iNumber,
                  const TLWRPPublish& iPublish) const;
  void HandleMix(int iOutput, const TLWRPPublish& iPublish);
  void HandleStatus(const TLWRPPublish& iPublish) const;
  void HandleFrontPanelStatus(const TLWRPPublish& iPublish) const;
  void HandleLevel(const TLWRPPublish& iPublish);

  // The named value when the line holds it.
  const std::string* Value(std::string_view iKey) const;

  const bool fInvertLogic;
  const int fMixerSize;  // outputs and inputs alike
  std::vector<std::string> fLastGPIState;  // entry n: GPI n; entry 0 unused
  std::vector<std::string> fLastGPOState;
  std::vector<TMixerState> fMixerState;  // output * (fMixerSize + 1) + input
  std::array<std::array<TLevelChannelState, LWRPLevelChannelCount>, 2> fLevelState{};  // by type, channel - 1

  // The line being handled; kept between lines so that their storage is reused.
  std::string fCommand;
  TLWRPArguments fArguments;
  TLWRPValues fValues;
};
