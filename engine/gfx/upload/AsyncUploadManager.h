#pragma once
// The asynchronous texture upload. Texture code queues requests for pixel data that lies in a file; the
// manager reads the data on the file-reading thread into one shared ring buffer, optionally converts it
// on a worker, and uploads it to the device on the main thread in small steps, each bounded by a time
// slice and a buffer size from the quality settings. A request always ends by bumping its completion
// counter, whether its data was uploaded or could not be read.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/core/threads/Mutex.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/gfx/GfxDeviceTypes.h"

class GfxDevice;

// Request flags.
enum AsyncUploadFlags : uint32_t
{
    kAsyncUploadKindShift = 14, // bits 14 to 17: kind
    kAsyncUploadKindMask = 0xFu << 14,
    kAsyncUploadKind2D = 2, // a 2D-style texture (2D, cube faces as one image set, arrays)
    kAsyncUploadKind3D = 4,
    kAsyncUploadDimensionShift = 18, // bits 18 to 21: texture dimension
    kAsyncUploadDimensionMask = 0xFu << 18,
    kAsyncUploadHasConvertedCopy = 1u << 29, // upload the converted copy instead of the read data
    kAsyncUploadAlternateImage = 1u << 30,   // the file data is followed by an alternate image to upload
    kAsyncUploadLinear = 1u << 31,           // linear colour (else sRGB)
};

// Added to the upload flags when the width or the height is not a power of two.
constexpr uint32_t kAsyncUploadTextureFlagNonPowerOfTwo = 1u << 8;

// The largest request the ring takes; a larger one completes as a failed read.
constexpr uint64_t kAsyncUploadMaxRequestBytes = 256ull << 20;
constexpr int32_t kAsyncUploadReadSlots = 32;

struct AsyncUploadRequest;

// The conversion of one request: fills the converted copy from the read data. It runs on a worker of
// the job queue and touches only the request's own bytes.
typedef void (*AsyncUploadConvertFunc)(AsyncUploadRequest& request);

// What texture code queues.
struct AsyncUploadDesc
{
    TextureID texture;
    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t mipCount = 1;
    int32_t imageCount = 1;
    uint32_t flags = kAsyncUploadKind2D << kAsyncUploadKindShift;
    std::string path;
    uint64_t offset = 0;
    uint32_t imageSize = 0; // bytes of the image data in the file (all images and mips)
    // With kAsyncUploadHasConvertedCopy: the converted copy's size and format, and its producer.
    uint32_t convertedSize = 0;
    int32_t convertedFormat = 0;
    AsyncUploadConvertFunc convert = nullptr;
    void* convertUserData = nullptr;
    // With kAsyncUploadAlternateImage: its size (it follows the image data in the file) and texture.
    uint32_t alternateSize = 0;
    TextureID alternateTexture;
    // The device upload's flags and usage.
    uint32_t uploadFlags = 0;
    int32_t usage = 0;
    // Given to the device as the texture's name when not empty.
    std::string name;
};

// A queued request: the description, where its bytes lie in the ring, and its completion counter.
struct AsyncUploadRequest
{
    AsyncUploadDesc desc;
    uint8_t* data = nullptr; // the read data, then the alternate image, then the converted copy
    uint32_t byteSize = 0;
    bool readFailed = false;
    // The conversion job on the job queue's workers (inline when there are none).
    bool conversionStarted = false;
    JobFence conversionFence;
    // Bumped once when the request ends; the record is reused, so the counter only grows.
    std::atomic<int32_t> completion{0};

    uint8_t* GetConvertedCopy() const { return data + desc.imageSize + AlternateBytes(); }
    uint32_t AlternateBytes() const
    {
        return (desc.flags & kAsyncUploadAlternateImage) != 0 ? desc.alternateSize : 0;
    }
};

// Hands every level of the read data (each image, each mip) to `visit`, as the conversion job reads
// them: a plain image view over the request's bytes, or for a block-compressed format the raw level at
// its offset with its width and height (each at least 1).
typedef void (*AsyncUploadLevelVisitor)(const ImageView& level, int32_t image, int32_t mip, size_t offset,
                                        void* userData);
void ForEachAsyncUploadSourceLevel(const AsyncUploadRequest& request, AsyncUploadLevelVisitor visit,
                                   void* userData);

// What a caller keeps to wait for its request.
struct AsyncUploadTicket
{
    const std::atomic<int32_t>* counter = nullptr;
    int32_t rememberedValue = 0;
};

class AsyncUploadManager
{
public:
    // Reads go through `reads`; null: the process-wide read manager of the moment (the upload manager
    // is created at start-up, before the read manager).
    explicit AsyncUploadManager(AsyncReadManager* reads = nullptr);
    // Waits for reads still writing into the ring before freeing it.
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    // Any thread.
    AsyncUploadTicket QueueUpload(const AsyncUploadDesc& desc);

    // Main thread: one step with a time slice in milliseconds and a buffer size in megabytes.
    void Step(GfxDevice& device, int32_t timeSliceMs, int32_t bufferSizeMB);
    // Steps until the counter differs from the remembered value. False when it cannot: nothing is
    // outstanding (the request was never queued here).
    bool Wait(GfxDevice& device, const std::atomic<int32_t>* counter, int32_t rememberedValue);

    size_t GetRingSize() const { return m_RingSize; }
    size_t GetRingBytesInUse() const;
    int32_t GetPendingCount() const { return m_Pending.load(std::memory_order_acquire); }
    uint32_t GetQueuedCount() const { return m_Queued.load(std::memory_order_acquire); }
    uint32_t GetFinishedCount() const { return m_Finished; }
    // Requests whose data is read and waiting for an upload step.
    size_t GetReadyCountForTests() const { return m_ReadyQueue.size(); }

private:
    struct ReadSlot
    {
        AsyncReadCommand command; // status kAsyncReadCreated (3) while free
        AsyncUploadRequest* request = nullptr;
    };
    struct RingBlock
    {
        size_t offset;
        size_t size;
        AsyncUploadRequest* owner;
        bool released;
    };

    void VisitFinishedReads();
    void UploadReady(GfxDevice& device, int32_t timeSliceMs);
    void MaintainRing(int32_t bufferSizeMB);
    void IssueReads();

    bool UploadToDevice(GfxDevice& device, AsyncUploadRequest& request);
    void Finish(AsyncUploadRequest& request);
    void FailRead(AsyncUploadRequest& request);
    int32_t SlotStatus(const ReadSlot& slot) const;
    AsyncUploadRequest* TakePending();

    uint8_t* RingAllocate(size_t size, AsyncUploadRequest* owner);
    void RingRelease(AsyncUploadRequest* owner);

    AsyncReadManager* Reads() const { return m_Reads != nullptr ? m_Reads : GetAsyncReadManagerPtr(); }

    AsyncReadManager* m_Reads;

    std::atomic<uint32_t> m_Queued{0};
    uint32_t m_Finished = 0;
    std::atomic<int32_t> m_Pending{0};

    std::unique_ptr<uint8_t[]> m_Ring;
    size_t m_RingSize = 0;
    size_t m_WantedSize = 0;
    size_t m_LargestSize = 0;
    std::deque<RingBlock> m_RingBlocks; // live blocks in ring order

    int32_t m_LastBufferSizeMB = 4; // what waits step with

    ReadSlot m_Slots[kAsyncUploadReadSlots];
    int32_t m_NextReadSlot = 0;
    int32_t m_NextFinishedSlot = 0;

    mutable Mutex m_QueueMutex; // the pending queue and the record pool
    std::deque<AsyncUploadRequest*> m_PendingQueue;
    std::deque<AsyncUploadRequest> m_Records; // stable addresses; never shrinks
    std::deque<AsyncUploadRequest*> m_FreeRecords;

    std::deque<AsyncUploadRequest*> m_ReadyQueue; // main thread only
    AsyncUploadRequest* m_Held = nullptr;
};

// The process-wide manager, which the device's AsyncResourceUploadStep and SyncAsyncResourceUpload run;
// the engine's start-up pass creates it and its shut-down pass releases it.
AsyncUploadManager* GetAsyncUploadManagerPtr();
void CreateAsyncUploadManager();
void ReleaseAsyncUploadManager();

// Whether the request behind a ticket has ended.
bool IsAsyncUploadComplete(const AsyncUploadTicket& ticket);
