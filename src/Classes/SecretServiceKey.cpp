#include "Classes/SecretServiceKey.h"

#ifdef ORVALIX_HAVE_LIBSECRET

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

constexpr auto SecretServiceTimeout = std::chrono::seconds(5);

const SecretSchema KeySchema = {
    "org.tessaline.Orvaleth.CredentialKey",
    SECRET_SCHEMA_NONE,
    {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
constexpr char KeyPurpose[] = "credentials";

// Without a session bus GLib would try to start one (and, under X11, a launcher): stay away.
bool SessionBusNamed()
{
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return address && address[0];
}

// A cancellable that a watchdog cancels when the call it guards runs too long: a locked keyring
// would otherwise wait for an unlock prompt nobody answers.
class TBoundedCall {
public:
  TBoundedCall()
    : fCancellable(g_cancellable_new()), fWatchdog([this] {
        std::unique_lock lock(fLock);
        if (!fDone.wait_for(lock, SecretServiceTimeout, [this] { return fFinished; }))
          g_cancellable_cancel(fCancellable);
      })
  {
  }
  ~TBoundedCall()
  {
    {
      std::lock_guard guard(fLock);
      fFinished = true;
    }
    fDone.notify_one();
    fWatchdog.join();
    g_object_unref(fCancellable);
  }
  TBoundedCall(const TBoundedCall&) = delete;
  TBoundedCall& operator=(const TBoundedCall&) = delete;

  GCancellable* Cancellable() const { return fCancellable; }

private:
  GCancellable* fCancellable;
  std::mutex fLock;
  std::condition_variable fDone;
  bool fFinished = false;
  std::thread fWatchdog;  // last: started once the rest exists
};

}  // namespace

TSecretServiceLookup LookupSecretServiceKey()
{
  if (!SessionBusNamed())
    return {TSecretServiceAnswer::Absent, {}};
  TBoundedCall call;
  GError* error = nullptr;
  // A bus that cannot be reached holds no Secret Service for us; one that is slow to let us in may.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, call.Cancellable(), &error);
  if (!bus) {
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    return {cancelled ? TSecretServiceAnswer::NoAnswer : TSecretServiceAnswer::Absent, {}};
  }
  g_object_unref(bus);

  gchar* text = secret_password_lookup_sync(&KeySchema, call.Cancellable(), &error, "purpose", KeyPurpose, nullptr);
  if (error) {
    const bool missing = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    g_error_free(error);
    if (text)
      secret_password_free(text);
    return {missing ? TSecretServiceAnswer::Absent : TSecretServiceAnswer::NoAnswer, {}};
  }
  if (!text)
    return {TSecretServiceAnswer::NotFound, {}};
  TSecretServiceLookup found{TSecretServiceAnswer::Found, text};
  secret_password_free(text);
  return found;
}

bool StoreSecretServiceKey(const std::string& iText)
{
  if (!SessionBusNamed())
    return false;
  TBoundedCall call;
  GError* error = nullptr;
  const gboolean stored =
      secret_password_store_sync(&KeySchema, SECRET_COLLECTION_DEFAULT, "Orvalix credential key", iText.c_str(),
                                 call.Cancellable(), &error, "purpose", KeyPurpose, nullptr);
  if (error)
    g_error_free(error);
  return stored;
}

#else

TSecretServiceLookup LookupSecretServiceKey()
{
  return {TSecretServiceAnswer::Absent, {}};
}

bool StoreSecretServiceKey(const std::string&)
{
  return false;
}

#endif
