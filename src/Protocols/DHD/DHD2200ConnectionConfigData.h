#pragma once

#include "Classes/BaseTCPConnection.h"
#include "Protocols/DHD/DHD2200Tables.h"

#include <string_view>

// An RM2200D console: host and port (2200 unless set), nothing more.
class TDHD2200ConnectionConfigData final : public TBaseTCPConnectionConfigData {
public:
  static constexpr std::string_view ClassIDAttribute = "DHD2200";
  static constexpr std::string_view ClassCategoryAttribute = "DHD";
  static constexpr std::string_view ClassDescriptionAttribute = "DHD RM2200D";

  TDHD2200ConnectionConfigData()
    : TBaseTCPConnectionConfigData(GetClassConfig<TDHD2200ConnectionConfigData>(), DHD2200DefaultPort)
  {
  }

protected:
  // The main LCD's two lines and the main buttons, then per fader its source, channel on, cue,
  // buttons, LEDs and status bits: 466 parameters.
  void DoEnumerateParameters(const TParameterCallback& iCallback) const override;
};
