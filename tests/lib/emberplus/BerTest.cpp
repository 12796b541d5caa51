#include "lib/emberplus/BerReader.h"
#include "lib/emberplus/BerWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace EmberPlus;
using Bytes = std::vector<uint8_t>;

TEST(Ber, IntegersUseMinimalTwosComplement)
{
  const struct {
    int64_t value;
    Bytes contents;
  } cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x00, 0x80}},
      {256, {0x01, 0x00}},
      {-1, {0xFF}},
      {-128, {0x80}},
      {-129, {0xFF, 0x7F}},
      {-32769, {0xFF, 0x7F, 0xFF}},
      {std::numeric_limits<int64_t>::max(), {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {std::numeric_limits<int64_t>::min(), {0x80, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Bytes contents;
    Ber::AppendIntegerContents(contents, c.value);
    EXPECT_EQ(contents, c.contents) << c.value;
    int64_t decoded = 0;
    ASSERT_TRUE(Ber::DecodeInteger(c.contents, decoded));
    EXPECT_EQ(decoded, c.value);
  }
  int64_t value = 0;
  EXPECT_TRUE(Ber::DecodeInteger(Bytes{0xFF, 0xFF, 0xFE}, value));  // not minimal, still -2
  EXPECT_EQ(value, -2);
  EXPECT_FALSE(Ber::DecodeInteger(Bytes{}, value));
  EXPECT_FALSE(Ber::DecodeInteger(Bytes(9, 0x01), value));
}

TEST(Ber, RealsUseTheEmberPlusLayoutBothWays)
{
  // The exponent is the power of two of the mantissa's leading bit; the mantissa has no trailing
  // zero bits. Every case is written as given and read back to the value.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    Bytes contents;
  } cases[] = {
      {1.0, {0x80, 0x00, 0x01}},
      {1.5, {0x80, 0x00, 0x03}},
      {-60.25, {0xC0, 0x05, 0xF1}},
      {0.75, {0x80, 0xFF, 0x03}},
      {2.75, {0x80, 0x01, 0x0B}},
      {0.5, {0x80, 0xFF, 0x01}},
      {-2.0, {0xC0, 0x01, 0x01}},
      {1024.0, {0x80, 0x0A, 0x01}},
      {0.1, {0x80, 0xFC, 0x0C, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCD}},
      {std::ldexp(1.0, 1000), {0x81, 0x03, 0xE8, 0x01}},
      {std::numeric_limits<double>::denorm_min(), {0x81, 0xFB, 0xCE, 0x01}},
      {std::numeric_limits<double>::max(), {0x81, 0x03, 0xFF, 0x1F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0.0, {}},
      {inf, {0x40}},
      {-inf, {0x41}},
  };
  for (const auto& c : cases) {
    Bytes contents;
    Ber::AppendRealContents(contents, c.value);
    EXPECT_EQ(contents, c.contents) << c.value;
    double decoded = 123;
    ASSERT_TRUE(Ber::DecodeReal(c.contents, decoded)) << c.value;
    EXPECT_EQ(decoded, c.value);
  }

  Bytes minusZero;
  Ber::AppendRealContents(minusZero, -0.0);
  EXPECT_TRUE(minusZero.empty());
  Bytes nan;
  Ber::AppendRealContents(nan, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(nan, Bytes{0x42});
  double decodedNan = 0;
  ASSERT_TRUE(Ber::DecodeReal(Bytes{0x42}, decodedNan));
  EXPECT_TRUE(std::isnan(decodedNan));
}

TEST(Ber, RealsFromOtherWritersAreRead)
{
  const struct {
    Bytes contents;
    double value;
  } cases[] = {
      {{0x80, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 1.5},  // trailing zero bits kept
      {{0x80, 0x00, 0x00, 0x03}, 1.5},                                // a leading zero octet
      {{0x81, 0x00, 0x00, 0x03}, 1.5},                                // two exponent octets
      {{0x83, 0x01, 0x05, 0xF1}, 60.25},                              // exponent length in the next octet
      {{0xC0, 0x00, 0x00}, -0.0},                                     // a zero mantissa
      {{0x43}, -0.0},
      {{0x03, '1', '.', '5', 'E', '2'}, 150.0},  // decimal NR3
      {{0x01, ' ', '-', '4', '2'}, -42.0},       // decimal NR1 with a leading blank
      {{0x02, '2', ',', '5'}, 2.5},              // decimal NR2 with a comma
  };
  for (const auto& c : cases) {
    double decoded = 123;
    ASSERT_TRUE(Ber::DecodeReal(c.contents, decoded)) << c.value;
    EXPECT_EQ(decoded, c.value);
    EXPECT_EQ(std::signbit(decoded), std::signbit(c.value)) << c.value;
  }

  // Bases 8 and 16 and scale factors have no meaning in the layout; the rest break X.690.
  const Bytes malformed[] = {{0x90, 0x00, 0x01}, {0xA0, 0x00, 0x01}, {0x84, 0x00, 0x01}, {0xB0, 0x00, 0x01},
                             {0x44}, {0x40, 0x00}, {0x80}, {0x83}, {0x83, 0x00},
                             {0x83, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0x04, '1'}, {0x03, 'x'}};
  for (const auto& contents : malformed) {
    double value = 0;
    EXPECT_FALSE(Ber::DecodeReal(contents, value)) << int(contents[0]);
  }
}

TEST(Ber, RelativeOidComponentsInBase128)
{
  const std::vector<int32_t> path = {1, 2, 300, 0, std::numeric_limits<int32_t>::max()};
  Bytes contents;
  Ber::AppendRelativeOidContents(contents, path);
  EXPECT_EQ(contents, (Bytes{0x01, 0x02, 0x82, 0x2C, 0x00, 0x87, 0xFF, 0xFF, 0xFF, 0x7F}));
  std::vector<int32_t> decoded;
  ASSERT_TRUE(Ber::DecodeRelativeOid(contents, 32, decoded));
  EXPECT_EQ(decoded, path);

  EXPECT_TRUE(Ber::DecodeRelativeOid(Bytes{}, 32, decoded));
  EXPECT_TRUE(decoded.empty());
  EXPECT_FALSE(Ber::DecodeRelativeOid(Bytes{0x01, 0x82}, 32, decoded));              // cut inside a component
  EXPECT_FALSE(Ber::DecodeRelativeOid(Bytes{0x88, 0x80, 0x80, 0x80, 0x00}, 32, decoded));  // above 2^31 - 1
  EXPECT_FALSE(Ber::DecodeRelativeOid(Bytes{1, 2, 3}, 2, decoded));                   // too many components
}

TEST(Ber, BooleanIsOneOctet)
{
  bool value = false;
  EXPECT_TRUE(Ber::DecodeBoolean(Bytes{0x01}, value));
  EXPECT_TRUE(value);
  EXPECT_TRUE(Ber::DecodeBoolean(Bytes{0x00}, value));
  EXPECT_FALSE(value);
  EXPECT_FALSE(Ber::DecodeBoolean(Bytes{}, value));
  EXPECT_FALSE(Ber::DecodeBoolean(Bytes{0x01, 0x01}, value));
}

TEST(Ber, WriterEncodesTagsLengthsAndExplicitWrappers)
{
  Ber::Writer writer;
  writer.BeginContainer(Ber::Application(3));
  writer.WriteExplicit(Ber::Context(0), [&] { writer.WriteInteger(5); });
  writer.WriteExplicit(Ber::Context(40), [&] { writer.WriteUtf8String(std::string(200, 'x')); });
  writer.WriteExplicit(Ber::Context(1), [&] {
    writer.WriteNull();
    writer.WriteBoolean(true);
  });
  writer.EndContainer();
  EXPECT_EQ(writer.OpenContainers(), 0u);

  Bytes expected = {0x63, 0x80, 0xA0, 0x03, 0x02, 0x01, 0x05, 0xBF, 0x28, 0x81, 0xCB, 0x0C, 0x81, 0xC8};
  expected.insert(expected.end(), 200, 'x');
  expected.insert(expected.end(), {0xA1, 0x05, 0x05, 0x00, 0x01, 0x01, 0xFF, 0x00, 0x00});
  EXPECT_EQ(writer.Bytes(), expected);
}

TEST(Ber, DocumentReadsDefiniteAndIndefiniteLengths)
{
  // [APPLICATION 0] indefinite { [0] definite { INTEGER -2 }, SEQUENCE indefinite { NULL }, [1] long form {} }
  const Bytes data = {0x60, 0x80, 0xA0, 0x03, 0x02, 0x01, 0xFE, 0x30, 0x80, 0x05, 0x00, 0x00, 0x00,
                      0xA1, 0x81, 0x00, 0x00, 0x00, 0x04, 0x01, 0x41};
  Ber::Document document;
  std::string error;
  ASSERT_TRUE(document.Parse(data, 8, error)) << error;

  const auto& root = document.At(document.FirstTopLevel());
  EXPECT_EQ(root.Tag, Ber::Application(0));
  EXPECT_TRUE(root.Constructed);
  EXPECT_EQ(root.ContentsEnd, 16u);

  const auto tagged = document.FindChild(root, Ber::Context(0));
  ASSERT_TRUE(tagged);
  const auto& integer = document.At(document.At(*tagged).FirstChild);
  int64_t value = 0;
  ASSERT_TRUE(Ber::DecodeInteger(document.Contents(integer), value));
  EXPECT_EQ(value, -2);

  const auto sequence = document.FindChild(root, Ber::Universal(Ber::TypeSequence));
  ASSERT_TRUE(sequence);
  EXPECT_EQ(document.At(document.At(*sequence).FirstChild).Tag, Ber::Universal(Ber::TypeNull));
  const auto empty = document.FindChild(root, Ber::Context(1));
  ASSERT_TRUE(empty);
  EXPECT_EQ(document.At(*empty).FirstChild, -1);
  EXPECT_FALSE(document.FindChild(root, Ber::Context(2)));

  const auto& second = document.At(root.NextSibling);
  EXPECT_EQ(second.Tag, Ber::Universal(Ber::TypeOctetString));
  EXPECT_EQ(document.Contents(second).size(), 1u);
}

TEST(Ber, DocumentRefusesMalformedData)
{
  const struct {
    const char* name;
    Bytes data;
  } cases[] = {
      {"length beyond the data", {0x04, 0x05, 0x01}},
      {"child beyond its parent", {0x30, 0x03, 0x04, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05}},
      {"missing end-of-contents", {0x30, 0x80, 0x05, 0x00}},
      {"end-of-contents in a definite container", {0x30, 0x02, 0x00, 0x00}},
      {"end-of-contents at top level", {0x00, 0x00}},
      {"indefinite primitive", {0x04, 0x80, 0x00, 0x00}},
      {"length of five octets", {0x04, 0x85, 0, 0, 0, 0, 1, 0}},
      {"long length cut", {0x04, 0x82, 0x01}},
      {"tag number cut", {0x1F, 0x81}},
      {"tag number too large", {0x1F, 0x81, 0x81, 0x81, 0x81, 0x01, 0x00}},
      {"header cut", {0x30}},
      {"indefinite inside definite runs out", {0x30, 0x04, 0x30, 0x80, 0x05, 0x00}},
  };
  for (const auto& c : cases) {
    Ber::Document document;
    std::string error;
    EXPECT_FALSE(document.Parse(c.data, 8, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }

  Bytes deep;
  for (int i = 0; i < 9; ++i)
    deep.insert(deep.end(), {0x30, 0x80});
  for (int i = 0; i < 9; ++i)
    deep.insert(deep.end(), {0x00, 0x00});
  Ber::Document document;
  std::string error;
  EXPECT_FALSE(document.Parse(deep, 8, error));
  EXPECT_TRUE(document.Parse(deep, 9, error)) << error;
}
