#include "Protocols/MIDI/SysExText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

TEST(SysExTextTest, ReadsPairsOfHexDigitsInAnySpacing)
{
  struct TCase {
    const char* Text;
    TBytes Bytes;
  };
  const TBytes identityRequest{0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
  for (const TCase& c : {TCase{"F0 7E 7F 06 01 F7", identityRequest}, TCase{"F07E7F0601F7", identityRequest},
                         TCase{"  f0 7e7F  0 6 01f7 ", identityRequest}, TCase{"F07", {0xF0}},
                         TCase{"F 0", {0xF0}}, TCase{"", {}}, TCase{"   ", {}}, TCase{"F", {}}, TCase{"00ff", {0x00, 0xFF}}})
    EXPECT_EQ(SysExBytesOfText(c.Text), c.Bytes) << '"' << c.Text << '"';
}

TEST(SysExTextTest, APairThatIsNotTwoHexDigitsFailsWithTheConversionError)
{
  struct TCase {
    const char* Text;
    const char* Error;
  };
  for (const TCase& c : {TCase{"ZZ", "'ZZ' is not a valid integer value"},
                         TCase{"F0 7G F7", "'7G' is not a valid integer value"},
                         TCase{"F0\t7E", "'\t7' is not a valid integer value"},
                         TCase{"-1", "'-1' is not a valid integer value"},
                         TCase{"0x10", "'0x' is not a valid integer value"}}) {
    try {
      SysExBytesOfText(c.Text);
      ADD_FAILURE() << c.Text << " was read";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
  }
}
