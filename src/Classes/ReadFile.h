#pragma once

#include <string>

// The whole content of a file as bytes. Fails with std::runtime_error naming the file and the
// reason when it cannot be opened or read.
std::string ReadWholeFile(const std::string& iFilename);
