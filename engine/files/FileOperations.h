#pragma once
// Path-level file operations: each builds a FileSystemEntry for the path (made absolute first where noted)
// and answers true or false; nothing here throws.
#include "engine/files/FileSystemTypes.h"

#include <cstdint>
#include <set>
#include <string>

class FileSystemEntry;

// Absolute; the entry exists and is a directory.
bool DirectoryExists(const char* path);
// Absolute; the entry exists and is not a directory.
bool FileExists(const char* path);
bool IsPathAbsolute(const char* path);
std::string MakePathAbsolute(const char* path);
// Inserts the full path of each item of the folder (not recursive, filtered by EnumerateFlags); always true.
bool ListFolder(const char* path, uint32_t flags, std::set<std::string>& items);
// Reads the whole file (at most 2147483631 bytes); empties the text and answers false unless every byte was
// read.
bool ReadWholeFile(std::string& out, const char* path);
bool WriteWholeFile(const void* data, uint64_t size, const char* path);
bool DeletePath(const char* path, bool recursive);
// A file, or a folder with everything below it.
bool RemovePath(const char* path);
// Absolute; an existing entry answers whether it is a directory; otherwise creates one level and logs
// "CreateDirectory '%s' failed: %s\n" when that fails.
bool CreateDirectory(const char* path);
uint64_t GetPathSize(const char* path);
bool SetPathFlags(const char* path, uint32_t mask, uint32_t flags);
bool IsPathLocked(const char* path);
bool ReadFileRange(const char* path, void* buffer, uint64_t position, uint64_t size);
// Reads exactly `size` bytes at `offset` of the file. False, without reading, when the file cannot be
// opened or the range does not lie inside the file's real size (offset and size come from data files).
bool ReadFileRangeChecked(const char* path, void* buffer, uint64_t offset, uint64_t size);

// Creates the folder and every missing parent through the file system; true when the folder exists
// afterwards. An empty path counts as success.
bool MakeDirectoryTree(const char* path);
// For an existing directory, the sum of the sizes of every file below it; 0 for anything else.
uint64_t GetFolderSizeRecursive(const char* path);

// The forms the serialized-file code calls.
inline bool IsFileCreated(const char* path)
{
    return FileExists(path);
}
inline bool IsDirectoryCreated(const char* path)
{
    return DirectoryExists(path);
}
inline std::string ToAbsolutePath(const char* path)
{
    return MakePathAbsolute(path);
}
inline uint64_t GetFileLength(const char* path)
{
    return GetPathSize(path);
}
// Reads length bytes at offset; answers the bytes read (0 when the file cannot be opened).
uint64_t ReadFileBytes(const char* path, void* destination, uint64_t offset, uint64_t length);

// Copies the bytes of from into to through two accessors (64 KiB at a time); the local handler's own copy
// and the cross-handler copy both use it.
bool CopyFileThroughAccessors(FileSystemEntry& from, FileSystemEntry& to);
