#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

// The user's master key for protected credentials (ProtectedCredential.h): 256 random bits, made
// on first use and kept for the user, never in the configuration file. It lives in the user's
// Secret Service keyring when one answers on the session bus, otherwise in a key file readable by
// the user only. A key file that exists is never replaced: losing it would make every protected
// value unreadable.

using TCredentialKey = std::array<uint8_t, 32>;

// Raised when no master key can be read or made; the text says why and never holds a secret.
class ECredentialError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TCredentialKeyLocation {
  // The key file: 64 hexadecimal digits, mode 0600, its folder created with mode 0700.
  std::string KeyFile;
  // Look in the Secret Service first and keep a new key there. Only tried when a session bus is
  // named in the environment; every call is bounded and never asks the user anything.
  bool UseSecretService = true;
};

// "credentials.key" in $XDG_CONFIG_HOME (when absolute, else ~/.config) + "Tessaline/Orvaleth/",
// with the Secret Service.
TCredentialKeyLocation DefaultCredentialKeyLocation();

// Where the process keeps its master key from now on; the key loaded before is forgotten.
// The default location holds until this is called.
void SetCredentialKeyLocation(const TCredentialKeyLocation& iLocation);

// The master key: loaded (or made) at the first call, then kept for the run. Thread-safe.
// Fails with ECredentialError; the next call tries again.
TCredentialKey GetCredentialKey();
