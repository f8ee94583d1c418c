/*
 * Exercises the memory files from the storage up: stores made of many blocks or of a single one,
 * the MemoryFile that adds a position and an open mode, an entry wrapped around the caller's
 * bytes, and a ring buffer shared by a writer and a reader. Stores are reference counted; DataRef
 * or the ring fixture gives back the test's own reference, while a MemoryFile holds another for as
 * long as it is open. Output buffers are often filled with 0xFF first, so that expected zeros must
 * come from the store. The ring tests use threads where a call is meant to wait, and switch
 * waiting off where it is not.
 */
#include "FilesTestSupport.h"

#include "engine/files/FileAccessor.h"
#include "engine/files/MemoryFile.h"
#include "engine/core/memory/LabeledNew.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

using namespace filestest;

namespace
{
// Each byte is 7 more than the one before, wrapping at 256: 1, 8, 15 and so on, with index 37
// giving 260 - 256 = 4. As 7 is odd, the sequence repeats only after 256 bytes.
std::vector<uint8_t> Pattern(size_t n, uint8_t start = 1)
{
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = (uint8_t)(start + i * 7);
    return bytes;
}

// One reference is dropped at the end of the test.
struct DataRef
{
    explicit DataRef(MemoryFileData* d) : data(d) {}
    ~DataRef() { data->Release(kMemFile); }
    MemoryFileData* data;
};

TEST(MemoryFile, SeekRules)
{
    // No store is passed in, so the file works on one of its own.
    MemoryFile file(kMemFile, nullptr, kFileOpenReadWrite);
    uint64_t count = 0;
    ASSERT_TRUE(file.Write(10, "0123456789", &count));
    EXPECT_TRUE(file.Seek(0, kFileOriginEnd));
    EXPECT_EQ(file.Position(), 10u);
    EXPECT_TRUE(file.Seek(1, kFileOriginEnd)); // the offset counts back from the end
    EXPECT_EQ(file.Position(), 9u);
    // The size, 10, is the furthest position allowed; 11 is refused and leaves the position where
    // it was.
    EXPECT_FALSE(file.Seek(11, kFileOriginBegin));
    EXPECT_EQ(file.Position(), 9u);
    EXPECT_TRUE(file.Seek(-4, kFileOriginCurrent));
    EXPECT_EQ(file.Position(), 5u);
    EXPECT_FALSE(file.Seek(11, kFileOriginEnd)); // before the start wraps past the size
}

TEST(MemoryFile, ModesDecideWhatMayBeReadOrWritten)
{
    MultiBlocksMemoryFileData* data = LabeledNew<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192);
    // Declared before the files that share the store, so it is destroyed after them.
    DataRef ref(data);
    char buffer[4];
    uint64_t count = 0;
    for (FileOpenMode mode : {kFileOpenWrite, kFileOpenAppend})
    {
        MemoryFile file(kMemFile, data, mode);
        EXPECT_TRUE(file.Write(3, "abc", &count));
        EXPECT_FALSE(file.ReadAt(0, 3, buffer, &count)) << mode;
    }
    MemoryFile reader(kMemFile, data, kFileOpenRead);
    EXPECT_FALSE(reader.Write(1, "x", &count));
    EXPECT_FALSE(reader.Truncate(0));
    EXPECT_TRUE(reader.ReadAt(0, 4, buffer, &count));
    // Three of the four bytes asked for arrive. Both the Write and the Append file stored three,
    // so the second write did not add to the first, or the store would hold six.
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(reader.ReadAt(100, 4, buffer, &count)); // past the end: nothing, still true
    EXPECT_EQ(count, 0u);
    // One reference is the test's and one the reader's; the two writers gave theirs back at the
    // end of each loop pass.
    EXPECT_EQ(data->GetRefCount(), 2);
    EXPECT_TRUE(reader.Close());
    EXPECT_FALSE(reader.IsOpen());
    // Reading at 0 worked before Close, so the refusal comes from the closed state, not from the
    // range.
    EXPECT_FALSE(reader.ReadAt(0, 1, buffer, &count));
    EXPECT_EQ(data->GetRefCount(), 1);
}

TEST(MultiBlocksMemoryFileData, SparseWriteReadsZerosThenTheBytes)
{
    MultiBlocksMemoryFileData* data = LabeledNew<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192);
    DataRef ref(data);
    // 9000 lies 808 bytes into the second block of 8192. The first block and those 808 bytes were
    // not written and have to read as zeros.
    EXPECT_EQ(data->Write(9000, 10, "abcdefghij"), 10u);
    EXPECT_EQ(data->Size(), 9010u);
    std::vector<uint8_t> first(8192, 0xFF);
    EXPECT_EQ(data->Read(0, 8192, first.data()), 8192u);
    EXPECT_EQ(first, std::vector<uint8_t>(8192, 0));
    std::vector<uint8_t> second(808, 0xFF);
    EXPECT_EQ(data->Read(8192, 808, second.data()), 808u);
    EXPECT_EQ(second, std::vector<uint8_t>(808, 0));
    char tail[16] = {};
    // Only 10 of the 16 bytes exist, so the count is cut at the size, 9010.
    EXPECT_EQ(data->Read(9000, 16, tail), 10u);
    EXPECT_EQ(std::string(tail, 10), "abcdefghij");
    EXPECT_EQ(data->Read(9010, 1, tail), 0u);
}

TEST(MultiBlocksMemoryFileData, ShrinkKeepsTheStartAndGrowingAgainReadsZeros)
{
    MultiBlocksMemoryFileData* data = LabeledNew<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192);
    DataRef ref(data);
    const std::vector<uint8_t> bytes = Pattern(20000);
    ASSERT_EQ(data->Write(0, bytes.size(), bytes.data()), 20000u);
    data->SetSize(10000);
    EXPECT_EQ(data->Size(), 10000u);
    // 20000 bytes took three blocks; 10000 need two, the second holding 1808 bytes that still
    // count.
    EXPECT_EQ(data->GetBlockCount(), 2u);
    std::vector<uint8_t> kept(10000);
    ASSERT_EQ(data->Read(0, 10000, kept.data()), 10000u);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), bytes.begin()));
    data->SetSize(20000);
    // The rest of the second block held old bytes before the shrink. They must not come back when
    // the size grows over them again.
    std::vector<uint8_t> regrown(10000, 0xFF);
    ASSERT_EQ(data->Read(10000, 10000, regrown.data()), 10000u);
    EXPECT_EQ(regrown, std::vector<uint8_t>(10000, 0));
}

TEST(MultiBlocksMemoryFileData, LockGivesOneContiguousView)
{
    MultiBlocksMemoryFileData* data = LabeledNew<MultiBlocksMemoryFileData>(kMemFile, kMemFile, 8192);
    DataRef ref(data);
    uint8_t* view = nullptr;
    // An empty store can be locked too: the call succeeds with a null view, and Unlock takes that
    // null back.
    ASSERT_TRUE(data->Lock(&view));
    EXPECT_EQ(view, nullptr);
    data->Unlock(view);
    const std::vector<uint8_t> bytes = Pattern(20000);
    data->Write(0, bytes.size(), bytes.data());
    ASSERT_TRUE(data->Lock(&view));
    ASSERT_NE(view, nullptr);
    // The bytes lie in three blocks, so comparing all 20000 through one pointer works only if Lock
    // presents them as one run.
    EXPECT_EQ(std::memcmp(view, bytes.data(), bytes.size()), 0);
    data->Unlock(view);
}

TEST(SingleBlockMemoryFileData, CallerMemoryBoundsWritesAndOwnedMemoryGrows)
{
    // The store writes straight into this vector, so it is declared first and outlives the
    // reference below.
    std::vector<uint8_t> caller(100, 0);
    SingleBlockMemoryFileData* borrowed =
        LabeledNew<SingleBlockMemoryFileData>(kMemFile, kMemFile, caller.data(), caller.size(), false);
    DataRef ref(borrowed);
    const std::vector<uint8_t> bytes = Pattern(50);
    // Borrowed memory cannot grow through a write: from 80 only 20 of the 50 bytes fit into 100,
    // and at 100 none do. The return value is the only sign of it.
    EXPECT_EQ(borrowed->Write(80, 50, bytes.data()), 20u);
    EXPECT_EQ(borrowed->Write(100, 5, bytes.data()), 0u);
    EXPECT_EQ(borrowed->Size(), 100u);
    EXPECT_EQ(std::memcmp(caller.data() + 80, bytes.data(), 20), 0);
    // Growing the size copies into owned memory; the caller's bytes stay as they were.
    borrowed->SetSize(200);
    EXPECT_EQ(borrowed->Write(150, 50, bytes.data()), 50u);
    EXPECT_EQ(borrowed->Size(), 200u);
    // Index 99 still holds the last byte of the first write, 80 + 19.
    EXPECT_EQ(caller[99], bytes[19]);

    SingleBlockMemoryFileData* owned =
        LabeledNew<SingleBlockMemoryFileData>(kMemFile, kMemFile, nullptr, 16, false);
    DataRef ownedRef(owned);
    // The 16 passed without any memory does not count as content; the size stays 0 until something
    // is written.
    EXPECT_EQ(owned->Size(), 0u);
    // The write ends at 60, beyond those 16 bytes, so the store has to grow, and the skipped first
    // ten bytes read as zeros.
    EXPECT_EQ(owned->Write(10, 50, bytes.data()), 50u);
    EXPECT_EQ(owned->Size(), 60u);
    uint8_t head[10];
    owned->Read(0, 10, head);
    EXPECT_EQ(std::vector<uint8_t>(head, head + 10), std::vector<uint8_t>(10, 0));
}

TEST(MemoryEntry, ReadsTheCallersBytesThroughAnEntry)
{
    const std::string text = "memory entry bytes";
    void* bytes = TORVO_MALLOC(kMemFile, text.size());
    std::memcpy(bytes, text.data(), text.size());
    FileSystemEntry entry = CreateMemoryEntry(kMemFile, kFileOpenRead, bytes, text.size(), true);
    // Such an entry belongs to no handler, so code that calls through GetFileSystem has to allow
    // for null.
    EXPECT_EQ(entry.GetFileSystem(), nullptr);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.Open(entry, kFileOpenRead));
    EXPECT_EQ(accessor.Size(), text.size());
    char buffer[64];
    uint64_t count = 0;
    // Offset 7 is just past "memory " and starts the word "entry".
    ASSERT_TRUE(accessor.ReadAt(7, 5, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "entry");
    EXPECT_TRUE(accessor.Close()); // destroys the file, the store and the adapter
    EXPECT_TRUE(accessor.Close());
}

// TearDown drops the only reference the test holds, so threads that use the ring have to be joined
// before the test body ends.
class RingBuffer : public ::testing::Test
{
protected:
    void SetUp() override { m_Ring = LabeledNew<RingBufferMemoryFileData>(kMemFile, kMemFile); }
    void TearDown() override { m_Ring->Release(kMemFile); }
    RingBufferMemoryFileData* m_Ring;
};

TEST_F(RingBuffer, BoundedWriterRunsAtMostTheLimitAheadOfConsume)
{
    const uint64_t block = RingBufferMemoryFileData::kBlockSize;
    m_Ring->SetUnbounded(false);
    m_Ring->SetBlockLimit(4);
    const std::vector<uint8_t> bytes = Pattern(6 * block);
    std::atomic<uint64_t> written{0};
    std::thread writer(
        [&]
        {
            // Blocks inside Write once four blocks are full, which is why it needs a thread of its
            // own: the test thread has to consume before it can return.
            written = m_Ring->Write(0, bytes.size(), bytes.data());
            m_Ring->EndWrite();
        });
    // Four blocks fill and are handed over; the fifth cannot be allocated.
    while (m_Ring->Size() < 4 * block)
        std::this_thread::yield();
    EXPECT_EQ(m_Ring->GetAllocatedBlockCount(), 4u);
    // Write returns its count only when finished, so zero here shows that it is still waiting.
    EXPECT_EQ(written.load(), 0u);

    std::vector<uint8_t> out(6 * block);
    // Reading alone frees nothing; the writer can go on only after the Consume that follows.
    EXPECT_EQ(m_Ring->Read(0, 2 * block, out.data()), 2 * block);
    m_Ring->Consume(2 * block); // two blocks come back for reuse
    // Two of these four blocks are already there, and the other two arrive while the call waits,
    // written into the blocks just given back.
    EXPECT_EQ(m_Ring->Read(2 * block, 4 * block, out.data() + 2 * block), 4 * block);
    writer.join();
    EXPECT_EQ(written.load(), 6 * block);
    // Six blocks passed through four allocations, so consumed ones were reused.
    EXPECT_EQ(m_Ring->GetAllocatedBlockCount(), 4u);
    EXPECT_EQ(out, bytes);
    // Consumed bytes cannot be read again.
    EXPECT_EQ(m_Ring->Read(0, 1, out.data()), 0u);
}

TEST_F(RingBuffer, EndWriteHandsOverThePartialBlockAndCancelledWaitsReturnWhatIsThere)
{
    const std::vector<uint8_t> bytes = Pattern(1000);
    EXPECT_EQ(m_Ring->Write(0, bytes.size(), bytes.data()), 1000u);
    EXPECT_EQ(m_Ring->Size(), 0u); // a partly filled block is not counted yet
    m_Ring->EndWrite();
    EXPECT_EQ(m_Ring->Size(), 1000u);
    // EndWrite is final: later writes store nothing and return 0.
    EXPECT_EQ(m_Ring->Write(0, 1, bytes.data()), 0u);

    // A read for more than will ever come blocks until waits are cancelled.
    std::vector<uint8_t> out(2000);
    // All bits set cannot be a real count here, so it marks that the reader has not returned yet.
    std::atomic<uint64_t> got{~0ull};
    std::thread reader([&] { got = m_Ring->Read(0, 2000, out.data()); });
    while (got.load() == ~0ull)
    {
        // Repeated until the reader returns, so it does not matter whether a call comes before or
        // after the reader starts to wait.
        m_Ring->SetWaitsEnabled(false);
        std::this_thread::yield();
    }
    reader.join();
    EXPECT_EQ(got.load(), 1000u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), out.begin()));
    uint8_t* view = nullptr;
    // The ring offers no contiguous view, unlike the other stores, so its users have to go through
    // Read.
    EXPECT_FALSE(m_Ring->Lock(&view));
}

TEST_F(RingBuffer, CancelledWritesStopWhenNoBlockIsFree)
{
    m_Ring->SetUnbounded(false);
    m_Ring->SetBlockLimit(1);
    // Everything runs on one thread, so a waiting write would hang. With waits off it fills the
    // single block it may have and returns that size, although three blocks were offered.
    m_Ring->SetWaitsEnabled(false);
    const std::vector<uint8_t> bytes = Pattern(3 * RingBufferMemoryFileData::kBlockSize);
    EXPECT_EQ(m_Ring->Write(0, bytes.size(), bytes.data()), RingBufferMemoryFileData::kBlockSize);
}
} // namespace
