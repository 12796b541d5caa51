#pragma once

#include <stdexcept>
#include <string>

namespace EmberPlus {

// Codes of the faults the Ember+ layer reports. Received data that breaks a rule is dropped and
// reported with one of the reading codes; the writing code comes with an exception.
enum EmberPlusErrorCode : int {
  ErrorS101BadCrc = 101,
  ErrorS101MalformedFrame = 102,
  ErrorS101FrameTooLarge = 103,
  ErrorEmberMalformedPackage = 201,
  ErrorEmberPackageOutOfSequence = 202,
  ErrorEmberMessageTooLarge = 203,
  ErrorEmberMessageInterrupted = 204,
  ErrorMalformedBer = 301,
  ErrorMalformedGlow = 302,
  ErrorPackageTooLarge = 501,
};

// A fault of the Ember+ layer; its text is "EmberPlus error <code>: <text>".
class EEmberPlusError : public std::runtime_error {
public:
  EEmberPlusError(int iCode, const std::string& iText);
  int Code() const noexcept { return fCode; }

private:
  int fCode;
};

// A call that breaks the layer's contract (a path longer than 32 numbers, an element that cannot
// be written); its text is "EmberPlus assertion failed: <file>, line <line>". Raised with
// EEmberPlusAssertion(__FILE__, __LINE__): clang 14 has no std::source_location.
class EEmberPlusAssertion : public std::runtime_error {
public:
  EEmberPlusAssertion(const char* iFile, int iLine);
};

}  // namespace EmberPlus
