#include "Protocols/DHD/DHDRESTPicture.h"

#include "Classes/FileDescriptor.h"
#include "Classes/Format.h"
#include "Classes/Tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace {

fs::path ResolvePictureFile(const std::string& iName, const std::string& iPictureFolder)
{
  std::error_code error;
  if (iPictureFolder.empty()) {
    const fs::path file = fs::absolute(iName, error);
    if (error)
      throw std::runtime_error(Format("Picture file %s not found", iName));
    return file;
  }
  const fs::path folder = fs::canonical(iPictureFolder, error);
  if (error)
    throw std::runtime_error(Format("Picture folder %s not found", iPictureFolder));
  // Links followed, "." and ".." gone: what is read, whatever the name said.
  const fs::path file = fs::canonical(folder / iName, error);
  if (error)
    throw std::runtime_error(Format("Picture file %s not found", iName));
  const fs::path inside = file.lexically_relative(folder);
  if (inside.empty() || *inside.begin() == "..")
    throw std::runtime_error(Format("Picture file %s lies outside the picture folder", iName));
  return file;
}

}  // namespace

TDHDRESTPicture ReadDHDRESTPicture(const std::string& iName, const std::string& iPictureFolder)
{
  const fs::path file = ResolvePictureFile(iName, iPictureFolder);
  // A FIFO or a device would block or never end: look before opening, then check what was opened.
  std::error_code error;
  if (!fs::is_regular_file(file, error))
    throw std::runtime_error(Format("Picture file %s is not a regular file", iName));
  const TFileDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat status {};
  if (descriptor.Get() < 0 || ::fstat(descriptor.Get(), &status) != 0)
    throw std::runtime_error(Format("Picture file %s cannot be read", iName));
  if (!S_ISREG(status.st_mode))
    throw std::runtime_error(Format("Picture file %s is not a regular file", iName));
  if (static_cast<uintmax_t>(status.st_size) > DHDRESTMaxPictureSize)
    throw std::runtime_error(Format("Picture file %s is larger than %d bytes", iName, int{DHDRESTMaxPictureSize}));

  TDHDRESTPicture picture{file.filename().string(), DHDRESTPictureContentType(file.filename().string()), {}};
  picture.Content.resize(static_cast<size_t>(status.st_size));
  size_t done = 0;
  while (done < picture.Content.size()) {
    const ssize_t count = ::read(descriptor.Get(), picture.Content.data() + done, picture.Content.size() - done);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;  // a file that shrank meanwhile: send what it holds
    done += static_cast<size_t>(count);
  }
  picture.Content.resize(done);
  return picture;
}

std::string DHDRESTPictureContentType(std::string_view iFileName)
{
  static constexpr std::pair<std::string_view, std::string_view> Types[] = {
      {".png", "image/png"},   {".jpg", "image/jpeg"},     {".jpeg", "image/jpeg"}, {".jpe", "image/jpeg"},
      {".gif", "image/gif"},   {".bmp", "image/bmp"},      {".tif", "image/tiff"},  {".tiff", "image/tiff"},
      {".ico", "image/x-icon"}, {".svg", "image/svg+xml"}, {".webp", "image/webp"},
  };
  const size_t dot = iFileName.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string extension = LowerCase(iFileName.substr(dot));
    for (const auto& [known, type] : Types)
      if (extension == known)
        return std::string(type);
  }
  return "application/octet-stream";
}
