#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Basic Encoding Rules (ITU-T X.690) as far as Ember+ uses them.
namespace EmberPlus::Ber {

// The two class bits of an identifier octet (X.690 8.1.2.2).
enum class TagClass : uint8_t { Universal = 0, Application = 1, Context = 2, Private = 3 };

struct Tag {
  TagClass Class = TagClass::Universal;
  uint32_t Number = 0;

  bool operator==(const Tag&) const = default;
};

constexpr Tag Universal(uint32_t iNumber) { return {TagClass::Universal, iNumber}; }
constexpr Tag Application(uint32_t iNumber) { return {TagClass::Application, iNumber}; }
constexpr Tag Context(uint32_t iNumber) { return {TagClass::Context, iNumber}; }

// Universal type numbers (X.680 8.4, table 1).
inline constexpr uint32_t TypeBoolean = 1;
inline constexpr uint32_t TypeInteger = 2;
inline constexpr uint32_t TypeOctetString = 4;
inline constexpr uint32_t TypeNull = 5;
inline constexpr uint32_t TypeReal = 9;
inline constexpr uint32_t TypeUtf8String = 12;
inline constexpr uint32_t TypeRelativeOid = 13;
inline constexpr uint32_t TypeSequence = 16;
inline constexpr uint32_t TypeSet = 17;

// Contents octets of the primitive types. The decoders return false on contents that break
// X.690 or do not fit the C++ type; they never read outside the given bytes.
void AppendIntegerContents(std::vector<uint8_t>& ioOut, int64_t iValue);
bool DecodeInteger(std::span<const uint8_t> iContents, int64_t& oValue);

// Binary form with base 2 in the layout Ember+ providers use (X.690 8.5.7 with the exponent as
// the power of two of the mantissa's leading bit: 1.5 is 80 00 03), and the special values of
// 8.5.9 for +inf, -inf and NaN; zero of either sign has empty contents (8.5.3). The decoder also
// takes minus zero (43) and the decimal forms of 8.5.8.
void AppendRealContents(std::vector<uint8_t>& ioOut, double iValue);
bool DecodeReal(std::span<const uint8_t> iContents, double& oValue);

bool DecodeBoolean(std::span<const uint8_t> iContents, bool& oValue);

// Components of a RELATIVE-OID (X.690 8.20) as non-negative 32-bit numbers; at most iMaxCount.
void AppendRelativeOidContents(std::vector<uint8_t>& ioOut, std::span<const int32_t> iComponents);
bool DecodeRelativeOid(std::span<const uint8_t> iContents, size_t iMaxCount, std::vector<int32_t>& oComponents);

}  // namespace EmberPlus::Ber
