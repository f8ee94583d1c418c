#include "Vortel/modules/util/Registry.h"

#include "Vortel/modules/io/AppDataInputStream.h"
#include "Vortel/modules/io/AppDataOutputStream.h"
#include "Vortel/modules/io/IOException.h"
#include "Vortel/modules/io/PathName.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/AesCipher.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace util
{

namespace
{

// The build's registry key, kept as four pieces that are only put together while a cipher needs them.
constexpr uint64_t kKeyPart0 = 0x3c7e1a95d2604bf8ULL;
constexpr uint64_t kKeyPart1 = 0x9b2d47e06a13c85fULL;
constexpr uint64_t kKeyPart2 = 0x51f8c3ae07d96b24ULL;
constexpr uint64_t kKeyPart3 = 0xe6409d2b7f35a1c8ULL;

constexpr unsigned kFileMode = 0600;

struct State
{
    std::recursive_mutex lock;
    JSON value;
    int32_t nesting = 0;
    // Set by a load that found a file it could not read: saving would destroy content we never saw.
    bool saveBlocked = false;
    // The compact text of the value as the file holds it, known after a load that read the file whole or
    // after a save; a scope whose value still has this text leaves the file alone.
    std::string fileText;
    bool fileTextKnown = false;
    int lockFile = -1;

    std::mutex keyMutex;
    bool keyOverridden = false;
    uint8_t key[registry::kKeyLength] = {};
};

std::atomic<uint64_t> g_changeCount{0};

State& state()
{
    static State* s = new State; // scopes may still run while static objects are destroyed
    return *s;
}

void wipe(void* buffer, size_t length)
{
    volatile uint8_t* p = static_cast<volatile uint8_t*>(buffer);
    while (length--)
        *p++ = 0;
}

void putPart(uint8_t* out, uint64_t part)
{
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<uint8_t>(part >> (56 - 8 * i));
}

// Owns a freshly built key and a cipher made from it; both are wiped on destruction.
struct KeyedCipher
{
    uint8_t key[registry::kKeyLength];
    AesCipher::Ptr cipher;

    KeyedCipher()
    {
        registry::copyKey(key);
        cipher =
            AesCipher::create(key, sizeof(key), AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_ISO10126);
    }
    ~KeyedCipher()
    {
        cipher.reset();
        wipe(key, sizeof(key));
    }
};

std::vector<uint8_t> encryptText(const std::string& text)
{
    std::vector<uint8_t> out;
    KeyedCipher keyed;
    keyed.cipher->encrypt(reinterpret_cast<const uint8_t*>(text.data()), text.size(), out);
    return out;
}

std::string registryPath()
{
    return io::PathName(io::getAppDataRoot(), registry::kFileName).str();
}

// Deciphers; failed is set when the bytes are not a ciphertext of the key.
JSON decryptChecked(const std::vector<uint8_t>& bytes, bool& failed)
{
    failed = false;
    std::vector<uint8_t> plain;
    {
        KeyedCipher keyed;
        if (!keyed.cipher->decrypt(bytes, plain))
        {
            lang::log::print("", __FILE__, "decrypt", __LINE__, lang::log::ERROR,
                             "Decrypting Registry failed (file or data corrupted?)");
            failed = true;
            plain.clear();
        }
    }
    if (plain.empty())
        return JSON();
    return JSON::parse(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
}

// Only a file that is not there counts as missing; any other failure leaves a file we must not replace.
bool fileIsMissing(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) != 0 && errno == ENOENT;
}

void writeWholeFile(const char* name, const std::vector<uint8_t>& bytes)
{
    lang::Ptr<io::AppDataOutputStream> out = lang::makePtr<io::AppDataOutputStream>(name, true, kFileMode);
    if (!bytes.empty() && out->write(bytes.data(), bytes.size()) != bytes.size())
    {
        out->abandon();
        throw io::IOException(
            lang::Format("Failed to write {1} bytes to {0}", out->name(), std::to_string(bytes.size())));
    }
    out->commit();
}

// A file that does not decipher or parse is replaced by the next save; its bytes are kept beside it
// first. When even that fails, the save is skipped.
void keepCorruptCopy(const std::vector<uint8_t>& bytes)
{
    try
    {
        writeWholeFile(registry::kCorruptCopyName, bytes);
    }
    catch (const std::exception& e)
    {
        state().saveBlocked = true;
        LANG_LOG("", lang::log::ERROR, "Registry file kept, a copy of it could not be written: %s", e.what());
    }
}

void readRegistryFromFile() noexcept
{
    State& s = state();
    s.saveBlocked = false;
    s.fileTextKnown = false;
    std::vector<uint8_t> bytes;
    try
    {
        lang::Ptr<io::InputStream> in = lang::makePtr<io::AppDataInputStream>(registry::kFileName);
        bytes = io::readAll(in);
    }
    catch (const std::exception& e)
    {
        if (fileIsMissing(registryPath()))
        {
            LANG_LOG("", lang::log::ERROR, "Registry load failed because the file seems to be corrupted: %s",
                     e.what());
            return;
        }
        s.saveBlocked = true;
        LANG_LOG("", lang::log::ERROR,
                 "Registry load failed because the file could not be read, it is not overwritten: %s",
                 e.what());
        return;
    }
    try
    {
        bool failed = false;
        JSON value = decryptChecked(bytes, failed);
        if (failed)
            keepCorruptCopy(bytes);
        // An empty file gives Null without holding its text, so the first save still writes it.
        else if (!bytes.empty())
        {
            s.fileText = value.toString(false);
            s.fileTextKnown = true;
        }
        s.value = std::move(value);
    }
    catch (const std::exception& e)
    {
        LANG_LOG("", lang::log::ERROR, "Registry load failed because the file seems to be corrupted: %s",
                 e.what());
        keepCorruptCopy(bytes);
    }
}

void saveRegistryToFile() noexcept
{
    State& s = state();
    if (s.saveBlocked)
    {
        LANG_LOG("", lang::log::ERROR,
                 "Registry flush to the file system skipped: the file could not be read when it was loaded");
        return;
    }
    try
    {
        // Scopes that only read leave the file as it is.
        std::string text = s.value.toString(false);
        if (s.fileTextKnown && text == s.fileText)
            return;
        const std::vector<uint8_t> bytes = encryptText(text);
        if (bytes.empty())
            return;
        s.fileTextKnown = false;
        g_changeCount.fetch_add(1, std::memory_order_acq_rel);
        writeWholeFile(registry::kFileName, bytes);
        s.fileText = std::move(text);
        s.fileTextKnown = true;
    }
    catch (const std::exception& e)
    {
        LANG_LOG("", lang::log::ERROR, "Registry flush to the file system failed: %s", e.what());
    }
}

// The lock file of the outermost scope; without it (no folder yet) the scope goes on unlocked.
void lockAcrossProcesses(State& s)
{
    const std::string path = io::PathName(io::getAppDataRoot(), registry::kLockFileName).str();
    s.lockFile = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
    if (s.lockFile < 0)
        return;
    while (::flock(s.lockFile, LOCK_EX) != 0 && errno == EINTR)
    {
    }
}

void unlockAcrossProcesses(State& s)
{
    if (s.lockFile < 0)
        return;
    // Unlocked explicitly: a process forked meanwhile shares the open file and would keep the lock.
    ::flock(s.lockFile, LOCK_UN);
    ::close(s.lockFile);
    s.lockFile = -1;
}

} // namespace

RegistryAccessor::RegistryAccessor() : m_lock(state().lock)
{
    m_lock.lock();
    State& s = state();
    const int32_t before = s.nesting++;
    if (before <= 0)
    {
        lockAcrossProcesses(s);
        s.value = JSON(JSON::Type::Object);
        readRegistryFromFile();
    }
}

RegistryAccessor::~RegistryAccessor()
{
    State& s = state();
    saveRegistryToFile();
    if (--s.nesting <= 0)
        unlockAcrossProcesses(s);
    m_lock.unlock();
}

JSON& RegistryAccessor::registry()
{
    return state().value;
}

namespace registry
{

bool setKey(const uint8_t* key, size_t length)
{
    if (!key || length != kKeyLength)
        return false;
    State& s = state();
    std::lock_guard<std::mutex> guard(s.keyMutex);
    std::memcpy(s.key, key, kKeyLength);
    s.keyOverridden = true;
    g_changeCount.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

void resetKey()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.keyMutex);
    wipe(s.key, sizeof(s.key));
    s.keyOverridden = false;
    g_changeCount.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t changeCount()
{
    return g_changeCount.load(std::memory_order_acquire);
}

void copyKey(uint8_t out[kKeyLength])
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.keyMutex);
    if (s.keyOverridden)
    {
        std::memcpy(out, s.key, kKeyLength);
        return;
    }
    putPart(out, kKeyPart0);
    putPart(out + 8, kKeyPart1);
    putPart(out + 16, kKeyPart2);
    putPart(out + 24, kKeyPart3);
}

std::vector<uint8_t> encrypt(const JSON& value)
{
    return encryptText(value.toString(false));
}

JSON decrypt(const std::vector<uint8_t>& bytes)
{
    bool failed = false;
    return decryptChecked(bytes, failed);
}

} // namespace registry

} // namespace util
