/*
 * Stores items as lines of hex text in one file under a folder chosen by the caller or taken from
 * the environment. An operation on items locks the shared state, loads the whole file, searches or
 * changes the list in memory and, after a change, writes the whole list to a temporary that
 * replaces the file by rename. Nothing is cached between calls except the folder. Functions ending
 * in Locked expect the caller to hold the state's mutex, which is not recursive, so an error
 * handler must not call back into the keychain functions.
 */
#include "platform/appkit/Keychain.h"

#include "platform/appkit/Facts.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ak
{
const char* const kKeychainAccessibleWhenUnlocked = "ak";
const char* const kKeychainTeamIdentifier = "TORVO3DTM";

namespace
{
// ParseStore refuses a file with any other first line, so changing this text makes existing stores
// read as damaged.
const char* const kStoreHeader = "torvo-keychain 1";
const size_t kMaxStoreBytes = size_t(1) << 20;

struct KeychainState
{
    // Guards the fields below and the remembered folder in FolderLocked.
    std::mutex mutex;
    std::string folder;
    std::function<void(const std::string&)> errorHandler;
    // One-shot: the next SaveLocked clears it and fails before touching the disk.
    bool failNextWrite = false;
};
KeychainState& State()
{
    static KeychainState s;
    return s;
}

void ReportError(KeychainState& s, const std::string& message)
{
    if (s.errorHandler)
        s.errorHandler(message);
    else
        std::fprintf(stderr, "[ERROR] Keychain: %s\n", message.c_str());
}

std::string FolderFromEnvironment()
{
    // Only an absolute path counts; a relative one falls through to the next source, as it would
    // depend on the working directory.
    if (const char* env = std::getenv("TORVO_KEYCHAIN_DIR"); env && env[0] == '/')
        return env;
    const FolderInputs inputs = CurrentFolderInputs();
    if (inputs.xdgData && !inputs.xdgData->empty() && (*inputs.xdgData)[0] == '/')
        return *inputs.xdgData + "/torvo-keychain";
    // The home folder from the same inputs: one read of the environment per lookup.
    const std::string home = ResolveFolders(inputs).home;
    // An empty result means there is no place for a store: loading then gives no items and saving
    // fails.
    return home.empty() ? std::string() : home + "/.local/share/torvo-keychain";
}

// A variable's value as last seen: unset, or its text.
struct SeenVariable
{
    bool set = false;
    std::string text;
    // Unset and set-but-empty are different values here: a null pointer matches only an unset
    // variable.
    bool Is(const char* now) const { return now ? set && text == now : !set; }
    void Take(const char* now)
    {
        set = now != nullptr;
        text = now ? now : "";
    }
};

// The folder the environment gave at the last lookup, with the three variables it came from. With an
// absolute $HOME nothing else goes into it, so the same three values give the same folder without working
// it out again (every store call and every request of the SDK asks).
struct EnvironmentFolder
{
    bool valid = false;
    SeenVariable dir, xdgData, home;
    std::string folder;
};

// A folder set by the caller wins over the environment. Otherwise the remembered folder is used
// while all three variables are unchanged; if $HOME goes from /home/a to /home/b, it is worked out
// again.
std::string FolderLocked(const KeychainState& s)
{
    if (!s.folder.empty())
        return s.folder;
    static EnvironmentFolder* seen = new EnvironmentFolder; // guarded by the state's mutex, as s is
    const char* dir = std::getenv("TORVO_KEYCHAIN_DIR");
    const char* xdgData = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (seen->valid && seen->dir.Is(dir) && seen->xdgData.Is(xdgData) && seen->home.Is(home))
        return seen->folder;
    std::string folder = FolderFromEnvironment();
    // Without an absolute $HOME the entry stays invalid, so the next call resolves the folder
    // afresh.
    seen->valid = home != nullptr && home[0] == '/';
    if (seen->valid)
    {
        seen->dir.Take(dir);
        seen->xdgData.Take(xdgData);
        seen->home.Take(home);
        seen->folder = folder;
    }
    return folder;
}

void AppendHex(std::string& out, const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    // The unsigned type keeps both indexes within 0 to 15: byte 0xe9 gives 14 and 9, so "e9". A
    // negative char would index before the table.
    for (unsigned char c : bytes)
    {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
}

// Accepts just the lower-case digits that AppendHex writes; anything else, capitals included,
// gives -1.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes the half-open range from begin to end. An empty range succeeds with an empty string,
// which lets empty fields survive a round trip.
bool DecodeHex(const std::string& text, size_t begin, size_t end, std::string& out)
{
    // An even length also keeps text[i + 1] inside the range.
    if ((end - begin) % 2 != 0)
        return false;
    out.clear();
    out.reserve((end - begin) / 2);
    for (size_t i = begin; i < end; i += 2)
    {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += char(hi * 16 + lo);
    }
    return true;
}

// The items of the store file; a missing file is an empty store.
std::vector<KeychainItem> LoadLocked(KeychainState& s)
{
    std::vector<KeychainItem> items;
    const std::string folder = FolderLocked(s);
    if (folder.empty())
        return items;
    const std::string path = folder + "/items";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
    {
        // A missing file is normal before the first save and stays silent; other failures are
        // reported and also give an empty list.
        if (errno != ENOENT)
            ReportError(s, "cannot open " + path + ": " + std::strerror(errno));
        return items;
    }
    std::string text;
    char buffer[8192];
    size_t n = 0;
    // Reading stops once the text has passed the limit, by at most one buffer; ParseStore then
    // refuses it for its size.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= kMaxStoreBytes)
        text.append(buffer, n);
    std::fclose(f);
    if (!keychain::ParseStore(text, items))
    {
        ReportError(s, "the keychain store " + path + " is damaged; it reads as empty");
        items.clear();
    }
    return items;
}

int32_t SaveLocked(KeychainState& s, const std::vector<KeychainItem>& items)
{
    if (s.failNextWrite)
    {
        s.failNextWrite = false;
        return kKeychainIOError;
    }
    const std::string folder = FolderLocked(s);
    if (folder.empty())
        return kKeychainIOError;
    std::error_code ec;
    // The result in ec is not examined: if the folder is still missing, creating the temporary
    // fails and that is reported.
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    const std::string path = folder + "/items";
    // A temporary of its own per save: two writers never write into one file.
    std::string temp = path + ".tmp.XXXXXX";
    // mkostemp replaces the X characters in place, so temp afterwards holds the real name that
    // rename and unlink need. The temporary sits beside the store because rename cannot cross file
    // systems.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
    {
        ReportError(s, "cannot write " + temp + ": " + std::strerror(errno));
        return kKeychainIOError;
    }
    ::fchmod(fd, 0600);
    const std::string text = keychain::FormatStore(items);
    size_t written = 0;
    // write may take fewer bytes than asked, so each round continues at the offset reached. An
    // interrupted call is retried; another failure leaves written short and ok false.
    while (written < text.size())
    {
        const ssize_t w = ::write(fd, text.data() + written, text.size() - written);
        if (w <= 0)
        {
            if (w < 0 && errno == EINTR)
                continue;
            break;
        }
        written += size_t(w);
    }
    // The data must reach the disk before the rename, or a crash could leave the store's name on
    // incomplete contents.
    const bool ok = written == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    // rename runs only after a complete write, so a failure up to here leaves the previous store
    // as it was.
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0)
    {
        ReportError(s, "cannot write " + path);
        ::unlink(temp.c_str());
        return kKeychainIOError;
    }
    // Syncing the folder makes the rename itself durable. The new store is already in place, so a
    // failure here does not change the result.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        ::fsync(dir);
        ::close(dir);
    }
    return kKeychainSuccess;
}

// Service and account together form the key, compared exactly; KeychainAdd keeps the pair unique.
std::vector<KeychainItem>::iterator Find(std::vector<KeychainItem>& items, const std::string& service,
                                         const std::string& account)
{
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it->service == service && it->account == account)
            return it;
    return items.end();
}

// Empties the folder but keeps the folder itself. One that cannot be opened yields no entries,
// because the error goes to ec.
void RemoveContents(const std::string& folder)
{
    if (folder.empty())
        return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        std::filesystem::remove_all(entry.path(), ec);
}
} // namespace

namespace keychain
{
// Hex keeps spaces and newlines in values from clashing with the separators. Service "a" and
// account "b" with the rest empty give "61 62", three spaces and a newline.
std::string FormatStore(const std::vector<KeychainItem>& items)
{
    std::string out = kStoreHeader;
    out += '\n';
    for (const KeychainItem& item : items)
    {
        for (const std::string* field :
             {&item.service, &item.account, &item.accessGroup, &item.accessibility, &item.data})
        {
            AppendHex(out, *field);
            out += field == &item.data ? '\n' : ' ';
        }
    }
    return out;
}

// All or nothing: any malformed line empties items and returns false. The header alone is a valid
// store without items, while a zero-length file is refused.
bool ParseStore(const std::string& text, std::vector<KeychainItem>& items)
{
    items.clear();
    const std::string header = std::string(kStoreHeader) + "\n";
    if (text.size() > kMaxStoreBytes || text.compare(0, header.size(), header) != 0)
        return false;
    size_t pos = header.size();
    while (pos < text.size())
    {
        // Every line must end in a newline, so a file cut off inside its last line is refused.
        const size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            return items.clear(), false;
        KeychainItem item;
        // The order must match the one in FormatStore.
        std::string* fields[] = {&item.service, &item.account, &item.accessGroup, &item.accessibility,
                                 &item.data};
        size_t begin = pos;
        for (size_t f = 0; f < 5; ++f)
        {
            // The last field runs to the line's end, so a surplus space lands in it and fails as
            // hex. With too few fields, the space found lies beyond end or does not exist, and the
            // line is refused.
            size_t stop = f == 4 ? end : text.find(' ', begin);
            if (stop == std::string::npos || stop > end || !DecodeHex(text, begin, stop, *fields[f]))
                return items.clear(), false;
            begin = stop + 1;
        }
        items.push_back(std::move(item));
        pos = end + 1;
    }
    return true;
}
} // namespace keychain

int32_t KeychainCopyMatching(const std::string& service, const std::string& account, KeychainItem* out)
{
    KeychainState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<KeychainItem> items = LoadLocked(s);
    auto it = Find(items, service, account);
    if (it == items.end())
        return kKeychainItemNotFound;
    // A null out turns the call into a test for existence.
    if (out)
        *out = *it;
    return kKeychainSuccess;
}

int32_t KeychainAdd(const KeychainItem& item, KeychainItem* added)
{
    KeychainState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<KeychainItem> items = LoadLocked(s);
    if (Find(items, item.service, item.account) != items.end())
        return kKeychainDuplicateItem;
    KeychainItem stored = item;
    if (stored.accessGroup.empty())
        stored.accessGroup = std::string(kKeychainTeamIdentifier) + "." + MainBundleIdentifier();
    if (stored.accessibility.empty())
        stored.accessibility = kKeychainAccessibleWhenUnlocked;
    items.push_back(stored);
    const int32_t status = SaveLocked(s, items);
    // The caller gets the item with its defaults filled in, and only once it is on disk.
    if (status == kKeychainSuccess && added)
        *added = stored;
    return status;
}

int32_t KeychainUpdate(const std::string& service, const std::string& account, const std::string& data,
                       const std::string& accessibility)
{
    KeychainState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<KeychainItem> items = LoadLocked(s);
    auto it = Find(items, service, account);
    if (it == items.end())
        return kKeychainItemNotFound;
    it->data = data;
    // An empty accessibility resets the item to the default instead of keeping the stored value;
    // the access group is left alone.
    it->accessibility = accessibility.empty() ? kKeychainAccessibleWhenUnlocked : accessibility;
    return SaveLocked(s, items);
}

int32_t KeychainDelete(const std::string& service, const std::string& account)
{
    KeychainState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<KeychainItem> items = LoadLocked(s);
    auto it = Find(items, service, account);
    if (it == items.end())
        return kKeychainItemNotFound;
    items.erase(it);
    return SaveLocked(s, items);
}

void SetKeychainFolder(const std::string& folder)
{
    KeychainState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // An empty folder returns the choice to the environment. Items in the former folder are not
    // moved.
    s.folder = folder;
}

std::string KeychainFolder()
{
    KeychainState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    return FolderLocked(s);
}

void SetKeychainErrorHandler(std::function<void(const std::string& message)> handler)
{
    KeychainState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.errorHandler = std::move(handler);
}

void FailNextKeychainWrite()
{
    KeychainState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.failNextWrite = true;
}

// Clears the application's folders without addressing the keychain's own, so items survive as long
// as their folder lies outside those cleared.
void SimulateReinstall()
{
    const PlatformFolders folders = CurrentFolders();
    if (!folders.appRoot.empty())
    {
        RemoveContents(folders.appRoot);
        return;
    }
    for (const std::string* folder :
         {&folders.documents, &folders.library, &folders.caches, &folders.preferences})
        RemoveContents(*folder);
}
} // namespace ak
