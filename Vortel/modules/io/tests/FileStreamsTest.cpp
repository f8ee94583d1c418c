/*
 * Exercises the file streams and storage roots on real files in a scratch folder: reading, open
 * errors, truncating and appending, and the save that fills a temporary and renames it over the
 * target. Output streams mostly sit in an inner scope, because dropping the last reference
 * completes them and the checks on the saved file come after that. Failures are provoked with
 * /dev/full, missing folders and folders in the target's place, then compared as exception text or
 * collected log entries.
 */
#include "IoTestSupport.h"

#include "Vortel/modules/io/AppDataInputStream.h"
#include "Vortel/modules/io/AppDataOutputStream.h"
#include "Vortel/modules/io/BundleInputStream.h"
#include "Vortel/modules/io/FileInputStream.h"
#include "Vortel/modules/io/FileOutputStream.h"
#include "Vortel/modules/io/IOException.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>

namespace
{

using Bytes = std::vector<uint8_t>;

class FileStreams : public iotest::ScratchRoots
{
protected:
    void TearDown() override
    {
        // The opener is set through a static function and outlives the test. Left in place, it
        // would send the saves of later tests to the full device.
        io::AppDataOutputStream::setTemporaryOpenerForTests(nullptr);
        iotest::ScratchRoots::TearDown();
    }

    // The temporaries of saves of the target that are in the folder now.
    std::vector<std::string> temporaries(const std::string& target) const
    {
        std::vector<std::string> names;
        // For "t.dat" the prefix is "t.dat.tmp.", with the final dot. A file named just
        // "t.dat.tmp" is therefore not counted.
        const std::string prefix = target + ".tmp.";
        // Only the application-data folder itself is listed, without subfolders. If it cannot be
        // opened, the list is empty.
        if (DIR* dir = ::opendir(appData("").c_str()))
        {
            while (const dirent* entry = ::readdir(dir))
                if (std::string(entry->d_name).rfind(prefix, 0) == 0)
                    names.push_back(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }
};

// Temporaries that take every write and fail to flush: the device that is always full.
int openFullDevice(const std::string&, unsigned)
{
    // Both arguments are ignored, so no temporary appears in the folder. On Linux this device
    // accepts the open and fails writes with "no space left".
    return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
}

// Turns the expected exception into a string, so one comparison covers both that it was thrown and
// what it says. Other exception types pass through and fail the test.
std::string what(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const io::IOException& e)
    {
        return e.what();
    }
    return "(no exception)";
}

TEST_F(FileStreams, InputReadsSeeksAndReportsItsNormalisedName)
{
    writeFile(scratch("in.bin"), "0123456789");
    // No folder "x" is created here: the dots are resolved in the text of the path before the file
    // is opened. The system itself would fail on the missing folder.
    lang::Ptr<io::InputStream> in = lang::makePtr<io::FileInputStream>(m_dir + "/./x/../in.bin");
    EXPECT_EQ(in->name(), m_dir + "/in.bin");
    EXPECT_EQ(in->available(), 10u);
    char buf[4] = {};
    EXPECT_EQ(in->read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "012");
    EXPECT_EQ(in->skip(2), 2u);
    // 3 bytes read and 2 skipped leave the position at 5, with 5 of the 10 still to come.
    EXPECT_EQ(in->tell(), 5);
    EXPECT_EQ(in->available(), 5u);
    // Two bytes before the end is position 8, so the read of 4 below gets only "89".
    EXPECT_TRUE(in->seek(-2, io::InputStream::SEEK_FROM_END));
    EXPECT_EQ(in->read(buf, 4), 2u) << "a short read at the end is not an error";
    EXPECT_EQ(std::string(buf, 2), "89");
    // A file stream reports the full count asked for, while ByteArrayInputStream::skip reports
    // only what was left.
    EXPECT_EQ(in->skip(100), 100u) << "skipping past the end is not an error";
    EXPECT_FALSE(in->seek(-100, io::InputStream::SEEK_FROM_START));
    // A fresh stream is opened because readAll starts at the current position, and the first
    // stream has already moved on.
    EXPECT_EQ(io::readAll(lang::makePtr<io::FileInputStream>(scratch("in.bin"))).size(), 10u);
}

TEST_F(FileStreams, InputOpenFailures)
{
    // The path ends in a slash and so names no file. 22 is EINVAL on Linux, and this message
    // carries no system text, unlike the ones below.
    EXPECT_EQ(what([&] { io::FileInputStream s(m_dir + "/"); }),
              "Failed to open " + m_dir + "/ with errno 22");
    // The collector starts after the first failure, so the single entry expected below belongs to
    // the missing file.
    iotest::LogCollector log;
    EXPECT_EQ(what([&] { io::FileInputStream s(scratch("missing")); }),
              "Failed to open " + scratch("missing") + " with errno 2 (No such file or directory)");
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].level, lang::log::WARNING);
    EXPECT_EQ(log.entries[0].tag, "io");
    // The log pads the error number to eight digits; the exception text does not.
    EXPECT_EQ(log.entries[0].message,
              "Failed to open " + scratch("missing") + " with errno 00000002 (No such file or directory)");
    // A folder is refused outright rather than read as a stream of unknown size.
    EXPECT_EQ(what([&] { io::FileInputStream s(m_dir); }),
              "Failed to open " + m_dir + " with errno 21 (Is a directory)");
}

TEST_F(FileStreams, OutputTruncatesOrAppends)
{
    {
        // The block holds the only reference, so the file is finished at its end, before the next
        // stream opens it.
        lang::Ptr<io::OutputStream> out = lang::makePtr<io::FileOutputStream>(scratch("out.txt"));
        EXPECT_EQ(out->write("hello", 5), 5u);
        EXPECT_EQ(out->name(), scratch("out.txt"));
    }
    {
        // The second argument selects appending; without it, the third stream below cuts the 11
        // characters down to "x".
        lang::Ptr<io::OutputStream> out = lang::makePtr<io::FileOutputStream>(scratch("out.txt"), true);
        out->write(" world", 6);
    }
    EXPECT_EQ(readFile(scratch("out.txt")), "hello world");
    {
        lang::Ptr<io::OutputStream> out = lang::makePtr<io::FileOutputStream>(scratch("out.txt"));
        out->write("x", 1);
    }
    EXPECT_EQ(readFile(scratch("out.txt")), "x");
    // Missing parent folders are not created; the open fails instead.
    EXPECT_EQ(what([&] { io::FileOutputStream s(scratch("no/such/dir/f")); }),
              "Failed to open " + scratch("no/such/dir/f") +
                  " for writing with errno 2 (No such file or directory)");
}

TEST_F(FileStreams, OutputWriteErrorRaises)
{
    lang::Ptr<io::OutputStream> out = lang::makePtr<io::FileOutputStream>("/dev/full");
    // 1 << 16 is 65536, the count that the message must repeat.
    const std::string big(1 << 16, 'x');
    EXPECT_EQ(what([&] { out->write(big.data(), big.size()); }), "Failed to write 65536 bytes to /dev/full");
}

TEST_F(FileStreams, RootedInputStreamsJoinTheirRoot)
{
    writeFile(appData("a.txt"), "app");
    writeFile(m_dir + "/bundle/b.txt", "bundle");
    // The leading slash does not make the path absolute: it is dropped when the name is joined to
    // the root.
    lang::Ptr<io::InputStream> a = lang::makePtr<io::AppDataInputStream>("/a.txt");
    EXPECT_EQ(a->name(), appData("a.txt"));
    const Bytes ab = io::readAll(a);
    EXPECT_EQ(std::string(ab.begin(), ab.end()), "app");
    lang::Ptr<io::InputStream> b = lang::makePtr<io::BundleInputStream>("b.txt");
    EXPECT_EQ(b->name(), m_dir + "/bundle/b.txt");
    EXPECT_EQ(b->available(), 6u);
}

TEST_F(FileStreams, DefaultCacheRootFollowsTheAppDataRoot)
{
    io::setCacheRoot("");
    EXPECT_EQ(io::getCacheRoot(), appData("Vortel-Cache/"));
    // getCacheRoot stores the folder it derives. Without this second reset the earlier value would
    // remain and the new application-data root would have no effect.
    io::setCacheRoot("");
    io::setAppDataRoot(".");
    // "." joined with the folder gives "./Vortel-Cache/", and the normalisation removes the "./"
    // but keeps the slash at the end.
    EXPECT_EQ(io::getCacheRoot(), "Vortel-Cache/");
}

// ---- the safe write ----

TEST_F(FileStreams, SafeWriteReplacesTheTargetAndLeavesNoTemporary)
{
    writeFile(appData("t.dat"), "old");
    // Synchronising must not change the visible outcome, so both settings go through the same
    // checks.
    for (bool sync : {false, true})
    {
        {
            lang::Ptr<io::AppDataOutputStream> out = lang::makePtr<io::AppDataOutputStream>("/t.dat", sync);
            EXPECT_EQ(out->name(), appData("t.dat"));
            EXPECT_EQ(out->write("new", 3), 3u);
            // The temporary exists while the stream is open, next to the target, which still has
            // its old content.
            EXPECT_EQ(temporaries("t.dat").size(), 1u);
            EXPECT_EQ(readFile(appData("t.dat")), "old") << "nothing replaced before completion";
        }
        EXPECT_EQ(readFile(appData("t.dat")), "new");
        EXPECT_TRUE(temporaries("t.dat").empty());
        // Puts the old content back, so the next round again starts from a file that has to be
        // replaced.
        writeFile(appData("t.dat"), "old");
    }
}

TEST_F(FileStreams, SafeWriteIntoAMissingFolderRaisesAndLeavesNothing)
{
    // The constructor itself raises, so a caller learns of a missing folder before writing
    // anything.
    EXPECT_EQ(what([] { io::AppDataOutputStream s("nodir/t.dat"); }),
              "Failed to open " + appData("nodir/t.dat") +
                  " for writing, with errno 2 (No such file or directory)");
    EXPECT_FALSE(present(appData("nodir")));
    // A parent that is a regular file.
    writeFile(appData("plain"), "");
    // Error 20 instead of 2 shows that the system's own reason is passed on.
    EXPECT_EQ(what([] { io::AppDataOutputStream s("plain/t.dat"); }),
              "Failed to open " + appData("plain/t.dat") + " for writing, with errno 20 (Not a directory)");
}

TEST_F(FileStreams, FailedWriteBreaksTheStreamAndKeepsTheTarget)
{
    writeFile(appData("t.dat"), "old");
    // Must come before the stream is created, because the constructor opens the temporary.
    io::AppDataOutputStream::setTemporaryOpenerForTests(&openFullDevice);
    iotest::LogCollector log;
    {
        lang::Ptr<io::AppDataOutputStream> out = lang::makePtr<io::AppDataOutputStream>("t.dat");
        // The block is large so that write() itself fails. The next test shows that 5 bytes are
        // merely buffered and fail only at completion.
        const std::string big(1 << 16, 'x');
        EXPECT_EQ(what([&] { out->write(big.data(), big.size()); }),
                  "Failed to write 65536 bytes to " + appData("t.dat"));
        // One byte would fit in a buffer, yet it is refused: after a failed write the stream stays
        // broken, so a file with a gap can never replace the target.
        EXPECT_EQ(what([&] { out->write("y", 1); }),
                  "Writing to " + appData("t.dat") + " failed, stream state broken");
    }
    EXPECT_EQ(readFile(appData("t.dat")), "old");
    EXPECT_EQ(log.count(lang::log::ERROR), 0u) << "a broken stream is simply not renamed";
}

TEST_F(FileStreams, FailedSynchronisationOrCloseIsLoggedAndNotSaved)
{
    // The flag decides which step first meets the full device: synchronising when it is set,
    // closing when it is not. Each has its own message.
    struct Case
    {
        bool sync;
        const char* logged;
    } cases[] = {{true, "Failed to synchronize, not saving "}, {false, "Cannot close file, not saving "}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.logged);
        writeFile(appData("t.dat"), "old");
        io::AppDataOutputStream::setTemporaryOpenerForTests(&openFullDevice);
        iotest::LogCollector log;
        {
            lang::Ptr<io::AppDataOutputStream> out = lang::makePtr<io::AppDataOutputStream>("t.dat", c.sync);
            EXPECT_EQ(out->write("small", 5), 5u) << "buffered: the failure shows at completion";
        }
        // The stream is gone by now and no exception came out of its destructor; the log is the
        // only report of the lost save.
        EXPECT_EQ(readFile(appData("t.dat")), "old");
        // Only the text up to the colon is given, which leaves the system's reason open.
        ASSERT_EQ(log.count(lang::log::ERROR, std::string(c.logged) + appData("t.dat") + ": "), 1u);
        EXPECT_EQ(log.entries[0].tag, "AppDataOutputStream");
    }
}

TEST_F(FileStreams, FailedRenameIsLogged)
{
    // A folder in place of the target cannot be replaced by a file.
    ASSERT_EQ(::mkdir(appData("t.dat").c_str(), 0777), 0);
    iotest::LogCollector log;
    {
        lang::Ptr<io::AppDataOutputStream> out = lang::makePtr<io::AppDataOutputStream>("t.dat", true);
        out->write("new", 3);
    }
    // The rest of the temporary's name varies, so the message is checked in two pieces around it.
    ASSERT_EQ(log.count(lang::log::ERROR, "Cannot rename " + appData("t.dat.tmp.")), 1u);
    const std::string& message = log.entries.back().message;
    EXPECT_NE(message.find(" over the target, not saving " + appData("t.dat") + ": "), std::string::npos)
        << message;
    EXPECT_TRUE(temporaries("t.dat").empty()) << "a save that failed leaves nothing behind";
}

TEST_F(FileStreams, CommitReportsFailuresToTheCaller)
{
    ASSERT_EQ(::mkdir(appData("d").c_str(), 0777), 0);
    // The target "d" is the folder made above, so the rename must fail. commit() raises this to
    // the caller, whereas the destructor in the previous test could only log it.
    lang::Ptr<io::AppDataOutputStream> out = lang::makePtr<io::AppDataOutputStream>("d", true);
    out->write("x", 1);
    const std::string message = what([&] { out->commit(); });
    EXPECT_EQ(message.rfind("Cannot rename ", 0), 0u) << message;
    // A failed commit breaks the stream just as a failed write does.
    EXPECT_EQ(what([&] { out->write("x", 1); }),
              "Writing to " + appData("d") + " failed, stream state broken");

    lang::Ptr<io::AppDataOutputStream> good = lang::makePtr<io::AppDataOutputStream>("good");
    good->write("ok", 2);
    // After commit() the file is in place although the stream still exists, so no inner scope is
    // needed before the checks.
    good->commit();
    EXPECT_EQ(readFile(appData("good")), "ok");
    EXPECT_TRUE(temporaries("good").empty());
}

// Two saves of one target at once: each writes a temporary of its own, so the one that completes last
// leaves its whole file, and neither fails for the other.
TEST_F(FileStreams, TwoWritersAtOnceEachSaveTheirWholeFile)
{
    const std::string first(200000, 'a');
    const std::string second(120000, 'b');
    lang::Ptr<io::AppDataOutputStream> a = lang::makePtr<io::AppDataOutputStream>("both.dat");
    lang::Ptr<io::AppDataOutputStream> b = lang::makePtr<io::AppDataOutputStream>("both.dat");
    // The writes alternate for the first 12 of 20 rounds, until the shorter text is used up. A
    // shared temporary would end up with a mixture of both letters.
    for (size_t at = 0; at < first.size(); at += 10000)
    {
        a->write(first.data() + at, 10000);
        if (at < second.size())
            b->write(second.data() + at, 10000);
    }
    EXPECT_EQ(temporaries("both.dat").size(), 2u);
    // The order of the commits decides the result: a's text is there first, then b's shorter text
    // replaces it entirely, with no remainder of a.
    a->commit();
    EXPECT_EQ(readFile(appData("both.dat")), first);
    b->commit();
    EXPECT_EQ(readFile(appData("both.dat")), second);
    EXPECT_TRUE(temporaries("both.dat").empty());

    // The same from two threads, many times: the file is always one writer's whole text.
    for (int round = 0; round < 20; ++round)
    {
        std::thread other(
            [&]
            {
                // Each thread has a stream of its own; the two strings are shared but only read.
                io::AppDataOutputStream out("both.dat");
                out.write(second.data(), second.size());
                out.commit();
            });
        {
            io::AppDataOutputStream out("both.dat");
            out.write(first.data(), first.size());
            out.commit();
        }
        // Joining first ensures that both commits are done. Otherwise the other thread could still
        // replace the file or have a temporary in the folder.
        other.join();
        const std::string saved = readFile(appData("both.dat"));
        // Either writer may finish last, so both texts are accepted. The size in the message helps
        // tell a mixed or cut file from 200000 or 120000 whole bytes.
        ASSERT_TRUE(saved == first || saved == second)
            << "round " << round << ": " << saved.size() << " bytes";
    }
    EXPECT_TRUE(temporaries("both.dat").empty());
}

TEST_F(FileStreams, PermissionsApplyToTheSavedFile)
{
    // This name lacks the final dot of a temporary's prefix, "secret.tmp.". It stands for an
    // unrelated file that a save of "secret" must leave alone.
    writeFile(appData("secret.tmp"), "left over");
    ::chmod(appData("secret.tmp").c_str(), 0644);
    {
        // The third argument gives the permissions: only the owner may read and write the saved
        // file.
        lang::Ptr<io::AppDataOutputStream> out = lang::makePtr<io::AppDataOutputStream>("secret", true, 0600);
        out->write("s", 1);
    }
    struct stat info;
    ASSERT_EQ(::stat(appData("secret").c_str(), &info), 0);
    // The mask removes the file-type bits from st_mode and leaves the nine permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(appData("secret")), "s");
    EXPECT_EQ(readFile(appData("secret.tmp")), "left over") << "another file's name is never taken";
}

} // namespace
