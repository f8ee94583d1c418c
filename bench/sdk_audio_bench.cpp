// The SDK's audio clip reads against the libraries' own loops over the same bytes.
#include "Vortel/modules/audio/AudioClip.h"
#include "Vortel/modules/audio/tests/AudioFixtures.h"
#include "Vortel/modules/io/ByteArrayInputStream.h"
#include "Vortel/modules/io/FileType.h"

#include <vorbis/vorbisfile.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

constexpr int kBlock = 4096;

const std::vector<uint8_t>& ogg()
{
    static const std::vector<uint8_t> bytes = audiotest::oggTone(10.0, 440, 2, 44100);
    return bytes;
}

void BM_ClipReadOgg(benchmark::State& state)
{
    std::vector<uint8_t> block(kBlock);
    int64_t total = 0;
    for (auto _ : state)
    {
        lang::Ptr<io::InputStream> s(new io::ByteArrayInputStream(ogg(), "tone.ogg"));
        lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(s, io::FILE_TYPE_OGG));
        audio::AudioClipCursor cursor;
        while (int n = clip->read(block.data(), kBlock, cursor))
            total += n;
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(BM_ClipReadOgg)->Unit(benchmark::kMillisecond);

struct Memory
{
    const std::vector<uint8_t>* data;
    size_t at = 0;
};

void BM_OvReadOgg(benchmark::State& state)
{
    std::vector<char> block(kBlock);
    int64_t total = 0;
    ov_callbacks cb{};
    cb.read_func = [](void* p, size_t size, size_t count, void* src) -> size_t
    {
        Memory& m = *static_cast<Memory*>(src);
        const size_t n = std::min(size * count, m.data->size() - m.at);
        std::memcpy(p, m.data->data() + m.at, n);
        m.at += n;
        return n;
    };
    cb.seek_func = [](void* src, ogg_int64_t off, int whence) -> int
    {
        Memory& m = *static_cast<Memory*>(src);
        const int64_t base = whence == SEEK_SET   ? 0
                             : whence == SEEK_CUR ? int64_t(m.at)
                                                  : int64_t(m.data->size());
        m.at = size_t(base + off);
        return 0;
    };
    cb.tell_func = [](void* src) -> long { return long(static_cast<Memory*>(src)->at); };
    for (auto _ : state)
    {
        Memory m{&ogg()};
        OggVorbis_File vf;
        ov_open_callbacks(&m, &vf, nullptr, 0, cb);
        int bitstream = 0;
        for (;;)
        {
            // The same 4 KiB reads, each filled by as many decoder calls as it takes.
            int filled = 0;
            while (filled < kBlock)
            {
                const long n = ov_read(&vf, block.data() + filled, kBlock - filled, 0, 2, 1, &bitstream);
                if (n <= 0)
                    break;
                filled += int(n);
            }
            total += filled;
            if (filled < kBlock)
                break;
        }
        ov_clear(&vf);
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(BM_OvReadOgg)->Unit(benchmark::kMillisecond);

const std::vector<uint8_t>& wav()
{
    static const std::vector<uint8_t> bytes = audiotest::plainWav(std::vector<uint8_t>(64u << 20, 0x35));
    return bytes;
}

void BM_ClipReadWav(benchmark::State& state)
{
    lang::Ptr<io::InputStream> s(new io::ByteArrayInputStream(wav(), "big.wav"));
    lang::Ptr<audio::AudioClip> clip(new audio::AudioClip(s, io::FILE_TYPE_WAV));
    std::vector<uint8_t> block(kBlock);
    int64_t total = 0;
    for (auto _ : state)
    {
        audio::AudioClipCursor cursor;
        while (int n = clip->read(block.data(), kBlock, cursor))
            total += n;
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(BM_ClipReadWav)->Unit(benchmark::kMillisecond);

void BM_MemcpyWav(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = wav();
    std::vector<uint8_t> block(kBlock);
    int64_t total = 0;
    for (auto _ : state)
    {
        for (size_t at = 44; at + kBlock <= bytes.size(); at += kBlock)
        {
            std::memcpy(block.data(), bytes.data() + at, kBlock);
            benchmark::ClobberMemory();
        }
        total += int64_t(bytes.size() - 44);
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(BM_MemcpyWav)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
