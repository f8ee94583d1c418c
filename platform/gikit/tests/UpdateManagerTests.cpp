// The kit's update manager and CPU solver over the two-point system (both normals up, form factor 0.5
// each way, albedo 0.5, texel 0 gathering point 0 and texel 1 point 1): closed forms of the Jacobi bounce,
// the RGBM output written through the textures, the probe records, a uniform environment, the worker
// thread's fence and busy rule, and every kit allocation given back.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/gikit/UpdateManager.h"

namespace
{
using namespace Enlighten;

const Geo::GeoGuid kSystem{0x42, 0};

// Lends the vector's storage to the block without copying. The vector must outlive the object's
// use and must not be resized; the length is in bytes, so 4 floats give 16.
void SetBlock(DataObject& object, int index, std::vector<float>& floats)
{
    object.blocks[index].length = int32_t(floats.size() * sizeof(float));
    object.blocks[index].data = floats.data();
}

// Writes go straight to the destination memory, with no staging or pending upload, so it is always
// ready.
class Updater final : public IGpuTextureUpdater
{
public:
    explicit Updater(uint8_t* destination, int32_t pitch) : m_Destination(destination), m_Pitch(pitch) {}
    void Release() override { Geo::GeoDelete(this); }
    void* GetDestination() const override { return m_Destination; }
    int32_t GetRowPitch() const override { return m_Pitch; }
    int32_t GetPendingUploadCount() const override { return 0; }
    bool IsReady() const override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    void Lock() override {}
    void Unlock() override {}
    bool IsOfType(int32_t) const override { return true; }
    ~Updater() override = default;

private:
    uint8_t* m_Destination;
    int32_t m_Pitch;
};

class Texture final : public IGpuTexture
{
public:
    explicit Texture(IGpuTextureUpdater* updater) : m_Updater(updater) {}
    void Release() override
    {
        // The texture owns its updater and gives it back first, since the pointer is lost once the
        // texture deletes itself.
        m_Updater->Release();
        Geo::GeoDelete(this);
    }
    IGpuTextureUpdater* GetUpdater() const override { return m_Updater; }
    ~Texture() override = default;

private:
    IGpuTextureUpdater* m_Updater;
};

// Runs every thread's share on the calling thread and counts the phases it saw.
class InlineThreadGroup final : public IThreadGroup
{
public:
    explicit InlineThreadGroup(std::vector<std::string>* phases) : m_Phases(phases) {}
    void Release() override { Geo::GeoDelete(this); }
    void Start() override {}
    void Stop() override {}
    int32_t GetThreadCount() const override { return 2; }
    void Execute(ThreadGroupTask* tasks, const char* phase) override
    {
        // Records the phase before any work, which lets a test check the order of phases without
        // real threads.
        m_Phases->push_back(phase);
        for (int i = 0; i < 2; ++i)
            while (RunWorkerTask(tasks[i].workerContext, tasks[i].threadIndex)) {}
    }
    ~InlineThreadGroup() override = default;

private:
    std::vector<std::string>* m_Phases;
};

// The blocks point into this struct's own vectors, and the manager writes to its atlases and probe
// output. It must therefore stay in place, uncopied, until the manager is released.
struct TwoPointSystem
{
    // Eight floats a point: the two lie one apart on x, each with the normal (0, 1, 0).
    std::vector<float> points = {0, 0, 0, 0, 1, 0, 0.25f, 0.5f, 1, 0, 0, 0, 1, 0, 0.75f, 0.5f};
    std::vector<float> count = {2};
    // Pairs of source point and form factor: point 0 receives 0.5 from point 1, and point 1
    // receives 0.5 from point 0.
    std::vector<float> vis = {1, 0.5f, 0, 0.5f};
    std::vector<float> size = {2, 1};
    // Two pairs of point and weight for each texel: texel 0 takes point 0 in full and point 1 not
    // at all, texel 1 the reverse.
    std::vector<float> gathers = {0, 1, 1, 0, 1, 1, 0, 0};
    std::vector<float> probeCount = {1};
    std::vector<float> sh = std::vector<float>(27, 0.0f);
    std::vector<float> albedo = {0.5f, 0.5f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 1};
    std::vector<float> emission = std::vector<float>(8, 0.0f);
    InputWorkspace iws;
    RadSystemCore rsc;
    RadProbeSetCore rpc;
    uint8_t atlas[2][4 * 4 * 2] = {}; // two 4 x 2 atlases, the system at (1, 1)
    float probeOutput[27] = {};

    TwoPointSystem()
    {
        // Matches the first word of kSystem, under which the tests look the system up.
        iws.header[0] = 0x42;
        SetBlock(iws, 0, points);
        SetBlock(iws, 1, count);
        rsc.header[0] = 0x42;
        SetBlock(rsc, 0, size);
        SetBlock(rsc, 1, gathers);
        rpc.header[0] = 0x43;
        // The first of nine coefficients in each of three colour channels; the others stay zero,
        // so the probe's expected output is easy to derive.
        sh[0] = sh[9] = sh[18] = 0.5f;
        SetBlock(rpc, 0, probeCount);
        SetBlock(rpc, 1, sh);
    }
    IGpuTexture* MakeTexture(int kind)
    {
        // Row 1 of a 16-byte pitch plus one 4-byte texel: the destination starts at byte 20. The
        // pitch is that of the whole atlas, not of the two-texel rectangle.
        return Geo::GeoNew<Texture>(Geo::GeoNew<Updater>(atlas[kind] + 1 * 16 + 1 * 4, 16));
    }
    // Adds the system with its space and the probe set; the sun shines straight down.
    void AddTo(MultithreadCpuUpdateManager& manager, SolutionSpace*& space)
    {
        CpuSystem* system = manager.AllocateSystem(&iws, vis.data(), int32_t(vis.size() * 4), 1);
        // A failed ASSERT leaves only this helper, which has to return void for it; the calling
        // test goes on.
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->GetGuid(), kSystem) << "the GUID is the header's first 16 bytes";
        ASSERT_TRUE(manager.AddSystem(system));
        IGpuTexture* textures[2] = {MakeTexture(0), MakeTexture(1)};
        space = manager.AllocateSystemSolutionSpace(&rsc, textures, 6);
        ASSERT_NE(space, nullptr);
        system->SetSolutionSpaces(&space, 1);
        SystemAlbedoData data;
        data.albedo = albedo.data();
        data.emission = emission.data();
        data.useBuffers = true;
        system->SetAlbedoData(data);
        CpuProbeSet* probes = manager.AllocateProbeSet(&rpc, 0, nullptr, 9, probeOutput);
        ASSERT_NE(probes, nullptr);
        ASSERT_TRUE(manager.AddProbeSet(probes));
        SolverLight sun;
        sun.guid = {7, 7};
        sun.kind = 2;
        // The vector points the way the light travels. Against upward normals the cosine is 1, so
        // a colour of 1 gives E = 1.
        sun.direction[0] = 0, sun.direction[1] = -1, sun.direction[2] = 0;
        sun.colour[0] = sun.colour[1] = sun.colour[2] = 1.0f;
        manager.UpdateLight(sun);
    }
};

// B_k = E (1 - q^k) / (1 - q) with q = albedo x bounceScale x F = 0.5 x 0.9 x 0.5, E = 1.
float ClosedForm(int k)
{
    // q is 0.225, so successive solves give 1, 1.225, 1.275625 and about 1.28702, closing in on 1
    // / 0.775.
    const double q = 0.5 * 0.9 * 0.5;
    return float((1.0 - std::pow(q, k)) / (1.0 - q));
}

float DecodeRgbm(const uint8_t* texel)
{
    // Red stands for all three channels, as the scene is grey. An alpha of 0 decodes to 0 whatever
    // the red.
    return float(texel[0]) / 255.0f * float(texel[3]) / 255.0f * kRgbmRange;
}

// A manager whose thread group records the phases it runs.
MultithreadCpuUpdateManager* MakeManager(std::vector<std::string>& phases)
{
    UpdateManagerProperties properties;
    // The manager takes over the group and releases it, which the live count at the end of the
    // test confirms. The phases vector stays the caller's and must outlive the manager.
    properties.m_ThreadGroup = Geo::GeoNew<InlineThreadGroup>(&phases);
    return Geo::GeoNew<MultithreadCpuUpdateManager>(properties, nullptr);
}

} // namespace

TEST(UpdateManager, JacobiBounceOutputAndProbesFollowTheClosedForms)
{
    // Installed before the first kit allocation. The inner scope ends before the count is read, so
    // whatever the manager still holds shows up as a leak.
    Geo::ScopedCountingAllocator counted;
    {
        std::vector<std::string> phases;
        MultithreadCpuUpdateManager* manager = MakeManager(phases);
        TwoPointSystem s;
        SolutionSpace* space = nullptr;
        s.AddTo(*manager, space);
        for (int k = 1; k <= 4; ++k)
        {
            // Each call is one bounce step over the previous solve's values, run on this thread;
            // after k calls the lighting holds k terms of the series.
            manager->Solve();
            const std::vector<float>& b = manager->FindSystem(kSystem)->GetInputLighting();
            // Two points with three colour channels each.
            ASSERT_EQ(b.size(), 6u);
            for (float v : b)
                EXPECT_NEAR(v, ClosedForm(k), 1e-5f) << "solve " << k;
        }
        EXPECT_EQ(phases, (std::vector<std::string>{kPhaseInputLighting, kPhaseSolvers, kPhaseDynamicObjects,
                                                    kPhaseInputLighting, kPhaseSolvers, kPhaseDynamicObjects,
                                                    kPhaseInputLighting, kPhaseSolvers, kPhaseDynamicObjects,
                                                    kPhaseInputLighting, kPhaseSolvers, kPhaseDynamicObjects}));
        // Nothing reaches the atlas until the main thread's output step.
        EXPECT_TRUE(space->IsOutputPending());
        // Byte 23 is the alpha of the system's first texel; it is still zero, as only UpdateOutput
        // writes to the atlas.
        EXPECT_EQ(s.atlas[0][1 * 16 + 1 * 4 + 3], 0);
        std::vector<float> outputBefore(s.probeOutput, s.probeOutput + 27);
        EXPECT_EQ(outputBefore, std::vector<float>(27, 0.0f));
        static_cast<CpuSystem*>(manager->FindSystem(kSystem))->UpdateOutput();
        static_cast<CpuProbeSet*>(manager->FindProbeSet({0x43, 0}))->UpdateOutput();
        EXPECT_FALSE(space->IsOutputPending());
        for (int texel = 0; texel < 2; ++texel)
        {
            const uint8_t* rgbm = s.atlas[0] + 1 * 16 + (1 + texel) * 4;
            // The wide tolerance allows for 8-bit rounding of colour and multiplier; the float
            // values above are held to 1e-5.
            EXPECT_NEAR(DecodeRgbm(rgbm), ClosedForm(4), 0.03f) << "texel " << texel;
            EXPECT_EQ(rgbm[0], rgbm[1]);
            const uint8_t* direction = s.atlas[1] + 1 * 16 + (1 + texel) * 4;
            EXPECT_EQ(std::vector<int>(direction, direction + 4), (std::vector<int>{128, 128, 255, 255}));
        }
        // Texels outside the rectangle stay untouched.
        EXPECT_EQ(s.atlas[0][0], 0);
        // Column 3 lies just right of the two-texel rectangle and the next check just above it, so
        // a wrong width, offset or pitch would show.
        EXPECT_EQ(s.atlas[0][1 * 16 + 3 * 4 + 3], 0);
        EXPECT_EQ(s.atlas[0][0 * 16 + 1 * 4 + 3], 0);
        for (int c = 0; c < 3; ++c)
        {
            // Only the first coefficient is set, to 0.5, so each channel gives about 0.6435 there
            // and exactly 0 in the next.
            EXPECT_NEAR(s.probeOutput[c * 9], 0.5f * ClosedForm(4), 1e-5f);
            EXPECT_EQ(s.probeOutput[c * 9 + 1], 0.0f);
        }
        EXPECT_TRUE(static_cast<CpuProbeSet*>(manager->FindProbeSet({0x43, 0}))->TakeNewOutput());
        EXPECT_FALSE(static_cast<CpuProbeSet*>(manager->FindProbeSet({0x43, 0}))->TakeNewOutput())
                                   << "test and clear";

        // Without the light only the bounce of the previous solve is left: B shrinks by q each solve.
        manager->RemoveLight({7, 7});
        EXPECT_EQ(manager->GetLightCount(), 0u);
        // With E gone, two solves take 1.28702 to about 0.28958 and then to 0.06516.
        manager->Solve();
        manager->Solve();
        for (float v : manager->FindSystem(kSystem)->GetInputLighting())
            EXPECT_NEAR(v, 0.225f * 0.225f * ClosedForm(4), 1e-6f);

        // Releasing the space must also detach it from the system, or the system would keep a
        // pointer to freed memory.
        manager->ReleaseSystemSolutionSpaces(&space, 1);
        EXPECT_EQ(static_cast<CpuSystem*>(manager->FindSystem(kSystem))->GetSolutionSpace(), nullptr);
        manager->RemoveSystem(kSystem, 0);
        EXPECT_EQ(manager->FindSystem(kSystem), nullptr);
        // The probe set was never removed by hand, so Release has to destroy it for the count to
        // reach zero.
        manager->Release();
    }
    EXPECT_EQ(counted.Live(), 0) << "manager, group, systems, spaces, textures";
}

TEST(UpdateManager, RefusesMalformedSystemsAndASpaceWithoutItsFirstTexture)
{
    Geo::ScopedCountingAllocator counted;
    {
        UpdateManagerProperties properties;
        auto* manager = Geo::GeoNew<MultithreadCpuUpdateManager>(properties, nullptr);
        TwoPointSystem s;
        std::vector<float> badSource = {2, 0.5f, 0, 0.5f}; // point 2 does not exist
        // Three pairs cannot be shared out evenly between two points.
        std::vector<float> uneven = {1, 0.5f, 0, 0.5f, 1, 0.5f};
        EXPECT_EQ(manager->AllocateSystem(&s.iws, badSource.data(), 16, 1), nullptr);
        EXPECT_EQ(manager->AllocateSystem(&s.iws, uneven.data(), 24, 1), nullptr);
        EXPECT_EQ(manager->AllocateSystem(nullptr, s.vis.data(), 16, 1), nullptr);
        IGpuTexture* none[2] = {nullptr, nullptr};
        EXPECT_EQ(manager->AllocateSystemSolutionSpace(&s.rsc, none, 6), nullptr);
        // The two texels need four pairs between them.
        std::vector<float> tooFew = {0, 1, 1}; // 1.5 pairs for 2 texels
        SetBlock(s.rsc, 1, tooFew);
        IGpuTexture* textures[2] = {s.MakeTexture(0), s.MakeTexture(1)};
        EXPECT_EQ(manager->AllocateSystemSolutionSpace(&s.rsc, textures, 6), nullptr);
        // A refused call leaves the textures with the caller, who must release them or they would
        // stay in the live count.
        textures[0]->Release();
        textures[1]->Release();
        // Refused because there is no memory for the probe's output.
        EXPECT_EQ(manager->AllocateProbeSet(&s.rpc, 0, nullptr, 9, nullptr), nullptr);
        manager->Release();
    }
    EXPECT_EQ(counted.Live(), 0);
}

TEST(UpdateManager, AUniformEnvironmentGivesItsRadianceAsIrradiance)
{
    const int32_t resolution = 8;
    // Six square faces of four floats a texel: 8 x 8 x 6 x 4 = 1536.
    std::vector<float> image(size_t(resolution * resolution * 6 * 4));
    for (size_t i = 0; i < image.size(); i += 4)
        image[i] = 0.25f, image[i + 1] = 0.5f, image[i + 2] = 1.0f;
    float out[3];
    // One normal along an axis and one oblique, both of unit length, so the result cannot depend
    // on lining up with a face.
    for (const auto& normal : {std::array<float, 3>{0, 1, 0}, std::array<float, 3>{0.6f, 0, 0.8f}})
    {
        const float n[3] = {normal[0], normal[1], normal[2]};
        EnvironmentIrradiance(image.data(), resolution, n, out);
        // Each tolerance is 4% of its channel's value, room for the error of summing over coarse 8
        // x 8 faces.
        EXPECT_NEAR(out[0], 0.25f, 0.01f);
        EXPECT_NEAR(out[1], 0.5f, 0.02f);
        EXPECT_NEAR(out[2], 1.0f, 0.04f);
    }
    // Light only from the -y faces' side does not reach an upward normal.
    std::vector<float> below(image.size(), 0.0f);
    // Floats in one face, 256 here; face 3, the -y face in the usual cube map order, covers
    // indices 768 to 1023.
    const size_t face = size_t(resolution * resolution * 4);
    for (size_t i = 3 * face; i < 4 * face; ++i)
        below[i] = 1.0f;
    const float up[3] = {0, 1, 0};
    EnvironmentIrradiance(below.data(), resolution, up, out);
    // Exactly zero: directions behind the surface must be left out, not added with a small or
    // negative weight.
    EXPECT_EQ(out[0], 0.0f);
}

TEST(UpdateManager, TheWorkerThreadQueuesCommandsFlushIsAFenceAndUpdateWritesFinishedOutput)
{
    Geo::ScopedCountingAllocator counted;
    {
        std::vector<std::string> phases;
        MultithreadCpuUpdateManager* manager = MakeManager(phases);
        TwoPointSystem s;
        SolutionSpace* space = nullptr;
        s.AddTo(*manager, space);
        manager->Update(); // starts the worker and queues the first solve
        EXPECT_TRUE(manager->TakesQueuedCommands());
        // The frame limit turns a stuck worker into a failed assertion below instead of an endless
        // test.
        for (int frame = 0; frame < 200 && manager->GetSolveCount() < 3; ++frame)
        {
            manager->Update();
            // Waits for the commands queued so far, so the solve count read by the loop condition
            // is up to date.
            manager->Flush();
            std::this_thread::yield();
        }
        WorkerProperties strong;
        // Without bounce the lighting is B = E = 1 at once, whatever the earlier solves left
        // behind, so the final value does not depend on how many ran.
        strong.bounceScale = 0.0f;
        strong.indirectOutputScale = 2.0f;
        manager->SetWorkerProperties(strong);
        manager->SetUpdateCounter(-1);
        manager->Flush();
        EXPECT_EQ(manager->GetWorkerProperties().bounceScale, 0.0f) << "the fence ran after the command";
        EXPECT_EQ(manager->FindSystem(kSystem)->GetUpdateCounter(), -1);
        ASSERT_GE(manager->GetSolveCount(), 3) << "the worker solves while Update queues passes";
        const int32_t solved = manager->GetSolveCount();
        // Two further solves make sure that the last finished output was computed with the new
        // properties.
        for (int frame = 0; frame < 200 && manager->GetSolveCount() < solved + 2; ++frame)
        {
            manager->Update();
            manager->Flush();
        }
        ASSERT_GE(manager->GetSolveCount(), solved + 2);
        // With the worker stopped, the next Update has a finished output to write and no pass in
        // progress.
        manager->Stop();
        EXPECT_FALSE(manager->TakesQueuedCommands());
        EXPECT_FALSE(manager->IsBusy());
        manager->Update(); // writes the last finished output, restarts the worker
        // Update started the worker again; it is stopped before the atlas is read and the space is
        // released.
        manager->Stop();
        // bounce scale 0: B = E = 1, output scale 2.
        EXPECT_NEAR(DecodeRgbm(s.atlas[0] + 1 * 16 + 1 * 4), 2.0f, 0.03f);
        manager->ReleaseSystemSolutionSpaces(&space, 1);
        manager->Release();
    }
    EXPECT_EQ(counted.Live(), 0);
}
