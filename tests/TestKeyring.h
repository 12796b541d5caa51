#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>

// The test's own Secret Service: gnome-keyring on a private session bus, which
// tests/Fixtures/with_test_keyring.sh starts for the suites that ctest runs under it.

inline bool TestKeyringRuns()
{
  return std::getenv("ORVALIX_TEST_SECRET_SERVICE") != nullptr;
}

// Stops the test's own keyring daemon for the life of the object: it then answers nothing.
class StoppedKeyring {
public:
  StoppedKeyring() : fPid(KeyringPid())
  {
    EXPECT_GT(fPid, 0);
    EXPECT_EQ(::kill(fPid, SIGSTOP), 0);
  }
  ~StoppedKeyring() { ::kill(fPid, SIGCONT); }
  StoppedKeyring(const StoppedKeyring&) = delete;
  StoppedKeyring& operator=(const StoppedKeyring&) = delete;

private:
  static pid_t KeyringPid()
  {
    const char* pid = std::getenv("ORVALIX_TEST_KEYRING_PID");
    return pid ? static_cast<pid_t>(std::atol(pid)) : 0;
  }

  const pid_t fPid;
};
