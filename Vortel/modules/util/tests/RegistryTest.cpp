/*
 * Exercises the encrypted registry file from outside: tests open RegistryAccessor scopes, change
 * the JSON value they share, then check the file's bytes, its deciphered text and the logged
 * errors. A scope loads when it is the outermost one and saves when it closes, so the inner braces
 * in the tests decide when the file is written. The fixture gives each test a fresh folder; the
 * app data root, key and temporary opener are process-wide, so they are put back afterwards. The
 * last tests fork children that write, verify or get killed, so that the file alone carries state
 * between processes.
 */
#include "Vortel/modules/util/Registry.h"
#include "Vortel/modules/io/AppDataOutputStream.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/AesCipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using util::JSON;
using util::RegistryAccessor;
using Bytes = std::vector<uint8_t>;

// Listens for as long as it lives, so the place of its declaration decides which loads and saves
// are observed. Declare it before the accessor's block to catch errors logged while the scope
// closes.
struct Records : lang::log::Listener
{
    Records() { lang::log::addListener(this); }
    ~Records() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& r) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Records of other levels are dropped and do not disturb the counts. The function name
        // goes in front so that one prefix check covers both the source and the text.
        if (r.level == lang::log::ERROR)
            errors.push_back(std::string(r.function) + ": " + r.message);
    }
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Moving leaves the member vector empty, so a second call returns just what was logged
        // since the first.
        return std::move(errors);
    }
    std::mutex mutex;
    std::vector<std::string> errors;
};

// AES-256-CBC with a zero vector and no padding removal, as an independent reader of the file format.
Bytes opensslDecipher(const Bytes& cipher, const uint8_t* key)
{
    const uint8_t iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The spare block is room for OpenSSL's update call, which may write up to one block beyond
    // its input length.
    Bytes out(cipher.size() + 16);
    int n1 = 0, n2 = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
    // With removal off, the padding bytes stay in the result and tests can inspect them. The input
    // must then be whole 16-byte blocks.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, out.data(), &n1, cipher.data(), static_cast<int>(cipher.size()));
    EVP_DecryptFinal_ex(ctx, out.data() + n1, &n2);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

class Registry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char templ[] = "/tmp/vortel-registry-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        m_dir = templ;
        // Must be read before the next line replaces it; TearDown restores this value.
        m_saved = io::getAppDataRoot();
        io::setAppDataRoot(m_dir);
        util::registry::resetKey();
    }
    void TearDown() override
    {
        // These resets sit here and not in the tests because a failed ASSERT leaves a test body
        // early, while TearDown still runs.
        io::AppDataOutputStream::setTemporaryOpenerForTests(nullptr);
        util::registry::resetKey();
        io::setAppDataRoot(m_saved);
        const std::string command = "rm -rf '" + m_dir + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not remove " << m_dir;
    }

    std::string path(const char* name = util::registry::kFileName) const { return m_dir + "/" + name; }
    std::vector<std::string> folderNames() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(m_dir.c_str()))
        {
            // Skips "." and "..", and other names with a leading dot. A folder that cannot be
            // opened gives an empty list.
            while (const dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }
    Bytes fileBytes(const char* name = util::registry::kFileName) const
    {
        // A missing file gives an empty vector, just as an empty file does, so assert the size
        // before indexing the bytes.
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void writeBytes(const Bytes& bytes) const
    {
        // Writes the bytes as given, past the registry and its cipher. The stream flushes when it
        // is destroyed, so the next scope sees them.
        std::ofstream out(path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The file as the registry reads it, outside any scope.
    JSON stored() const { return util::registry::decrypt(fileBytes()); }

    std::string m_dir;
    std::string m_saved;
};

TEST_F(Registry, FirstUseCreatesA16ByteFileOfAnEmptyObject)
{
    Records records;
    {
        RegistryAccessor access;
        EXPECT_EQ(access.registry(), JSON(JSON::Type::Object));
    }
    // Taken after the scope has closed, so the single expected record shows that the load
    // complained and the save did not.
    const std::vector<std::string> errors = records.take();
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a starts-with test. The
    // system's reason after the path is left unchecked.
    EXPECT_EQ(
        errors[0].rfind("readRegistryFromFile: Registry load failed because the file seems to be corrupted: "
                        "Failed to open " +
                            path(),
                        0),
        0u)
        << errors[0];

    const Bytes bytes = fileBytes();
    // The 2 bytes of "{}" plus 14 of padding fill exactly one AES block.
    ASSERT_EQ(bytes.size(), 16u);
    uint8_t key[32];
    util::registry::copyKey(key);
    const Bytes plain = opensslDecipher(bytes, key);
    // Only the two ends are compared: the 13 bytes between the text and the final count are
    // random.
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 2), "{}");
    EXPECT_EQ(plain.back(), 14) << "ISO 10126: the last byte counts the padding";
    struct stat info;
    ASSERT_EQ(::stat(path().c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    for (const std::string& name : folderNames())
        EXPECT_NE(name.rfind(std::string(util::registry::kFileName) + ".tmp", 0), 0u)
            << "left behind: " << name;
}

TEST_F(Registry, ValuesSurviveScopesAndNestedScopesShareTheValue)
{
    {
        RegistryAccessor access;
        access.registry()["vortel"]["installationID"] = "abc";
    }
    {
        RegistryAccessor outer;
        EXPECT_EQ(outer.registry()["vortel"]["installationID"], JSON("abc"));
        outer.registry()["cloud"]["k"] = "v";
        // A file changed underneath is not reloaded by a nested scope.
        Bytes other = util::registry::encrypt(JSON::parse("{\"other\":1}"));
        // Replaces the file while the outer scope is open, so disk and memory now disagree.
        writeBytes(other);
        {
            RegistryAccessor inner;
            EXPECT_TRUE(inner.registry().hasKey("cloud"));
            EXPECT_FALSE(inner.registry().hasKey("other"));
            inner.registry()["ads"]["conversionTracked"] = true;
        }
        // The nested scope has written the shared value.
        EXPECT_EQ(stored()["ads"]["conversionTracked"], JSON(true));
        // This member was set through the outer scope, yet it is on disk before that scope closes:
        // the nested save writes the whole shared value.
        EXPECT_EQ(stored()["cloud"]["k"], JSON("v"));
        // Changed after the nested save, so the outer scope has to save once more when it closes.
        outer.registry().erase("ads");
    }
    EXPECT_FALSE(stored().hasKey("ads"));
    // Keys come out in byte order, "cloud" before "vortel", although "vortel" was added first. The
    // missing "other" shows that the file planted underneath was replaced.
    EXPECT_EQ(stored().toString(), "{\"cloud\":{\"k\":\"v\"},\"vortel\":{\"installationID\":\"abc\"}}");
}

TEST_F(Registry, ACallersExceptionStillSavesAndUnlocks)
{
    try
    {
        // The scope closes during stack unwinding, after "kept" was set and getString threw on a
        // number.
        RegistryAccessor access;
        access.registry()["kept"] = 1;
        access.registry()["kept"].getString(); // BadType
    }
    catch (const JSON::BadType&)
    {
    }
    // A second thread is needed because the same thread may nest scopes. If the first scope had
    // kept its lock, the join below would hang.
    std::thread other(
        []
        {
            RegistryAccessor access;
            access.registry()["other"] = 2;
        });
    other.join();
    EXPECT_EQ(stored().toString(), "{\"kept\":1,\"other\":2}");
}

TEST_F(Registry, CorruptFilesAreReportedAndKeptBesideTheReplacement)
{
    // A text that deciphers but is not JSON.
    uint8_t key[32];
    util::registry::copyKey(key);
    Bytes garbage;
    const std::string text = "not json at all";
    // Uses the registry's own key and padding mode, so deciphering succeeds and the failure comes
    // from the JSON parser.
    AesCipher::create(key, 32, AesCipher::KEY_LENGTH_FROM_KEY, AesCipher::PAD_MODE_ISO10126)
        ->encrypt(reinterpret_cast<const uint8_t*>(text.data()), text.size(), garbage);

    // The field record is the start of the one expected error, seen is the value inside the scope,
    // and rewritten is the file's text afterwards. The 21 bytes of the first case are one block
    // and 5 left over, so deciphering fails and the scope holds Null; text that deciphers but does
    // not parse gives an empty Object instead.
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* record;
        JSON seen;
        const char* rewritten;
    } cases[] = {
        {"length not a multiple of 16", Bytes(21, 0x41),
         "decrypt: Decrypting Registry failed (file or data corrupted?)", JSON(), "null"},
        {"not JSON", garbage,
         "readRegistryFromFile: Registry load failed because the file seems to be corrupted: Parsing JSON "
         "failed!",
         JSON(JSON::Type::Object), "{}"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeBytes(c.bytes);
        Records records;
        {
            RegistryAccessor access;
            EXPECT_EQ(access.registry(), c.seen);
        }
        const std::vector<std::string> errors = records.take();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(c.record, 0), 0u) << errors[0];
        EXPECT_EQ(stored().toString(), c.rewritten);
        // Both cases use the same copy name, so the second pass also shows that an older copy is
        // replaced.
        EXPECT_EQ(fileBytes(util::registry::kCorruptCopyName), c.bytes) << "the unreadable bytes are kept";
    }
}

TEST_F(Registry, AnEmptyFileIsNullWithoutARecord)
{
    // The file exists with zero length, which differs from a missing file: that one logs an error
    // and gives an Object.
    writeBytes(Bytes());
    Records records;
    {
        RegistryAccessor access;
        EXPECT_EQ(access.registry().type(), JSON::Type::Null);
    }
    EXPECT_TRUE(records.take().empty());
    EXPECT_EQ(stored().toString(), "null");
    {
        RegistryAccessor access;
        access.registry()["x"] = 1; // a member write turns Null into an Object
    }
    EXPECT_EQ(stored().toString(), "{\"x\":1}");
}

// Keys above the Basic Multilingual Plane, and keys that differ only in bytes that form no character
// (two spellings of one character, a stray byte, an overlong form), survive a save and reopen as the
// same members, and the reopened registry saves again without a load failure.
TEST_F(Registry, KeysOfEveryFormSaveAndReopen)
{
    const std::string keys[] = {
        "\xf0\x9f\x98\x80",         // U+1F600 in 4-byte UTF-8
        "\xed\xa0\xbd\xed\xb8\x80", // the same character spelled as two 3-byte surrogate halves
        "id",
        "id\xff",
        "/",
        "\xc0\xaf",
    };
    JSON expected(JSON::Type::Object);
    {
        RegistryAccessor access;
        for (const std::string& key : keys)
        {
            // Each key is stored as its own value, so members swapped or merged on the way through
            // the file would show up as a wrong value.
            access.registry()["cloud"][key] = key;
            expected["cloud"][key] = key;
        }
    }
    // Starts after the first scope, whose load logs an error because the file does not exist yet.
    Records records;
    // The second pass reads whatever the first one left behind.
    for (int reopen = 0; reopen < 2; ++reopen)
    {
        RegistryAccessor access;
        EXPECT_EQ(access.registry(), expected);
        EXPECT_EQ(access.registry()["cloud"].getObject().size(), std::size(keys));
    }
    EXPECT_TRUE(records.take().empty());
    EXPECT_EQ(stored(), expected);
}

TEST_F(Registry, AFileThatCannotBeReadIsNotOverwritten)
{
    // A link that points at itself cannot be opened (ELOOP): the file is there but unreadable.
    ASSERT_EQ(::symlink(util::registry::kFileName, path().c_str()), 0);
    Records records;
    {
        RegistryAccessor access;
        // Changes the value in memory only; the final check shows that it never reaches the disk.
        access.registry()["lost"] = true;
        {
            RegistryAccessor nested;
        }
    }
    const std::vector<std::string> errors = records.take();
    // One record for the failed load, then one refused save for the nested scope and one for the
    // outer.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].rfind(
                  "readRegistryFromFile: Registry load failed because the file could not be read, it is "
                  "not overwritten: Failed to open ",
                  0),
              0u)
        << errors[0];
    EXPECT_EQ(errors[1],
              "saveRegistryToFile: Registry flush to the file system skipped: the file could not be read "
              "when it was loaded");
    struct stat info;
    // lstat looks at the link itself; stat would follow it and fail with the same loop error.
    ASSERT_EQ(::lstat(path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the entry was left as it was";

    // Once the file is readable again, saving works again.
    ::unlink(path().c_str());
    {
        RegistryAccessor access;
        access.registry()["back"] = true;
    }
    // "lost" is absent, so the new scope started from a fresh load and not from the value held
    // earlier.
    EXPECT_EQ(stored().toString(), "{\"back\":true}");
}

TEST_F(Registry, AFailedFlushIsLoggedAndKeepsThePreviousFile)
{
    {
        RegistryAccessor access;
        access.registry()["v"] = 1;
    }
    const Bytes before = fileBytes();
    // Saves go through a temporary; one on /dev/full makes the forced flush fail.
    io::AppDataOutputStream::setTemporaryOpenerForTests(
        [](const std::string&, unsigned) { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); });
    Records records;
    {
        RegistryAccessor access;
        // Has to differ from the stored 1: a scope that changes nothing leaves the file alone, and
        // no flush would be tried.
        access.registry()["v"] = 2;
    }
    const std::vector<std::string> errors = records.take();
    // The count is left open because only the last record, the registry's own summary, is checked.
    ASSERT_GE(errors.size(), 1u);
    EXPECT_EQ(errors.back().rfind("saveRegistryToFile: Registry flush to the file system failed: Failed to "
                                  "synchronize, not saving " +
                                      path() + ": ",
                                  0),
              0u)
        << errors.back();
    EXPECT_EQ(fileBytes(), before);
}

TEST_F(Registry, TheKeyIsASettingWithTheBuildsKeyAsDefault)
{
    {
        RegistryAccessor access;
        access.registry()["k"] = "default";
    }
    const Bytes withDefault = fileBytes();

    uint8_t custom[32];
    // Gives 1, 8, 15 and so on up to 218, so the values fit in a byte and no two are equal.
    for (int i = 0; i < 32; ++i)
        custom[i] = static_cast<uint8_t>(i * 7 + 1);
    EXPECT_FALSE(util::registry::setKey(custom, 16)) << "only 32-byte keys";
    ASSERT_TRUE(util::registry::setKey(custom, 32));
    {
        RegistryAccessor access;
        // The file on disk was written with the other key, so the value loaded here has no use. A
        // fresh Object makes the saved text independent of it.
        access.registry() = JSON(JSON::Type::Object);
        access.registry()["k"] = "custom";
    }
    const Bytes withCustom = fileBytes();
    // Deciphering with the custom bytes, outside the registry, shows that setKey changed what
    // encrypts the file.
    const Bytes plain = opensslDecipher(withCustom, custom);
    EXPECT_EQ(std::string(plain.begin(), plain.begin() + 14), "{\"k\":\"custom\"}");

    // Files written with the default key still read once the default is back.
    util::registry::resetKey();
    // The scope under the custom key replaced the file, so the earlier bytes have to be put back.
    writeBytes(withDefault);
    RegistryAccessor access;
    EXPECT_EQ(access.registry()["k"], JSON("default"));
}

// Runs body in a forked child; the child's exit status is the result (0 = success).
pid_t spawn(int (*body)(int), int argument)
{
    const pid_t pid = ::fork();
    // _exit keeps the child from going on into the remaining tests, and from running exit handlers
    // or flushing output buffers copied from the parent.
    if (pid == 0)
        ::_exit(body(argument));
    // A failed fork arrives here as -1, which is why callers assert a value above 0.
    return pid;
}

int exitStatus(pid_t pid)
{
    int status = 0;
    // -1 stands for a failed wait or a child ended by a signal; it cannot collide with an exit
    // status, which is 0 to 255.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

constexpr int kWrites = 15;

int writeMembers(int writer)
{
    for (int i = 0; i < kWrites; ++i)
    {
        // A new scope for each member lets the writers interleave between writes. A single scope
        // around the loop would hold the lock for all 15.
        RegistryAccessor access;
        access.registry()["w" + std::to_string(writer)][std::to_string(i)] = i;
    }
    return 0;
}

int verifyMembers(int writers)
{
    RegistryAccessor access;
    for (int w = 0; w < writers; ++w)
        for (int i = 0; i < kWrites; ++i)
        {
            // tryGet is used because operator[] would add the missing member and so change the
            // value being checked.
            const JSON* member = access.registry().tryGet("w" + std::to_string(w));
            // The result names the first writer with a gap, shifted by one so that 0 can mean
            // success: a loss from writer 1 returns 2.
            if (!member || !member->hasKey(std::to_string(i)))
                return 1 + w;
        }
    return 0;
}

TEST_F(Registry, TwoProcessesAndTwoThreadsKeepEveryMemberAcrossARestart)
{
    // The child process starts before any thread of this one, so it inherits no held lock.
    const pid_t child = spawn(writeMembers, 0);
    ASSERT_GT(child, 0);
    std::thread a(writeMembers, 1);
    std::thread b(writeMembers, 2);
    // Both threads are joined before the next ASSERT, since returning with a joinable thread would
    // terminate the program.
    a.join();
    b.join();
    ASSERT_EQ(exitStatus(child), 0);

    // A new process reads what all three writers left.
    const pid_t restarted = spawn(verifyMembers, 3);
    ASSERT_GT(restarted, 0);
    EXPECT_EQ(exitStatus(restarted), 0);
    // This process wrote members itself, so the check also shows that it reloads the file and does
    // not rely on the value it last held. All 45 members must be there.
    EXPECT_EQ(verifyMembers(3), 0);
}

// Scopes that only read, or write back what is already there, leave the file as it is: same inode, same
// bytes (a rewrite renames a new file in and draws new random padding).
TEST_F(Registry, ScopesThatChangeNothingLeaveTheFileAlone)
{
    {
        RegistryAccessor access;
        access.registry()["vortel"]["installationID"] = "abc";
    }
    struct stat before;
    ASSERT_EQ(::stat(path().c_str(), &before), 0);
    const Bytes bytes = fileBytes();
    {
        RegistryAccessor outer;
        EXPECT_EQ(outer.registry()["vortel"]["installationID"], JSON("abc"));
        {
            RegistryAccessor inner;
            inner.registry()["vortel"]["installationID"] = "abc"; // the same value again
        }
    }
    struct stat after;
    ASSERT_EQ(::stat(path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    // A freed inode number can be handed out again, so the bytes are compared too; new padding
    // would change them.
    EXPECT_EQ(fileBytes(), bytes);

    // A change is still written, also by a nested scope.
    {
        RegistryAccessor outer;
        {
            RegistryAccessor inner;
            inner.registry()["cloud"]["k"] = "v";
        }
        // Checked while the outer scope is still open, so only the nested one can have written it.
        EXPECT_EQ(stored()["cloud"]["k"], JSON("v"));
    }
    EXPECT_EQ(stored().toString(), "{\"cloud\":{\"k\":\"v\"},\"vortel\":{\"installationID\":\"abc\"}}");
}

// A writer killed at any moment leaves the file a whole generation: never a mix, never torn bytes.
TEST_F(Registry, KilledSavesLeaveAWholeGeneration)
{
    constexpr int kFields = 10;
    const std::string filler(100, 'y');
    // A fixed seed gives the same sequence of kill delays in each run.
    std::srand(4321);
    int64_t lastSeen = -1;
    for (int round = 0; round < 40; ++round)
    {
        // The child reports its first save through the pipe, so every kill falls among its later saves.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0)
        {
            ::close(ready[0]);
            for (int64_t g = 0; g < 100000000; ++g)
            {
                {
                    RegistryAccessor access;
                    JSON& value = access.registry();
                    // Continues from the generation on disk, across rounds too: 1 when there is
                    // none yet, 13 after 12.
                    const int64_t next = (value.hasKey("generation") ? value["generation"].getInt() : 0) + 1;
                    value["generation"] = next;
                    // Every field carries the generation number, so a file mixed from two saves
                    // would show fields that disagree. The filler brings the text above 1000
                    // bytes, many cipher blocks.
                    for (int f = 0; f < kFields; ++f)
                        value["f" + std::to_string(f)] = std::to_string(next) + filler;
                }
                // Runs after the scope's block has ended, so the first generation is already saved
                // when the parent is told.
                if (g == 0)
                {
                    const char one = 1;
                    (void)::write(ready[1], &one, 1);
                    ::close(ready[1]);
                }
            }
            ::_exit(0);
        }
        ASSERT_GT(child, 0);
        ::close(ready[1]);
        char one = 0;
        // The parent has closed its own write end, so a child that dies early makes this return 0
        // instead of blocking.
        const ssize_t got = ::read(ready[0], &one, 1);
        ::close(ready[0]);
        if (got != 1)
        {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            FAIL() << "the writer ended before its first save";
        }
        ::usleep(static_cast<useconds_t>(std::rand() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        Records records;
        // Deciphers the file directly, without a scope, so nothing can repair or rewrite it before
        // it is checked.
        const JSON value = stored();
        EXPECT_TRUE(records.take().empty()) << "round " << round;
        ASSERT_TRUE(value.hasKey("generation")) << value.toString();
        const int64_t g = value.at("generation").getInt();
        // Strictly greater, because the child reported at least one save in this round and each
        // save adds one.
        EXPECT_GT(g, lastSeen) << "round " << round;
        lastSeen = g;
        for (int f = 0; f < kFields; ++f)
            ASSERT_EQ(value.at("f" + std::to_string(f)), JSON(std::to_string(g) + filler))
                << "round " << round << " field " << f;
    }
}

} // namespace
