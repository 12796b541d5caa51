#pragma once

#include "Classes/DateTime.h"
#include "Classes/LogMessage.h"
#include "Classes/ParameterValue.h"
#include "Classes/PersistentStorageInterface.h"
#include "Classes/Set.h"
#include "Classes/SharedString.h"

#include <cstdint>
#include <string>

// The common vocabulary of the program: how a parameter is described and what is known of its
// value, how a connection is identified and how it stands, and the records that travel on the
// message bus. All are plain records copied by value.

enum class TParameterFlag : uint8_t {
  tsCanRead,     // the connection reports the parameter's value
  tsCanWrite,    // the parameter accepts set requests
  tsCanRequest,
  tsFeedback,
};
using TParameterFlags = TSet<TParameterFlag>;

// The description of one parameter of a connection.
struct TParameterInfo {
  std::string ID;  // the parameter path, unique within its connection
  std::string Caption;
  std::string Description;
  TParameterFlags Flags;
  TParameterValueDefinition ValueDefinition;

  TParameterInfo() = default;
  TParameterInfo(std::string iID, std::string iCaption, std::string iDescription,
                 TParameterValueDefinition iValueDefinition, TParameterFlags iFlags);

  // A parameter nobody declared in advance: no caption, a String definition, readable and writable.
  static TParameterInfo CreateForDynamic(std::string iID);

  // The caption, or "Caption (Description)" when there is a description.
  std::string GetSummary() const;
  // {"ID", "Caption" and "Description" when not empty, "CanRead"/"CanWrite"/"CanRequest": true for
  // the flags present, "ValueType": the definition's JSON form}.
  IPersistentObjectPtr Save() const;
};

// What is known of a parameter's value.
struct TParameterState {
  TParameterValue CurrentValue;
  bool ValueKnown = false;
  TDateTime StateUpdated;
  int64_t UpdateSeq = 0;  // process-wide number of the report: tells newer from older states

  // The value's text when it is known, else empty.
  std::string GetCurrentValueCaption() const;
  // Whether this state, just reported, replaces iHeld. Reports can overtake each other on their way
  // to a reader, so one older (by UpdateSeq) than the state held is dropped: everything that keeps
  // states decides alike and never turns a value back.
  bool Supersedes(const TParameterState& iHeld) const { return UpdateSeq >= iHeld.UpdateSeq; }
};

// The identity of a configured connection.
struct TConnectionInfo {
  std::string ID;
  std::string ConnectionType;  // the type ID of the registry
  std::string Description;
  std::string Location;
  std::string Group;

  TConnectionInfo() = default;
  // From a connection's configuration object: "ID", "Type", "Description", "Location", "Group",
  // each empty when missing.
  explicit TConnectionInfo(const IPersistentObject& iConfig);
};

// The engine's view of a connection.
enum class TConnectionState : uint8_t { csStopped, csRunning, csError };

// The link state a running connection reports.
enum class TConnectionSubState : uint8_t { cssNotConnected, cssConnected };

// The answer of the engine's connection-state query.
struct TConnectionStateInfo {
  bool IsEnabled = false;
  TConnectionState State = TConnectionState::csStopped;
  TConnectionSubState SubState = TConnectionSubState::cssNotConnected;  // not connected unless running
  std::string ErrorMessage;  // the text of the last start failure
};

// The program-wide settings; there are none yet, so the configuration's "Settings" object stays empty.
struct TGlobalSettings {
  IPersistentObjectPtr GetConfig() const { return NewPersistentObject(); }
  void SetConfig(const IPersistentObjectPtr& iConfig) {}
};

// Bus records. Each constructor fills exactly the fields it names.

// The engine tells the windows that a connection's state changed.
struct TConnectionStateMessage {
  std::string Connection;
  TConnectionState State = TConnectionState::csStopped;

  TConnectionStateMessage() = default;
  TConnectionStateMessage(std::string iConnection, TConnectionState iState)
      : Connection(std::move(iConnection)), State(iState)
  {
  }
};

// A connection tells the windows that its link state changed.
struct TConnectionSubStateMessage {
  std::string Connection;
  TConnectionSubState State = TConnectionSubState::cssNotConnected;

  TConnectionSubStateMessage() = default;
  TConnectionSubStateMessage(std::string iConnection, TConnectionSubState iState)
      : Connection(std::move(iConnection)), State(iState)
  {
  }
};

// A connection reports a parameter's new state, for the parameter cache and the status windows.
// The connection ID and the path are shared texts: a connection hands the same two to every state
// message of a parameter, so a message costs no copy of either.
struct TParameterStateChangeMessage {
  TSharedString Connection;
  TSharedString Parameter;  // the path
  TParameterState State;

  TParameterStateChangeMessage() = default;
  TParameterStateChangeMessage(TSharedString iConnection, TSharedString iParameter, TParameterState iState)
      : Connection(std::move(iConnection)), Parameter(std::move(iParameter)), State(std::move(iState))
  {
  }
};

// The parameter cache tells the status windows that a parameter was declared at run time.
struct TDeclareParameterMessage {
  std::string Connection;
  TParameterInfo Info;

  TDeclareParameterMessage() = default;
  TDeclareParameterMessage(std::string iConnection, TParameterInfo iInfo)
      : Connection(std::move(iConnection)), Info(std::move(iInfo))
  {
  }
};

// A set request for one parameter of one connection. The source fields name the parameter whose
// change caused it, if any; manual requests leave them empty.
struct TSetParameterValueMessage {
  std::string Connection;  // the target connection
  std::string Parameter;   // the target path
  TParameterValue Value;
  std::string SourceConnection;
  std::string SourceParameter;
  TParameterValue SourceValue;
  std::string Description;
  TDateTime Timestamp;

  TSetParameterValueMessage() = default;
  // Stamped with the current time.
  TSetParameterValueMessage(std::string iConnection, std::string iParameter, TParameterValue iValue,
                            std::string iDescription);
  static TSetParameterValueMessage CreateWithSource(std::string iConnection, std::string iParameter,
                                                    TParameterValue iValue, std::string iSourceConnection,
                                                    std::string iSourceParameter, TParameterValue iSourceValue,
                                                    std::string iDescription);
};
