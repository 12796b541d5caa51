#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A picture a DHD console's picture slot is sent. Picture names come from set requests, which
// other connections may forward from outside, so the file is checked before it is read.

// Pictures for a console's slots are small; a larger file is refused rather than read into memory.
constexpr uintmax_t DHDRESTMaxPictureSize = 4 * 1024 * 1024;

struct TDHDRESTPicture {
  std::string FileName;  // without folders
  std::string ContentType;
  std::string Content;
};

// Reads the picture file iName. With a picture folder a relative name is read from it, and a name
// that resolves outside it ("..", an absolute path elsewhere, a symbolic link out) is refused; without
// one a relative name counts from the current folder. Only a regular file of at most
// DHDRESTMaxPictureSize bytes is read. Fails with std::runtime_error naming the file.
TDHDRESTPicture ReadDHDRESTPicture(const std::string& iName, const std::string& iPictureFolder);

// The MIME type of a picture file by its extension (letter case ignored);
// "application/octet-stream" for one that names no image type.
std::string DHDRESTPictureContentType(std::string_view iFileName);
