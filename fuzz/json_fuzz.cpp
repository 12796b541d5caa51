// Arbitrary bytes into the JSON reader. What parses must write (compact and indented, escaped and
// not) and read back to an equal value. The first writing rounds numbers to 15 significant
// digits, so the round trips start from the value read back from that first text.

#include "Classes/PersistentStorageInterface.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

void Require(bool iCondition, const char* iWhat, const std::string& iText)
{
  if (!iCondition) {
    std::fprintf(stderr, "%s\n%s\n", iWhat, iText.c_str());
    std::abort();
  }
}

IPersistentStoragePtr TryParse(std::string_view iText)
{
  try {
    return ParsePersistentJSON(iText);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  const std::string bytes(reinterpret_cast<const char*>(iData), iSize);

  // The file path: byte-order mark, UTF-8 check and the one-byte-per-character fallback.
  std::istringstream stream(bytes);
  try {
    LoadPersistentFromStream(stream);
  } catch (const std::runtime_error&) {
  }

  const IPersistentStoragePtr value = TryParse(bytes);
  if (!value)
    return 0;

  const std::string firstText = value->AsJSon(false, true);
  const IPersistentStoragePtr normal = TryParse(firstText);
  Require(normal != nullptr, "written text does not parse", firstText);

  for (bool indent : {false, true}) {
    const std::string text = normal->AsJSon(indent, true);
    for (char c : text)
      Require(static_cast<unsigned char>(c) < 0x80, "escaped text is not ASCII", text);
    const IPersistentStoragePtr again = TryParse(text);
    Require(again != nullptr && again->Equals(normal), "escaped text does not read back equal", text);

    // Unescaped text keeps control characters raw, which JSON refuses; whatever parses must be equal.
    const std::string raw = normal->AsJSon(indent, false);
    const IPersistentStoragePtr rawAgain = TryParse(raw);
    Require(!rawAgain || rawAgain->Equals(normal), "unescaped text reads back different", raw);
  }
  return 0;
}
