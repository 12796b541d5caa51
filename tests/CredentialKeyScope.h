#pragma once

#include "Classes/CredentialKey.h"
#include "TempFolder.h"

// Keeps the process's credential key in a key file of a fresh folder (no Secret Service) for the
// life of the object, so that tests never touch the user's keyring or configuration folder.
class CredentialKeyScope {
public:
  CredentialKeyScope() { SetCredentialKeyLocation({KeyFile(), false}); }
  ~CredentialKeyScope() { SetCredentialKeyLocation(DefaultCredentialKeyLocation()); }
  CredentialKeyScope(const CredentialKeyScope&) = delete;
  CredentialKeyScope& operator=(const CredentialKeyScope&) = delete;

  std::string KeyFile() const { return (fFolder.Path() / "keys" / "credentials.key").string(); }

private:
  TempFolder fFolder;
};
