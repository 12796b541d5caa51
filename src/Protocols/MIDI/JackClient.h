#pragma once

#include <jack/jack.h>

// A client of the running JACK server under iName (JACK makes it unique), or null when no server
// runs. No server is started, and JACK's own complaints are not printed.
jack_client_t* OpenJackClient(const char* iName);
