#include "Classes/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& iFilename, const char* iReason)
{
  throw std::runtime_error("Cannot create file \"" + iFilename + "\". " + iReason);
}

[[noreturn]] void Fail(const std::string& iFilename, int iError)
{
  Fail(iFilename, std::strerror(iError));
}

bool WriteAll(int iFd, std::string_view iContent)
{
  while (!iContent.empty()) {
    const ssize_t written = ::write(iFd, iContent.data(), iContent.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    iContent.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// The file a write to iFilename lands in: the target of a symbolic link (of a chain of them), so
// that the write replaces the target and keeps the link. A link whose target is missing gives that
// target, which the write creates; a link to anything but a regular file (a device, a FIFO) fails,
// so that no write ever replaces such a node. Relative targets count from the link's own folder.
std::filesystem::path WriteTarget(const std::string& iFilename)
{
  constexpr int MaxLinks = 40;  // as the system allows before it reports a loop
  std::filesystem::path path(iFilename);
  for (int link = 0; link < MaxLinks; ++link) {
    std::error_code error;
    const auto type = std::filesystem::symlink_status(path, error).type();
    if (type != std::filesystem::file_type::symlink) {
      // A path that cannot be looked at is left to the write, which then fails with the reason.
      const bool usable = link == 0 || (error && type != std::filesystem::file_type::not_found) ||
                          type == std::filesystem::file_type::regular || type == std::filesystem::file_type::not_found;
      if (!usable)
        Fail(iFilename, "Not a regular file");
      return path;
    }
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error)
      return path;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  Fail(iFilename, ELOOP);
}

// The name a temporary file of WriteFileAtomically stands for: "." + name + "." and the six
// letters or digits mkstemp chose. Nothing for any other file name.
std::optional<std::string_view> WrittenNameOf(std::string_view iEntry)
{
  constexpr size_t UniqueLength = 6;
  if (iEntry.size() < 2 + 1 + UniqueLength || iEntry.front() != '.' || iEntry[iEntry.size() - UniqueLength - 1] != '.')
    return std::nullopt;
  const std::string_view unique = iEntry.substr(iEntry.size() - UniqueLength);
  if (!std::all_of(unique.begin(), unique.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  return iEntry.substr(1, iEntry.size() - UniqueLength - 2);
}

mode_t DefaultFileMode()
{
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Gives the temporary file iFd the permissions that the file at iTarget has, or those of a new
// file when there is none yet.
bool SetModeOfReplacedFile(int iFd, const std::filesystem::path& iTarget, bool iOwnerOnly)
{
  struct stat replaced {};
  if (::stat(iTarget.c_str(), &replaced) != 0)
    return iOwnerOnly || ::fchmod(iFd, DefaultFileMode()) == 0;  // mkstemp made it 0600
  mode_t mode = replaced.st_mode & 0777;
  struct stat written {};
  if (::fstat(iFd, &written) != 0)
    return false;
  if (written.st_gid != replaced.st_gid && ::fchown(iFd, static_cast<uid_t>(-1), replaced.st_gid) != 0)
    mode &= ~static_cast<mode_t>(S_IRWXG);
  return ::fchmod(iFd, mode) == 0;
}

}  // namespace

void WriteFileAtomically(const std::string& iFilename, std::string_view iContent, bool iOwnerOnly)
{
  const std::filesystem::path target = WriteTarget(iFilename);
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> tempName(pattern.begin(), pattern.end());
  tempName.push_back('\0');

  const int fd = ::mkstemp(tempName.data());  // created with mode 0600
  if (fd < 0)
    Fail(iFilename, errno);

  const bool written = WriteAll(fd, iContent) && SetModeOfReplacedFile(fd, target, iOwnerOnly) && ::fsync(fd) == 0;
  const int error = errno;
  if (::close(fd) != 0 || !written || ::rename(tempName.data(), target.c_str()) != 0) {
    const int failure = written ? errno : error;
    ::unlink(tempName.data());
    Fail(iFilename, failure);
  }

  // Make the rename itself durable.
  const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

void RemoveStaleTemporaryFiles(const std::filesystem::path& iFolder,
                               const std::function<bool(std::string_view iName)>& iIsWrittenName)
{
  std::error_code error;
  for (std::filesystem::directory_iterator entries(iFolder, error), end; !error && entries != end;
       entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    const std::optional<std::string_view> written = WrittenNameOf(name);
    std::error_code ignored;
    if (written && iIsWrittenName(*written) && entries->is_regular_file(ignored) && !entries->is_symlink(ignored))
      std::filesystem::remove(entries->path(), ignored);
  }
}

void RemoveStaleTemporaryFiles(const std::string& iFilename)
{
  std::filesystem::path target;
  try {
    target = WriteTarget(iFilename);
  } catch (const std::runtime_error&) {
    return;  // a loop of links or a device: no write ever went there
  }
  const std::string name = target.filename().string();
  RemoveStaleTemporaryFiles(target.parent_path().empty() ? "." : target.parent_path(),
                            [&name](std::string_view iName) { return iName == name; });
}

void LetWritesBeyondTheFileSizeLimitFail()
{
  ::signal(SIGXFSZ, SIG_IGN);
}
