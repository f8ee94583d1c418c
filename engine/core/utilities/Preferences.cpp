#include "engine/core/utilities/Preferences.h"

#include "engine/core/utilities/ApplicationFolders.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/PathNameUtility.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace
{
const char kFileName[] = "torvo.defaults";
const char kHeader[] = "# torvo user defaults\n";

struct Entry
{
    std::string type; // "s" for strings
    std::string value;
};

// The identity of the file as last read or written; another writer (the platform's user defaults
// write the same file) changes it.
struct FileStamp
{
    bool valid = false;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path)
{
    FileStamp stamp;
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return stamp;
    stamp.valid = true;
    stamp.inode = info.st_ino;
    stamp.size = info.st_size;
    stamp.modified = (int64_t)info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

struct Store
{
    bool loaded = false;
    std::string path;
    FileStamp stamp;
    std::map<std::string, Entry> entries;
};

std::mutex& StoreMutex()
{
    static std::mutex m;
    return m;
}

Store& GetStore()
{
    static Store s;
    return s;
}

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

// Reads escaped text from line[pos] up to an unescaped stop character (or the end). Returns false when the
// stop character was required but not found.
bool ReadEscaped(const std::string& line, size_t& pos, char stop, std::string& out)
{
    while (pos < line.size())
    {
        char c = line[pos++];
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

void ParseLine(const std::string& line, std::map<std::string, Entry>& entries)
{
    if (line.empty() || line[0] == '#')
        return;
    size_t pos = 0;
    std::string key;
    if (!ReadEscaped(line, pos, '=', key) || key.empty())
        return;
    const size_t colon = line.find(':', pos);
    if (colon == std::string::npos || colon == pos)
        return;
    Entry entry;
    entry.type = line.substr(pos, colon - pos);
    for (char c : entry.type)
    {
        if (c < 'a' || c > 'z')
            return;
    }
    pos = colon + 1;
    ReadEscaped(line, pos, '\0', entry.value);
    entries[key] = std::move(entry);
}

void Load(Store& store)
{
    if (store.loaded)
    {
        // Read again only when someone else replaced the file; values that could not be saved stay.
        const FileStamp now = StampOf(store.path);
        if (!now.valid || now == store.stamp)
            return;
    }
    store.loaded = true;
    store.entries.clear();
    const std::string folder = GetPreferencesDirectory();
    store.path = folder.empty() ? std::string() : AppendPathName(folder, kFileName);
    if (store.path.empty())
        return;
    store.stamp = StampOf(store.path);
    FILE* file = std::fopen(store.path.c_str(), "rb");
    if (file == nullptr)
        return;
    char buffer[4096];
    size_t n;
    std::string text;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) != 0)
        text.append(buffer, n);
    std::fclose(file);
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        ParseLine(text.substr(start, end - start), store.entries);
        start = end + 1;
    }
}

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

// Writes the whole store next to its file and renames it into place. Returns an error text, empty on success.
std::string Save(const Store& store)
{
    if (store.path.empty())
        return std::string();
    std::string text = kHeader;
    for (const auto& [key, entry] : store.entries)
    {
        if (key[0] == '#')
            text += '\\'; // a line starting with "#" is a comment
        AppendEscaped(text, key);
        text += '=';
        text += entry.type;
        text += ':';
        AppendEscaped(text, entry.value);
        text += '\n';
    }

    const std::string folder = DeleteLastPathNameComponent(store.path);
    if (!CreateDirectoryRecursive(folder))
        return "could not create " + folder;
    std::string temp = AppendPathName(folder, ".torvo.defaults.XXXXXX");
    const int fd = ::mkstemp(temp.data()); // created with mode 0600
    if (fd < 0)
        return std::string(std::strerror(errno));
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written)
    {
        ::unlink(temp.c_str());
        return std::string(std::strerror(written ? errno : writeError));
    }
    if (::rename(temp.c_str(), store.path.c_str()) != 0)
    {
        const int error = errno;
        ::unlink(temp.c_str());
        return std::string(std::strerror(error));
    }
    return std::string();
}
} // namespace

namespace
{
// The stored value of `key` when it has the given type.
bool ReadTyped(const char* key, const char* type, std::string& out)
{
    std::lock_guard<std::mutex> lock(StoreMutex());
    Store& store = GetStore();
    Load(store);
    const auto it = store.entries.find(key);
    if (it == store.entries.end() || it->second.type != type)
        return false;
    out = it->second.value;
    return true;
}

// Stores (or, for a null value, removes) a typed entry and rewrites the file when something changed.
void WriteTyped(const char* key, const char* type, const char* value)
{
    std::string error;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(StoreMutex());
        Store& store = GetStore();
        Load(store);
        if (value == nullptr)
        {
            if (store.entries.erase(key) == 0)
                return;
        }
        else
        {
            Entry& entry = store.entries[key];
            if (entry.type == type && entry.value == value)
                return;
            entry.type = type;
            entry.value = value;
        }
        error = Save(store);
        if (error.empty())
            store.stamp = StampOf(store.path);
        path = store.path;
    }
    // Reported outside the lock: a log callback may read preferences.
    if (!error.empty())
    {
        const std::string message = "Could not save user defaults to '" + path + "': " + error;
        ReportLogEntry(message.c_str(), 0, "", __LINE__, kLogModeWarning, 0, 0);
    }
}
} // namespace

std::string GetStringPreference(const char* key, const char* defaultValue)
{
    std::string value = defaultValue ? defaultValue : "";
    if (key != nullptr)
        ReadTyped(key, "s", value);
    return value;
}

void SetStringPreference(const char* key, const char* value)
{
    if (key != nullptr)
        WriteTyped(key, "s", value);
}

int32_t GetIntPreference(const char* key, int32_t defaultValue)
{
    std::string text;
    if (key == nullptr || !ReadTyped(key, "i", text))
        return defaultValue;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        return defaultValue;
    return (int32_t)value;
}

void SetIntPreference(const char* key, int32_t value)
{
    if (key != nullptr)
        WriteTyped(key, "i", std::to_string(value).c_str());
}

void DeletePreference(const char* key)
{
    if (key != nullptr)
        WriteTyped(key, "s", nullptr);
}

std::string GetPreferencesFilePath()
{
    std::lock_guard<std::mutex> lock(StoreMutex());
    Store& store = GetStore();
    Load(store);
    return store.path;
}

void ReloadPreferencesForTests()
{
    std::lock_guard<std::mutex> lock(StoreMutex());
    GetStore() = Store();
}
