// System.IO: File, Path, Directory and the I/O exceptions. Paths are managed strings (UTF-8 on
// disk, '/' separators). Failures raise FileNotFoundException, DirectoryNotFoundException,
// UnauthorizedAccessException or IOException carrying the path.
#pragma once

#include "platform/runtime/Corlib.h"

namespace rt
{

struct Encoding;

struct IOException : SystemException
{
};
struct FileNotFoundException : IOException
{
};
struct DirectoryNotFoundException : IOException
{
};
struct EndOfStreamException : IOException
{
};
struct UnauthorizedAccessException : SystemException
{
};

// System.IO.FileStream opened for reading (File::OpenRead): reads from the current position; Dispose
// closes the file (reads after it raise ObjectDisposedException).
struct FileStream : Object
{
    int32_t m_fd;     // "_fd": -1 once closed
    int64_t m_length; // "_length"

    int32_t Read(Array<uint8_t>* buffer, int32_t offset, int32_t count); // 0 at the end
    int64_t get_Length() { return m_length; }
    void Close();
    void Dispose() { Close(); }
    static Class* RtInstantiate();
};

namespace File
{
bool Exists(String* path);
FileStream* OpenRead(String* path); // an existing regular file (not a directory)
Array<uint8_t>* ReadAllBytes(String* path);
void WriteAllBytes(String* path, Array<uint8_t>* bytes);
// Reads with byte-order-mark detection (UTF-8 when none, or `encoding`).
String* ReadAllText(String* path, Encoding* encoding = nullptr);
// Writes UTF-8 without a byte-order mark unless an encoding with a preamble is given.
void WriteAllText(String* path, String* contents, Encoding* encoding = nullptr);
void AppendAllText(String* path, String* contents);
Array<String*>* ReadAllLines(String* path);
void Delete(String* path); // a missing file is no error; a missing directory is
void Copy(String* source, String* destination, bool overwrite = false);
void Move(String* source, String* destination); // destination must not exist
// Replaces `destination` with `source` in one step; the old destination is kept under
// `backup` (null: not kept). Source and destination must exist.
void Replace(String* source, String* destination, String* backup);
// Replace for files that must survive a crash or power loss: the source's data is flushed to disk
// first, the old destination (when there is one) gets `backup` as a second name (null: not kept),
// the source is renamed onto the destination and the folder's entries are flushed. A missing
// destination is no error (the source is renamed onto it). At every moment the destination name
// holds either the old or the new content.
void ReplaceDurable(String* source, String* destination, String* backup);
// Writes `bytes` to a temporary of this call's own beside `path` ("<path>.tmp." and six random
// letters or digits, created exclusively, so two writers of one path never share one), flushes it to
// disk, keeps the old file under `backup` as ReplaceDurable does (null: not kept), renames it onto
// `path` and flushes the folder. A failed save removes its temporary and leaves `path` as it was; of two
// writers of one path, the one that renames last leaves its whole file.
void WriteAllBytesDurable(String* path, Array<uint8_t>* bytes, String* backup = nullptr);
// Copies `source` to a temporary of its own beside `destination` (as WriteAllBytesDurable), flushes
// it, renames it onto `destination` (replacing it) and flushes the folder: the destination is never
// seen half written.
void CopyDurable(String* source, String* destination);
// Renames `source` onto `destination` (replacing it) and flushes the folder.
void MoveDurable(String* source, String* destination);
int64_t GetLength(String* path);
} // namespace File

namespace Path
{
inline constexpr char16_t DirectorySeparatorChar = u'/';
inline constexpr char16_t AltDirectorySeparatorChar = u'\\';
String* Combine(String* a, String* b); // b when it is rooted
String* Combine(String* a, String* b, String* c);
String* GetFileName(String* path);
String* GetFileNameWithoutExtension(String* path);
String* GetExtension(String* path);     // with the dot; "" when none
String* GetDirectoryName(String* path); // null for a root or null path
String* ChangeExtension(String* path, String* extension);
bool HasExtension(String* path);
bool IsPathRooted(String* path);
String* GetFullPath(String* path);
String* GetTempPath(); // with a trailing separator
Array<char16_t>* GetInvalidFileNameChars();
Array<char16_t>* GetInvalidPathChars();
} // namespace Path

namespace Directory
{
bool Exists(String* path);
void CreateDirectory(String* path); // with missing parents; an existing one is no error
void Delete(String* path, bool recursive = false);
// Entries matching a pattern of '*' and '?' (null: "*"), sorted by name, as full paths
// (path combined with the name).
Array<String*>* GetFiles(String* path, String* searchPattern = nullptr);
Array<String*>* GetDirectories(String* path, String* searchPattern = nullptr);
void Move(String* source, String* destination);
} // namespace Directory

// Registers the I/O exception classes (part of RegisterClassLibrary).
void RegisterFileClasses();

} // namespace rt
