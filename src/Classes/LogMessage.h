#pragma once

#include "Classes/DateTime.h"
#include "Classes/LogLevel.h"
#include "Classes/PersistentStorageInterface.h"

#include <string>

// One log line, as connections and the engine publish it on the bus and the log view shows it.
struct TLogMessage {
  TDateTime Timestamp;
  TLogLevel Level = TLogLevel::llInfo;
  std::string Origin;  // the connection the line concerns; empty for engine lines about none
  std::string Text;
  IPersistentObjectPtr Data;  // optional structured details

  TLogMessage() = default;
  // Stamped with the current local date-time.
  TLogMessage(TLogLevel iLevel, std::string iOrigin, std::string iText, IPersistentObjectPtr iData = nullptr);

  // {"Timestamp": ISO-8601 with milliseconds, "Level": key, "Message", "Origin" (also when empty),
  // "Data": a shallow copy, only when there is data}.
  IPersistentObjectPtr ToPersistentObject() const;
  // The reverse; a missing or unparsable time stamp gives the zero date-time, an unknown or missing
  // level fails with "Invalid Key".
  static TLogMessage FromPersistentObject(const IPersistentObject& iObject);
  // Time stamp (short date and long time of the user's locale), origin, level caption and text,
  // joined by TAB characters; then a TAB and the data as one-line escaped JSON when there is data.
  std::string ToString() const;
};
