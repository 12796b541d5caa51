#include "Classes/ProtectedCredential.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace {

// Each protected form: its prefix and the places whose key may have protected it.
struct TProtectedForm {
  std::string_view Prefix;
  std::span<const TCredentialKeyPlace> Places;
};
constexpr TCredentialKeyPlace BothPlaces[] = {TCredentialKeyPlace::SecretService, TCredentialKeyPlace::KeyFile};
constexpr TProtectedForm KeyringForm = {"$pv2$keyring$", {&BothPlaces[0], 1}};
constexpr TProtectedForm KeyFileForm = {"$pv2$keyfile$", {&BothPlaces[1], 1}};
// Written before values named their key's place.
constexpr TProtectedForm FirstForm = {"$pv1$", BothPlaces};
constexpr TProtectedForm Forms[] = {KeyringForm, KeyFileForm, FirstForm};

constexpr size_t NonceSize = 12;
constexpr size_t TagSize = 16;

using TCipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

TCipherContext NewCipherContext()
{
  TCipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  if (!context)
    throw ECredentialError("No cipher context");
  return context;
}

const unsigned char* Bytes(std::string_view iText)
{
  return reinterpret_cast<const unsigned char*>(iText.data());
}

std::string Base64Encode(const std::vector<unsigned char>& iBytes)
{
  std::string text(4 * ((iBytes.size() + 2) / 3), '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), iBytes.data(),
                                     static_cast<int>(iBytes.size()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// Strict: whole groups of four, padding only at the end.
bool Base64Decode(std::string_view iText, std::vector<unsigned char>& oBytes)
{
  if (iText.empty() || iText.size() % 4 != 0)
    return false;
  const size_t padding = iText.ends_with("==") ? 2 : iText.ends_with("=") ? 1 : 0;
  for (const char c : iText.substr(0, iText.size() - padding))
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
      return false;
  oBytes.resize(iText.size() / 4 * 3);
  const int length = EVP_DecodeBlock(oBytes.data(), Bytes(iText), static_cast<int>(iText.size()));
  if (length < 0)
    return false;
  oBytes.resize(static_cast<size_t>(length) - padding);
  return true;
}

const TProtectedForm* FormOf(std::string_view iStored)
{
  for (const TProtectedForm& form : Forms)
    if (iStored.starts_with(form.Prefix))
      return &form;
  return nullptr;
}

// The plain text of iSealed under iKey; nothing when the key does not open it.
std::optional<std::string> Open(std::string_view iPrefix, const std::vector<unsigned char>& iSealed,
                                const TCredentialKey& iKey)
{
  const size_t cipherSize = iSealed.size() - NonceSize - TagSize;
  std::string plain(cipherSize, '\0');
  const auto context = NewCipherContext();
  int length = 0;
  int finalLength = 0;
  const bool ok =
      EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, iKey.data(), iSealed.data()) == 1 &&
      EVP_DecryptUpdate(context.get(), nullptr, &length, Bytes(iPrefix), static_cast<int>(iPrefix.size())) == 1 &&
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
                        iSealed.data() + NonceSize, static_cast<int>(cipherSize)) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TagSize,
                          const_cast<unsigned char*>(iSealed.data()) + NonceSize + cipherSize) == 1 &&
      EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength) == 1;
  if (!ok)
    return std::nullopt;
  return plain;
}

}  // namespace

bool IsProtectedCredentialText(std::string_view iStored)
{
  // A later version's form is no plain text either: it is kept as read, never sealed again.
  return iStored.starts_with("$pv1$") || iStored.starts_with("$pv2$");
}

std::string ProtectCredential(std::string_view iPlain, const TPlacedCredentialKey& iKey)
{
  const std::string_view prefix =
      (iKey.Place == TCredentialKeyPlace::SecretService ? KeyringForm : KeyFileForm).Prefix;
  std::vector<unsigned char> sealed(NonceSize + iPlain.size() + TagSize);
  if (RAND_bytes(sealed.data(), NonceSize) != 1)
    throw ECredentialError("No random numbers for protecting a credential");
  const auto context = NewCipherContext();
  int length = 0;
  int finalLength = 0;
  const bool ok = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, iKey.Key.data(), sealed.data()) == 1 &&
                  EVP_EncryptUpdate(context.get(), nullptr, &length, Bytes(prefix), static_cast<int>(prefix.size())) == 1 &&
                  EVP_EncryptUpdate(context.get(), sealed.data() + NonceSize, &length, Bytes(iPlain),
                                    static_cast<int>(iPlain.size())) == 1 &&
                  EVP_EncryptFinal_ex(context.get(), sealed.data() + NonceSize + length, &finalLength) == 1 &&
                  EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TagSize,
                                      sealed.data() + NonceSize + iPlain.size()) == 1;
  if (!ok)
    throw ECredentialError("The credential could not be protected");
  return std::string(prefix) + Base64Encode(sealed);
}

std::string UnprotectCredential(std::string_view iStored,
                                const std::function<TCredentialKey(TCredentialKeyPlace)>& iKeyIn)
{
  const TProtectedForm* form = FormOf(iStored);
  std::vector<unsigned char> sealed;
  if (!form || !Base64Decode(iStored.substr(form->Prefix.size()), sealed) || sealed.size() < NonceSize + TagSize)
    throw ECredentialError("the stored text is not a protected value");
  std::string why;
  for (const TCredentialKeyPlace place : form->Places) {
    if (!why.empty())
      why += "; ";
    try {
      if (auto plain = Open(form->Prefix, sealed, iKeyIn(place)))
        return std::move(*plain);
      why += "it was protected with another key or has been changed";
    } catch (const ECredentialError& e) {
      why += e.what();
    }
  }
  throw ECredentialError(why);
}

TProtectedCredential TProtectedCredential::FromPlain(std::string iPlain)
{
  TProtectedCredential credential;
  credential.fText = std::move(iPlain);
  return credential;
}

TProtectedCredential TProtectedCredential::FromStored(std::string iStored)
{
  TProtectedCredential credential;
  credential.fProtected = IsProtectedCredentialText(iStored);
  credential.fText = std::move(iStored);
  return credential;
}

std::string TProtectedCredential::Stored() const
{
  if (fProtected || fText.empty())
    return fText;
  try {
    fText = ProtectCredential(fText, GetCredentialKey());
    fProtected = true;
  } catch (const ECredentialError&) {
    // Kept plain: the engine's save protects it or refuses to write it.
  }
  return fText;
}

std::string TProtectedCredential::Reveal(std::string_view iKey) const
{
  if (!fProtected)
    return fText;
  try {
    return UnprotectCredential(fText, GetCredentialKeyIn);
  } catch (const ECredentialError& e) {
    throw ECredentialError("Cannot unprotect the credential \"" + std::string(iKey) + "\": " + e.what());
  }
}

void ProtectCredentialKeys(IPersistentObject& ioConfig, const std::vector<std::string_view>& iKeys)
{
  for (const std::string_view key : iKeys) {
    const std::string name(key);
    const std::string stored = ioConfig.FindString(name, "");
    if (!stored.empty() && !IsProtectedCredentialText(stored))
      ioConfig.SetString(name, ProtectCredential(stored, GetCredentialKey()));
  }
}
