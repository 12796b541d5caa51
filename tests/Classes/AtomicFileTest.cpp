/*
 * Runs WriteFileAtomically on real files and then looks at the disk: the content, the permission
 * bits, the group, the links and the number of directory entries left over. Each test works in
 * TempFolder directories of its own, and ReadFile and ModeOf fetch what the comparisons need. The
 * call takes a path, the content and an owner-only flag, and that flag matters just for files that
 * do not exist yet. The failure tests expect a std::runtime_error whose text names the file.
 */
#include "Classes/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"

namespace {

std::string ReadFile(const std::filesystem::path& iPath)
{
  // Binary mode keeps "\r\n" as written. A file that cannot be opened gives an empty string, not
  // an error.
  std::ifstream in(iPath, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

mode_t ModeOf(const std::filesystem::path& iPath)
{
  // The structure starts zeroed and the result of stat is not checked, so a missing file gives
  // mode 0, which matches no expected mode here.
  struct stat info {};
  ::stat(iPath.c_str(), &info);
  return info.st_mode & 0777;
}

}  // namespace

TEST(AtomicFile, ReplacesTheContentAndLeavesNoTemporaryFile)
{
  TempFolder folder;
  const auto file = folder.Path() / "config.json";
  WriteFileAtomically(file.string(), "first", true);
  // The second write finds the file already there and so takes the replacing path; the first one
  // creates it.
  WriteFileAtomically(file.string(), "second\r\n", true);

  EXPECT_EQ(ReadFile(file), "second\r\n");
  EXPECT_EQ(ModeOf(file), 0600u);
  // The empty braces are the end iterator, so this counts the folder's entries: 1 means
  // config.json alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(AtomicFile, WritesTheTargetOfASymbolicLinkAndKeepsTheLink)
{
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link -> target, relative to the folder
    bool targetExists;
  } cases[] = {
      {"absolute link into another folder", {{"config.json", "@synced/config.json"}}, true},
      {"relative link", {{"config.json", "synced/config.json"}}, true},
      {"chain of two links", {{"config.json", "middle.json"}, {"middle.json", "synced/config.json"}}, true},
      {"dangling link", {{"config.json", "synced/config.json"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    fs::create_directory(folder.Path() / "synced");
    const auto target = folder.Path() / "synced" / "config.json";
    if (c.targetExists) {
      std::ofstream(target) << "old";
      // Mode 0640 differs from the 0600 a new owner-only file gets, so the check below can tell a
      // kept mode from a fresh one.
      fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    }
    // A leading '@' asks for an absolute target: "@synced/config.json" becomes the folder's path
    // plus "synced/config.json". Other targets are stored as they stand and resolve from the
    // link's own folder.
    for (const auto& [link, linkTarget] : c.links)
      fs::create_symlink(linkTarget.starts_with('@') ? folder.Path() / linkTarget.substr(1) : fs::path(linkTarget),
                         folder.Path() / link);

    WriteFileAtomically((folder.Path() / "config.json").string(), "new", true);

    // is_symlink looks at the entry itself without following it, so a link replaced by a regular
    // file would show here.
    for (const auto& [link, linkTarget] : c.links)
      EXPECT_TRUE(fs::is_symlink(folder.Path() / link)) << link;
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ModeOf(target), c.targetExists ? 0640u : 0600u);  // the target's own mode, or a new file's
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path() / "synced"), {}), 1);  // no temporary file
    // One entry for each link plus the "synced" folder: the chain of two links gives 2 + 1 = 3.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), static_cast<long>(c.links.size()) + 1);
  }
}

TEST(AtomicFile, AReplacedFileKeepsItsModeAndANewFileGetsTheOneAskedFor)
{
  // The umask can be read only by setting it, so it is set to 0 and put back at once. With a umask
  // of 022 the new shared file is expected as 0666 & ~022 = 0644.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  const struct {
    const char* name;
    mode_t oldMode;  // 0: no file yet
    bool ownerOnly;
    mode_t expected;
  } cases[] = {
      {"file of the user only, written as a shared file", 0600, false, 0600},
      {"file the group may change, written as a user-only file", 0660, true, 0660},
      {"new user-only file", 0, true, 0600},
      {"new shared file", 0, false, 0666 & ~umask},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto file = folder.Path() / "out.xml";
    if (c.oldMode) {
      std::ofstream(file) << "old";
      // Unlike the creation mode of the stream, chmod is not cut down by the umask, so the file
      // has exactly oldMode.
      ASSERT_EQ(::chmod(file.c_str(), c.oldMode), 0);
    }
    WriteFileAtomically(file.string(), "new", c.ownerOnly);
    EXPECT_EQ(ReadFile(file), "new");
    EXPECT_EQ(ModeOf(file), c.expected);
  }
}

TEST(AtomicFile, AReplacedFileKeepsItsGroupWhereTheUserMaySetIt)
{
  // Root may give a file any group; anyone else one of the groups they belong to.
  gid_t otherGroup = ::getegid() + 4242;
  if (::geteuid() != 0) {
    // Called with size 0, getgroups only returns the count; the second call fills the list. A
    // result of -1 becomes 0, which leaves an empty list and skips the test.
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    // The list may contain the effective group too. That one proves nothing, since a new file
    // could get it anyway.
    const auto other = std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != ::getegid(); });
    if (other == groups.end())
      GTEST_SKIP() << "the user belongs to no second group";
    otherGroup = *other;
  }
  TempFolder folder;
  const auto file = folder.Path() / "out.xml";
  std::ofstream(file) << "old";
  // An owner of -1 leaves the owner unchanged.
  ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), otherGroup), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);

  WriteFileAtomically(file.string(), "new", true);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, otherGroup);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(AtomicFile, ALoopOfLinksFailsNamingTheFile)
{
  TempFolder folder;
  // The two links point at each other, a to b and b to a. Creating a link does not require its
  // target to exist.
  std::filesystem::create_symlink("b", folder.Path() / "a");
  std::filesystem::create_symlink("a", folder.Path() / "b");
  try {
    WriteFileAtomically((folder.Path() / "a").string(), "new", true);
    FAIL() << "writing through a loop of links succeeded";
  } catch (const std::runtime_error& e) {
    // The message must quote the path the caller passed, not a link met on the way.
    EXPECT_NE(std::string(e.what()).find("\"" + (folder.Path() / "a").string() + "\""), std::string::npos);
  }
  // The failed write must not have put a regular file in the link's place.
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "a"));
}

TEST(AtomicFile, FailsNamingTheFileAndKeepsTheOldContent)
{
  TempFolder folder;
  const auto file = folder.Path() / "kept.txt";
  WriteFileAtomically(file.string(), "old", false);

  try {
    WriteFileAtomically((folder.Path() / "no-such-folder" / "x.txt").string(), "new", false);
    FAIL() << "writing into a missing folder succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("x.txt"), std::string::npos);
  }
  EXPECT_EQ(ReadFile(file), "old");
}
