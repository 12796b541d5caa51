#pragma once

#include <optional>
#include <string>

// The master key's text in the user's Secret Service keyring. Each call gives up after a few
// seconds and never shows a prompt; without a session bus it does nothing.

// The stored text, or nothing when no Secret Service answers or it holds no key.
std::optional<std::string> LookupSecretServiceKey();
// Keeps iText in the default collection; false when no Secret Service takes it.
bool StoreSecretServiceKey(const std::string& iText);
