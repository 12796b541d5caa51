#pragma once

#include <string>

// The master key's text in the user's Secret Service keyring. Each call gives up after a few
// seconds and never shows a prompt; without a session bus it does nothing.

enum class TSecretServiceAnswer {
  Found,     // it holds a key: the text
  NotFound,  // it answered and holds none
  Absent,    // there is none to ask: no session bus named or reachable, no Secret Service on it
  NoAnswer,  // it did not answer in time or failed: it may hold a key that cannot be reached now
};

struct TSecretServiceLookup {
  TSecretServiceAnswer Answer;
  std::string Text;  // with Found only
};

// What the Secret Service says of the key, and its text when it holds one.
TSecretServiceLookup LookupSecretServiceKey();
// Keeps iText in the default collection; false when no Secret Service takes it.
bool StoreSecretServiceKey(const std::string& iText);
