#pragma once

#include "Protocols/WheatNet/WNIPParser.h"

#include <string>

// Asks a WheatNet-IP device for its system properties on a link of its own: connects, sends
// "<SYS?>", reads one line and parses it. Each wait lasts at most iTimeoutMs; a reply that does not
// come in time reads as an empty line, which fails with "Syntax error". Connection and parse
// errors are raised to the caller.
TWNIPMessage RetrieveWheatNetDeviceProperties(const std::string& iHost, int iPort, int iTimeoutMs = 10000);
