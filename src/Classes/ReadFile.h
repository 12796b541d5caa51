#pragma once

#include <cstddef>
#include <limits>
#include <string>

// The whole content of a regular file as bytes. Fails with std::runtime_error naming the file and
// the reason when it cannot be opened or read, is no regular file (a FIFO, a device, a folder), or
// holds more than iMaxSize bytes ("File too large").
std::string ReadWholeFile(const std::string& iFilename, size_t iMaxSize = std::numeric_limits<size_t>::max());
