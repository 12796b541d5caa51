#include "Classes/ThreadNames.h"

#include <unistd.h>

#include <mutex>

#include "Classes/CrashReportWriter.h"

namespace {

constexpr size_t MaxOSThreadNameBytes = 15;  // the kernel's limit of 16 bytes includes the terminator

// Never destroyed: a thread that ends while the process exits may still remove its entry.
struct TNameTable {
  std::mutex Lock;
  std::map<pid_t, std::string> Names;
};

TNameTable& Table()
{
  static TNameTable* table = new TNameTable;
  return *table;
}

bool IsContinuationByte(char iByte)
{
  return (static_cast<unsigned char>(iByte) & 0xC0) == 0x80;
}

}  // namespace

std::string OSThreadName(std::string_view iName)
{
  if (iName.size() <= MaxOSThreadNameBytes)
    return std::string(iName);
  size_t length = MaxOSThreadNameBytes;
  while (length > 0 && IsContinuationByte(iName[length]))
    --length;
  return std::string(iName.substr(0, length));
}

void NameThread(pthread_t iThread, pid_t iThreadID, const std::string& iName)
{
  // Fails only for a thread that has already ended; its table entry is removed by then anyway.
  ::pthread_setname_np(iThread, OSThreadName(iName).c_str());
  std::lock_guard lock(Table().Lock);
  Table().Names.insert_or_assign(iThreadID, iName);
}

void ForgetThreadName(pid_t iThreadID)
{
  std::lock_guard lock(Table().Lock);
  Table().Names.erase(iThreadID);
}

std::map<pid_t, std::string> ThreadNameTable()
{
  std::lock_guard lock(Table().Lock);
  return Table().Names;
}

std::string CurrentThreadName()
{
  const pid_t self = ::gettid();
  std::lock_guard lock(Table().Lock);
  const auto found = Table().Names.find(self);
  return found == Table().Names.end() ? std::string() : found->second;
}

bool VisitThreadNamesWithoutBlocking(TThreadNameVisitor iVisit, void* iContext)
{
  if (!TryLockBriefly(Table().Lock))
    return false;
  std::lock_guard lock(Table().Lock, std::adopt_lock);
  for (const auto& [threadID, name] : Table().Names)
    iVisit(iContext, threadID, name);
  return true;
}
