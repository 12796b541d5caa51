#pragma once

#include "Classes/CredentialKey.h"
#include "Classes/PersistentStorageInterface.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A credential of a connection's configuration (a password, a token) in the form the
// configuration file keeps it. The file holds the protected form
//
//     "$pv2$keyring$" + base64(nonce[12] + ciphertext + tag[16])   key in the Secret Service
//     "$pv2$keyfile$" + base64(...)                                key in the key file
//
// which is the plain text's UTF-8 bytes sealed with AES-256-GCM under the user's master key
// (CredentialKey.h), a fresh random nonce per value and the prefix as additional data, so that a
// changed prefix, nonce, ciphertext or tag is detected. The prefix names the form's version and
// where the key that protected it is kept, so that the value opens wherever new keys are made. The
// first form, "$pv1$" + base64(...), names no place: it is read with the key of either place.
// A file may also hold the plain text (written by hand or by an older program): it is read as it
// is and protected when the configuration is next saved.
//
// A stored value that cannot be unprotected (another user's file, a lost key, changed text) stays
// exactly as read, so a save writes it back unchanged until the operator enters a new value; only
// Reveal fails, and the connection's start with it. No text of an error carries the credential.
//
// In a configuration data class, one line per key:
//   config->SetString("Token", Token.Stored());                          // GetConfig
//   Token = TProtectedCredential::FromStored(iConfig->FindString("Token", ""));  // SetConfig
//   const std::string token = ConfigData.Token.Reveal("Token");          // the connection's start
//
// Like the configuration data that holds it, an object is used by one thread at a time.
class TProtectedCredential {
public:
  TProtectedCredential() = default;
  // A value the operator entered.
  static TProtectedCredential FromPlain(std::string iPlain);
  // The text a configuration file holds: the protected form or plain text.
  static TProtectedCredential FromStored(std::string iStored);

  // The text for the configuration: the protected form; empty for an empty value. A plain value is
  // sealed at the first call that finds the master key, and the result kept, so that saving again
  // writes the same text. While no master key is available it is the plain text, which the engine
  // protects before it writes a configuration, or refuses the save (ProtectCredentialKeys): so an
  // operator's new value is kept until the key store answers, and never written in clear.
  std::string Stored() const;
  // The plain value. Fails with ECredentialError "Cannot unprotect the credential "<iKey>": <why>".
  std::string Reveal(std::string_view iKey) const;
  bool Empty() const { return fText.empty(); }

private:
  // The protected form, or the plain text while fProtected is false.
  mutable std::string fText;
  mutable bool fProtected = false;
};

// Whether iStored has the prefix of a protected form.
bool IsProtectedCredentialText(std::string_view iStored);
// The protected form of iPlain under iKey (a fresh nonce each call) and its reverse, which tries
// the key of each place the form names; Unprotect fails with ECredentialError saying why, without
// the value.
std::string ProtectCredential(std::string_view iPlain, const TPlacedCredentialKey& iKey);
std::string UnprotectCredential(std::string_view iStored,
                                const std::function<TCredentialKey(TCredentialKeyPlace)>& iKeyIn);

// Replaces the plain text under each of iKeys in ioConfig by its protected form; protected and
// empty values stay as they are. Fails with ECredentialError when no master key is available.
void ProtectCredentialKeys(IPersistentObject& ioConfig, const std::vector<std::string_view>& iKeys);
