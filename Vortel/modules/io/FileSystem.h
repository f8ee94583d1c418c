#pragma once
// File-system operations: io::BasicFileSystem on absolute paths, and the two rooted views that turn
// names relative to the application-data root and the cache root into absolute paths. Failures raise
// io::IOException with the path, the error number and the system's text.
#include "Vortel/modules/io/InputStream.h"
#include "Vortel/modules/io/OutputStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace io
{

struct DirEntry
{
    // Also the bits of an enumeration's type mask: 3 selects both.
    enum Type
    {
        File = 1,
        Directory = 2
    };

    std::string path; // relative to the enumerated folder, segments joined with "/"
    Type type = File;

    bool operator==(const DirEntry& other) const { return path == other.path && type == other.type; }
};

class BasicFileSystem
{
public:
    // Whether the path can be accessed; never raises.
    static bool exists(const std::string& path);
    static int64_t size(const std::string& path);
    // Whole seconds since the epoch.
    static int64_t modificationTime(const std::string& path);
    // Sets access and modification time to now, creating a missing file empty.
    static void touch(const std::string& path);
    // The mode bits; 0 for a missing path; raises for other stat errors.
    static unsigned fileMode(const std::string& path);
    static bool isDirectory(const std::string& path);
    static bool isFile(const std::string& path);
    // An existing entry of that name counts as success.
    static void makeDirectory(const std::string& path, bool parents);
    static void makeParentDirectories(const std::string& path);
    static void rename(const std::string& from, const std::string& to);
    // Removes a folder at the target first.
    static void renameReplacingDirectory(const std::string& from, const std::string& to);
    // A file (or symbolic link) is unlinked, a folder removed with its whole tree; anything else,
    // a missing path included, raises with ENOENT.
    static void remove(const std::string& path);
    // Breadth-first wildcard walk: the pattern's "/"-separated components are matched one folder level
    // each; with recursive set the whole pattern applies again below every subfolder. Keeps entries whose
    // type is in the mask; a folder that cannot be opened counts as empty.
    static std::vector<DirEntry> enumerate(const std::string& folder, const std::string& pattern,
                                           int typeMask, bool recursive);
};

// Names relative to the application-data root.
class AppDataFileSystem
{
public:
    static std::string abspath(const std::string& name);
    static lang::Ptr<InputStream> openInput(const std::string& name);
    static bool exists(const std::string& name);
    static bool isDirectory(const std::string& name);
    static void makeDirectory(const std::string& name, bool parents);
    static void remove(const std::string& name);
    static std::vector<DirEntry> enumerate(const std::string& folder, const std::string& pattern,
                                           int typeMask, bool recursive);
    // Replaces a folder at the target.
    static void rename(const std::string& from, const std::string& to);
    static std::string root();
};

// Names relative to the cache root; files it creates are excluded from backups.
class CacheFileSystem
{
public:
    static std::string abspath(const std::string& name);
    static lang::Ptr<InputStream> openInput(const std::string& name);
    // Creates the cache root when missing and, with makeParents, the file's folder; truncates.
    static lang::Ptr<OutputStream> openOutput(const std::string& name, bool makeParents);
    static bool isDirectory(const std::string& name);
    static bool isFile(const std::string& name);
    static int64_t size(const std::string& name);
    static int64_t modificationTime(const std::string& name);
    static void touch(const std::string& name);
    static void remove(const std::string& name);
    static std::vector<DirEntry> enumerate(const std::string& folder, const std::string& pattern,
                                           int typeMask, bool recursive);
    // A plain rename: an existing non-empty folder at the target makes it fail.
    static void rename(const std::string& from, const std::string& to);
    // Creates the cache root when missing, then the folder.
    static void makeDirectory(const std::string& name, bool parents = false);
};

// Marks the file as excluded from (or included in) the device's backups; kept as an extended attribute
// of the file. Raises io::IOException when the mark cannot be set.
void setExcludeFromBackupFlag_iOS(const std::string& path, bool exclude);
// Whether the file carries the mark.
bool getExcludeFromBackupFlag(const std::string& path);

} // namespace io
