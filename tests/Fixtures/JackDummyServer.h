#pragma once

#include <sys/types.h>

#include <string>

// A JACK server of this test process alone, on the dummy driver (no sound hardware), under a name
// of its own that every JACK client of the process uses (JACK_DEFAULT_SERVER). It ends with the
// object, or with the process should the test die.
//
//   TJackDummyServer server;
//   if (const std::string problem = server.Start(); !problem.empty())
//     GTEST_SKIP() << problem;
class TJackDummyServer {
public:
  TJackDummyServer() = default;
  ~TJackDummyServer();
  TJackDummyServer(const TJackDummyServer&) = delete;
  TJackDummyServer& operator=(const TJackDummyServer&) = delete;

  // Empty once a client can connect; else why the server does not run (jackd missing: install the
  // Debian package jackd2).
  std::string Start();
  // Ends the server at once, as a crash would, and waits until it is gone.
  void Kill();

private:
  // Starts jackd under fName and waits until a client can connect.
  std::string Launch();
  // Ends the server as an operator would, which unregisters it from JACK.
  void Terminate();
  // JACK keeps a table of a user's running servers (8 entries) and takes the entry of a server
  // that died back only when a server of the same name starts: a server started and ended cleanly
  // under the killed one's name gives it back. The semaphores JACK made for the killed server's
  // clients stay in /dev/shm and are removed here.
  void ForgetKilledServer();

  std::string fName;
  pid_t fPid = -1;
  bool fKilled = false;
};
