#pragma once

#include <sys/types.h>

#include <pthread.h>

#include <map>
#include <string>
#include <string_view>

// Names of the program's threads. The operating system keeps only 15 bytes of a thread's name, so
// the whole name is kept in a process-wide table by kernel thread ID as well, for crash reports.

// The first 15 bytes of a name, cut before a UTF-8 sequence that would not fit whole.
std::string OSThreadName(std::string_view iName);

// Names a running thread for debuggers (truncated) and enters the whole name into the table.
void NameThread(pthread_t iThread, pid_t iThreadID, const std::string& iName);

// Removes a thread from the table when it ends.
void ForgetThreadName(pid_t iThreadID);

// A copy of the table: kernel thread ID -> whole name.
std::map<pid_t, std::string> ThreadNameTable();

// The whole name of the calling thread, or an empty text for a thread that was never named.
std::string CurrentThreadName();

// For the crash report, which may run in a fatal-signal handler: hands each entry to iVisit without
// allocating and without blocking on the table's lock. False, and no entry visited, when the lock
// stays taken (by a thread that is itself stopped, for instance).
using TThreadNameVisitor = void (*)(void* iContext, pid_t iThreadID, std::string_view iName);
bool VisitThreadNamesWithoutBlocking(TThreadNameVisitor iVisit, void* iContext);
