#pragma once

#include "Classes/BaseParameterConnection.h"
#include "Protocols/Airlite/AirliteConnectionConfigData.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct TAirliteEvent;
struct TAirliteLibrary;

// A D&R Airlite or Webstation console through the maker's library: buttons, channel switches and
// status flags that the console reports become parameters; set requests switch button LEDs,
// channel on and cue, and the non-stop mode. The library link is made when the connection is
// created and lasts until it is stopped; the connection reports no link state of its own.
class TAirliteConnection final : public TBaseParameterConnection {
public:
  // Fails with "Error loading airlite.dll" when the library cannot be loaded or lacks an entry
  // point, and with "airlite_open() error, connection failed" when it gives no handle.
  TAirliteConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);
  ~TAirliteConnection() override;

  // On the library's thread.
  void HandleAirliteEvent(const TAirliteEvent& iEvent);

protected:
  void DoSetParameter(TSetParameterInfo& ioInfo) override;
  // No event reaches the connection once this returns; then the library link is closed.
  void DoStop() override;

private:
  using TModuleStates = std::array<bool, 256>;

  void HandleButtons(uint16_t iSwitchStates);
  // iKind: "on", "cue", "fader" or "start".
  void HandleModules(const void* iData, const char* iKind, TModuleStates& ioLastStates);
  bool SetLED(std::string_view iButtonID, const std::string& iStatusID);

  TBaseAirliteConnectionConfigData& fAirliteConfigData;
  const int fFaderCount;
  const int fButtonRowCount;
  const TAirliteLibrary* fLibrary = nullptr;
  uint32_t fAirliteHandle = 0;
  // The last states the console reported; used by the event handler only.
  uint16_t fLastSwitchStates = 0;
  TModuleStates fLastModuleOnStates{};
  TModuleStates fLastModuleFaderStates{};
  TModuleStates fLastModuleStartStates{};
  TModuleStates fLastModuleCueStates{};
};
