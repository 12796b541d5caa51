#include "Protocols/Velleman/K8055Board.h"

#include "Fixtures/FakeK8055Board.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Closes every board the test opened, so that the next test starts with none.
struct TOpenBoards {
  std::vector<int32_t> Addresses;
  ~TOpenBoards()
  {
    for (int32_t address : Addresses)
      if (K8055::SetCurrentDevice(address) == address)
        K8055::CloseDevice();
  }
  int32_t Open(int32_t iAddress)
  {
    const int32_t result = K8055::OpenDevice(iAddress);
    if (result == iAddress)
      Addresses.push_back(iAddress);
    return result;
  }
};

}  // namespace

TEST(K8055BoardTest, DecodesTheInputsOfTheBoardsInputReport)
{
  struct TCase {
    TBytes Report;
    int32_t Digital, Analog1, Analog2;
  };
  // Byte 0: input 1 in bit 4, input 2 in bit 5, input 3 in bit 0, inputs 4 and 5 in bits 6 and 7.
  for (const TCase& c : {
           TCase{{0x10, 0x01, 0x00, 0x00, 0, 0, 0, 0}, 0b00001, 0, 0},
           TCase{{0x20, 0x01, 0x00, 0x00, 0, 0, 0, 0}, 0b00010, 0, 0},
           TCase{{0x01, 0x01, 0x00, 0x00, 0, 0, 0, 0}, 0b00100, 0, 0},
           TCase{{0x40, 0x01, 0x00, 0x00, 0, 0, 0, 0}, 0b01000, 0, 0},
           TCase{{0x80, 0x01, 0x00, 0x00, 0, 0, 0, 0}, 0b10000, 0, 0},
           TCase{{0x11, 0x01, 0x00, 0x00, 0, 0, 0, 0}, 0b00101, 0, 0},
           TCase{{0x0E, 0x01, 0x00, 0x00, 0, 0, 0, 0}, 0, 0, 0},  // bits 1..3 carry no input
           TCase{{0xF1, 0x02, 0x80, 0xFF, 0x12, 0x34, 0x56, 0x78}, 0b11111, 128, 255},
           TCase{{0x00, 0x01, 0x07, 0x2A}, 0, 7, 42},
       }) {
    const std::optional<K8055::TInputs> inputs = K8055::DecodeInputReport(c.Report);
    ASSERT_TRUE(inputs);
    EXPECT_EQ(inputs->Digital, c.Digital) << int(c.Report[0]);
    EXPECT_EQ(inputs->Analog1, c.Analog1);
    EXPECT_EQ(inputs->Analog2, c.Analog2);
  }
  for (const TBytes& tooShort : {TBytes{}, TBytes{0xFF}, TBytes{0xFF, 0x01, 0x80}})
    EXPECT_FALSE(K8055::DecodeInputReport(tooShort)) << tooShort.size();
}

TEST(K8055BoardTest, EveryOutputCallSendsTheStateOfAllOutputs)
{
  FakeHIDLibrary library;
  FakeK8055Board board(library, 2);
  TOpenBoards boards;
  ASSERT_EQ(boards.Open(2), 2);

  struct TCase {
    const char* Call;
    std::function<void()> Run;
    TBytes Report;  // empty: nothing sent
  };
  // One board whose outputs add up from row to row.
  const TCase cases[] = {
      {"SetDigitalChannel(1)", [] { K8055::SetDigitalChannel(1); }, {0x00, 0x05, 0x01, 0x00, 0x00, 0, 0, 0, 0}},
      {"SetDigitalChannel(8)", [] { K8055::SetDigitalChannel(8); }, {0x00, 0x05, 0x81, 0x00, 0x00, 0, 0, 0, 0}},
      {"ClearDigitalChannel(1)", [] { K8055::ClearDigitalChannel(1); }, {0x00, 0x05, 0x80, 0x00, 0x00, 0, 0, 0, 0}},
      {"SetDigitalChannel(9)", [] { K8055::SetDigitalChannel(9); }, {}},
      {"ClearDigitalChannel(0)", [] { K8055::ClearDigitalChannel(0); }, {}},
      {"SetAllDigital", [] { K8055::SetAllDigital(); }, {0x00, 0x05, 0xFF, 0x00, 0x00, 0, 0, 0, 0}},
      {"OutputAnalogChannel(2, 77)", [] { K8055::OutputAnalogChannel(2, 77); }, {0x00, 0x05, 0xFF, 0x00, 0x4D, 0, 0, 0, 0}},
      {"SetAnalogChannel(1)", [] { K8055::SetAnalogChannel(1); }, {0x00, 0x05, 0xFF, 0xFF, 0x4D, 0, 0, 0, 0}},
      {"ClearAnalogChannel(2)", [] { K8055::ClearAnalogChannel(2); }, {0x00, 0x05, 0xFF, 0xFF, 0x00, 0, 0, 0, 0}},
      {"OutputAnalogChannel(1, 256)", [] { K8055::OutputAnalogChannel(1, 256); }, {}},
      {"OutputAnalogChannel(3, 1)", [] { K8055::OutputAnalogChannel(3, 1); }, {}},
      {"ClearAllDigital", [] { K8055::ClearAllDigital(); }, {0x00, 0x05, 0x00, 0xFF, 0x00, 0, 0, 0, 0}},
      {"OutputAllAnalog(1, 2)", [] { K8055::OutputAllAnalog(1, 2); }, {0x00, 0x05, 0x00, 0x01, 0x02, 0, 0, 0, 0}},
      {"OutputAllAnalog(-1, 2)", [] { K8055::OutputAllAnalog(-1, 2); }, {}},
      {"SetAllAnalog", [] { K8055::SetAllAnalog(); }, {0x00, 0x05, 0x00, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"ClearAllAnalog", [] { K8055::ClearAllAnalog(); }, {0x00, 0x05, 0x00, 0x00, 0x00, 0, 0, 0, 0}},
  };
  for (const TCase& c : cases) {
    const size_t before = board.Writes().size();
    c.Run();
    const std::vector<TBytes> writes = board.Writes();
    if (c.Report.empty()) {
      EXPECT_EQ(writes.size(), before) << c.Call;
    } else {
      ASSERT_EQ(writes.size(), before + 1) << c.Call;
      EXPECT_EQ(writes.back(), c.Report) << c.Call;
    }
  }
}

TEST(K8055BoardTest, AReadTakesTheNewestReportAndKeepsItUntilTheBoardSendsAnother)
{
  FakeHIDLibrary library;
  FakeK8055Board board(library, 0);
  TOpenBoards boards;
  ASSERT_EQ(boards.Open(0), 0);
  EXPECT_EQ(K8055::ReadAllDigital(), 0);  // nothing sent yet

  board.SendInputs(0b00001, 10, 20);
  board.Device().QueueReport({0x10, 0x01});  // too short: ignored
  board.SendInputs(0b00110, 30, 40);
  EXPECT_EQ(K8055::ReadAllDigital(), 0b00110);
  int32_t analog1 = -1, analog2 = -1;
  K8055::ReadAllAnalog(analog1, analog2);
  EXPECT_EQ(analog1, 30);
  EXPECT_EQ(analog2, 40);

  board.Device().QueueReadError("Device unplugged");
  EXPECT_THROW(K8055::ReadAllDigital(), EHIDError);
}

TEST(K8055BoardTest, OpensCountsAndSelectsOnlyBoardsThatAnswer)
{
  FakeHIDLibrary library;
  FakeK8055Board board0(library, 0);
  FakeK8055Board board1(library, 1);
  TOpenBoards boards;

  for (int32_t absent : {2, 3, 4, -1})
    EXPECT_EQ(K8055::OpenDevice(absent), -1) << absent;
  ASSERT_EQ(boards.Open(0), 0);
  ASSERT_EQ(boards.Open(1), 1);
  EXPECT_TRUE(board0.Device().IsOpen());

  // A board that is not open selects none: nothing reaches the board selected before.
  EXPECT_EQ(K8055::SetCurrentDevice(3), -1);
  EXPECT_THROW(K8055::SetAllDigital(), K8055::EK8055Error);
  EXPECT_THROW(K8055::ReadAllDigital(), K8055::EK8055Error);
  K8055::CloseDevice();
  EXPECT_TRUE(board0.Device().Writes().empty());
  EXPECT_TRUE(board1.Device().Writes().empty());
  EXPECT_TRUE(board1.Device().IsOpen());

  // A second open of a board is undone by a second close.
  ASSERT_EQ(K8055::OpenDevice(0), 0);
  K8055::CloseDevice();
  EXPECT_TRUE(board0.Device().IsOpen());
  ASSERT_EQ(K8055::SetCurrentDevice(0), 0);
  K8055::CloseDevice();
  EXPECT_FALSE(board0.Device().IsOpen());
  EXPECT_EQ(K8055::SetCurrentDevice(0), -1);
  EXPECT_EQ(board0.Device().OpenCount(), 1);
}
