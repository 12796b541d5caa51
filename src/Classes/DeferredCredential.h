#pragma once

#include "Classes/ProtectedCredential.h"

#include <mutex>
#include <optional>
#include <string>

// A running connection's credential, revealed on the connection's own thread when a request or a
// link first needs it, and then kept. A key store that is slow to answer (up to its time-out) so
// holds back that connection only, never the thread that starts connections: the window's.
// Thread-safe.
class TDeferredCredential {
public:
  // iKey names the credential in the error, as TProtectedCredential::Reveal does.
  TDeferredCredential(TProtectedCredential iCredential, std::string iKey);

  // The plain value. Fails with ECredentialError as TProtectedCredential::Reveal does; the next call
  // tries again.
  std::string Reveal();

private:
  std::mutex fLock;
  const TProtectedCredential fCredential;
  const std::string fKey;
  std::optional<std::string> fPlain;
};
