#include "Protocols/MIDI/JackClient.h"

#include <mutex>

namespace {

void Quiet(const char*) {}

}  // namespace

jack_client_t* OpenJackClient(const char* iName)
{
  static std::once_flag quietened;
  std::call_once(quietened, [] {
    jack_set_error_function(&Quiet);
    jack_set_info_function(&Quiet);
  });
  jack_status_t status{};
  return jack_client_open(iName, JackNoStartServer, &status);
}
