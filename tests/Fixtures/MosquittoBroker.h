#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

#include "Fixtures/HTTPTestServer.h"
#include "TempFolder.h"

// What the test broker asks of its clients.
struct TMosquittoBrokerOptions {
  // With a user, only this user with this password may connect; without one, anybody.
  std::string User;
  std::string Password;
  // With a certificate the broker speaks TLS only.
  std::optional<TTestCertificate> TLS;

  static TMosquittoBrokerOptions WithUser(std::string iUser, std::string iPassword)
  {
    TMosquittoBrokerOptions options;
    options.User = std::move(iUser);
    options.Password = std::move(iPassword);
    return options;
  }
  static TMosquittoBrokerOptions WithTLS(TTestCertificate iCertificate)
  {
    TMosquittoBrokerOptions options;
    options.TLS = std::move(iCertificate);
    return options;
  }
};

// A real Mosquitto broker in a child process, listening on 127.0.0.1 and a free port with a
// configuration file of its own; it can be stopped and started again on the same port.
class MosquittoBroker {
public:
  explicit MosquittoBroker(const TMosquittoBrokerOptions& iOptions = {});
  ~MosquittoBroker();
  MosquittoBroker(const MosquittoBroker&) = delete;
  MosquittoBroker& operator=(const MosquittoBroker&) = delete;

  int Port() const { return fPort; }
  // Starts the broker and waits until it accepts connections; fails when it does not within 20 s.
  void Start();
  // Ends the broker; its clients lose their link.
  void Stop();

private:
  // What the broker and its tools write: for a look when a test fails.
  std::string OutputFile() const;

  TempFolder fFolder;
  std::string fConfigFile;
  int fPort = 0;
  pid_t fProcess = -1;
};
