// 64 MiB of texture levels (a mip chain of 2048 x 2048 RGBA images and smaller) read from a file and
// handed to a device whose upload copies the pixels into texture memory: through the asynchronous
// upload (read thread, ring buffer, upload steps), against pread of each level plus memcpy (the
// reference). The file is in the page cache after the first pass.
#include "engine/files/AsyncReadManager.h"
#include "engine/files/FileSystem.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/gfx/upload/AsyncUploadManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t kDataSize = 64u << 20;

struct Level
{
    uint64_t offset;
    uint32_t size;
    int32_t width;
};

struct Fixture
{
    std::string folder;
    std::string path;
    std::vector<Level> levels;
    std::vector<uint8_t> textureMemory = std::vector<uint8_t>(kDataSize);

    Fixture()
    {
        FileSystem::Create();
        char pattern[] = "/tmp/torvo_gfx_bench_XXXXXX";
        folder = ::mkdtemp(pattern);
        path = folder + "/levels.bin";
        // Mip chains of 2048 x 2048 RGBA (about 21.3 MiB each) until 64 MiB are filled.
        uint64_t offset = 0;
        while (offset < kDataSize)
            for (int32_t width = 2048; width >= 1 && offset < kDataSize; width /= 2)
            {
                const uint32_t size = static_cast<uint32_t>(
                    std::min<uint64_t>(uint64_t(width) * width * 4, kDataSize - offset));
                levels.push_back({offset, size, width});
                offset += size;
            }
        std::vector<uint8_t> data(kDataSize);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 31 + (i >> 12));
        std::FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), file);
        std::fclose(file);
    }
    ~Fixture()
    {
        std::remove(path.c_str());
        ::rmdir(folder.c_str());
    }
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Uploads copy into texture memory, one level after the other.
class CopyingDevice : public GfxDeviceNull
{
public:
    void UploadTexture2D(TextureID, int32_t, const uint8_t* data, size_t dataSize, int32_t, int32_t, int32_t,
                         int32_t, uint32_t, int32_t, int32_t) override
    {
        std::memcpy(m_Destination + m_Written, data, dataSize);
        m_Written += dataSize;
    }
    uint8_t* m_Destination = nullptr;
    size_t m_Written = 0;
};

void BM_UploadRing(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    AsyncReadManager reads;
    AsyncUploadManager uploads(&reads);
    CopyingDevice device;
    device.m_Destination = fixture.textureMemory.data();
    const int32_t bufferSizeMB = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
    {
        device.m_Written = 0;
        AsyncUploadTicket last;
        for (const Level& level : fixture.levels)
        {
            AsyncUploadDesc desc;
            desc.texture = TextureID(11);
            desc.format = 4;
            desc.width = desc.height = level.width;
            desc.path = fixture.path;
            desc.offset = level.offset;
            desc.imageSize = level.size;
            last = uploads.QueueUpload(desc);
        }
        // Frames of the given budget first (they set the buffer size), then the blocking wait for the last
        // request that a texture's synchronous load uses: it sleeps on the read in flight instead of
        // spinning.
        uploads.Step(device, 1000, bufferSizeMB);
        uploads.Wait(device, last.counter, last.rememberedValue);
        benchmark::DoNotOptimize(fixture.textureMemory.data());
        if (device.m_Written != kDataSize)
            state.SkipWithError("not every level reached the device");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
// Two threads work (the read thread and the uploading one): wall time is what compares.
BENCHMARK(BM_UploadRing)->Arg(4)->Arg(16)->Arg(32)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PreadAndMemcpy(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const int fd = ::open(fixture.path.c_str(), O_RDONLY);
    std::vector<uint8_t> staging(16u << 20); // the largest level
    for (auto _ : state)
    {
        size_t written = 0;
        for (const Level& level : fixture.levels)
        {
            if (::pread(fd, staging.data(), level.size, static_cast<off_t>(level.offset)) !=
                ssize_t(level.size))
                state.SkipWithError("short read");
            std::memcpy(fixture.textureMemory.data() + written, staging.data(), level.size);
            written += level.size;
        }
        benchmark::DoNotOptimize(fixture.textureMemory.data());
    }
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kDataSize));
}
BENCHMARK(BM_PreadAndMemcpy)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
