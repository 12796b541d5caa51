#include "Classes/ReadFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FailureOf.h"
#include "Fifo.h"
#include "TempFolder.h"

namespace {

// The bytes this thread has asked the kernel to read so far ("rchar" of /proc/thread-self/io).
long long BytesThisThreadRead()
{
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:")
      return value;
  return -1;
}

}  // namespace

TEST(ReadWholeFile, ReadsARegularFileUpToItsLimitAndRefusesWhatItMustNot)
{
  TempFolder folder;
  const auto text = folder.Path() / "text";
  std::ofstream(text, std::ios::binary) << std::string("a\0b\r\n", 5);
  const auto fifo = folder.Path() / "fifo";
  MakeFifo(fifo);

  EXPECT_EQ(ReadWholeFile(text.string()), std::string("a\0b\r\n", 5));
  EXPECT_EQ(ReadWholeFile(text.string(), 5), std::string("a\0b\r\n", 5));

  const struct {
    std::filesystem::path path;
    size_t limit;
    const char* reason;
  } refusals[] = {
      {text, 4, "File too large"},
      {folder.Path(), 100, "Not a regular file"},
      {fifo, 100, "Not a regular file"},
      {folder.Path() / "missing", 100, "No such file or directory"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.path.string());
    std::string failure;
    ASSERT_TRUE(EndsWithoutAWriter(fifo, [&] { failure = FailureOf([&] { ReadWholeFile(r.path.string(), r.limit); }); }));
    EXPECT_NE(failure.find("\"" + r.path.string() + "\""), std::string::npos) << failure;
    EXPECT_NE(failure.find(r.reason), std::string::npos) << failure;
  }
}

TEST(ReadWholeFile, RefusesAFileLargerThanItsLimitWithoutReadingIt)
{
  TempFolder folder;
  const auto huge = folder.Path() / "huge";
  std::ofstream(huge).close();
  constexpr size_t limit = 64 << 20;
  std::filesystem::resize_file(huge, limit + 1);  // sparse: no disk space taken

  const long long before = BytesThisThreadRead();
  ASSERT_GE(before, 0) << "/proc/thread-self/io cannot be read";
  const std::string failure = FailureOf([&] { ReadWholeFile(huge.string(), limit); });
  EXPECT_NE(failure.find("File too large"), std::string::npos) << failure;
  // Only the few bytes of /proc/thread-self/io itself, not the file.
  EXPECT_LT(BytesThisThreadRead() - before, 65536);
}
