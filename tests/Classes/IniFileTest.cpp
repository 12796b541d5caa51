/*
 * Checks how TIniFile parses, edits and stores ini text. Most tests work in memory: SetText takes
 * a document, the Read calls query it, the Write and Delete calls change it, and GetText shows the
 * exact bytes that result. The last two go through Load and UpdateFile on a temporary folder, with
 * Slurp reading the written bytes back. Expected texts are compared whole, so a changed blank
 * line, spacing or line break fails a test.
 */
#include "Classes/IniFile.h"

#include "TempFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Mixes what an edit has to leave alone: CRLF breaks, spaces around "=", comments, lines without
// "=", a padded section name and trailing spaces after a value.
const std::string PersonsLayout =
    "; written by hand\r\n"
    "stray line before any section\r\n"
    "\r\n"
    "[MainForm]\r\n"
    "Left = 10\r\n"
    "Top=20\r\n"
    "; a comment inside\r\n"
    "Maximized=1\r\n"
    "\r\n"
    "[StatusForm Desk 1]\r\n"
    "DisplayMode=Tree\r\n"
    "not a key\r\n"
    "\r\n"
    "[  Unknown Section  ]\r\n"
    "Whatever=kept as it is  \r\n";

std::string Slurp(const std::filesystem::path& iPath)
{
  // Binary mode and the stream buffer iterators bring back each byte, white space and line breaks
  // included.
  std::ifstream file(iPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(IniFile, KeepsAPersonsLayout)
{
  TIniFile ini;
  ini.SetText(PersonsLayout);
  EXPECT_EQ(ini.GetText(), PersonsLayout);
  // Section names are listed trimmed, while the text keeps the padding inside the brackets.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"MainForm", "StatusForm Desk 1", "Unknown Section"}));
  EXPECT_EQ(ini.ReadInteger("mainform", "LEFT", 0), 10);
  EXPECT_EQ(ini.ReadString("Unknown Section", "Whatever", ""), "kept as it is");
  EXPECT_EQ(ini.ReadSection("StatusForm Desk 1"), (std::vector<std::string>{"DisplayMode"}));
  EXPECT_FALSE(ini.ValueExists("StatusForm Desk 1", "not a key"));
}

TEST(IniFile, WritesChangesIntoTheLayout)
{
  TIniFile ini;
  ini.SetText(PersonsLayout);
  ini.WriteInteger("MainForm", "top", 25);            // rewritten in its own line, key as spelled
  // The new line goes before the blank line that closes the section, so the gap between sections
  // survives.
  ini.WriteInteger("MainForm", "Width", 800);         // after the section's last line
  ini.WriteBool("StatusForm Desk 1", "Extra", false);
  ini.WriteString("StatusForm Desk 2", "DisplayMode", "List");  // a new section at the end
  ini.DeleteKey("MainForm", "Maximized");
  ini.EraseSection("unknown section");
  // Added lines take the CRLF of the document. Erasing the last section removes its header and its
  // line, but leaves one blank line ahead of the new section.
  EXPECT_EQ(ini.GetText(),
            "; written by hand\r\n"
            "stray line before any section\r\n"
            "\r\n"
            "[MainForm]\r\n"
            "Left = 10\r\n"
            "Top=25\r\n"
            "; a comment inside\r\n"
            "Width=800\r\n"
            "\r\n"
            "[StatusForm Desk 1]\r\n"
            "DisplayMode=Tree\r\n"
            "not a key\r\n"
            "Extra=0\r\n"
            "\r\n"
            "[StatusForm Desk 2]\r\n"
            "DisplayMode=List\r\n");
}

TEST(IniFile, BuildsANewDocument)
{
  TIniFile ini;
  ini.WriteString("ConnectionConfig_DHDECP", "ActiveTab", "2");
  ini.WriteBool("MainForm", "Maximized", true);
  // Each line break character becomes one space, so "\r\n" leaves two. Otherwise the second line
  // would be read as a line of its own.
  ini.WriteString("MainForm", "Name", "line one\r\nline two");
  ini.WriteString("Status\nForm", "Key", "=value=");
  // A document built from nothing uses "\n" and puts a blank line between sections, but none after
  // the last.
  EXPECT_EQ(ini.GetText(),
            "[ConnectionConfig_DHDECP]\nActiveTab=2\n\n"
            "[MainForm]\nMaximized=1\nName=line one  line two\n\n"
            "[Status Form]\nKey==value=\n");
  TIniFile reread;
  reread.SetText(ini.GetText());
  EXPECT_EQ(reread.ReadString("Status Form", "Key", ""), "=value=");
  EXPECT_EQ(ini.ReadString("Status\nForm", " key ", ""), "=value=");  // found as it was written
  EXPECT_TRUE(reread.ReadBool("MainForm", "Maximized", false));
}

TEST(IniFile, ReadsOddInput)
{
  TIniFile ini;
  ini.SetText("\xEF\xBB\xBF\xEF\xBB\xBF" "key=before any section\r[Logic.Core1]\rA=1\r"
              "[logic.core1]\nA=2\nB=3\n[a]b]\nx=\n=no key\nlong=" +
              std::string(1 << 20, 'v') + "\n[]\nempty=name");
  // The second [logic.core1] joins the first despite its case, "[a]b]" is closed by its last
  // bracket, and "[]" is a section with an empty name.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Logic.Core1", "a]b", ""}));
  EXPECT_EQ(ini.ReadString("Logic.Core1", "A", ""), "1");  // the first of repeated keys counts
  EXPECT_EQ(ini.ReadSectionValues("LOGIC.CORE1"),
            (std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"A", "2"}, {"B", "3"}}));
  // Names are listed once, while ReadSectionValues above gives both A lines, gathered from the two
  // blocks.
  EXPECT_EQ(ini.ReadSection("Logic.Core1"), (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(ini.ValueExists("a]b", "x"));
  EXPECT_EQ(ini.ReadString("a]b", "", "default"), "no key");
  EXPECT_EQ(ini.ReadString("a]b", "long", "").size(), size_t{1} << 20);
  EXPECT_EQ(ini.ReadString("", "empty", ""), "name");
  EXPECT_EQ(ini.ReadString("nowhere", "key", "default"), "default");
}

TEST(IniFile, NumbersAndFlagsFallBackToTheirDefault)
{
  TIniFile ini;
  ini.SetText("[s]\nn=-12\np=+7\nbig=99999999999\ntext=12px\nempty=\nyes=5\nno=0\nword=true\n");
  EXPECT_EQ(ini.ReadInteger("s", "n", 1), -12);
  EXPECT_EQ(ini.ReadInteger("s", "p", 1), 7);
  // Text that is not wholly a number gives the default, as does 99999999999, which does not fit 32
  // bits.
  for (const char* key : {"big", "text", "empty", "missing"})
    EXPECT_EQ(ini.ReadInteger("s", key, 42), 42) << key;
  EXPECT_TRUE(ini.ReadBool("s", "yes", false));
  EXPECT_FALSE(ini.ReadBool("s", "no", true));
  // "true" is not a number, so the result follows the default, whichever it is.
  EXPECT_TRUE(ini.ReadBool("s", "word", true));
  EXPECT_FALSE(ini.ReadBool("s", "word", false));
}

TEST(IniFile, LoadsAndWritesItsFile)
{
  TempFolder folder;
  const auto path = folder.Path() / "Orvalix.ini";

  TIniFile ini(path.string());
  ini.Load();  // no file yet: an empty document
  EXPECT_TRUE(ini.ReadSections().empty());
  ini.WriteInteger("MainForm", "Left", 5);
  ini.UpdateFile();
  EXPECT_EQ(Slurp(path), "[MainForm]\nLeft=5\n");
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The mask drops the file type bits; what remains is read and write for the owner alone.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // The length has to be given because the text holds zero bytes. The temporary stream closes at
  // the end of the statement, so the bytes are in the file before Load opens it.
  std::ofstream(path, std::ios::binary) << std::string("\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\xC4\0", 18);
  TIniFile utf16(path.string());
  utf16.Load();
  EXPECT_EQ(utf16.ReadString("A", "k", ""), "\xC3\x84");

  std::ofstream(path, std::ios::binary) << "[A]\nk=caf\xE9\n";  // not UTF-8: one byte per character
  utf16.Load();
  EXPECT_EQ(utf16.ReadString("A", "k", ""), "caf\xC3\xA9");
}

TEST(IniFile, AFileThatCannotBeReadFailsAndLeavesTheDocumentEmpty)
{
  TempFolder folder;
  TIniFile ini(folder.Path().string());  // a folder, not a file
  // Filled first, so that the empty section list below proves the failed Load dropped the old
  // content.
  ini.SetText("[A]\nk=v\n");
  EXPECT_THROW(ini.Load(), std::runtime_error);
  EXPECT_TRUE(ini.ReadSections().empty());
  // The parent folder does not exist, and UpdateFile reports that by throwing.
  TIniFile unwritable((folder.Path() / "missing" / "Orvalix.ini").string());
  EXPECT_THROW(unwritable.UpdateFile(), std::runtime_error);
}
