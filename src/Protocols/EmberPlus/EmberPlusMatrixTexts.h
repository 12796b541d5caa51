#pragma once

#include "lib/emberplus/EmberPlusConsumer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts that show and set a matrix's connections.

// Sources ascending, joined by ",": "1,7"; empty for none.
std::string FormatMatrixSources(const std::vector<int32_t>& iSources);
// Every target with sources, ascending, as "<target>:<sources>", separated by blanks: "1:3 2:1,5".
std::string FormatMatrixState(const TGlowTreeMatrix& iMatrix);

// A whole-matrix set text: blank-separated parts "[+|-]<target>:[<source>,...]", "+" connecting,
// "-" disconnecting and no sign setting the target to exactly those sources ("6:" to none). A part
// that does not hold the form is skipped. Fails with "'<n>' is not a valid integer value" for a
// number beyond 32 bits.
std::vector<TEmberPlusMatrixConnection> ParseMatrixSetText(std::string_view iText);
// One target's set text "[+|-][<source>,...]" with blanks around it allowed; nothing when the text
// does not hold the form. An empty text sets the target to no sources.
std::optional<TEmberPlusMatrixConnection> ParseMatrixTargetSetText(std::string_view iText, int32_t iTarget);
