#pragma once

#include "Classes/BaseParameterConnection.h"
#include "Classes/IdHTTPEx.h"

// A connection whose set requests or timers make HTTP requests. Every request that carries
// fCancellation ends at once when the connection stops, before its threads are joined, whatever
// the server does; later requests of that run fail before they are sent.
class TBaseHTTPConnection : public TBaseParameterConnection {
protected:
  using TBaseParameterConnection::TBaseParameterConnection;

  void DoInterruptIO() override
  {
    TBaseParameterConnection::DoInterruptIO();
    fCancellation.Cancel();
  }

  // For every client the connection makes (`TIdHTTPEx::Cancellation`).
  TIdHTTPCancellation fCancellation;
};
