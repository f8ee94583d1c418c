// Shader runtime speed: the per-draw variant lookup once a keyword combination has been seen, and the
// parse and build of a compiled shader text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/shaders/ShaderErrors.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/shaders/parser/ParserInternal.h"
#include "engine/shaders/parser/ParserTree.h"
#include "engine/shaders/parser/ShaderBuilder.h"

namespace
{
// Setup installs this as the console hook. It ignores its arguments and returns false for each
// line.
bool DropLine(LogType, const char*, va_list)
{
    return false;
}

// One blob record per index: version tag, GLSL type 4, no keywords, a short code.
std::vector<uint8_t> MakeBlob(uint32_t records)
{
    std::vector<uint8_t> out;
    // Appends a value lowest byte first, so 0x100000 becomes 00 00 10 00. GetSubProgramBlob reads
    // the table back with memcpy in host order, which agrees with this on a little-endian machine.
    const auto u32 = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back((uint8_t)(v >> (8 * i)));
    };
    const uint32_t recordSize = 4 * 13 + 4;
    // The blob opens with the record count, then one pair of offset and length per record, 8 bytes
    // each. Offsets count from the first byte of the blob: with 4096 records, record 0 starts at 4
    // + 8 * 4096 = 32772.
    u32(records);
    for (uint32_t i = 0; i < records; ++i)
    {
        u32(4 + 8 * records + i * recordSize);
        u32(recordSize);
    }
    for (uint32_t i = 0; i < records; ++i)
    {
        u32(201510240u);
        u32(4);
        u32(0);
        u32(0);
        u32(0);
        u32(0); // keywords
        // Has to equal the number of code bytes inserted next.
        u32(4); // code length
        out.insert(out.end(), {'c', 'o', 'd', 'e'});
        u32(0); // source mask
        u32(0); // bindings
        u32(1); // block 0
        u32(0); // its empty name
        u32(0); // size
        u32(0); // parameters
        u32(0); // resources
    }
    return out;
}

// Answers the shader runtime from memory: program blobs come out of the generated table, and the
// other queries return fixed values, so no asset or camera is needed.
class BenchHost : public Tintwork::ShaderHost
{
public:
    // CompiledText wraps its program indices at this same count. Change the two together, or the
    // text can name records that the table doesn't have.
    std::vector<uint8_t> blob = MakeBlob(4096);
    bool FindShader(const std::string&, std::vector<int32_t>&, bool, Tintwork::RuntimeShader*&) override
    {
        return false;
    }
    // Hands out a pointer into blob without copying, so the vector must not be resized while a
    // caller still holds the data. For index 2 the offset is read at byte 4 + 16 = 20 and the
    // length at byte 24.
    bool GetSubProgramBlob(int32_t, uint32_t index, const uint8_t*& data, size_t& size) override
    {
        uint32_t count, offset, length;
        std::memcpy(&count, blob.data(), 4);
        // An index equal to the count is already out of range; data and size are then left
        // untouched.
        if (index >= count)
            return false;
        std::memcpy(&offset, blob.data() + 4 + 8 * index, 4);
        std::memcpy(&length, blob.data() + 8 + 8 * index, 4);
        data = blob.data() + offset;
        size = length;
        return true;
    }
    std::string GetShaderName(int32_t) override { return "bench"; }
    bool IsShaderPersistent(int32_t) override { return true; }
    void ReportShaderWithUnsupportedPrograms(int32_t) override {}
    void ReportShaderNeedingErrorShader(int32_t) override {}
    Tintwork::RuntimeShader* GetErrorShader() override { return nullptr; }
    bool GetCurrentCamera(Tintwork::GrabCamera&) override { return false; }
    Tintwork::GrabTexture* AcquireGrabTexture(int32_t, int32_t, int32_t) override { return nullptr; }
    void ReleaseGrabTexture(Tintwork::GrabTexture*) override {}
    void GetTime(double& t, float& dt, float& sdt) override
    {
        t = 0;
        dt = sdt = 0;
    }
    bool IsLinearColorSpace() override { return false; }
};

struct Setup
{
    // The host member, with its blob, is built before this body runs, so it is complete when it is
    // registered in the last step. The device has to exist before SetGfxDevice, and the fixtures
    // later fetch it through GetGfxDevice.
    Setup()
    {
        CurrentThread::SetAsMainThread();
        MemoryManager::AttachThread(0x100000);
        SetConsoleHook(&DropLine);
        GetStaticCallbackList().RunCreate();
        InstallGpuProgramServices();
        device = CreateNullGfxDevice();
        SetGfxDevice(device);
        Tintwork::InstallShaderParser();
        Tintwork::SetShaderHost(&host);
    }
    GfxThreadableDevice* device;
    BenchHost host;
};

// The engine is set up on the first call and only once per process. Each benchmark gets here
// before its timed loop, directly or through Variants, so the setup cost isn't measured.
Setup& Global()
{
    static Setup setup;
    return setup;
}

// ANDing random words thins out the bits: two words leave each bit set with a chance of 1/4, about
// 16 of 64, and three leave 1/8, about 8 of 64.
ShaderKeywordSet RandomSet(std::mt19937_64& rng)
{
    ShaderKeywordSet s;
    s.bits[0] = rng() & rng();
    s.bits[1] = rng() & rng() & rng();
    return s;
}

// Mixes both words of the set. The shifts fold high bits down into the low ones, since a product's
// low bits depend only on the low bits of its factors.
struct KeyHash
{
    size_t operator()(const ShaderKeywordSet& k) const
    {
        uint64_t h = k.bits[0] * 0x9E3779B97F4A7C15ull ^ (k.bits[1] + 0x632BE59BD9B4E019ull);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        return (size_t)(h ^ (h >> 29));
    }
};

struct VariantFixture
{
    VariantFixture()
    {
        Global();
        // The fixed seed gives the same variants and requests on each run, which keeps timings
        // comparable.
        std::mt19937_64 rng(7);
        program = Tintwork::Program::Create(64, Tintwork::kStageVertex);
        for (int i = 0; i < 64; ++i)
        {
            auto* sp = new Tintwork::SubProgram(4, {'x'}, RandomSet(rng), nullptr, "bench");
            program->AddSubProgram(sp, GetGfxDevice());
        }
        for (int i = 0; i < 1000; ++i)
            requests.push_back(RandomSet(rng));
        // This pass does two jobs: it shows the program each request once, so the timed lookups
        // repeat combinations already seen, and it stores the same answers in the map for the
        // baseline.
        for (const ShaderKeywordSet& r : requests)
        {
            ShaderKeywordSet matched;
            int32_t status = 0;
            map[r] = program->FindSubProgram(r, matched, status, GetGfxDevice());
        }
    }
    Tintwork::Program* program;
    std::vector<ShaderKeywordSet> requests;
    std::unordered_map<ShaderKeywordSet, Tintwork::SubProgram*, KeyHash> map;
};

VariantFixture& Variants()
{
    static VariantFixture fixture;
    return fixture;
}

void BM_FindSubProgramCacheHits(benchmark::State& state)
{
    VariantFixture& f = Variants();
    for (auto _ : state)
    {
        for (const ShaderKeywordSet& r : f.requests)
        {
            ShaderKeywordSet matched;
            int32_t status = 0;
            benchmark::DoNotOptimize(f.program->FindSubProgram(r, matched, status, GetGfxDevice()));
        }
    }
    // One iteration is 1000 lookups, so the reported rate is per lookup and compares directly with
    // the map benchmark.
    state.SetItemsProcessed(state.iterations() * (int64_t)f.requests.size());
}
BENCHMARK(BM_FindSubProgramCacheHits);

void BM_UnorderedMapOf128BitSets(benchmark::State& state)
{
    VariantFixture& f = Variants();
    for (auto _ : state)
    {
        for (const ShaderKeywordSet& r : f.requests)
        {
            // The find can't miss, because the fixture inserted each of these requests; that is
            // why the iterator is used without a check against end().
            auto it = f.map.find(r);
            // A stored result may be null, and the request itself then stands in for the matched
            // keywords.
            ShaderKeywordSet matched = it->second != nullptr ? it->second->GetKeywords() : r;
            benchmark::DoNotOptimize(matched);
            benchmark::DoNotOptimize(it->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)f.requests.size());
}
BENCHMARK(BM_UnorderedMapOf128BitSets);

// A compiled shader text of about 40 KB: sub-shaders of passes, each with keyword variants naming blob
// records.
const std::string& CompiledText()
{
    static const std::string text = []
    {
        std::string t = "Shader \"Bench\" {\nProperties {\n _Color (\"Color\", Color) = (1,1,1,1)\n"
                        " _MainTex (\"Tex\", 2D) = \"white\" {}\n}\n";
        int index = 0;
        // The size is checked only between whole sub-shaders, so the text ends somewhat above
        // 40960 bytes with its braces balanced.
        while (t.size() < 40 * 1024)
        {
            t += "SubShader { Tags { \"Queue\"=\"Geometry\" \"RenderType\"=\"Opaque\" } LOD 200\n";
            for (int p = 0; p < 3; ++p)
            {
                t += " Pass { Name \"P" + std::to_string(p) +
                     "\" Tags { \"LightMode\"=\"ForwardBase\" } ZWrite On Cull Back Blend SrcAlpha "
                     "OneMinusSrcAlpha\n";
                for (const char* kind : {"vp", "fp"})
                {
                    t += "  Program \"" + std::string(kind) + "\" {\n";
                    // The four variants carry the same keywords and differ only in their index. A
                    // sub-shader uses 3 * 2 * 4 = 24 indices, and the count runs on across
                    // sub-shaders: the second starts at 24. At this text size it stays below 500,
                    // so the wrap isn't reached.
                    for (int v = 0; v < 4; ++v)
                        t += "   SubProgram \"gles3 \" { Keywords { \"DIRECTIONAL\" \"SHADOWS_SCREEN\" } "
                             "GpuProgramIndex " +
                             std::to_string(index++ % 4096) + " }\n";
                    t += "  }\n";
                }
                t += " }\n";
            }
            t += "}\n";
        }
        t += "Fallback Off\n}\n";
        return t;
    }();
    return text;
}

void BM_ParseAndBuildCompiledText(benchmark::State& state)
{
    Global();
    const std::string& text = CompiledText();
    for (auto _ : state)
    {
        // Errors and dependencies start empty in each iteration, so nothing piles up from one
        // build to the next.
        ShaderErrors errors;
        std::vector<int32_t> dependencies;
        Tintwork::RuntimeShader* shader = Tintwork::CreateShaderFromSource(
            text.data(), text.size(), dependencies, false, nullptr, errors, 4, 1);
        benchmark::DoNotOptimize(shader);
        // Deleting inside the loop keeps memory flat, but it also puts the shader's destruction
        // into the measured time.
        delete shader;
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_ParseAndBuildCompiledText)->Unit(benchmark::kMicrosecond);

// Runs over the same bytes as the full parse and reports the same unit, so the gap between the two
// is the cost of everything beyond counting tokens.
void BM_ScannerAloneOverTheSameText(benchmark::State& state)
{
    Global();
    const std::string& text = CompiledText();
    for (auto _ : state)
        benchmark::DoNotOptimize(Tintwork::parse::CountTokens(text.data(), text.size()));
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
BENCHMARK(BM_ScannerAloneOverTheSameText)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
