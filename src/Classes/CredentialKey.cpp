#include "Classes/CredentialKey.h"

#include "Classes/PlatformIntf.h"
#include "Classes/ReadFile.h"
#include "Classes/SecretServiceKey.h"
#include "Classes/Tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

namespace {

constexpr char KeyFileSubpath[] = "Tessaline/Orvaleth/credentials.key";

std::string KeyToText(const TCredentialKey& iKey)
{
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : iKey) {
    text += Digits[byte >> 4];
    text += Digits[byte & 0x0F];
  }
  return text;
}

std::optional<TCredentialKey> KeyFromText(std::string_view iText)
{
  while (!iText.empty() && (iText.back() == '\n' || iText.back() == '\r'))
    iText.remove_suffix(1);
  TCredentialKey key{};
  if (iText.size() != key.size() * 2)
    return std::nullopt;
  for (size_t i = 0; i < key.size(); ++i) {
    const int high = HexDigitValue(iText[2 * i]);
    const int low = HexDigitValue(iText[2 * i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    key[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return key;
}

TCredentialKey NewRandomKey()
{
  TCredentialKey key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
    throw ECredentialError("No random numbers for a new credential key");
  return key;
}

ECredentialError KeyFileError(const std::string& iWhat, const std::string& iKeyFile, int iErrno)
{
  return ECredentialError(iWhat + " " + iKeyFile + ": " + std::strerror(iErrno));
}

// Writes the new key under a temporary name and links it into place, so that the key file either
// does not exist or holds a whole key, and a key another process made meanwhile wins.
void CreateKeyFile(const std::string& iKeyFile, const TCredentialKey& iKey)
{
  const std::filesystem::path folder = std::filesystem::path(iKeyFile).parent_path();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);

  const std::string temporary = iKeyFile + ".new-" + std::to_string(::getpid());
  const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0)
    throw KeyFileError("Cannot create the credential key file", iKeyFile, errno);
  const std::string text = KeyToText(iKey) + "\n";
  const bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(file) == 0;
  const int writeErrno = errno;
  ::close(file);
  const int linked = written ? ::link(temporary.c_str(), iKeyFile.c_str()) : -1;
  const int linkErrno = errno;
  ::unlink(temporary.c_str());
  if (!written)
    throw KeyFileError("Cannot write the credential key file", iKeyFile, writeErrno);
  if (linked != 0 && linkErrno != EEXIST)
    throw KeyFileError("Cannot create the credential key file", iKeyFile, linkErrno);
}

TCredentialKey ReadKeyFile(const std::string& iKeyFile)
{
  std::string text;
  try {
    text = ReadWholeFile(iKeyFile);
  } catch (const std::runtime_error& e) {
    throw ECredentialError(e.what());
  }
  const auto key = KeyFromText(text);
  if (!key)
    throw ECredentialError("The credential key file " + iKeyFile + " holds no valid key");
  return *key;
}

TCredentialKey LoadOrCreateKey(const TCredentialKeyLocation& iLocation)
{
  if (iLocation.UseSecretService)
    if (const auto text = LookupSecretServiceKey())
      if (const auto key = KeyFromText(*text))
        return *key;

  struct stat status {};
  if (::stat(iLocation.KeyFile.c_str(), &status) != 0) {
    if (errno != ENOENT)
      throw KeyFileError("Cannot read the credential key file", iLocation.KeyFile, errno);
    const TCredentialKey key = NewRandomKey();
    if (iLocation.UseSecretService && StoreSecretServiceKey(KeyToText(key)))
      return key;
    CreateKeyFile(iLocation.KeyFile, key);
  }
  return ReadKeyFile(iLocation.KeyFile);
}

struct TKeyState {
  std::mutex Lock;
  TCredentialKeyLocation Location = DefaultCredentialKeyLocation();
  std::optional<TCredentialKey> Key;
};

TKeyState& KeyState()
{
  static TKeyState state;
  return state;
}

}  // namespace

TCredentialKeyLocation DefaultCredentialKeyLocation()
{
  return {(std::filesystem::path(GetUserConfigFolder()) / KeyFileSubpath).string(), true};
}

void SetCredentialKeyLocation(const TCredentialKeyLocation& iLocation)
{
  TKeyState& state = KeyState();
  std::lock_guard guard(state.Lock);
  state.Location = iLocation;
  state.Key.reset();
}

TCredentialKey GetCredentialKey()
{
  TKeyState& state = KeyState();
  std::lock_guard guard(state.Lock);
  if (!state.Key)
    state.Key = LoadOrCreateKey(state.Location);
  return *state.Key;
}
