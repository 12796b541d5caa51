#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "Classes/BaseParameterConnection.h"
#include "Classes/SimpleTimer.h"
#include "Protocols/Velleman/K8055Board.h"
#include "Protocols/Velleman/K8055ConnectionConfigData.h"

// Drives one Velleman K8055 board: its inputs are read on a timer and published when they change
// (starting from all off and 0), its outputs are set by set requests. Every use of the board runs
// under the process-wide board lock, after selecting this connection's board. The connection
// reports no link state: a board that goes away shows as an error in the log.
class TK8055Connection final : public TBaseParameterConnection {
public:
  TK8055Connection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);
  ~TK8055Connection() override;

protected:
  // Fails with "OpenDevice(<address>): <result>" when the board does not open, and names a card
  // address outside 0..3 before trying.
  void DoStart() override;
  void DoSetParameter(TSetParameterInfo& ioInfo) override;
  // Ends the polling, then closes the board if this connection opened it.
  void DoStop() override;

private:
  // The timer callback: publishes what changed since the last poll. A failure is logged once
  // until a poll succeeds again, and polling goes on.
  void Poll();
  void PublishInputs(const K8055::TInputs& iInputs);
  // Carries out the request on the selected board; false when the path or value asks for nothing.
  bool SetOutput(const TSetParameterInfo& iInfo);

  TK8055ConnectionConfigData& fK8055ConfigData;
  bool fDeviceOpen = false;
  // The last published inputs and the last poll failure; used by the poll only.
  std::array<bool, K8055::DigitalInputCount> fLastDigitalIn{};
  int32_t fLastAnalogIn1 = 0;
  int32_t fLastAnalogIn2 = 0;
  std::string fLastPollError;
  std::unique_ptr<TSimpleTimer> fPollTimer;  // last: stopped first
};
