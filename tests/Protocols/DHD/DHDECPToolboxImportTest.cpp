#include "Protocols/DHD/DHDECPToolboxImport.h"

#include "FailureOf.h"
#include "Fifo.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// The dialog's working copies, filled with what an operator had before the import.
struct TWorkingCopies {
  TDHDECPLogicConfigArray Logics;
  TDHDECPChannelConfigArray Channels;
  TDHDECPFaderConfigArray Faders;
  TDHDECPPotentiometerConfigArray Potentiometers;
  TDHDECPRoutingConfigArray Routing;

  TDHDECPToolboxImportTarget Target() { return {Logics, Channels, Potentiometers, Routing}; }
};

std::unique_ptr<TWorkingCopies> OperatorsCopies()
{
  auto copies = std::make_unique<TWorkingCopies>();
  copies->Logics[0] = {"Old logic 1", "Studio light", true};
  copies->Logics[99] = {"Old logic 100", "", false};
  copies->Channels[9] = {"Old channel 10", "Guest"};
  copies->Faders[0] = {"Fader caption", "Fader text"};
  copies->Potentiometers[4] = {"Old pot 5", "Monitor"};
  copies->Routing = {{0x00008001, "Old out", "Air", 0, true},
                     {0x00000010, "Gone", "Not in the file", 0, true},
                     {0x00000001, "Old mic", "Mic first", 0x00000002, false},
                     {0x00000001, "Old mic again", "Mic last", 0x00000002, true}};
  return copies;
}

TIniFile Export(std::string_view iText)
{
  TIniFile ini;
  ini.SetText(iText);
  return ini;
}

const TDHDECPToolboxCoreChooser NeverAsked = [](std::string_view, const std::vector<std::string>&) {
  ADD_FAILURE() << "asked for a core";
  return std::optional<size_t>();
};

constexpr std::string_view OneCore = R"([Logic.Core1]
0x1005=Mic On = yes
0x1000=not a logic
0x0FFF=Last logic
0xZZ=not hex
0x=no digits
5=no prefix
0X0006=upper-case prefix
0x100000007=nine digits
[Unknown.Core1]
0x0002=ignored
[Channels.Core1.Mixer 1]
0x0003=Mic 3;x;y
0x00FB=channel 251
[Potentiometer.Core1]
0x10078=Pot 120
0x0079=pot 121
[Audio.Core1]
0xFFFFFFFF00000001=Mic;stereo
0x00008001=Out
0x11111111111111111=seventeen digits
0x00000002=
)";

}  // namespace

TEST(DHDECPToolboxImport, TakesTheCaptionsOfTheOnlyCoreAndSkipsWhatItDoesNotUnderstand)
{
  auto copies = OperatorsCopies();
  const auto result = ImportDHDECPToolboxExport(Export(OneCore), copies->Target(), NeverAsked);
  EXPECT_TRUE(result.Imported);
  EXPECT_EQ(result.Count, 6);
  EXPECT_EQ(result.Message, "Loaded 6 captions and AudioIDs.");

  EXPECT_EQ(copies->Logics[4].Name, "Mic On = yes");
  EXPECT_EQ(copies->Logics[4094].Name, "Last logic");
  EXPECT_EQ(copies->Logics[5].Name, "");
  // Names are cleared; the operator's descriptions, request marks and faders stay.
  EXPECT_EQ(copies->Logics[0].Name, "");
  EXPECT_EQ(copies->Logics[0].Description, "Studio light");
  EXPECT_TRUE(copies->Logics[0].Request);
  EXPECT_EQ(copies->Logics[99].Name, "");
  EXPECT_EQ(copies->Channels[2].Name, "Mic 3");
  EXPECT_EQ(copies->Channels[9].Name, "");
  EXPECT_EQ(copies->Channels[9].Description, "Guest");
  EXPECT_EQ(copies->Faders[0].Name, "Fader caption");
  EXPECT_EQ(copies->Potentiometers[119].Name, "Pot 120");
  EXPECT_EQ(copies->Potentiometers[4].Name, "");
  EXPECT_EQ(copies->Potentiometers[4].Description, "Monitor");

  // The file's AudioIDs in file order; an AudioID still present keeps the description and request
  // mark of its last entry, and no entry keeps a right channel.
  ASSERT_EQ(copies->Routing.size(), 2u);
  EXPECT_EQ(copies->Routing[0].AudioID, 0x00000001u);
  EXPECT_EQ(copies->Routing[0].Name, "Mic");
  EXPECT_EQ(copies->Routing[0].Description, "Mic last");
  EXPECT_TRUE(copies->Routing[0].Request);
  EXPECT_EQ(copies->Routing[0].RightChannel, 0u);
  EXPECT_EQ(copies->Routing[1].AudioID, 0x00008001u);
  EXPECT_EQ(copies->Routing[1].Description, "Air");
}

TEST(DHDECPToolboxImport, AsksForTheCoreWhenTheProjectHoldsSeveral)
{
  constexpr std::string_view twoCores = R"([Logic.Core1]
0x0001=Core 1 logic
[Logic.Core2]
0x0002=Core 2 logic
[Channels.Core1.Mixer 1]
0x0001=Core 1 channel
[Channels.Core2.Mixer 1]
0x0001=First;a
0x0002=Only in mixer 1
[Channels.Core2.Mixer 2]
0x0001=Second;b
[Audio.Core1]
0x00000005=Core 1 input
)";
  const TIniFile ini = Export(twoCores);

  std::vector<std::string> offered;
  auto copies = OperatorsCopies();
  const auto result = ImportDHDECPToolboxExport(
      ini, copies->Target(), [&](std::string_view iMessage, const std::vector<std::string>& iCores) {
        EXPECT_EQ(iMessage, "This Toolbox project contains multiple devices. Please select the core that "
                            "corresponds to this connection.");
        offered = iCores;
        return std::optional<size_t>(1);
      });
  EXPECT_EQ(offered, (std::vector<std::string>{"Core1", "Core2"}));
  EXPECT_EQ(result.Message, "Loaded 4 captions and AudioIDs.");
  EXPECT_EQ(copies->Logics[0].Name, "");
  EXPECT_EQ(copies->Logics[1].Name, "Core 2 logic");
  // With two mixer sections every caption says its mixer; the later section wins.
  EXPECT_EQ(copies->Channels[0].Name, "Second (Mixer 2)");
  EXPECT_EQ(copies->Channels[1].Name, "Only in mixer 1 (Mixer 1)");
  EXPECT_TRUE(copies->Routing.empty());  // Core2 has no Audio section

  for (const std::optional<size_t> choice : {std::optional<size_t>(), std::optional<size_t>(2)}) {
    auto untouched = OperatorsCopies();
    const auto cancelled = ImportDHDECPToolboxExport(
        ini, untouched->Target(), [&](std::string_view, const std::vector<std::string>&) { return choice; });
    EXPECT_FALSE(cancelled.Imported);
    EXPECT_EQ(cancelled.Message, "");
    EXPECT_EQ(untouched->Logics[0].Name, "Old logic 1");
    EXPECT_EQ(untouched->Routing.size(), 4u);
  }
}

TEST(DHDECPToolboxImport, RefusesAnExportWithoutLogicSection)
{
  for (const std::string_view text : {"", "[logic.Core1]\n0x0001=lower-case prefix\n",
                                      "[Audio.Core1]\n0x00000001=Mic\n", "0x0001=before any section\n[Logic"}) {
    auto copies = OperatorsCopies();
    const auto result = ImportDHDECPToolboxExport(Export(text), copies->Target(), NeverAsked);
    EXPECT_FALSE(result.Imported) << text;
    EXPECT_EQ(result.Message, "This does not appear to be a valid logic export file.");
    EXPECT_EQ(copies->Logics[0].Name, "Old logic 1");
    EXPECT_EQ(copies->Routing.size(), 4u);
  }
}

TEST(DHDECPToolboxImport, ReadsAFileAndFailsWithoutChangesOnOneItCannotRead)
{
  TempFolder folder;
  const std::string fileName = (folder.Path() / "studio.dpx").string();
  std::ofstream(fileName) << "\xEF\xBB\xBF[Logic.A]\r\n0x0001=From file\r\n";
  auto copies = OperatorsCopies();
  EXPECT_EQ(ImportDHDECPToolboxFile(fileName, copies->Target(), NeverAsked).Count, 1);
  EXPECT_EQ(copies->Logics[0].Name, "From file");

  // A folder, a FIFO, a missing file and a file larger than any export are refused unread.
  const auto fifo = folder.Path() / "fifo.dpx";
  MakeFifo(fifo);
  const auto huge = folder.Path() / "huge.dpx";
  std::filesystem::copy_file(fileName, huge);
  std::filesystem::resize_file(huge, DHDECPMaxToolboxExportSize + 1);  // sparse: no disk space taken
  const struct {
    std::filesystem::path path;
    const char* reason;
  } cases[] = {
      {folder.Path(), "Not a regular file"},
      {fifo, "Not a regular file"},
      {folder.Path() / "missing.dpx", "No such file or directory"},
      {huge, "File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto untouched = OperatorsCopies();
    std::string failure;
    ASSERT_TRUE(EndsWithoutAWriter(fifo, [&] {
      failure = FailureOf([&] { ImportDHDECPToolboxFile(c.path.string(), untouched->Target(), NeverAsked); });
    }));
    EXPECT_NE(failure.find("\"" + c.path.string() + "\""), std::string::npos) << failure;
    EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
    EXPECT_EQ(untouched->Logics[0].Name, "Old logic 1");
  }
}
