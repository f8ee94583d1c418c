// Job threads choosing the variants of one pass for the first time (filling the variant cache, creating GPU
// programs lazily) while the main thread applies the pass: run under ThreadSanitizer by ./dev tsan.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "engine/shaders/ShaderKeywords.h"
#include "engine/shaders/ShaderRuntime.h"
#include "engine/shaders/tests/ShaderRuntimeTestSupport.h"

using namespace Tintwork;
using shader_test::CapturedLog;
using shader_test::MakeProgramRecord;
using shader_test::MakeSubProgramBlob;

namespace
{
// Adds nothing to the fixture; host and device come from RuntimeTest.
class VariantStress : public shader_test::RuntimeTest
{
};

TEST_F(VariantStress, FourJobThreadsChooseVariantsWhileTheMainThreadAppliesPasses)
{
    CapturedLog log;
    // 64 variants over 8 keywords of their own.
    std::vector<std::vector<uint8_t>> records;
    std::string vp, fp;
    std::vector<std::string> names;
    for (int k = 0; k < 8; ++k)
        names.push_back("STRESS_K" + std::to_string(k));
    // The low six bits of v choose the keywords, so v = 5 lists STRESS_K0 and STRESS_K2. STRESS_K6
    // and STRESS_K7 belong to no variant and appear only in requests.
    for (int v = 0; v < 64; ++v)
    {
        std::vector<std::string> keywords;
        for (int k = 0; k < 6; ++k)
            if ((v >> k) & 1)
                keywords.push_back(names[(size_t)k]);
        // The index is taken before the push, so vertex records land on even indices and fragment
        // records on odd ones: v = 5 gives 10 and 11.
        vp += "SubProgram { GpuProgramIndex " + std::to_string(records.size()) + " } ";
        records.push_back(MakeProgramRecord(4, keywords, "v" + std::to_string(v)));
        fp += "SubProgram { GpuProgramIndex " + std::to_string(records.size()) + " } ";
        records.push_back(MakeProgramRecord(4, keywords, "f" + std::to_string(v)));
    }
    host->Add("stress",
              "Shader \"stress\" { SubShader { Pass { Program \"vp\" { " + vp + "} Program \"fp\" { " + fp +
                  "} } } }",
              MakeSubProgramBlob(records));
    RuntimeShader* shader = host->Load("stress");
    ASSERT_NE(nullptr, shader);
    Pass& pass = *shader->GetSubShader(0).GetPass(0);
    Program& program = *pass.state.GetProgram(kStageVertex);

    std::vector<ShaderKeywordSet> requests;
    // The fixed seed gives the same requests on each run. Those with STRESS_K6 or STRESS_K7
    // enabled have no exact variant, yet must still get a sub-program.
    std::mt19937 rng(11);
    for (int i = 0; i < 256; ++i)
    {
        ShaderKeywordSet s;
        for (int k = 0; k < 8; ++k)
            if (rng() & 1)
                s.Enable(ShaderKeywords::GetKeywordIndex(names[(size_t)k]));
        requests.push_back(s);
    }

    // Holds the jobs back until all four exist, so their first lookups overlap with each other and
    // with the main thread.
    std::atomic<bool> go{false};
    std::atomic<int> mismatches{0};
    // Sized up front, with one row per thread, so the jobs write their answers without a lock.
    std::vector<std::vector<SubProgram*>> answers(4, std::vector<SubProgram*>(requests.size()));
    std::vector<std::thread> jobs;
    for (int t = 0; t < 4; ++t)
    {
        jobs.emplace_back(
            [&, t]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (size_t i = 0; i < requests.size(); ++i)
                {
                    // 7 shares no factor with 256, so each thread visits every request exactly
                    // once. Thread 1 starts at 31 and thread 2 at 62, so the cache is filled in
                    // different orders.
                    const size_t r = (i * 7 + (size_t)t * 31) % requests.size();
                    ShaderKeywordSet matched;
                    int32_t status = 0;
                    SubProgram* sp = program.FindSubProgram(requests[r], matched, status, *device);
                    answers[(size_t)t][r] = sp;
                    if (sp == nullptr || sp->GetGpuProgram() == nullptr || status != 0)
                        mismatches.fetch_add(1);
                }
            });
    }
    go.store(true);
    DrawContext context;
    context.jobified = true;
    for (size_t i = 0; i < requests.size(); ++i)
    {
        context.keywords = requests[i];
        SubProgram* chosen[kStageCount];
        Pass::ApplyPass(pass, 0, nullptr, context, host->IDOf("stress"), nullptr, chosen, *device);
        if (chosen[kStageVertex] == nullptr)
            mismatches.fetch_add(1);
    }
    // The rows of answers are plain memory; joining first makes the jobs' writes visible to the
    // checks below.
    for (std::thread& j : jobs)
        j.join();
    EXPECT_EQ(0, mismatches.load());
    // Comparing pointers shows that all threads got the same SubProgram for a request, whichever
    // of them asked first.
    for (size_t r = 0; r < requests.size(); ++r)
        for (int t = 1; t < 4; ++t)
            EXPECT_EQ(answers[0][r], answers[(size_t)t][r]) << "request " << r;
    // Still one sub-program per v: requests that matched no variant exactly have not added any.
    EXPECT_EQ(64, program.GetSubProgramCount());
}
} // namespace
