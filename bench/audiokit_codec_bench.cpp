// The kit's Ogg Vorbis stream against libvorbisfile's own float read in a plain loop: 10 s of stereo at
// 48 kHz, decoded through a kit stream and mixed to the capture output until the channel ends. Goal: the
// kit's time over the plain loop's at most 1.1.
#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/AudioKitTesting.h"
#include "platform/audiokit/tests/CodecWriters.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <unistd.h>

namespace
{

// Times two ways of decoding the same generated Ogg file to its end. oggPath builds the file on
// first use and gives both benchmarks the same path. One benchmark plays it as a stream and pulls
// 1024-frame blocks until the channel stops; the other decodes it directly and only counts frames,
// so the gap between the two is the cost of streaming and mixing.
constexpr int kRate = 48000;

// The 10 s file, written once to a temporary folder.
const std::string& oggPath()
{
    static const std::string path = []
    {
        // Interleaved stereo: 480,000 frames make 960,000 floats, left at the even indices and
        // right at the odd ones.
        std::vector<float> pcm(std::size_t(kRate) * 10 * 2);
        for (std::size_t i = 0; i < pcm.size() / 2; ++i)
        {
            pcm[2 * i] = float(0.4 * std::sin(2.0 * M_PI * 440.0 * double(i) / kRate));
            pcm[2 * i + 1] = float(0.3 * std::sin(2.0 * M_PI * 660.0 * double(i) / kRate));
        }
        auto bytes = audiokit_test::makeOgg(pcm, 2, kRate);
        // The process id keeps runs side by side from writing to the same file.
        std::string p = "/tmp/audiokit-codec-bench-" + std::to_string(::getpid()) + ".ogg";
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        std::atexit([] { std::remove(oggPath().c_str()); });
        return p;
    }();
    return path;
}

void BM_KitOggStream(benchmark::State& state)
{
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_CAPTURE);
    system->init(8, FMOD_INIT_NORMAL, nullptr);
    std::vector<float> out(1024 * 2);
    for (auto _ : state)
    {
        FMOD::Sound* sound = nullptr;
        if (system->createStream(oggPath().c_str(), FMOD_DEFAULT, nullptr, &sound) != FMOD_OK)
        {
            // Breaking out of the loop, rather than returning, still reaches system->release().
            state.SkipWithError("the kit did not open the stream");
            break;
        }
        FMOD::Channel* channel = nullptr;
        system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel);
        bool playing = true;
        while (playing)
        {
            FMOD::Testing::captureRender(system, out.data(), 1024);
            // The && reads playing only after the call has filled it. An error result ends the
            // loop just as a stopped channel does.
            playing = channel->isPlaying(&playing) == FMOD_OK && playing;
        }
        benchmark::DoNotOptimize(out.data());
        sound->release();
    }
    system->release();
}
BENCHMARK(BM_KitOggStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceOvReadFloat(benchmark::State& state)
{
    for (auto _ : state)
    {
        OggVorbis_File vf;
        if (ov_fopen(oggPath().c_str(), &vf) != 0)
        {
            state.SkipWithError("libvorbisfile did not open the file");
            break;
        }
        float** pcm = nullptr;
        int link = 0;
        long total = 0;
        // Each call gives at most 4096 frames per channel; 0 marks the end of the file and a
        // negative value an error, and both stop the loop. pcm points into the decoder's own
        // buffers, so nothing is freed here.
        for (long n; (n = ov_read_float(&vf, &pcm, 4096, &link)) > 0;)
            total += n;
        benchmark::DoNotOptimize(total);
        // Also closes the file that ov_fopen opened.
        ov_clear(&vf);
    }
}
BENCHMARK(BM_ReferenceOvReadFloat)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
