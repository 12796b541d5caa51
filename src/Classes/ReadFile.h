#pragma once

#include <string>

// The whole content of a regular file as bytes. Fails with std::runtime_error naming the file and
// the reason when it cannot be opened or read, or is no regular file (a FIFO, a device, a folder).
std::string ReadWholeFile(const std::string& iFilename);
