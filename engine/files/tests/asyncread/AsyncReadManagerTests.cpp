/*
 * These tests drive AsyncReadManager through real files in a scratch folder. A command is filled
 * in, queued with Request, waited on, and then judged by its status and by the bytes in the
 * caller's buffer. Caching is not visible in those results, so the tests observe it through the
 * manager's count of file open attempts: a cached read leaves the count alone, and a read after
 * eviction or closing raises it. Commands and buffers belong to the test and have to stay alive
 * until their requests complete.
 */
#include "engine/files/AsyncReadManager.h"
#include "engine/files/tests/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace filestest;

namespace
{
// Gives each test a new manager, so open counts start from zero and no cached file carries over
// from another test.
class AsyncReadManagerTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Folder = MakeScratchFolder("asyncread");
        m_Manager = std::make_unique<AsyncReadManager>();
    }
    void TearDown() override
    {
        // The manager goes first, so that its worker and any files it holds open are gone before
        // the base class tears down.
        m_Manager.reset();
        FileSystemTest::TearDown();
    }

    std::string MakeFile(const std::string& name, const std::string& text)
    {
        const std::string path = m_Folder + "/" + name;
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot be
        // used in a function that returns a string.
        EXPECT_TRUE(WriteText(path, text));
        return path;
    }

    // Runs one read to its end and returns the final status. The command lives on the stack, so
    // the wait is required before returning: the manager works on this very object. Since each
    // call finishes before the next starts, tests built on it have a fixed order of cache use.
    int32_t ReadNow(const std::string& path, uint64_t offset, uint64_t size, char* buffer)
    {
        AsyncReadCommand command;
        command.path = path;
        command.offset = offset;
        command.size = size;
        command.buffer = buffer;
        m_Manager->Request(command);
        m_Manager->WaitForCompletion(command);
        return command.status;
    }

    std::string m_Folder;
    std::unique_ptr<AsyncReadManager> m_Manager;
};

TEST_F(AsyncReadManagerTest, NewCommandStartsCreatedAndWaitReturnsAtOnce)
{
    AsyncReadCommand command;
    EXPECT_EQ(command.status, kAsyncReadCreated);
    EXPECT_EQ(command.kind, kAsyncReadKindRead);
    EXPECT_FALSE(command.waiting);
    EXPECT_TRUE(command.path.empty());
    m_Manager->WaitForCompletion(command); // not pending: no block
    EXPECT_EQ(command.status, kAsyncReadCreated);
}

TEST_F(AsyncReadManagerTest, SeveralQueuedReadsAllCompleteWithTheirBytes)
{
    const std::string a = MakeFile("a.bin", "0123456789abcdef");
    const std::string b = MakeFile("b.bin", "ABCDEFGHIJ");
    struct Case
    {
        const std::string* path;
        uint64_t offset, size;
        const char* expected;
    };
    // The cases alternate between the two files and include reads that end exactly at the end of a
    // file: offset 10 plus 6 is the full 16 bytes of a.bin, and offset 9 plus 1 the full 10 of
    // b.bin.
    const Case cases[] = {{&a, 0, 4, "0123"}, {&b, 2, 3, "CDE"}, {&a, 10, 6, "abcdef"}, {&b, 9, 1, "J"}};
    std::vector<std::unique_ptr<AsyncReadCommand>> commands;
    std::vector<std::vector<char>> buffers;
    for (const Case& c : cases)
    {
        // The extra zero byte is never read into and ends the text for the string comparison.
        // Growing the outer vector moves the inner ones without moving their heap storage, so
        // pointers already handed to commands stay valid.
        buffers.emplace_back(c.size + 1, '\0');
        // Allocated separately so that the command's address stays fixed while the vector of
        // commands grows.
        auto command = std::make_unique<AsyncReadCommand>();
        command->path = *c.path;
        command->offset = c.offset;
        command->size = c.size;
        command->buffer = buffers.back().data();
        commands.push_back(std::move(command));
    }
    for (auto& command : commands)
        m_Manager->Request(*command);
    for (size_t i = 0; i < commands.size(); i++)
    {
        m_Manager->WaitForCompletion(*commands[i]);
        EXPECT_EQ(commands[i]->status, kAsyncReadDone) << i;
        EXPECT_FALSE(commands[i]->waiting);
        EXPECT_STREQ(buffers[i].data(), cases[i].expected) << i;
    }
    // Two paths, each opened once.
    EXPECT_EQ(m_Manager->GetFileOpenAttemptsForTests(), 2u);
}

TEST_F(AsyncReadManagerTest, RequestsAreServedInTheOrderQueued)
{
    // read, close the file, read again: the close runs between the reads, so the file opens twice.
    const std::string a = MakeFile("a.bin", "xyz");
    char first[4] = {}, second[4] = {};
    AsyncReadCommand read1, close, read2;
    read1.path = read2.path = close.path = a;
    read1.size = read2.size = 3;
    read1.buffer = first;
    read2.buffer = second;
    close.kind = kAsyncReadKindCloseFile;
    m_Manager->Request(read1);
    m_Manager->Request(close);
    m_Manager->Request(read2);
    // Waiting on the last request first shows that completion can be collected in any order; the
    // later waits find commands that are already finished.
    m_Manager->WaitForCompletion(read2);
    m_Manager->WaitForCompletion(read1);
    m_Manager->WaitForCompletion(close);
    EXPECT_EQ(read1.status, kAsyncReadDone);
    EXPECT_EQ(close.status, kAsyncReadDone);
    EXPECT_EQ(read2.status, kAsyncReadDone);
    EXPECT_STREQ(first, "xyz");
    EXPECT_STREQ(second, "xyz");
    EXPECT_EQ(m_Manager->GetFileOpenAttemptsForTests(), 2u);
}

TEST_F(AsyncReadManagerTest, CacheKeepsFiveFilesAndEvictsTheLeastRecentlyUsed)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 6; i++)
        paths.push_back(MakeFile("f" + std::to_string(i) + ".bin", "data"));
    char buffer[4];
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(ReadNow(paths[i], 0, 4, buffer), kAsyncReadDone);
    EXPECT_EQ(m_Manager->GetFileOpenAttemptsForTests(), 5u);
    // Touch f0 so that f1 is now the oldest; f5 evicts f1.
    ASSERT_EQ(ReadNow(paths[0], 0, 4, buffer), kAsyncReadDone);
    // Still 5: the repeated read of f0 was a cache hit, which only refreshed its place in the
    // eviction order.
    EXPECT_EQ(m_Manager->GetFileOpenAttemptsForTests(), 5u);
    ASSERT_EQ(ReadNow(paths[5], 0, 4, buffer), kAsyncReadDone);
    EXPECT_EQ(m_Manager->GetFileOpenAttemptsForTests(), 6u);
    // Confirms that f1 alone was evicted. These five reads fill the cache exactly, so if any other
    // file had been dropped the count would rise above 6.
    for (int i : {0, 2, 3, 4, 5})
        ASSERT_EQ(ReadNow(paths[i], 1, 2, buffer), kAsyncReadDone);
    EXPECT_EQ(m_Manager->GetFileOpenAttemptsForTests(), 6u);
    // f1 was evicted: it opens again.
    ASSERT_EQ(ReadNow(paths[1], 0, 4, buffer), kAsyncReadDone);
    EXPECT_EQ(m_Manager->GetFileOpenAttemptsForTests(), 7u);
}

// Without a repeat read in between, g0 is the oldest when g5 arrives. Six first opens plus one
// reopening of g0 give 7.
TEST_F(AsyncReadManagerTest, SixPathsInTurnEvictTheFirst)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 6; i++)
        paths.push_back(MakeFile("g" + std::to_string(i) + ".bin", "data"));
    char buffer[4];
    for (const std::string& path : paths)
        ASSERT_EQ(ReadNow(path, 0, 4, buffer), kAsyncReadDone);
    ASSERT_EQ(ReadNow(paths[0], 0, 4, buffer), kAsyncReadDone);
    EXPECT_EQ(m_Manager->GetFileOpenAttemptsForTests(), 7u);
}

// A read succeeds only if every requested byte is there. The file holds 10 bytes, so 0 plus 10
// just fits while 5 plus 6 needs an eleventh. Zero-byte reads succeed at any offset tried here.
TEST_F(AsyncReadManagerTest, ReadOutcomes)
{
    const std::string a = MakeFile("a.bin", "0123456789");
    char buffer[16];
    EXPECT_EQ(ReadNow(a, 0, 0, buffer), kAsyncReadDone);
    EXPECT_EQ(ReadNow(a, 7, 0, buffer), kAsyncReadDone);
    EXPECT_EQ(ReadNow(a, 0, 10, buffer), kAsyncReadDone);
    EXPECT_EQ(ReadNow(a, 5, 6, buffer), kAsyncReadFailed);  // short read
    EXPECT_EQ(ReadNow(a, 20, 1, buffer), kAsyncReadFailed); // past the end
}

TEST_F(AsyncReadManagerTest, MissingFileFailsWithOneMessageAndIsTriedAgain)
{
    const std::string missing = m_Folder + "/missing.bin";
    char buffer[4];
    {
        LogCapture log;
        EXPECT_EQ(ReadNow(missing, 0, 4, buffer), kAsyncReadFailed);
        const std::vector<std::string> messages = log.Messages();
        int count = 0;
        // Adds 1 for each message containing the text, so both a missing and a repeated message
        // fail the check.
        for (const std::string& m : messages)
            count += m.find("Could not open file " + missing + " for read") != std::string::npos;
        EXPECT_EQ(count, 1);
    }
    // Creating the file after the failure shows that the failed open was not remembered: the next
    // read of the same path tries again.
    MakeFile("missing.bin", "late");
    EXPECT_EQ(ReadNow(missing, 0, 4, buffer), kAsyncReadDone);
    EXPECT_EQ(std::memcmp(buffer, "late", 4), 0);
}

TEST_F(AsyncReadManagerTest, UnknownKindFailsAndClosingAnUncachedPathSucceeds)
{
    AsyncReadCommand odd;
    odd.kind = 7;
    m_Manager->Request(odd);
    m_Manager->WaitForCompletion(odd);
    EXPECT_EQ(odd.status, kAsyncReadFailed);

    // This path was never read or even created, and the cache is still empty for the next call;
    // neither may disturb later reads.
    m_Manager->CloseCachedFile((m_Folder + "/never.bin").c_str());
    m_Manager->CloseAllCachedFiles();
    const std::string a = MakeFile("a.bin", "abc");
    char buffer[3];
    EXPECT_EQ(ReadNow(a, 0, 3, buffer), kAsyncReadDone);
    m_Manager->CloseAllCachedFiles();
    EXPECT_EQ(ReadNow(a, 0, 3, buffer), kAsyncReadDone);
    // One open before the cache was emptied and one after it; the close calls do not count as
    // attempts.
    EXPECT_EQ(m_Manager->GetFileOpenAttemptsForTests(), 2u);
}

TEST_F(AsyncReadManagerTest, ShutDownCompletesEveryRequest)
{
    // Many requests in flight when the manager goes: each ends done or failed, none stays pending.
    const std::string a = MakeFile("a.bin", "abcd");
    std::vector<std::unique_ptr<AsyncReadCommand>> commands;
    // Sized once for all 64 requests, so it never reallocates while reads are in flight. Request i
    // owns the four bytes starting at 4 * i, which keeps the reads from overlapping.
    std::vector<char> buffer(4 * 64);
    for (int i = 0; i < 64; i++)
    {
        auto command = std::make_unique<AsyncReadCommand>();
        command->path = a;
        command->size = 4;
        command->buffer = buffer.data() + 4 * i;
        m_Manager->Request(*command);
        commands.push_back(std::move(command));
    }
    // Destroys the manager without waiting first. The commands and the buffer outlive it, so their
    // statuses can still be read below.
    m_Manager.reset();
    for (auto& command : commands)
        EXPECT_TRUE(command->status == kAsyncReadDone || command->status == kAsyncReadFailed);
}
} // namespace
