#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

// The user's master key for protected credentials (ProtectedCredential.h): 256 random bits, made
// on first use and kept for the user, never in the configuration file. It lives in the user's
// Secret Service keyring when one answers on the session bus, otherwise in a key file readable by
// the user only. A key file that exists is never replaced: losing it would make every protected
// value unreadable. Nor is a new key made while the Secret Service, which may hold one, does not
// answer. Since a key may still exist in both places (a key file made while the keyring could not
// be reached), each protected value names the place of the key that protected it.

using TCredentialKey = std::array<uint8_t, 32>;

// Raised when no master key can be read or made; the text says why and never holds a secret.
class ECredentialError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

enum class TCredentialKeyPlace { SecretService, KeyFile };

struct TPlacedCredentialKey {
  TCredentialKeyPlace Place;
  TCredentialKey Key;
};

struct TCredentialKeyLocation {
  // The key file: 64 hexadecimal digits, mode 0600, its folder created with mode 0700. A key file
  // or folder that others may open is tightened to these modes when it is read.
  std::string KeyFile;
  // Look in the Secret Service first and keep a new key there. Only tried when a session bus is
  // named in the environment; every call is bounded and never asks the user anything.
  bool UseSecretService = true;
};

// "credentials.key" in $XDG_CONFIG_HOME (when absolute, else ~/.config) + "Tessaline/Orvaleth/",
// with the Secret Service.
TCredentialKeyLocation DefaultCredentialKeyLocation();

// Where the process keeps its master key from now on; the keys loaded before are forgotten.
// The default location holds until this is called.
void SetCredentialKeyLocation(const TCredentialKeyLocation& iLocation);

// Where the key's notices go (a key file whose permissions were tightened); nothing to drop them.
void SetCredentialKeyLog(std::function<void(const std::string& iText)> iLog);

// The key that protects new values: the Secret Service's when it holds one, else the key file's,
// else a new one kept in the first of them that takes it. Loaded (or made) at the first call,
// then kept for the run. Fails with ECredentialError; the next call tries again. Thread-safe, as
// is the function below.
TPlacedCredentialKey GetCredentialKey();
// The key kept in iPlace, loaded at the first call; never made. Fails with ECredentialError
// saying why there is none.
TCredentialKey GetCredentialKeyIn(TCredentialKeyPlace iPlace);
