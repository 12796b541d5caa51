#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Writes a whole file so that a crash never leaves it truncated: the content goes into a
// temporary file in the same folder, is flushed to disk and then renamed over the target. When the
// name is a symbolic link, the link stays and its target is written so (in the target's folder).
// A file that is replaced keeps its permissions, and its group where the user may set it (when
// not, the group gets no access, since the new group's members were not the old one's). A new
// file is readable and writable by the user only (mode 0600) with iOwnerOnly, otherwise it gets
// the usual mode that the umask allows. Fails with std::runtime_error naming the file.
void WriteFileAtomically(const std::string& iFilename, std::string_view iContent, bool iOwnerOnly);

// Removes what writes killed half-way left behind: the temporary files "." + name + ".XXXXXX" in
// iFolder of every name that iIsWrittenName accepts. Only regular files go; failures are ignored.
// Call it only while nothing else writes such a file.
void RemoveStaleTemporaryFiles(const std::filesystem::path& iFolder,
                               const std::function<bool(std::string_view iName)>& iIsWrittenName);
// The same for the one file iFilename, beside a symbolic link's target as the write puts them.
void RemoveStaleTemporaryFiles(const std::string& iFilename);

// A write beyond the process's file-size limit (ulimit -f) raises SIGXFSZ, whose default action
// ends the process. Ignored, such a write fails with "File too large" instead, an error that
// reaches the caller as any failed write does and leaves the file being replaced whole. Called
// once at start, before any thread.
void LetWritesBeyondTheFileSizeLimitFail();
