#include "Protocols/DHD/DHD2200Frame.h"

#include "Classes/ByteSpanReader.h"
#include "Fixtures/FakeDHD2200Console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

std::string Hex(std::span<const uint8_t> iBytes)
{
  return HexFromBytes({reinterpret_cast<const char*>(iBytes.data()), iBytes.size()});
}

std::vector<uint8_t> Data(std::string_view iHex)
{
  const std::string bytes = BytesFromHex(iHex);
  return {bytes.begin(), bytes.end()};
}

// What each call reads until the bytes run out: the data of a frame in hexadecimal, or "-" for none.
Strings ReadAll(const std::vector<uint8_t>& iBytes)
{
  TByteSpanReader source(iBytes);
  Strings frames;
  try {
    for (;;) {
      const auto frame = ReadDHD2200Frame(source);
      frames.push_back(frame ? Hex(frame->Bytes()) : "-");
    }
  } catch (const EEndOfInput&) {
  }
  return frames;
}

}  // namespace

TEST(DHD2200Frame, EscapesTheLengthAndEveryDataByteFromF8Up)
{
  const struct {
    const char* data;
    const char* wire;
  } cases[] = {
      {"CB 03 01 2C", "FD 04 CB 03 01 2C"},  // fader 3's source 300
      {"FD", "FD 01 F8 0D"},
      {"F8", "FD 01 F8 08"},
      {"F7 FF 00", "FD 03 F7 F8 0F 00"},
      {"", "FD 00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Hex(BuildDHD2200Frame(Data(c.data))), c.wire) << c.data;

  const std::vector<uint8_t> long248(248, 0x41);
  EXPECT_EQ(Hex(BuildDHD2200Frame(long248)).substr(0, 11), "FD F8 08 41");
  EXPECT_EQ(BuildDHD2200Frame(std::vector<uint8_t>(255, 0xFF)).size(), 1u + 2u + 2u * 255u);  // all escaped
  EXPECT_THROW(BuildDHD2200Frame(std::vector<uint8_t>(256, 0)), std::length_error);
}

TEST(DHD2200Frame, ReadsOneFrameOrOneStrayBytePerCall)
{
  const struct {
    const char* wire;
    Strings frames;
  } cases[] = {
      {"FD 04 CB 03 01 2C", {"CB 03 01 2C"}},
      {"FD 01 F8 0D FD 01 F8 08", {"FD", "F8"}},
      {"FD 02 F8 20 F8 F8", {"10 E8"}},       // any byte after F8 is taken plus F0
      {"00 4B FD 01 47", {"-", "-", "47"}},   // stray bytes, one per call
      {"FD 00 FD 01 C9", {"-", "C9"}},        // an empty frame ends the call
      {"FD F8 0D", {}},                       // announces 253 bytes the link never brings
      {"FD 03 47 FD 01", {"47 FD 01"}},       // a start byte inside a frame is data
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadAll(Data(c.wire)), c.frames) << c.wire;
}

TEST(DHD2200Frame, ReadsBackEveryFrameItBuilds)
{
  std::vector<uint8_t> all(256);
  for (size_t i = 0; i < all.size(); ++i)
    all[i] = static_cast<uint8_t>(255 - i);
  for (size_t length : {size_t{1}, size_t{7}, size_t{248}, size_t{255}}) {
    const std::span<const uint8_t> data(all.data(), length);
    EXPECT_EQ(ReadAll(BuildDHD2200Frame(data)), Strings{Hex(data)}) << length;
  }
}
