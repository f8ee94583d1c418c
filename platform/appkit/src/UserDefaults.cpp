/*
 * Keeps key-value settings in a line-based text file and looks up settings and resource files in
 * an application bundle. Reads consult unsaved changes first, then the parsed file, then
 * registered fallback values; changes collect in memory until Synchronize merges them into the
 * file. That save holds a lock file, rereads the store, and replaces it by renaming a finished
 * temporary over it. Bundle reads its Info.txt through the same parser and value conversion.
 * UserDefaults guards its state with one mutex per object, while the main bundle pointer has a
 * global one.
 */
#include "platform/appkit/Facts.h"
#include "platform/appkit/FileStamp.h"
#include "platform/appkit/PercentEscapes.h"

#include <dirent.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace ak
{
const char* const kAppleLanguagesKey = "AppleLanguages";

// The store's records are named (not file-local) because UserDefaults::Impl, a member of the public
// class, holds them.
namespace defaults_detail
{
const char kStoreFileName[] = "torvo.defaults";
// The leading '#' makes ParseText skip this line when the store is read back.
const char kStoreHeader[] = "# torvo user defaults\n";

// One stored entry as it stands in the file: a type letter string and the unescaped value text.
struct RawEntry
{
    std::string type;
    std::string text;
    // Synchronize compares whole maps of entries with this to tell whether a save would change
    // anything.
    bool operator==(const RawEntry&) const = default;
};

// Keeps every entry on one physical line and keeps '=' inside a key apart from the separator. Key
// "a=b" with the two-line string "x", "y" is stored as a\=b=s:x\ny, where \n is a backslash and a
// letter.
void AppendEscaped(std::string& out, const std::string& text)
{
    for (char c : text)
    {
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '=':
            out += "\\=";
            break;
        default:
            out += c;
            break;
        }
    }
}

// Undoes AppendEscaped from pos up to an unescaped stop character and leaves pos just past it.
// With a stop character, true means it was found; with '\0' the rest of the line is taken and the
// result is true. An unknown escape yields the character itself, and a lone backslash at the end
// of the line is kept.
bool ReadEscaped(const std::string& line, size_t& pos, char stop, std::string& out)
{
    while (pos < line.size())
    {
        const char c = line[pos++];
        if (c == '\\' && pos < line.size())
        {
            const char e = line[pos++];
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        }
        else if (stop != '\0' && c == stop)
            return true;
        else
            out += c;
    }
    return stop == '\0';
}

// Adds to entries without clearing them, and a later line for the same key replaces an earlier
// one. Lines that do not have the form key=type:text are skipped, so one bad line does not cost
// the rest of the file.
void ParseText(const std::string& text, std::map<std::string, RawEntry>& entries)
{
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        // For a last line without a newline, end is text.size(), so start moves past the size and
        // the loop ends.
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        size_t pos = 0;
        std::string key;
        if (!ReadEscaped(line, pos, '=', key) || key.empty())
            continue;
        // Searching from pos, just after the '=', lets a key contain ':' without being split
        // there. The first colon ends the type, so later colons belong to the value.
        const size_t colon = line.find(':', pos);
        if (colon == std::string::npos || colon == pos)
            continue;
        RawEntry entry;
        entry.type = line.substr(pos, colon - pos);
        bool valid = true;
        // Any run of lowercase letters passes, including types ToValue does not know. Such entries
        // stay in the map and FormatText writes them back, so a save preserves them.
        for (char c : entry.type)
            if (c < 'a' || c > 'z')
                valid = false;
        if (!valid)
            continue;
        pos = colon + 1;
        ReadEscaped(line, pos, '\0', entry.text);
        entries[key] = std::move(entry);
    }
}

// The map is ordered by key, so equal contents give identical text.
std::string FormatText(const std::map<std::string, RawEntry>& entries)
{
    std::string text = kStoreHeader;
    for (const auto& [key, entry] : entries)
    {
        // A key starting with '#' would make its line look like a comment to ParseText. The added
        // backslash prevents that, and ReadEscaped drops it again: "#x" is written as \#x and read
        // as "#x".
        if (key[0] == '#')
            text += '\\';
        AppendEscaped(text, key);
        text += '=';
        text += entry.type;
        text += ':';
        AppendEscaped(text, entry.text);
        text += '\n';
    }
    return text;
}

// Array items are joined with newlines, so a newline inside an item must be encoded. '%' is
// encoded too, so that an item holding the literal text "%0A" survives: it becomes "%250A" and
// reads back unchanged.
std::string PercentEscapeItem(const std::string& item)
{
    std::string out;
    for (char c : item)
    {
        if (c == '%')
            out += "%25";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

// Accepts both cases; -1 marks a character that is not a hex digit.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes any %XX pair, not just the two that PercentEscapeItem produces: "%41" gives 4 * 16 + 1 =
// 65, the letter A. A '%' without two hex digits after it is copied as it stands, so "100%" stays
// "100%".
std::string PercentUnescapeItem(const std::string& item)
{
    std::string out;
    for (size_t i = 0; i < item.size(); ++i)
    {
        if (item[i] == '%' && i + 2 < item.size() && HexDigit(item[i + 1]) >= 0 && HexDigit(item[i + 2]) >= 0)
        {
            out += (char)(HexDigit(item[i + 1]) * 16 + HexDigit(item[i + 2]));
            i += 2;
        }
        else
            out += item[i];
    }
    return out;
}

// The value of a raw entry; None for unknown types and malformed numbers.
Value ToValue(const RawEntry& e)
{
    if (e.type == "s")
        return Value(e.text);
    if (e.type == "i")
    {
        if (e.text.empty())
            return Value();
        char* end = nullptr;
        // strtoll sets errno on overflow but does not reset it on success, so an old ERANGE would
        // otherwise reject a good number.
        errno = 0;
        const long long v = std::strtoll(e.text.c_str(), &end, 10);
        // Text left after the digits, as in "12x", or a number outside the range makes the whole
        // entry None instead of a truncated value.
        if (*end != '\0' || errno == ERANGE)
            return Value();
        return Value((int64_t)v);
    }
    if (e.type == "r")
    {
        if (e.text.empty())
            return Value();
        char* end = nullptr;
        const double v = std::strtod(e.text.c_str(), &end);
        if (*end != '\0')
            return Value();
        return Value(v);
    }
    if (e.type == "b")
    {
        if (e.text == "1")
            return Value(true);
        if (e.text == "0")
            return Value(false);
        return Value();
    }
    if (e.type == "a")
    {
        Value array = Value::Array();
        // Empty text means an array without items; the loop below would produce one empty string
        // from it.
        if (e.text.empty())
            return array;
        size_t start = 0;
        while (true)
        {
            const size_t end = e.text.find('\n', start);
            // For the last item end is npos, and substr cuts the huge count down to what remains.
            // "a\nb" gives "a" from 0 to 1, then "b" from 2 to the end.
            array.Append(Value(PercentUnescapeItem(e.text.substr(start, end - start))));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return array;
    }
    return Value();
}

// The raw entry of a value; nullopt for kinds the file cannot hold.
std::optional<RawEntry> FromValue(const Value& v)
{
    // Large enough for both formats: an int64 needs at most 20 characters and a double at 17
    // digits about 24, plus the terminator.
    char buffer[64];
    switch (v.GetKind())
    {
    case Value::Kind::String:
        return RawEntry{"s", v.AsString()};
    case Value::Kind::Integer:
        std::snprintf(buffer, sizeof(buffer), "%lld", (long long)v.AsInteger());
        return RawEntry{"i", buffer};
    case Value::Kind::Real:
        // Seventeen significant digits are enough for strtod to recover exactly the same double;
        // 0.1 is stored as 0.10000000000000001.
        std::snprintf(buffer, sizeof(buffer), "%.17g", v.AsReal());
        return RawEntry{"r", buffer};
    case Value::Kind::Bool:
        return RawEntry{"b", v.AsBool() ? "1" : "0"};
    case Value::Kind::Array:
    {
        std::string text;
        for (size_t i = 0; i < v.Items().size(); ++i)
        {
            // The text form has no place for item types, so one item that is not a string makes
            // the whole array unstorable.
            if (!v.Items()[i].IsString())
                return std::nullopt;
            if (i != 0)
                text += '\n';
            text += PercentEscapeItem(v.Items()[i].AsString());
        }
        // An array of one empty string and an empty array would read back alike; the first is refused.
        if (v.Items().size() == 1 && v.Items()[0].AsString().empty())
            return std::nullopt;
        return RawEntry{"a", text};
    }
    default:
        return std::nullopt;
    }
}

// Appends to text, so callers pass an empty string. A file that cannot be opened gives false and
// leaves text alone.
bool ReadFile(const std::string& path, std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) != 0)
        text.append(buffer, n);
    std::fclose(file);
    return true;
}

// Makes each missing parent in turn, like mkdir -p. For "/a/b" the prefixes are "" (skipped), "/a"
// and "/a/b".
bool CreateFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    while (pos <= folder.size())
    {
        size_t next = folder.find('/', pos);
        if (next == std::string::npos)
            next = folder.size();
        partial = folder.substr(0, next);
        // EEXIST is accepted because parents usually exist already and another process may create
        // one at the same moment.
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        pos = next + 1;
    }
    // mkdir also reports EEXIST when the name belongs to a regular file, so the final path is
    // checked to be a folder.
    struct stat st;
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// write may take fewer bytes than asked or be interrupted by a signal, so it is repeated until
// nothing is left. On failure errno still holds the cause for WriteAtomically.
bool WriteAll(int fd, const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left != 0)
    {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= (size_t)n;
    }
    return true;
}

constexpr size_t kTemporarySuffixLength = 6; // the XXXXXX that mkstemp replaces

std::string FolderOf(const std::string& path)
{
    // "torvo.defaults" gives ".", "/x" gives "/", and "/a/x" gives "/a". The root needs its own
    // case because cutting at slash 0 would leave an empty string.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The temporaries of a store are named "." + its file name + "." + six characters: ".torvo.defaults.a1B2c3".
std::string TemporaryPrefix(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return "." + (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
}

// Removes the temporaries of earlier saves of this store that were killed between mkstemp and rename.
// Runs under the store's lock file, so no other cooperating writer has one of them in progress.
void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        // The exact length limits the match to names mkstemp could have made: for prefix
        // ".torvo.defaults." that is 16 + 6 = 22 characters. The lock file has no leading dot and
        // does not match.
        if (name.size() == prefix.size() + kTemporarySuffixLength && name.compare(0, prefix.size(), prefix) == 0)
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

// Forces the folder's entries (a rename just made) to stable storage. File systems that cannot sync a
// folder count as success.
std::string SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::string("could not open folder ") + folder + ": " + std::strerror(errno);
    std::string error;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        error = std::string("could not sync folder ") + folder + ": " + std::strerror(errno);
    ::close(fd);
    return error;
}

// Writes text next to path, forces it to disk and renames it into place; answers an error text, empty on
// success.
std::string WriteAtomically(const std::string& path, const std::string& text)
{
    // The temporary goes into the store's own folder because rename cannot move a file between
    // file systems.
    const std::string folder = FolderOf(path);
    const std::string prefix = TemporaryPrefix(path);
    RemoveStaleTemporaries(folder, prefix);
    std::string temp = folder + "/" + prefix + "XXXXXX";
    // mkstemp replaces the X's inside temp itself, so temp names the real file afterwards. The
    // file is created readable and writable by its owner alone, and the store takes on that mode
    // through the rename.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return std::strerror(errno);
    // The data is synced before the rename; otherwise a crash could leave the store's name
    // pointing at a file whose contents never reached the disk.
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    // Saved at once because close may overwrite errno; it is used just when the write or sync
    // failed.
    const int writeError = errno;
    if (::close(fd) != 0 || !written)
    {
        ::unlink(temp.c_str());
        return std::strerror(written ? errno : writeError);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0)
    {
        const int error = errno;
        ::unlink(temp.c_str());
        return std::strerror(error);
    }
    // The rename has already taken effect here, so an error from this step means the new contents
    // are in place but not confirmed as durable.
    return SyncFolder(folder);
}

// Holds an exclusive flock on the store's lock file for the life of the object. Without a lock file (its
// folder cannot be made) the save goes on unlocked and fails on its own.
class StoreFileLock
{
public:
    explicit StoreFileLock(const std::string& storePath)
    {
        // The lock sits on a separate file because each save replaces the store itself: a lock on
        // the old store file would not hold back a writer that opens the new one. The lock file is
        // left in place after use.
        const std::string lockPath = storePath + ".lock";
        m_Fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_Fd < 0)
            return;
        // Waits until the current holder releases the lock; a signal during the wait just starts
        // it again.
        while (::flock(m_Fd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
    }
    ~StoreFileLock()
    {
        if (m_Fd < 0)
            return;
        // Unlocked explicitly: a process forked meanwhile shares the open file and would keep the lock.
        ::flock(m_Fd, LOCK_UN);
        ::close(m_Fd);
    }
    // A copy would unlock and close the same descriptor a second time.
    StoreFileLock(const StoreFileLock&) = delete;
    StoreFileLock& operator=(const StoreFileLock&) = delete;

private:
    // Stays negative when the lock file could not be opened, and the destructor then does nothing.
    int m_Fd = -1;
};

// An empty result, when there is no preferences folder, turns the store into one that lives in
// memory.
std::string StandardPath()
{
    const std::string folder = SearchPathForDirectory(SearchPathDirectory::Preferences);
    return folder.empty() ? std::string() : folder + "/" + kStoreFileName;
}
} // namespace defaults_detail

// Gives code outside defaults_detail the same decoding that array items get.
std::string PercentUnescape(const std::string& text)
{
    return defaults_detail::PercentUnescapeItem(text);
}
using namespace defaults_detail;

struct UserDefaults::Impl
{
    // Refresh and Lookup do not lock; their callers hold this mutex. It is mutable, like the
    // cached file state, because const readers lock it and may reload the file.
    mutable std::mutex mutex;
    std::string path;
    // False forces the next Refresh to read the file whatever the stamp says.
    mutable bool loaded = false;
    mutable ak::FileStamp stamp;
    // The entries as last read or saved. With an empty path this map is itself the store.
    mutable std::map<std::string, RawEntry> file;
    std::map<std::string, std::optional<RawEntry>> pending; // nullopt: removed
    // Fallback values for keys without a stored entry. They are not written to the file.
    Value registration = Value::Dictionary();
    std::string lastError;

    // Reads the file again when it changed on disk since it was last read.
    void Refresh() const
    {
        if (path.empty())
        {
            // Without a path the file map must not be cleared, since Synchronize keeps the saved
            // values there.
            loaded = true;
            return;
        }
        const ak::FileStamp now = ak::FileStampOf(path);
        if (loaded && now == stamp)
            return;
        loaded = true;
        // The stamp is taken before the read. If the file is replaced in between, the recorded
        // stamp belongs to the older file, so the next call can notice the difference.
        stamp = now;
        // Cleared even when the file is gone, so deleting the store drops its entries here as
        // well.
        file.clear();
        std::string text;
        if (now.exists && ReadFile(path, text))
            ParseText(text, file);
    }

    // Unsaved changes hide the file: a pending removal gives nullptr even if the file still has
    // the key. The pointer leads into one of the maps, so it must be used before the mutex is
    // released.
    const RawEntry* Lookup(const std::string& key) const
    {
        auto p = pending.find(key);
        if (p != pending.end())
            return p->second ? &*p->second : nullptr;
        auto f = file.find(key);
        return f != file.end() ? &f->second : nullptr;
    }
};

UserDefaults::UserDefaults(std::string path) : m_Impl(std::make_unique<Impl>())
{
    m_Impl->path = std::move(path);
}

// Defined here, where Impl is complete, as unique_ptr needs for deleting it. Changes not yet
// synchronized are dropped.
UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::Standard()
{
    // Built on first use, and the language makes that initialization thread-safe.
    static UserDefaults standard(StandardPath());
    return standard;
}

void UserDefaults::ResetStandardForTests()
{
    SetStandardPathForTests(StandardPath());
}

void UserDefaults::SetStandardPathForTests(const std::string& path)
{
    // Resets the existing object in place, so references obtained from Standard stay valid. The
    // old stamp can remain because loaded is set to false.
    Impl& impl = *Standard().m_Impl;
    std::lock_guard<std::mutex> lock(impl.mutex);
    impl.path = path;
    impl.loaded = false;
    impl.file.clear();
    impl.pending.clear();
    impl.registration = Value::Dictionary();
    impl.lastError.clear();
}

std::string UserDefaults::Path() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->path;
}

Value UserDefaults::ObjectForKey(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Refresh();
    if (const RawEntry* e = m_Impl->Lookup(key))
        return ToValue(*e);
    if (const Value* r = m_Impl->registration.Find(key))
        return *r;
    return Value();
}

// Records the change in memory; disk is touched by Synchronize. False means an empty key or a
// value the file format cannot hold, and an earlier pending change for that key then stays.
bool UserDefaults::SetObject(const std::string& key, const Value& value)
{
    if (key.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    if (value.IsNone())
    {
        // The removal is recorded rather than the pending entry erased, because it has to hide the
        // file's entry now and delete it at the next save.
        m_Impl->pending[key] = std::nullopt;
        return true;
    }
    std::optional<RawEntry> raw = FromValue(value);
    if (!raw)
        return false;
    m_Impl->pending[key] = std::move(raw);
    return true;
}

void UserDefaults::RemoveObject(const std::string& key)
{
    SetObject(key, Value());
}

// Layers the sources from weakest to strongest: registered values, then the file, then pending
// changes.
Value UserDefaults::DictionaryRepresentation() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->Refresh();
    std::map<std::string, Value> merged;
    const Value& reg = m_Impl->registration;
    for (size_t i = 0; i < reg.Keys().size(); ++i)
        merged[reg.Keys()[i]] = reg.Items()[i];
    for (const auto& [key, entry] : m_Impl->file)
    {
        // Keys with a pending change are left to the next loop, so an outdated file value cannot
        // show through a removal.
        if (m_Impl->pending.count(key) == 0)
        {
            Value v = ToValue(entry);
            if (!v.IsNone())
                merged[key] = std::move(v);
        }
    }
    for (const auto& [key, entry] : m_Impl->pending)
    {
        // A pending removal uncovers the registered value. With 1 registered, 2 in the file and a
        // removal pending, the key reads as 1; without a registration it disappears.
        if (entry)
            merged[key] = ToValue(*entry);
        else if (reg.Find(key) == nullptr)
            merged.erase(key);
        else
            merged[key] = *reg.Find(key);
    }
    Value out = Value::Dictionary();
    for (auto& [key, v] : merged)
        out.Set(key, std::move(v));
    return out;
}

// Merges into earlier registrations: a repeated key takes the new value and other keys stay.
void UserDefaults::RegisterDefaults(const Value& dictionary)
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    for (size_t i = 0; i < dictionary.Keys().size(); ++i)
        m_Impl->registration.Set(dictionary.Keys()[i], dictionary.Items()[i]);
}

// The mutex is held during all disk work, so other threads using this object wait for the save. On
// a false result the pending changes are kept for another attempt and LastError has the reason.
bool UserDefaults::Synchronize()
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    Impl& impl = *m_Impl;
    impl.Refresh();
    if (impl.pending.empty())
        return true;
    if (impl.path.empty())
    {
        for (auto& [key, entry] : impl.pending)
        {
            if (entry)
                impl.file[key] = *entry;
            else
                impl.file.erase(key);
        }
        impl.pending.clear();
        return true;
    }
    // The folder has to exist before the lock is taken, because the lock file is created in it.
    if (!CreateFolders(FolderOf(impl.path)))
    {
        impl.lastError = "could not create " + FolderOf(impl.path);
        return false;
    }
    // Read, merge and write under the lock file: keys that other writers saved meanwhile survive.
    StoreFileLock fileLock(impl.path);
    // Another writer may have saved before the lock was obtained, so the file is read again
    // regardless of its stamp.
    impl.loaded = false;
    impl.Refresh();
    // Works on a copy, so a failed write leaves the cached file as it was. If the disk now holds
    // a=1, b=2, c=4 and b=3 is pending, the result is a=1, b=3, c=4.
    std::map<std::string, RawEntry> merged = impl.file;
    for (auto& [key, entry] : impl.pending)
    {
        if (entry)
            merged[key] = *entry;
        else
            merged.erase(key);
    }
    // A save that leaves the store as it is on disk writes nothing: no temporary, no syncs.
    if (impl.stamp.exists && merged == impl.file)
    {
        impl.lastError.clear();
        impl.pending.clear();
        return true;
    }
    impl.lastError = WriteAtomically(impl.path, FormatText(merged));
    if (!impl.lastError.empty())
        return false;
    impl.file = std::move(merged);
    impl.pending.clear();
    // Recording the stamp of the new file spares the next Refresh from reading back what was just
    // written.
    impl.stamp = ak::FileStampOf(impl.path);
    return true;
}

// Also true when a pending value equals the stored one; Synchronize does that comparison.
bool UserDefaults::HasPendingChanges() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return !m_Impl->pending.empty();
}

std::string UserDefaults::LastError() const
{
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->lastError;
}

// ---- Bundles
// -------------------------------------------------------------------------------------------------------
Value Bundle::ParseDefaultsText(const std::string& text)
{
    std::map<std::string, RawEntry> entries;
    ParseText(text, entries);
    Value out = Value::Dictionary();
    for (const auto& [key, entry] : entries)
    {
        Value v = ToValue(entry);
        // Entries with an unknown type or a malformed number are left out rather than stored as
        // None.
        if (!v.IsNone())
            out.Set(key, std::move(v));
    }
    return out;
}

// Values that FromValue cannot represent, such as an array containing a number, are left out
// without an error.
std::string Bundle::FormatDefaultsText(const Value& dictionary)
{
    std::map<std::string, RawEntry> entries;
    for (size_t i = 0; i < dictionary.Keys().size(); ++i)
        if (std::optional<RawEntry> raw = FromValue(dictionary.Items()[i]))
            entries[dictionary.Keys()[i]] = *raw;
    return FormatText(entries);
}

namespace
{
// Guards creation and replacement of g_MainBundle, but not use of the Bundle that Main returns.
std::mutex g_BundleMutex;
std::unique_ptr<Bundle> g_MainBundle;

std::string ExecutableFolder()
{
    char buffer[4096];
    // On Linux this link leads to the running program. readlink adds no terminator, so the string
    // below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, (size_t)n);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}
} // namespace

Bundle::Bundle(std::string path) : m_Path(std::move(path)), m_Info(Value::Dictionary())
{
    // Trailing slashes go, so paths can be joined with "/", while a lone "/" is kept: "/opt/app//"
    // becomes "/opt/app".
    while (m_Path.size() > 1 && m_Path.back() == '/')
        m_Path.pop_back();
    std::string text;
    // Info.txt has the same line format as the defaults store. If it cannot be opened, m_Info
    // stays an empty dictionary and lookups give None.
    if (ReadFile(m_Path + "/Info.txt", text))
        m_Info = ParseDefaultsText(text);
}

Bundle& Bundle::Main()
{
    std::lock_guard<std::mutex> lock(g_BundleMutex);
    if (!g_MainBundle)
    {
        // A non-empty variable takes precedence over the executable's folder. It is read when the
        // bundle is first created, so later changes to it have no effect on that bundle.
        const char* env = std::getenv("TORVO_BUNDLE");
        g_MainBundle = std::make_unique<Bundle>(env != nullptr && env[0] != '\0' ? std::string(env)
                                                                                 : ExecutableFolder());
    }
    return *g_MainBundle;
}

void Bundle::SetMainBundlePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_BundleMutex);
    // Destroys the previous bundle, which ends the life of references that Main returned earlier.
    g_MainBundle = std::make_unique<Bundle>(path);
}

Value Bundle::ObjectForInfoKey(const std::string& key) const
{
    const Value* v = m_Info.Find(key);
    return v ? *v : Value();
}

std::string Bundle::PathForResource(const std::string& name, const std::string& type) const
{
    // Rejects ".." anywhere in the name, so a name like "a..b" is refused as well.
    if (name.empty() || name.find("..") != std::string::npos)
        return std::string();
    const std::string path = m_Path + "/" + (type.empty() ? name : name + "." + type);
    struct stat st;
    // Any existing entry counts, folders included. Name "icon" with type "png" looks for icon.png
    // directly under the bundle path, and an empty string means it was not found.
    return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}
} // namespace ak
