#pragma once
// The records and enumerations shared by every file-system handler: errors, open modes, seek origins,
// path flags, enumeration filters, file times and the enumeration record.
#include <cstddef>
#include <cstdint>

template <typename T, size_t kAlign> class dynamic_array;

// Longest path an entry or an enumeration record holds (the buffers have one more byte for the NUL).
constexpr size_t kMaxFilePathLength = 1039;
constexpr size_t kFilePathBufferSize = kMaxFilePathLength + 1;

// The outcome of the last failing operation on an entry.
enum FileSystemError : int32_t
{
    kFileSystemErrorNone = 0,
    kFileSystemErrorNotFound = 1,
    kFileSystemErrorAccessDenied = 9,
    kFileSystemErrorDifferentFileSystems = 10,
    kFileSystemErrorUnknown = 14,
    kFileSystemErrorNotSupported = 15,
};

enum FileOpenMode : int32_t
{
    kFileOpenRead = 0,
    kFileOpenWrite = 1,     // create or truncate
    kFileOpenReadWrite = 2, // open an existing file, creating it when missing
    kFileOpenAppend = 3,    // create if missing, position at the end
};

// Seek origins; any other value counts as kFileOriginBegin.
enum FileOrigin : int32_t
{
    kFileOriginBegin = 1,
    kFileOriginCurrent = 2,
    kFileOriginEnd = 3,
};

// Bits of SetFlags (a mask selects the bits to change, a flags word gives their values).
enum : uint32_t
{
    kFileFlagTemporary = 1u << 0,
    kFileFlagHidden = 1u << 1,
    kFileFlagDontBackup = 1u << 3,
};

// Filter bits of Enumerate; 0 keeps everything.
enum : uint32_t
{
    kEnumerateSkipHiddenFiles = 0x2,
    kEnumerateSkipHiddenDirectories = 0x4,
    kEnumerateSkipFiles = 0x8,
    kEnumerateSkipDirectories = 0x10,
    kEnumerateSkipDotCvsAndTilde = 0x20,
    kEnumerateSkipTmpFiles = 0x40,
};

// Advisory-lock operations of Lock (the POSIX flock numbers).
enum : int32_t
{
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

// Flags of FileSystemEntry::Copy and FileSystemEntry::Move (the move passes its flags on to its copy).
enum : uint32_t
{
    kFileCopyDeleteDestination = 1u << 0, // the copy deletes the destination first
    kFileMoveReplaceWithBackup = 2u,      // low two bits equal to 2: keep the replaced destination as ".bak"
    kFileCopySkipWhenSourceExists = 1u << 2,
};

// One 64-bit value from POSIX seconds: bits 32-63 hold the low 32 bits of the seconds, bits 0-15 bits 32-47.
struct FileTime
{
    uint64_t value = 0;

    static FileTime FromSeconds(int64_t seconds)
    {
        const uint64_t s = (uint64_t)seconds;
        FileTime t;
        t.value = ((s & 0xFFFFFFFFull) << 32) | ((s >> 32) & 0xFFFFull);
        return t;
    }
    int64_t ToSeconds() const { return (int64_t)((value >> 32) | ((value & 0xFFFFull) << 32)); }
    bool IsZero() const { return value == 0; }
};

inline bool operator==(const FileTime& a, const FileTime& b)
{
    return a.value == b.value;
}

// One item of the list Enumerate fills.
struct FileEntryInfo
{
    char path[kFilePathBufferSize];
    FileTime modificationTime;
    bool isDirectory;
    bool isSymbolicLink;
    bool isHidden;
    // The full path did not fit and was cut: the record must not be used to reach the item.
    bool isPathTruncated;
};

typedef dynamic_array<FileEntryInfo, alignof(FileEntryInfo)> FileEntryInfoList;

// Copies at most kMaxFilePathLength characters and the NUL; answers whether the text had to be cut.
bool CopyFilePath(char* destination, const char* source);
