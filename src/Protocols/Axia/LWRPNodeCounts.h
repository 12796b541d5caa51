#pragma once

#include <string>
#include <string_view>

// How many of each element a Livewire node says it has, as the texts of its version reply ("0"
// for a count the reply lacks).
struct TLWRPNodeCounts {
  std::string Destinations;  // "NDST"
  std::string Sources;       // "NSRC"
  std::string GPIs;          // "NGPI"
  std::string GPOs;          // "NGPO"
  std::string Mixpoints;     // "MIX"
  std::string Inputs;        // "INP"
};

// The counts of a version reply; a line that is not one fails with std::runtime_error
// "Unexpected reply: <line>".
TLWRPNodeCounts ReadLWRPNodeCounts(std::string_view iReply);

// Asks the node on a link of its own: connects, sends "VER" (no login), reads one line and reads
// the counts from it. Each wait lasts at most iTimeoutMs; a reply that does not come in time reads
// as an empty line, an unexpected reply. Connection errors are raised to the caller.
TLWRPNodeCounts RetrieveLWRPNodeCounts(const std::string& iHost, int iPort, int iTimeoutMs = 10000);
