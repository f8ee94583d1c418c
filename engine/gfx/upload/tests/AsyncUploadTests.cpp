// The asynchronous texture upload over real file reads: levels at known file offsets go through the
// ring to a device that records every upload.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/Logging.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/gfx/upload/AsyncUploadManager.h"
#include "engine/objects/PreloadServices.h"
#include "engine/objects/tests/support/LogCapture.h"

namespace
{
// One recorded device call. RecordingDevice fills it by aggregate initialisation, so the order of
// these fields has to match the order in its push_back lists. Uploads and name calls share one
// list, which lets a test check their order by index; a name entry has no bytes and zeros for the
// numbers.
struct UploadCall
{
    std::string kind; // "2D", "3D", "name"
    uint32_t texture;
    // A copy of the bytes, not a pointer: the ring they came from may be freed by the same step,
    // and the tests compare them afterwards.
    std::vector<uint8_t> bytes;
    int32_t width, height, format;
    uint32_t flags;
    // Only the 2D upload receives a colour space. A 3D entry records 0, so 0 there says nothing
    // about linear or sRGB.
    int32_t colorSpace;
    std::string name;
};

class RecordingDevice : public GfxDeviceNull
{
public:
    void UploadTexture2D(TextureID texture, int32_t, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t format, int32_t, uint32_t flags, int32_t,
                         int32_t colorSpace) override
    {
        // The inner braces pass two pointers, so the vector takes them as an iterator range and
        // copies dataSize bytes.
        calls.push_back(
            {"2D", texture.m_ID, {data, data + dataSize}, width, height, format, flags, colorSpace, ""});
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width,
                         int32_t height, int32_t, int32_t format, int32_t, uint32_t flags) override
    {
        calls.push_back({"3D", texture.m_ID, {data, data + dataSize}, width, height, format, flags, 0, ""});
    }
    void SetTextureName(TextureID texture, const char* name) override
    {
        // The name becomes a std::string, so it must not be null.
        calls.push_back({"name", texture.m_ID, {}, 0, 0, 0, 0, 0, name});
    }
    std::vector<UploadCall> calls;
};

// The upload's console lines printed while it exists.
class ConsoleLines
{
public:
    // The list is static and outlives each object, so it is cleared before the hook goes in;
    // otherwise a test would see lines from an earlier one. Two live objects would share the list,
    // so a test keeps one at a time.
    ConsoleLines()
    {
        s_Lines.clear();
        m_Previous = GetConsoleHook();
        SetConsoleHook(&Hook);
    }
    // Puts back the hook found at construction, so nested hooks must be removed in reverse order
    // of their installation.
    ~ConsoleLines() { SetConsoleHook(m_Previous); }
    static bool Hook(LogType, const char* format, va_list args)
    {
        char buffer[1024];
        // vsnprintf cuts a line at 1023 characters and still terminates it; an expected line
        // longer than that would not match.
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        // Only the upload's own lines (the file layer reports its failed opens as well).
        if (std::string(buffer).rfind("async texture load:", 0) == 0)
            s_Lines.emplace_back(buffer);
        return false;
    }
    static std::vector<std::string> s_Lines;

private:
    ConsoleHook m_Previous;
};
std::vector<std::string> ConsoleLines::s_Lines;

// The byte at file position i.
uint8_t FileByte(size_t i)
{
    // Multiplying by 7 alone would repeat every 256 bytes, so a read at a wrong offset could go
    // unnoticed. The i / 251 term shifts the pattern: position 0 gives 0, but position 256 gives
    // 1792 + 1, which is 1 after the mask. The whole pattern repeats only after 251 * 256 = 64256
    // bytes, so offsets that far apart cannot be told apart.
    return static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);
}

// Gives each test a real file with known contents, a read manager of its own, a recording device
// and an upload manager that reads through that read manager.
class AsyncUploadSteps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep test processes that run side by side from sharing,
        // and deleting, each other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("torvo_upload_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        path = (folder / "levels.bin").string();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a file
        // that is absent or incomplete.
        ASSERT_NE(file, nullptr);
        std::vector<uint8_t> bytes(kFileSize);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = FileByte(i);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    }
    void TearDown() override
    {
        // The upload manager goes first because its destructor waits for reads still in flight;
        // only then is the file they read removed. The error code keeps a failed clean-up from
        // throwing.
        uploads.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Describes a 2D request into the test file. The size is given apart from the width and height
    // and need not agree with them: 16 x 16 at 4 bytes per pixel is 1024, yet tests also ask for
    // 16 or 4100 bytes. kAsyncUploadLinear is left clear, so these uploads are expected as sRGB,
    // colour space 1.
    AsyncUploadDesc Level(uint32_t texture, uint64_t offset, uint32_t size, int32_t width = 16,
                          int32_t height = 16)
    {
        AsyncUploadDesc desc;
        desc.texture = TextureID(texture);
        desc.format = 4;
        desc.width = width;
        desc.height = height;
        desc.flags = (kAsyncUploadKind2D << kAsyncUploadKindShift) | (2u << kAsyncUploadDimensionShift);
        desc.path = path;
        desc.offset = offset;
        desc.imageSize = size;
        return desc;
    }
    // Computes the expected bytes from FileByte instead of reading the file back, so it also
    // yields bytes for positions past the end of the file.
    std::vector<uint8_t> FileBytes(uint64_t offset, uint32_t size) const
    {
        std::vector<uint8_t> bytes(size);
        for (uint32_t i = 0; i < size; ++i)
            bytes[i] = FileByte(static_cast<size_t>(offset) + i);
        return bytes;
    }
    // Steps with a zero slice until `count` reads have finished: reads advance, nothing uploads.
    void StepUntilReadsFinished(size_t count)
    {
        // The zero slice keeps read requests in the ready queue, so the count can only build up.
        // The loop never ends if fewer than `count` requests were queued. Yielding gives the
        // file-reading thread a chance to run.
        while (uploads->GetReadyCountForTests() < count)
        {
            uploads->Step(device, 0, 1);
            std::this_thread::yield();
        }
    }

    // 3 MiB, enough for the largest level the tests read successfully: 1.5 MiB at offset 8.
    static constexpr size_t kFileSize = 3u << 20;
    std::filesystem::path folder;
    std::string path;
    // Declared before `uploads`, which holds a pointer to it: members are destroyed in reverse
    // order, so the read manager outlives its user.
    AsyncReadManager reads;
    RecordingDevice device;
    std::unique_ptr<AsyncUploadManager> uploads = std::make_unique<AsyncUploadManager>(&reads);
};

TEST_F(AsyncUploadSteps, SliceZeroOnlyReadsLaterStepsUploadInOrderAndTheRingGoesAfterTheLast)
{
    // The offsets and sizes include an odd position (10001) and sizes that are no power of two
    // (4100), so the data must arrive intact without any alignment in the file.
    const struct
    {
        uint32_t texture;
        uint64_t offset;
        uint32_t size;
    } levels[] = {{11, 0, 1024}, {12, 4096, 256}, {13, 10001, 4100}, {14, 65536, 16}};
    std::vector<AsyncUploadTicket> tickets;
    for (const auto& level : levels)
        tickets.push_back(uploads->QueueUpload(Level(level.texture, level.offset, level.size)));
    // Queueing counts the requests at once but allocates nothing; the ring first appears in a
    // step.
    EXPECT_EQ(uploads->GetPendingCount(), 4);
    EXPECT_EQ(uploads->GetRingSize(), 0u);

    StepUntilReadsFinished(4);
    EXPECT_TRUE(device.calls.empty());
    // The four levels need 5396 bytes together, so the 1 MB buffer setting alone decides the size,
    // 1 << 20.
    EXPECT_EQ(uploads->GetRingSize(), 1u << 20);
    for (const AsyncUploadTicket& ticket : tickets)
        EXPECT_FALSE(IsAsyncUploadComplete(ticket));

    // The slice of a second is ample for four small levels, so a single step is expected to upload
    // them all, in the order they were queued.
    uploads->Step(device, 1000, 1);
    ASSERT_EQ(device.calls.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(device.calls[i].kind, "2D");
        EXPECT_EQ(device.calls[i].texture, levels[i].texture);
        EXPECT_EQ(device.calls[i].bytes, FileBytes(levels[i].offset, levels[i].size)) << i;
        EXPECT_EQ(device.calls[i].colorSpace, 1);
        EXPECT_TRUE(IsAsyncUploadComplete(tickets[i]));
    }
    EXPECT_EQ(uploads->GetPendingCount(), 0);
    // The ring exists only while requests are outstanding: the step that finished the last freed it.
    EXPECT_EQ(uploads->GetRingSize(), 0u);
    EXPECT_EQ(uploads->GetRingBytesInUse(), 0u);
    // Both counters start again from zero once nothing is outstanding, so they do not read 4 here.
    EXPECT_EQ(uploads->GetFinishedCount(), 0u);
    EXPECT_EQ(uploads->GetQueuedCount(), 0u);
}

TEST_F(AsyncUploadSteps, AFailingReadCompletesItsRequestSoTheWaitReturns)
{
    AsyncUploadDesc missing = Level(21, 0, 64);
    missing.path = (folder / "missing.bin").string();
    missing.name = "lost";
    // Only 8 of the 64 bytes exist. A short read counts as a failed one, and no partial level is
    // uploaded.
    AsyncUploadDesc pastEnd = Level(22, kFileSize - 8, 64); // the file ends inside the level
    pastEnd.name = "short";
    const AsyncUploadTicket a = uploads->QueueUpload(missing);
    const AsyncUploadTicket b = uploads->QueueUpload(pastEnd);
    const AsyncUploadTicket c = uploads->QueueUpload(Level(23, 128, 32));

    ConsoleLines console;
    // The wait is for the second request, yet the first must have ended too, because requests end
    // in the order they were queued.
    EXPECT_TRUE(uploads->Wait(device, b.counter, b.rememberedValue));
    EXPECT_TRUE(IsAsyncUploadComplete(a));
    EXPECT_TRUE(uploads->Wait(device, c.counter, c.rememberedValue));
    EXPECT_EQ(console.s_Lines,
              (std::vector<std::string>{"async texture load: failed to load lost from " + missing.path + "\n",
                                        "async texture load: failed to load short from " + path + "\n"}));
    // Only the readable level reaches the device.
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].texture, 23u);
    EXPECT_EQ(device.calls[0].bytes, FileBytes(128, 32));
    // Waiting on a finished request returns at once; waiting on one never queued here does not hang.
    EXPECT_TRUE(uploads->Wait(device, a.counter, a.rememberedValue));
    // The remembered value equals the counter's, so the wait has something to wait for; with
    // nothing outstanding it must give up and return false.
    std::atomic<int32_t> stranger{5};
    EXPECT_FALSE(uploads->Wait(device, &stranger, 5));
}

TEST_F(AsyncUploadSteps, ARequestAbove256MiBFailsAsAReadWithoutGrowingTheRing)
{
    // Four bytes above the limit, 268435460 in all, which still fits the 32-bit size.
    AsyncUploadDesc huge = Level(31, 0, static_cast<uint32_t>(kAsyncUploadMaxRequestBytes) + 4);
    huge.name = "huge";
    ConsoleLines console;
    const AsyncUploadTicket ticket = uploads->QueueUpload(huge);
    EXPECT_TRUE(uploads->Wait(device, ticket.counter, ticket.rememberedValue));
    EXPECT_EQ(console.s_Lines,
              (std::vector<std::string>{"async texture load: failed to load huge from " + path + "\n"}));
    EXPECT_TRUE(device.calls.empty());
    // No Step call has set a buffer size here, so the wait steps with the manager's initial 4 MB.
    // The bound also holds if the ring has already been freed.
    EXPECT_LE(uploads->GetRingSize(), 4u << 20);
    EXPECT_EQ(uploads->GetPendingCount(), 0);
}

TEST_F(AsyncUploadSteps, ARequestLargerThanTheRingWaitsUntilTheRingHasEmptiedAndGrown)
{
    const AsyncUploadTicket small = uploads->QueueUpload(Level(41, 100, 1000));
    // 1.5 MiB, which is 768 x 512 pixels at 4 bytes each. It does not fit the 1 MiB ring, and the
    // next power of two is 2 MiB.
    const uint32_t bigSize = (1u << 20) + (1u << 19);
    const AsyncUploadTicket big = uploads->QueueUpload(Level(42, 8, bigSize, 768, 512));
    // The zero slice keeps the small level from being uploaded, so its block stays in the ring and
    // blocks the growth.
    uploads->Step(device, 0, 1);
    EXPECT_EQ(uploads->GetRingSize(), 1u << 20);
    // The small level still lives in the ring, so the ring is not replaced under it.
    uploads->Step(device, 0, 1);
    EXPECT_EQ(uploads->GetRingSize(), 1u << 20);
    // The peak has to be sampled after each step, because the ring is already gone when the loop
    // ends.
    size_t largestRing = 0;
    while (!IsAsyncUploadComplete(big))
    {
        uploads->Step(device, 1000, 1);
        largestRing = std::max(largestRing, uploads->GetRingSize());
        std::this_thread::yield();
    }
    EXPECT_TRUE(IsAsyncUploadComplete(small));
    ASSERT_EQ(device.calls.size(), 2u);
    EXPECT_EQ(device.calls[0].bytes, FileBytes(100, 1000));
    EXPECT_EQ(device.calls[1].bytes, FileBytes(8, bigSize));
    // Grown to the next power of two above the largest request, and gone once it was done.
    EXPECT_EQ(largestRing, 2u << 20);
    EXPECT_EQ(uploads->GetRingSize(), 0u);
}

// Reads as many bytes as it writes, so the converted size must not exceed the image size. A byte
// of 255 wraps to 0, as it does in the expected bytes the tests build with ++b.
void AddOne(AsyncUploadRequest& request)
{
    for (uint32_t i = 0; i < request.desc.convertedSize; ++i)
        request.GetConvertedCopy()[i] = static_cast<uint8_t>(request.data[i] + 1);
}

// Four requests lead to five device calls: the converted one gives an upload and a name, the
// alternate one two uploads, the volume one, and the unknown kind none.
TEST_F(AsyncUploadSteps, UploadDescriptionsFollowTheFlags)
{
    AsyncUploadDesc converted = Level(51, 300, 64, 8, 2);
    converted.flags |= kAsyncUploadHasConvertedCopy | kAsyncUploadLinear;
    converted.convert = &AddOne;
    converted.convertedSize = 64;
    converted.convertedFormat = 5;
    converted.name = "converted";
    // 12 x 1 pixels at 4 bytes make the 48 bytes. The width 12 is not a power of two, so the extra
    // upload flag must be set, unlike for the 8 x 2 level above.
    AsyncUploadDesc alternate = Level(52, 500, 48, 12, 1);
    alternate.flags |= kAsyncUploadAlternateImage;
    alternate.alternateSize = 16;
    alternate.alternateTexture = TextureID(53);
    AsyncUploadDesc volume = Level(54, 700, 32, 2, 2);
    volume.depth = 2;
    // Assigned rather than or-ed in: the kind is a number in a bit field, and 2 | 4 would give 6,
    // which is neither kind.
    volume.flags = kAsyncUploadKind3D << kAsyncUploadKindShift;
    AsyncUploadDesc unknownKind = Level(55, 0, 8);
    // Kind 0 matches neither 2D nor 3D. The request logs an error and reaches no device call, but
    // it must still end, or the loop below would never see the pending count reach zero.
    unknownKind.flags = 0;
    for (const AsyncUploadDesc* desc : {&converted, &alternate, &volume, &unknownKind})
        uploads->QueueUpload(*desc);

    objects_test::LogCapture log;
    while (uploads->GetPendingCount() != 0)
        uploads->Step(device, 1000, 1);
    EXPECT_EQ(log.CountExact("AsyncResourceUpload failed."), 1u);

    ASSERT_EQ(device.calls.size(), 5u);
    std::vector<uint8_t> plusOne = FileBytes(300, 64);
    for (uint8_t& b : plusOne)
        ++b;
    EXPECT_EQ(device.calls[0].kind, "2D");
    EXPECT_EQ(device.calls[0].bytes, plusOne);
    EXPECT_EQ(device.calls[0].format, 5);
    EXPECT_EQ(device.calls[0].colorSpace, 0);
    EXPECT_EQ(device.calls[0].flags & kAsyncUploadTextureFlagNonPowerOfTwo, 0u);
    EXPECT_EQ(device.calls[1].kind, "name");
    EXPECT_EQ(device.calls[1].name, "converted");
    // The alternate image follows the image data in the file and goes to its own texture.
    EXPECT_EQ(device.calls[2].texture, 52u);
    EXPECT_EQ(device.calls[2].bytes, FileBytes(500, 48));
    EXPECT_NE(device.calls[2].flags & kAsyncUploadTextureFlagNonPowerOfTwo, 0u);
    EXPECT_EQ(device.calls[3].texture, 53u);
    EXPECT_EQ(device.calls[3].bytes, FileBytes(548, 16));
    EXPECT_EQ(device.calls[4].kind, "3D");
    EXPECT_EQ(device.calls[4].bytes, FileBytes(700, 32));
}
// Shared between the test's thread and the worker that converts, hence atomic. The thread id below
// is a plain variable, so it is written before the request is queued.
std::atomic<bool> g_ReleaseConversion{false};
std::atomic<bool> g_ConversionStarted{false};
std::atomic<bool> g_ConvertedOnMainThread{false};
std::thread::id g_MainThread;

// Records its thread before it raises the started flag, so a test that has seen the flag reads the
// right answer. It then spins until released; run on the test's own thread it would never return.
void HeldAddOne(AsyncUploadRequest& request)
{
    g_ConvertedOnMainThread = std::this_thread::get_id() == g_MainThread;
    g_ConversionStarted = true;
    while (!g_ReleaseConversion)
        std::this_thread::yield();
    AddOne(request);
}

TEST_F(AsyncUploadSteps, AConversionOnAWorkerHoldsLaterUploadsUntilItIsDone)
{
    CreateJobQueue();
    // Without workers the conversion would run inline in a step, and HeldAddOne would block the
    // very thread that has to release it. The test therefore stops here if there are none.
    ASSERT_GT(GetJobQueueThreadCount(), 0u);
    g_MainThread = std::this_thread::get_id();
    // Reset before queueing, so values left by an earlier run of this test in the same process
    // cannot release the conversion early.
    g_ReleaseConversion = false;
    g_ConversionStarted = false;
    AsyncUploadDesc converted = Level(71, 64, 32);
    converted.flags |= kAsyncUploadHasConvertedCopy;
    converted.convert = &HeldAddOne;
    converted.convertedSize = 32;
    const AsyncUploadTicket first = uploads->QueueUpload(converted);
    const AsyncUploadTicket second = uploads->QueueUpload(Level(72, 256, 16));

    while (!g_ConversionStarted)
    {
        uploads->Step(device, 1000, 1);
        std::this_thread::yield();
    }
    EXPECT_FALSE(g_ConvertedOnMainThread);
    // However long the conversion takes, the level read after it is not uploaded before it.
    for (int step = 0; step < 50; ++step)
        uploads->Step(device, 1000, 1);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_FALSE(IsAsyncUploadComplete(first));
    EXPECT_FALSE(IsAsyncUploadComplete(second));

    // Must come before the wait: the second request cannot end until the first one's conversion
    // returns.
    g_ReleaseConversion = true;
    EXPECT_TRUE(uploads->Wait(device, second.counter, second.rememberedValue));
    ASSERT_EQ(device.calls.size(), 2u);
    std::vector<uint8_t> plusOne = FileBytes(64, 32);
    for (uint8_t& b : plusOne)
        ++b;
    EXPECT_EQ(device.calls[0].texture, 71u);
    EXPECT_EQ(device.calls[0].bytes, plusOne);
    EXPECT_EQ(device.calls[1].bytes, FileBytes(256, 16));
    // Both requests have ended by now, so no conversion of theirs is still running on a worker
    // when the queue goes.
    DestroyJobQueue();
}

// What the visitor was handed for one level. rowBytes is 0 for block-compressed levels, which come
// as raw data; hasData tells whether the view pointed at the request's bytes at exactly `offset`.
struct VisitedLevel
{
    int32_t image, mip;
    size_t offset;
    int32_t width, height, rowBytes;
    bool hasData;
    bool operator==(const VisitedLevel&) const = default;
};

TEST(AsyncUploadLevels, TheConversionJobSeesEveryImageAndMipAtItsOffset)
{
    // Levels are packed without gaps, image after image. In the first case the mips start at 0,
    // 128 and 160, one image takes 168 bytes, and the second image's mips start at 168, 296 and
    // 328. A mip smaller than a block still takes a whole 8-byte block. In the last case the
    // second mip would need bytes 64 to 80, but the data ends at 70.
    const struct
    {
        const char* name;
        int32_t format;
        int32_t width, height, mipCount, imageCount;
        uint32_t imageSize;
        std::vector<VisitedLevel> expected;
    } cases[] = {
        // RGBA32 8 x 4, three mips (128 + 32 + 8 bytes per image), two images.
        {"Plain",
         4,
         8,
         4,
         3,
         2,
         336,
         {{0, 0, 0, 8, 4, 32, true},
          {0, 1, 128, 4, 2, 16, true},
          {0, 2, 160, 2, 1, 8, true},
          {1, 0, 168, 8, 4, 32, true},
          {1, 1, 296, 4, 2, 16, true},
          {1, 2, 328, 2, 1, 8, true}}},
        // 8-byte 4 x 4 blocks, 8 x 8 with four mips: 32, 8, 8, 8 bytes, sizes down to 1 x 1.
        {"Blocks",
         10,
         8,
         8,
         4,
         1,
         56,
         {{0, 0, 0, 8, 8, 0, true},
          {0, 1, 32, 4, 4, 0, true},
          {0, 2, 40, 2, 2, 0, true},
          {0, 3, 48, 1, 1, 0, true}}},
        // The data ends inside the second mip: only the first is handed out.
        {"Short", 4, 4, 4, 2, 1, 70, {{0, 0, 0, 4, 4, 16, true}}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes(c.imageSize);
        // Built by hand, with no manager or ring: the level walk needs only the description and
        // the data pointer.
        AsyncUploadRequest request;
        request.data = bytes.data();
        request.desc.format = c.format;
        request.desc.width = c.width;
        request.desc.height = c.height;
        request.desc.mipCount = c.mipCount;
        request.desc.imageCount = c.imageCount;
        request.desc.imageSize = c.imageSize;
        struct Visit
        {
            std::vector<VisitedLevel> levels;
            const uint8_t* base;
        } visit{{}, bytes.data()};
        // The visitor is a plain function pointer, so the lambda cannot capture anything; the list
        // and the base address reach it through the user pointer.
        ForEachAsyncUploadSourceLevel(
            request,
            [](const ImageView& level, int32_t image, int32_t mip, size_t offset, void* user)
            {
                Visit& v = *static_cast<Visit*>(user);
                v.levels.push_back({image, mip, offset, level.width, level.height, level.rowBytes,
                                    level.data == v.base + offset});
            },
            &visit);
        EXPECT_EQ(visit.levels, c.expected) << c.name;
    }
}

TEST_F(AsyncUploadSteps, TheDeviceAndThePreloadServicesRunTheProcessWideUpload)
{
    // The engine's start-up pass made the manager before any read manager existed; it reads through
    // the one that exists when it reads.
    AsyncUploadManager* const manager = GetAsyncUploadManagerPtr();
    ASSERT_NE(manager, nullptr);
    // Creating again while a manager exists must keep it, since tickets point at counters inside
    // its records.
    CreateAsyncUploadManager();
    EXPECT_EQ(GetAsyncUploadManagerPtr(), manager);
    CreateAsyncReadManager();
    SetGfxDevice(&device);
    const AsyncUploadTicket first = GetAsyncUploadManagerPtr()->QueueUpload(Level(61, 40, 400));
    const AsyncUploadTicket second = GetAsyncUploadManagerPtr()->QueueUpload(Level(62, 900, 90));

    // The device's wait steps the upload until the request has ended.
    EXPECT_TRUE(GetGfxDevice().WaitOnAsyncUpload(first.counter, first.rememberedValue, 2));
    // At least one, not exactly one: the step that ends the first request may have uploaded the
    // second as well.
    ASSERT_GE(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].bytes, FileBytes(40, 400));

    // The preload manager's integration steps with the quality budget and polls the ticket it was given.
    PreloadServices plain;
    // The ticket travels as two integers: the counter's address and the remembered value. The cast
    // through uint32_t prevents sign extension: -1 becomes 0xFFFFFFFF rather than 64 set bits.
    const uint64_t handle = reinterpret_cast<uintptr_t>(second.counter);
    const uint64_t data = static_cast<uint32_t>(second.rememberedValue);
    while (!plain.IsUploadComplete(handle, data))
    {
        plain.SetAsyncUploadSettings(1000, 1);
        std::this_thread::yield();
    }
    ASSERT_EQ(device.calls.size(), 2u);
    EXPECT_EQ(device.calls[1].bytes, FileBytes(900, 90));
    EXPECT_TRUE(plain.IsUploadComplete(handle, data));

    // The order matters. The device is a fixture member that dies with the test, so it is detached
    // first. The upload manager goes before the read manager because its destructor waits for
    // reads still writing into its ring.
    SetGfxDevice(nullptr);
    ReleaseAsyncUploadManager();
    ReleaseAsyncReadManager();
    EXPECT_EQ(GetAsyncUploadManagerPtr(), nullptr);
    // Without a device the settings step nothing.
    plain.SetAsyncUploadSettings(1000, 1);
    CreateAsyncUploadManager(); // as the start-up left it
}
} // namespace
