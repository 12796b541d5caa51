// Parses arbitrary bytes as BER and decodes every element as each primitive type Ember+ reads;
// what decodes must encode and decode again to the same value.
#include "lib/emberplus/BerReader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  using namespace EmberPlus::Ber;
  Document document;
  std::string error;
  if (!document.Parse({iData, iSize}, 64, error))
    return 0;
  for (int index = 0; index < document.Count(); ++index) {
    const auto& element = document.At(index);
    if (element.ContentsBegin > element.ContentsEnd || element.ContentsEnd > iSize)
      std::abort();
    const auto contents = document.Contents(element);
    int64_t integer;
    if (DecodeInteger(contents, integer)) {
      std::vector<uint8_t> again;
      AppendIntegerContents(again, integer);
      int64_t back;
      if (!DecodeInteger(again, back) || back != integer)
        std::abort();
    }
    double real;
    if (DecodeReal(contents, real) && !std::isnan(real)) {
      std::vector<uint8_t> again;
      AppendRealContents(again, real);
      double back;
      // Minus zero is written as plain zero, which every provider decodes: only its sign is lost.
      if (!DecodeReal(again, back) || back != real || (real != 0 && std::signbit(back) != std::signbit(real)))
        std::abort();
    }
    bool boolean;
    DecodeBoolean(contents, boolean);
    std::vector<int32_t> path;
    if (DecodeRelativeOid(contents, 32, path)) {
      std::vector<uint8_t> again;
      AppendRelativeOidContents(again, path);
      std::vector<int32_t> back;
      if (!DecodeRelativeOid(again, 32, back) || back != path)
        std::abort();
    }
  }
  return 0;
}
