#pragma once

#include "lib/emberplus/EmberPlusConsumer.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts that show and set a matrix's connections.

// Sources ascending, joined by ",": "1,7"; empty for none.
std::string FormatMatrixSources(const std::vector<int32_t>& iSources);

// A matrix's whole state as one text: every target with sources, ascending, as
// "<target>:<sources>", separated by blanks: "1:3 2:1,5". Each target's part is formatted when the
// target changes and the text is joined from the parts when asked for, so that a report changing a
// few targets of a large matrix costs those targets and one join, not every target again.
class TMatrixStateText {
public:
  // Takes the target's sources from the matrix as they are now.
  void UpdateTarget(const TGlowTreeMatrix& iMatrix, int32_t iTarget);
  std::string Text() const;

private:
  std::map<int32_t, std::string> fParts;  // the part of every target that has sources
  size_t fPartsLength = 0;                // of all parts together
};

// A whole-matrix set text: blank-separated parts "[+|-]<target>:[<source>,...]", "+" connecting,
// "-" disconnecting and no sign setting the target to exactly those sources ("6:" to none). A part
// that does not hold the form is skipped. Fails with "'<n>' is not a valid integer value" for a
// number beyond 32 bits.
std::vector<TEmberPlusMatrixConnection> ParseMatrixSetText(std::string_view iText);
// One target's set text "[+|-][<source>,...]" with blanks around it allowed; nothing when the text
// does not hold the form. An empty text sets the target to no sources.
std::optional<TEmberPlusMatrixConnection> ParseMatrixTargetSetText(std::string_view iText, int32_t iTarget);
