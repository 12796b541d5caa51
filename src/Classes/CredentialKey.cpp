/*
 * Finds, makes and remembers the master key, which both the Secret Service and the key file hold
 * as hexadecimal text. All callers share one TKeyState; the public functions that use it take its
 * lock, and the helpers that receive it rely on the lock being held. GetCredentialKey tries the
 * Secret Service, then the key file, and only then makes a key, while GetCredentialKeyIn looks in
 * the one place it is given. A failure throws before a key is remembered, so a later call can try
 * again.
 */
#include "Classes/CredentialKey.h"

#include "Classes/Format.h"
#include "Classes/PlatformIntf.h"
#include "Classes/ReadFile.h"
#include "Classes/SecretServiceKey.h"
#include "Classes/Tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/rand.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

namespace {

// Must stay relative: appending an absolute path to the configuration folder would replace that
// folder.
constexpr char KeyFileSubpath[] = "Tessaline/Orvaleth/credentials.key";

using TCredentialKeyLog = std::function<void(const std::string& iText)>;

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
  // CreateKeyFile ends the text with a newline, so line ends are cut before the length is checked.
  // Exactly 64 digits must remain.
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
    // The first digit is the high half, as KeyToText writes it: "a7" becomes 0xA7.
    key[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return key;
}

TCredentialKey NewRandomKey()
{
  TCredentialKey key{};
  // RAND_bytes returns 1 only on success; on any other result the array must not be used as a key.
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
  // Errors up to here are not checked: if the folder is missing, the open below fails and reports
  // it.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);

  // The process id keeps two processes from writing the same temporary file. It lies beside the
  // key file because a hard link cannot cross file systems.
  const std::string temporary = iKeyFile + ".new-" + std::to_string(::getpid());
  const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0)
    throw KeyFileError("Cannot create the credential key file", iKeyFile, errno);
  const std::string text = KeyToText(iKey) + "\n";
  // A short write counts as a failure. The data is synced before the link, so that the final name
  // is not given to a key that has yet to reach the disk.
  const bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(file) == 0;
  // Saved at once, since close and unlink may change errno before the message is made.
  const int writeErrno = errno;
  ::close(file);
  // link fails with EEXIST when the name is taken, where rename would replace the other process's
  // key. That case is no error below, because the caller then reads the key that is there.
  const int linked = written ? ::link(temporary.c_str(), iKeyFile.c_str()) : -1;
  const int linkErrno = errno;
  ::unlink(temporary.c_str());
  if (!written)
    throw KeyFileError("Cannot write the credential key file", iKeyFile, writeErrno);
  if (linked != 0 && linkErrno != EEXIST)
    throw KeyFileError("Cannot create the credential key file", iKeyFile, linkErrno);
}

// A key that others could read is a secret no longer once they do: a key file or folder open to
// other users is closed to them before the key is used, or the key is refused.
void TightenKeyFilePermissions(const std::string& iKeyFile, const TCredentialKeyLog& iLog)
{
  const std::filesystem::path parent = std::filesystem::path(iKeyFile).parent_path();
  // A bare file name has an empty parent path, which stat would refuse.
  const std::filesystem::path folder = parent.empty() ? "." : parent;
  struct stat file {};
  struct stat folderStatus {};
  if (::stat(iKeyFile.c_str(), &file) != 0 || ::stat(folder.c_str(), &folderStatus) != 0)
    throw KeyFileError("Cannot read the credential key file", iKeyFile, errno);
  // The mask 077 covers the rights of group and others: 0640 leaves 040 and is loose, 0600 leaves
  // 0.
  const bool looseFile = (file.st_mode & 077) != 0;
  const bool looseFolder = (folderStatus.st_mode & 077) != 0;
  if (!looseFile && !looseFolder)
    return;
  if ((looseFile && ::chmod(iKeyFile.c_str(), 0600) != 0) || (looseFolder && ::chmod(folder.c_str(), 0700) != 0))
    throw ECredentialError("The credential key file " + iKeyFile + " is open to other users and cannot be closed to them (" +
                           std::strerror(errno) + "): it is not used");
  // An empty function would throw when called. The log runs with the state's lock held, so it must
  // not call back into the functions that take that lock.
  if (iLog)
    iLog(Format("The credential key file %s was open to other users: it now has mode 0600, its folder 0700",
                iKeyFile));
}

TCredentialKey ReadKeyFile(const std::string& iKeyFile)
{
  std::string text;
  // Callers are promised ECredentialError, so the reader's own exception is turned into one.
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

// How long a Secret Service that did not answer is not asked again: a start of many connections
// then waits for it once, not once for each of their credentials.
constexpr auto NoAnswerMemory = std::chrono::seconds(30);

// What the process knows of its keys, guarded by Lock. Each place has its own remembered key
// because values protected by either may need reading; ProtectingKey is the one chosen for new
// values and stays until the location changes.
struct TKeyState {
  std::mutex Lock;
  TCredentialKeyLocation Location = DefaultCredentialKeyLocation();
  TCredentialKeyLog Log;
  std::optional<TCredentialKey> SecretServiceKey;
  std::optional<TCredentialKey> FileKey;
  std::optional<TPlacedCredentialKey> ProtectingKey;
  std::optional<std::chrono::steady_clock::time_point> NoAnswerSince;
};

TKeyState& KeyState()
{
  // Built at the first call, which the language makes safe between threads, so the default
  // location is not worked out before it is needed.
  static TKeyState state;
  return state;
}

// The Secret Service's key; nothing with oAnswer saying why there is none.
std::optional<TCredentialKey> FindSecretServiceKey(TKeyState& ioState, TSecretServiceAnswer& oAnswer)
{
  oAnswer = TSecretServiceAnswer::Found;
  if (ioState.SecretServiceKey)
    return ioState.SecretServiceKey;
  oAnswer = TSecretServiceAnswer::Absent;
  if (!ioState.Location.UseSecretService)
    return std::nullopt;
  oAnswer = TSecretServiceAnswer::NoAnswer;
  // After no answer at second 0, a call at second 10 returns here without asking, and one at
  // second 31 asks again. The steady clock keeps changes of the system time out of this.
  if (ioState.NoAnswerSince && std::chrono::steady_clock::now() - *ioState.NoAnswerSince < NoAnswerMemory)
    return std::nullopt;

  const TSecretServiceLookup lookup = LookupSecretServiceKey();
  oAnswer = lookup.Answer;
  ioState.NoAnswerSince.reset();
  if (oAnswer == TSecretServiceAnswer::NoAnswer)
    ioState.NoAnswerSince = std::chrono::steady_clock::now();
  if (oAnswer != TSecretServiceAnswer::Found)
    return std::nullopt;
  // Like a key file's, a text that is no key is never replaced.
  ioState.SecretServiceKey = KeyFromText(lookup.Text);
  if (!ioState.SecretServiceKey)
    throw ECredentialError("The Secret Service holds no valid credential key");
  return ioState.SecretServiceKey;
}

std::string WhyNoSecretServiceKey(TSecretServiceAnswer iAnswer)
{
  switch (iAnswer) {
    case TSecretServiceAnswer::NotFound:
      return "the Secret Service holds no credential key";
    case TSecretServiceAnswer::NoAnswer:
      return "the Secret Service did not answer in time";
    case TSecretServiceAnswer::Found:
    case TSecretServiceAnswer::Absent:
      break;
  }
  return "no Secret Service answers on the session bus";
}

// The key file's key; nothing when there is no key file.
std::optional<TCredentialKey> FindFileKey(TKeyState& ioState)
{
  if (ioState.FileKey)
    return ioState.FileKey;
  const std::string& keyFile = ioState.Location.KeyFile;
  struct stat status {};
  if (::stat(keyFile.c_str(), &status) != 0) {
    // Only a missing file means there is no key. Taking another error, such as a denied access,
    // for that would lead LoadOrCreateKey to make a second key.
    if (errno != ENOENT)
      throw KeyFileError("Cannot read the credential key file", keyFile, errno);
    return std::nullopt;
  }
  // Comes before the read, so a file that cannot be closed to others throws and its key is never
  // loaded.
  TightenKeyFilePermissions(keyFile, ioState.Log);
  ioState.FileKey = ReadKeyFile(keyFile);
  return ioState.FileKey;
}

TPlacedCredentialKey LoadOrCreateKey(TKeyState& ioState)
{
  TSecretServiceAnswer answer{};
  if (const auto key = FindSecretServiceKey(ioState, answer))
    return {TCredentialKeyPlace::SecretService, *key};
  // An existing key file serves even when the Secret Service gave no answer; only making a new key
  // is refused then.
  if (const auto key = FindFileKey(ioState))
    return {TCredentialKeyPlace::KeyFile, *key};
  if (answer == TSecretServiceAnswer::NoAnswer)
    throw ECredentialError("The Secret Service did not answer in time, and no new credential key is made while "
                           "the one it may hold cannot be reached");

  const TCredentialKey key = NewRandomKey();
  // Only a service that answered and holds no key is offered the new one. If it does not take it,
  // or none is there, the same key goes to the key file.
  if (answer == TSecretServiceAnswer::NotFound && StoreSecretServiceKey(KeyToText(key))) {
    ioState.SecretServiceKey = key;
    return {TCredentialKeyPlace::SecretService, key};
  }
  CreateKeyFile(ioState.Location.KeyFile, key);
  // Read back: a key that another process made meanwhile is the one that counts.
  if (const auto made = FindFileKey(ioState))
    return {TCredentialKeyPlace::KeyFile, *made};
  throw KeyFileError("Cannot read the credential key file", ioState.Location.KeyFile, ENOENT);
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
  // All remembered keys go together: one left over would still be used in place of the new
  // location's key. The log stays.
  state.SecretServiceKey.reset();
  state.FileKey.reset();
  state.ProtectingKey.reset();
  state.NoAnswerSince.reset();
}

void SetCredentialKeyLog(TCredentialKeyLog iLog)
{
  TKeyState& state = KeyState();
  std::lock_guard guard(state.Lock);
  state.Log = std::move(iLog);
}

TPlacedCredentialKey GetCredentialKey()
{
  TKeyState& state = KeyState();
  std::lock_guard guard(state.Lock);
  // Assigned only once LoadOrCreateKey returns, so an exception leaves it empty and the next call
  // starts over.
  if (!state.ProtectingKey)
    state.ProtectingKey = LoadOrCreateKey(state);
  return *state.ProtectingKey;
}

TCredentialKey GetCredentialKeyIn(TCredentialKeyPlace iPlace)
{
  TKeyState& state = KeyState();
  std::lock_guard guard(state.Lock);
  if (iPlace == TCredentialKeyPlace::SecretService) {
    // Shares the remembered keys and the 30 second pause with GetCredentialKey, so it may report
    // no answer without asking again.
    TSecretServiceAnswer answer{};
    if (const auto key = FindSecretServiceKey(state, answer))
      return *key;
    throw ECredentialError(WhyNoSecretServiceKey(answer));
  }
  if (const auto key = FindFileKey(state))
    return *key;
  throw ECredentialError("there is no credential key file " + state.Location.KeyFile);
}
