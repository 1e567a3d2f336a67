#pragma once
// The operating system's file calls under Replacement, one definition in
// posix/ and one in win32/. Each failing call gives the system's reason in
// `error`. Internal to the platform library.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace platform::os {

enum class Creation { Created, NameTaken, Failed };

// Creates the file at `path` only when nothing stands there, open for writing
// through `file` in `mode` ("w" or "wb").
Creation CreateNewFile(const std::string& path, const char* mode, std::FILE*& file, std::string& error);

// Gives `file` the permissions of the file at `target` when one stands
// there: a replaced file stays as shared, or as private, as it was.
void KeepPermissions(const std::string& target, std::FILE* file);

// Puts what has been flushed from `file` on the disk.
bool SyncToDisk(std::FILE* file, std::string& error);

// Moves `from` over `to` in one step, replacing what stood there.
bool MoveOver(const std::string& from, const std::string& to, std::string& error);

// Puts the folder holding `path` on the disk, so that a move into it
// survives a power cut.
bool SyncFolderOf(const std::string& path, std::string& error);

// The names of the plain files in `folder` (no folders, no links) last
// written before `before`; none when the folder cannot be read.
std::vector<std::string> FilesWrittenBefore(const std::string& folder, std::chrono::system_clock::time_point before);

}  // namespace platform::os
