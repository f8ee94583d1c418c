#pragma once
// The kit's multithreaded update manager: one worker thread of its own that runs the queued commands and
// the solves, each solve spread over the application's thread group in three phases; and the CPU solver's
// objects it makes: systems (input points with sparse form factors), their solution spaces (per-texel
// gathers written through the application's output textures) and probe sets (27 floats per probe).
//
// A solve: each point's direct light E (n.l against the directional, point and spot lights; point and spot
// lights attenuated by the light's falloff table; no shadows) plus the environment's irradiance over the
// point's hemisphere plus its emission; then one Jacobi bounce B = E + albedo * bounceScale * sum(F * B'),
// B' being the previous solve's result. Output texel = sum(weight * B) * indirectOutputScale, written as
// RGBM8 (range 8, bytes r, g, b, m) and the texel's dominant direction as RGBA8 (d * 0.5 + 0.5, a 255).
// A probe's record: its 27 weights (9 coefficients x 3 channels) times the mean B of every point of every
// system, per channel.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gikit/DataBlocks.h"
#include "platform/gikit/GpuTexture.h"
#include "platform/gikit/Lights.h"
#include "platform/gikit/ThreadGroup.h"
#include "platform/gikit/Worker.h"

namespace Enlighten
{
// Handed to the update manager's constructor, which copies it.
struct UpdateManagerProperties
{
    void* m_TextureAllocator = nullptr; // null: output goes through the texture updaters
    void* m_Reserved0 = nullptr;
    int32_t m_IrradianceOutputFormat = 6;
    int32_t m_CubemapOutputFormat = 6;
    int32_t m_OutputFormatByteOrder = 1;
    int32_t m_SolveType = 1;
    int32_t m_Reserved1 = 4;
    int32_t m_Reserved2 = 0;
    void* m_StatsProfile = nullptr;
    IThreadGroup* m_ThreadGroup = nullptr; // owned by the manager from its construction on
    void* m_Limiter = nullptr;
    void* m_ThreadCreationCommand = nullptr;
    int64_t m_WorkerThreadAffinity = -1;
    int32_t m_InputLightingPrecisionHint = 0;
    uint8_t m_UseEntireProbeSetSolver = 0;
};

// The solve's settings, applied on the worker in command order.
struct WorkerProperties
{
    int32_t mode = 1;
    float indirectOutputScale = 1.0f;
    float bounceScale = 0.9f;
    float temporalCoherenceThreshold = 1.0f;
    float convergenceStep = 0.0625f;
    float reserved0 = 1.0f;
    int32_t reserved1 = 0;
    uint8_t reserved2[4] = {0, 0, 1, 1};
    uint8_t reserved3 = 1;
    uint8_t settingsChanged = 0;
};

// A light as the solver uses it. Kinds: 0 spot, 1 point, 2 directional (the kit's numbering).
struct SolverLight
{
    Geo::GeoGuid guid;
    int32_t kind = 2;
    float colour[3] = {0, 0, 0}; // linear
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 1}; // the way the light faces
    float range = 1.0f;
    float cosOuter = -1.0f; // spot cone
    float cosInner = -1.0f;
    const float* falloff = nullptr; // 16 entries over distance / range, or null for none
};

constexpr float kRgbmRange = 8.0f;
constexpr int32_t kMaxPendingPasses = 1;
constexpr int32_t kProbeRecordFloats = 27;

class SolutionSpace;

// A system of the CPU solver. Point data: iws block 0 (8 floats per point: position, normal, albedo UV);
// form factors: the visibility bytes as (source point, F) float pairs, the same count for every point.
class CpuSystem : public BaseSystem
{
public:
    explicit CpuSystem(const Geo::GeoGuid& guid) : BaseSystem(guid) {}
    ~CpuSystem() override = default;
    void Destroy() override;

    // Reads the points and form factors; false when they are malformed (no points, a form-factor count
    // that does not divide by the point count, a source index out of range).
    bool Init(const InputWorkspace& workspace, const void* visibility, int32_t visibilityLength);

    // The engine gives the system its solution space (or null); the worker reads it in the next solve.
    void SetSolutionSpaces(SolutionSpace* const* spaces, int32_t count);
    SolutionSpace* GetSolutionSpace() const { return m_Space.load(std::memory_order_acquire); }

    // On the main thread inside Update: writes finished output through the space's textures.
    virtual void UpdateOutput();

    size_t GetPointCount() const { return m_Points.size() / 8; }
    // The solve's steps, on the worker's threads.
    void ComputeInputLighting(const std::vector<SolverLight>& lights, const float* environment, int32_t resolution);
    void Bounce(float bounceScale);

private:
    std::vector<float> m_Points;
    std::vector<uint32_t> m_Sources;  // source point x 3, per form factor
    std::vector<float> m_FormFactors;
    size_t m_FormFactorsPerPoint = 0;
    std::vector<float> m_Direct; // 3 per point
    std::vector<float> m_Next;   // the bounce's scratch, swapped with the input lighting
    std::atomic<SolutionSpace*> m_Space{nullptr};
};

// Where one system's output goes: rsc block 0 (width, height), block 1 (point, weight) float pairs per
// texel, block 2 the dominant direction per texel (4 floats; (0, 0, 1) when absent); and the two output
// textures. The worker fills the staged texels; Update writes them.
class SolutionSpace
{
public:
    bool Init(const RadSystemCore& core, IGpuTexture* const* textures);
    void Release();

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    // True when a solve finished output that Update has not written yet.
    bool IsOutputPending() const { return m_Pending.load(std::memory_order_acquire); }
    // Writes the pending output through both textures' updaters.
    void WriteOutput();
    // On the worker: the texels of the system's latest B.
    void Stage(const std::vector<float>& bounce, float indirectOutputScale);
    std::vector<uint8_t> GetStagedIrradiance() const;

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    std::vector<float> m_Gathers;
    size_t m_GathersPerTexel = 0;
    std::vector<float> m_Directions;
    IGpuTexture* m_Textures[2] = {nullptr, nullptr};
    mutable std::mutex m_Mutex;
    std::vector<uint8_t> m_Irradiance;
    std::vector<uint8_t> m_Directionality;
    std::atomic<bool> m_Pending{false};
};

// A probe set: rpc block 0 (probe count), block 1 (27 weights per probe).
class CpuProbeSet : public BaseProbeSet
{
public:
    explicit CpuProbeSet(const Geo::GeoGuid& guid) : BaseProbeSet(guid) {}
    void Destroy() override;
    bool Init(const RadProbeSetCore& core, float* output);
    // On the worker: the records for the points' mean bounce.
    void Stage(const float (&meanBounce)[3]);
    // On the main thread: writes staged records to the output address.
    void UpdateOutput();
    // Whether output was written since the last question (test and clear).
    bool TakeNewOutput() { return m_NewOutput.exchange(false); }
    size_t GetProbeCount() const { return m_Weights.size() / kProbeRecordFloats; }

private:
    std::vector<float> m_Weights;
    float* m_Output = nullptr;
    std::mutex m_Mutex;
    std::vector<float> m_Staged;
    bool m_StagedPending = false;
    std::atomic<bool> m_NewOutput{false};
};

class MultithreadCpuUpdateManager : public Worker
{
public:
    MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void* reserved);
    ~MultithreadCpuUpdateManager() override;

    // Destroys and frees the manager (kit memory); the worker thread must be stopped.
    virtual void Release();
    // Main thread: writes finished output, starts the worker thread when needed, queues one solve.
    virtual void Update();
    // Starts the worker thread when it does not run; returns once the thread group has started on it.
    void StartWorker();
    // Returns once the worker has run every command queued before the call.
    void Flush();
    void Stop();
    bool IsBusy() const { return m_PendingPasses.load() >= kMaxPendingPasses; }

    SolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* const* textures,
                                               int32_t outputFormat);
    CpuSystem* AllocateSystem(const InputWorkspace* workspace, const void* visibility, int32_t visibilityLength,
                              int32_t flags);
    CpuProbeSet* AllocateProbeSet(const RadProbeSetCore* core, int32_t reserved, const void* positions,
                                  int32_t outputKind, float* output);
    void SetWorkerProperties(const WorkerProperties& properties);
    bool AddSystem(CpuSystem* system);
    bool AddProbeSet(CpuProbeSet* probeSet);
    void RemoveSystem(const Geo::GeoGuid& guid, int32_t flags);
    void RemoveProbeSet(const Geo::GeoGuid& guid, int32_t flags);
    void UpdateLight(const SolverLight& light);
    // On the worker: a light command's record (Lights.h) becomes the solver's light with the update's GUID.
    void UpdateLight(LightUpdate* update) override;
    void RemoveLight(const Geo::GeoGuid& guid);
    void RemoveEnvironment(const Geo::GeoGuid& guid);
    void ReleaseSystemSolutionSpaces(SolutionSpace* const* spaces, int32_t count);
    // The image: resolution x resolution texels per face, six faces, four floats per texel.
    void UpdateEnvironment(const Geo::GeoGuid& guid, int32_t resolution, const float* image);
    void MarkAllForUpdate();
    void SetUpdateCounter(int32_t counter);

    // The system factory; the engine's manager makes its own kind.
    virtual CpuSystem* CreateSystem(const Geo::GeoGuid& guid);

    const WorkerProperties& GetWorkerProperties() const { return m_Properties; }
    int32_t GetSolveCount() const { return m_SolveCount.load(); }
    size_t GetLightCount() const { return m_Lights.size(); }
    // Runs one solve pass on the calling thread (the worker's, or a test's with the worker stopped).
    void Solve();

    // The worker-side bodies of the commands above.
    void DoSetWorkerProperties(WorkerProperties* properties) { m_Properties = *properties; }
    void DoUpdateLight(SolverLight* light);
    void DoRemoveLight(Geo::GeoGuid* guid);
    void DoAddSystem(CpuSystem** system);
    void DoAddProbeSet(CpuProbeSet** probeSet);
    void DoRemoveSystem(Geo::GeoGuid* guid);
    void DoRemoveProbeSet(Geo::GeoGuid* guid);
    void DoReleaseSolutionSpace(SolutionSpace** space);
    struct EnvironmentUpdate
    {
        Geo::GeoGuid guid;
        int32_t resolution;
        float* image; // a copy in kit memory, owned by the worker once the command ran; null to remove
    };
    void DoUpdateEnvironment(EnvironmentUpdate* update);
    void DoMarkAll(int32_t* unused);
    void DoSetUpdateCounter(int32_t* counter);
    void DoFence(std::atomic<bool>** done);

private:
    // False when a queued command found no memory (it is then lost).
    template <class Param>
    bool Send(void (MultithreadCpuUpdateManager::*operation)(Param*), const Param& value);
    void WorkerLoop();
    void RunCommandsLocked();

    UpdateManagerProperties m_ManagerProperties;
    IThreadGroup* m_ThreadGroup;
    std::vector<ThreadGroupTask> m_Tasks;
    WorkerProperties m_Properties;
    std::vector<SolverLight> m_Lights; // sorted by GUID
    std::vector<EnvironmentUpdate> m_Environments; // sorted by GUID

    std::thread m_Thread;
    std::atomic<bool> m_Quit{false};
    bool m_GroupStarted = false; // under m_FenceMutex
    std::atomic<int32_t> m_PendingPasses{0};
    std::atomic<int32_t> m_SolveCount{0};
    // Held while the worker changes its tables and by Update while it writes output, so a system is not
    // destroyed under the main thread's output step.
    std::mutex m_StateMutex;
    std::mutex m_FenceMutex;
    std::condition_variable m_FenceDone;
};

// Environment irradiance for a normal, from six faces of an environment (cosine-weighted over the
// hemisphere, divided by pi). `image` is resolution^2 texels per face, 4 floats each; faces +x, -x, +y,
// -y, +z, -z. Exposed for the tests.
void EnvironmentIrradiance(const float* image, int32_t resolution, const float (&normal)[3], float (&out)[3]);
} // namespace Enlighten
