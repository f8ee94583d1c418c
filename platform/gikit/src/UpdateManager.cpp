/*
 * Computes bounced light for systems of surface points on a worker thread and hands the results to
 * textures and probe buffers. Changes to lights, systems and environments go through Send, which
 * queues them while the worker runs and otherwise applies them in place. Update copies out what
 * earlier passes staged, starts the worker if needed and requests a pass. Solve then runs direct
 * light, one bounce with staging, and probe sets, in that order. Staged data crosses threads under
 * a mutex in each SolutionSpace and CpuProbeSet, while m_StateMutex covers Update's walk over the
 * lists and the worker's commands.
 */
#include "platform/gikit/UpdateManager.h"

#include "platform/gikit/MaterialData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace Enlighten
{
namespace
{
constexpr float kPi = 3.14159265358979323846f;

// Views a block as floats without copying. A null or empty block gives a count of 0, and leftover
// bytes are dropped, so a length of 10 counts as 2 floats. Callers must check the count before
// they read through the pointer.
const float* BlockFloats(const DataObject& object, int block, size_t& count)
{
    const DataBlock& b = object.blocks[block];
    count = b.data && b.length > 0 ? size_t(b.length) / sizeof(float) : 0;
    return static_cast<const float*>(b.data);
}

// The identity is the first 16 bytes of the header, copied with memcpy so that the header needs no
// particular alignment.
Geo::GeoGuid GuidOfHeader(const DataObject& object)
{
    Geo::GeoGuid guid;
    std::memcpy(&guid.a, object.header, 8);
    std::memcpy(&guid.b, object.header + 8, 8);
    return guid;
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Linear between the 16 entries over distance / range; 0 at and past the range.
float Falloff(const float* table, float t)
{
    if (t >= 1.0f)
        return 0.0f;
    if (!table)
        return 1.0f;
    // Sixteen entries span 15 intervals: t = 0.5 gives x = 7.5, the average of entries 7 and 8.
    // Capping the index at 14 keeps i + 1 inside the table even if x rounds up to 15.
    const float x = std::max(t, 0.0f) * 15.0f;
    const int i = std::min(int(x), 14);
    const float f = x - float(i);
    return table[i] * (1.0f - f) + table[i + 1] * f;
}

// Clamps first, then rounds to the nearest step, so 0.5 becomes 127.5 and is stored as 128.
uint8_t UnitToByte(float v)
{
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Hands out one piece of a phase at a time to whichever thread asks.
class PieceContext final : public IWorkerTaskContext
{
public:
    template <class F>
    PieceContext(size_t count, F&& run) : m_Count(count), m_Run(run)
    {
    }
    bool RunTask(int32_t) override
    {
        // The atomic increment claims an index, so no piece runs twice however many threads ask.
        // The counter may run past m_Count, which the next test absorbs.
        const size_t i = m_Next.fetch_add(1);
        if (i >= m_Count)
            return false;
        m_Run(i);
        // False means that nothing is left to claim, not that the other threads have finished.
        // With three pieces, the calls that claim 0 and 1 return true, while the one that claims 2
        // runs it and returns false.
        return i + 1 < m_Count;
    }

private:
    size_t m_Count;
    std::function<void(size_t)> m_Run;
    std::atomic<size_t> m_Next{0};
};
} // namespace

// Sums radiance times cosine times solid angle over a cube map and divides by pi, so a constant
// radiance of 1 comes out close to 1 at fine resolutions. The normal must have unit length. The
// image holds six faces in a row with four floats per texel, of which the fourth is ignored. A
// null image or a resolution of 0 gives black.
void EnvironmentIrradiance(const float* image, int32_t resolution, const float (&normal)[3], float (&out)[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    if (!image || resolution <= 0)
        return;
    // A face spans -1 to 1, and texels are sampled at their centres: a resolution of 4 gives a
    // texel size of 0.5 and centres at -0.75, -0.25, 0.25 and 0.75.
    const float texel = 2.0f / float(resolution);
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < resolution; ++y)
            for (int x = 0; x < resolution; ++x)
            {
                const float u = -1.0f + (float(x) + 0.5f) * texel;
                const float v = -1.0f + (float(y) + 0.5f) * texel;
                float d[3];
                // Faces come in the order +X, -X, +Y, -Y, +Z, -Z: the half of the index picks the
                // axis and the low bit the sign. One component is thus 1 or -1, so the squared
                // length is at least 1 and the divisions below can't hit zero.
                const float s = (face & 1) ? -1.0f : 1.0f;
                switch (face / 2)
                {
                case 0: d[0] = s, d[1] = -v, d[2] = -s * u; break;
                case 1: d[0] = u, d[1] = s, d[2] = s * v; break;
                default: d[0] = s * u, d[1] = -v, d[2] = s; break;
                }
                const float len2 = Dot(d, d);
                const float inv = 1.0f / std::sqrt(len2);
                // Solid angle of the texel on the unit cube face, times the cosine to the normal.
                const float solidAngle = texel * texel / (len2 * std::sqrt(len2));
                const float cosine = Dot(d, normal) * inv;
                if (cosine <= 0.0f)
                    continue;
                const float* radiance = image + (size_t(face) * size_t(resolution) * size_t(resolution) +
                                                 size_t(y) * size_t(resolution) + size_t(x)) * 4;
                for (int c = 0; c < 3; ++c)
                    out[c] += radiance[c] * cosine * solidAngle / kPi;
            }
}

// ---------------------------------------------------------------- systems

void CpuSystem::Destroy()
{
    // The destructor is called by hand because the memory goes back through the aligned allocator,
    // not through delete. Nothing may touch the object after this.
    this->~CpuSystem();
    Geo::GeoAlignedFree(this);
}

// Takes points of eight floats, position first and normal from the fourth float on, and a list of
// pairs holding a source point and a form factor. All checks come before the first member is
// written. Without visibility data the system still works, but it gathers no bounced light.
bool CpuSystem::Init(const InputWorkspace& workspace, const void* visibility, int32_t visibilityLength)
{
    size_t floats = 0;
    const float* points = BlockFloats(workspace, 0, floats);
    const size_t count = floats / 8;
    if (count == 0)
        return false;
    const size_t pairs = visibility && visibilityLength > 0 ? size_t(visibilityLength) / (2 * sizeof(float)) : 0;
    // The pairs must split evenly, since Bounce walks them with one fixed stride per point: 100
    // points with 6400 bytes of visibility make 800 pairs, or 8 for each point.
    if (pairs % count != 0)
        return false;
    const auto* factors = static_cast<const float*>(visibility);
    for (size_t i = 0; i < pairs; ++i)
    {
        const float source = factors[2 * i];
        // Written as a negated range test so that NaN fails too. Bounce reads through these
        // indices without checking them again.
        if (!(source >= 0.0f && source < float(count)))
            return false;
    }
    m_Points.assign(points, points + count * 8);
    // Kept apart as indices and factors, the form the bounce's inner loop reads fastest.
    m_Sources.resize(pairs);
    m_FormFactors.resize(pairs);
    for (size_t i = 0; i < pairs; ++i)
    {
        // The index is stored already multiplied by three: source point 5 becomes 15, the offset
        // of its first channel in the lighting array.
        m_Sources[i] = uint32_t(factors[2 * i]) * 3;
        m_FormFactors[i] = factors[2 * i + 1];
    }
    m_FormFactorsPerPoint = pairs / count;
    m_Direct.assign(count * 3, 0.0f);
    GetInputLighting().assign(count * 3, 0.0f);
    return true;
}

// Uses only the first space. A null array or a count of 0 detaches the current space without
// releasing it.
void CpuSystem::SetSolutionSpaces(SolutionSpace* const* spaces, int32_t count)
{
    m_Space.store(spaces && count > 0 ? spaces[0] : nullptr, std::memory_order_release);
}

void CpuSystem::UpdateOutput()
{
    SolutionSpace* space = GetSolutionSpace();
    if (space && space->IsOutputPending())
        space->WriteOutput();
}

// Rebuilds m_Direct from scratch as lights plus environment plus emission, and leaves the bounced
// result alone for Bounce to read. Lights are not tested for occlusion here. Emission has four
// floats per point against three in m_Direct, hence the two strides.
void CpuSystem::ComputeInputLighting(const std::vector<SolverLight>& lights, const float* environment,
                                     int32_t resolution)
{
    const SystemAlbedoData& albedo = GetAlbedoData();
    const float* emission = albedo.useBuffers ? static_cast<const float*>(albedo.emission) : nullptr;
    for (size_t p = 0; p < GetPointCount(); ++p)
    {
        const float* position = &m_Points[p * 8];
        const float* normal = position + 3;
        float e[3] = {0, 0, 0};
        for (const SolverLight& light : lights)
        {
            float toLight[3];
            float attenuation = 1.0f;
            if (light.kind == kLightKindDirectional)
            {
                // The stored direction is the way the light travels, so it is negated to point
                // from the surface towards the light.
                for (int c = 0; c < 3; ++c)
                    toLight[c] = -light.direction[c];
            }
            else
            {
                for (int c = 0; c < 3; ++c)
                    toLight[c] = light.position[c] - position[c];
                const float distance = std::sqrt(Dot(toLight, toLight));
                // A light exactly at the point has no direction, and normalising would divide by
                // zero, so it adds nothing.
                if (distance <= 0.0f)
                    continue;
                for (float& c : toLight)
                    c /= distance;
                attenuation = Falloff(light.falloff, distance / std::max(light.range, 1e-6f));
                if (light.kind == kLightKindSpot)
                {
                    // Compares the spot axis with the direction from the light to the point. A
                    // larger cosine means closer to the axis, so values at or below cosOuter lie
                    // outside the cone.
                    const float cosAngle = -Dot(toLight, light.direction);
                    if (cosAngle <= light.cosOuter)
                        continue;
                    // Fades linearly in the cosine: with cosOuter 0.5 and cosInner 0.9, a cosine
                    // of 0.7 gives half strength. Getting here means cosOuter < cosAngle <
                    // cosInner, so the divisor is above zero.
                    if (cosAngle < light.cosInner)
                        attenuation *= (cosAngle - light.cosOuter) / (light.cosInner - light.cosOuter);
                }
            }
            const float nl = Dot(normal, toLight);
            if (nl <= 0.0f)
                continue;
            for (int c = 0; c < 3; ++c)
                e[c] += light.colour[c] * nl * attenuation;
        }
        // EnvironmentIrradiance takes a reference to an array of three, which a pointer into
        // m_Points can't bind to.
        float n[3] = {normal[0], normal[1], normal[2]};
        float env[3];
        EnvironmentIrradiance(environment, resolution, n, env);
        for (int c = 0; c < 3; ++c)
            m_Direct[p * 3 + size_t(c)] = e[c] + env[c] + (emission ? emission[p * 4 + size_t(c)] : 0.0f);
    }
}

// Performs one gathering step: new light = direct + albedo * bounceScale * gathered old light. As
// the old light is the result of the last pass, each pass carries light one bounce further. The
// first pass after Init gathers zeros and yields direct light only. Without albedo buffers the
// result stays at direct light.
void CpuSystem::Bounce(float bounceScale)
{
    const SystemAlbedoData& data = GetAlbedoData();
    const float* albedo = data.useBuffers ? static_cast<const float*>(data.albedo) : nullptr;
    std::vector<float>& b = GetInputLighting();
    // Results go to a second buffer, since points read one another's old values and writing in
    // place would make the outcome depend on their order. The swap at the end keeps both
    // allocations for the next pass.
    m_Next.resize(b.size());
    const float* previous = b.data();
    const float* direct = m_Direct.data();
    const float* factors = m_FormFactors.data();
    const uint32_t* sources = m_Sources.data();
    float* next = m_Next.data();
    const size_t k = m_FormFactorsPerPoint;
    for (size_t p = 0, count = GetPointCount(); p < count; ++p, factors += k, sources += k)
    {
        float r = 0, g = 0, bl = 0;
        for (size_t j = 0; j < k; ++j)
        {
            const float* source = previous + sources[j];
            const float f = factors[j];
            r += f * source[0];
            g += f * source[1];
            bl += f * source[2];
        }
        const float* rho = albedo ? albedo + p * 4 : nullptr;
        next[p * 3 + 0] = direct[p * 3 + 0] + (rho ? rho[0] * bounceScale * r : 0.0f);
        next[p * 3 + 1] = direct[p * 3 + 1] + (rho ? rho[1] * bounceScale * g : 0.0f);
        next[p * 3 + 2] = direct[p * 3 + 2] + (rho ? rho[2] * bounceScale * bl : 0.0f);
    }
    b.swap(m_Next);
}

// ---------------------------------------------------------------- solution spaces

bool SolutionSpace::Init(const RadSystemCore& core, IGpuTexture* const* textures)
{
    if (!textures || !textures[0])
        return false;
    if (!GetTextureSize(core, 1, m_Width, m_Height))
        return false;
    size_t n = 0;
    const size_t texels = size_t(m_Width) * size_t(m_Height);
    const float* gathers = BlockFloats(core, 1, n);
    // Gathers are pairs of point index and weight, and each texel must have the same number,
    // because Stage finds them by multiplication.
    if ((n / 2) % texels != 0)
        return false;
    m_Gathers.assign(gathers, gathers + (n / 2) * 2);
    m_GathersPerTexel = n / 2 / texels;
    // Missing or short direction data falls back to +Z for each texel, so Stage can read four
    // floats per texel without a test.
    const float* directions = BlockFloats(core, 2, n);
    if (directions && n >= texels * 4)
        m_Directions.assign(directions, directions + texels * 4);
    else
        for (size_t t = 0; t < texels; ++t)
            m_Directions.insert(m_Directions.end(), {0.0f, 0.0f, 1.0f, 0.0f});
    // The textures are taken over as the last step, so a refused Init leaves the space with no
    // claim on them. The second may be null, in which case WriteOutput skips it.
    m_Textures[0] = textures[0];
    m_Textures[1] = textures[1];
    return true;
}

// Gives up the textures as well as the space itself. A system that still points here must be
// detached first, as DoReleaseSolutionSpace does.
void SolutionSpace::Release()
{
    for (IGpuTexture* texture : m_Textures)
        if (texture)
            texture->Release();
    this->~SolutionSpace();
    Geo::GeoAlignedFree(this);
}

// Turns the point lighting into two byte images, shared-multiplier colour and direction. The work
// happens in local buffers, so the lock is held just for the swaps and a concurrent WriteOutput
// waits briefly.
void SolutionSpace::Stage(const std::vector<float>& bounce, float indirectOutputScale)
{
    const size_t texels = size_t(m_Width) * size_t(m_Height);
    const size_t points = bounce.size() / 3;
    std::vector<uint8_t> irradiance(texels * 4), directionality(texels * 4);
    for (size_t t = 0; t < texels; ++t)
    {
        float colour[3] = {0, 0, 0};
        for (size_t j = 0; j < m_GathersPerTexel; ++j)
        {
            const float point = m_Gathers[(t * m_GathersPerTexel + j) * 2];
            const float weight = m_Gathers[(t * m_GathersPerTexel + j) * 2 + 1];
            if (!(point >= 0.0f && point < float(points)))
                continue; // a gather past the system's points adds nothing
            for (int c = 0; c < 3; ++c)
                colour[c] += weight * bounce[size_t(point) * 3 + size_t(c)];
        }
        float peak = 0.0f;
        for (float& c : colour)
        {
            c = std::max(c * indirectOutputScale, 0.0f);
            peak = std::max(peak, c);
        }
        // The multiplier is rounded up to a whole 1/255 step so that colour / multiplier stays at
        // or below 1. A peak of half the range gives 127.5, hence m = 128/255, and the peak
        // channel is stored as 254. Peaks beyond the range hold m at 1 and the channels clamp.
        const float m = std::min(std::ceil(peak / kRgbmRange * 255.0f) / 255.0f, 1.0f);
        // A black texel has a multiplier of 0, and the test avoids dividing by it.
        for (int c = 0; c < 3; ++c)
            irradiance[t * 4 + size_t(c)] = m > 0.0f ? UnitToByte(colour[c] / (m * kRgbmRange)) : 0;
        irradiance[t * 4 + 3] = UnitToByte(m);
        // Maps -1..1 to 0..1, so the fallback direction (0, 0, 1) is stored as 128, 128, 255.
        for (int c = 0; c < 3; ++c)
            directionality[t * 4 + size_t(c)] = UnitToByte(m_Directions[t * 4 + size_t(c)] * 0.5f + 0.5f);
        directionality[t * 4 + 3] = 255;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Irradiance.swap(irradiance);
    m_Directionality.swap(directionality);
    // Set while the mutex is held, as WriteOutput clears the flag under the same mutex. Otherwise
    // a fresh result could be marked as already written.
    m_Pending.store(true, std::memory_order_release);
}

std::vector<uint8_t> SolutionSpace::GetStagedIrradiance() const
{
    // The lock covers the copying of the vector, so the caller gets one whole image and never half
    // of a swap.
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Irradiance;
}

void SolutionSpace::WriteOutput()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const std::vector<uint8_t>* sources[2] = {&m_Irradiance, &m_Directionality};
    for (int kind = 0; kind < 2; ++kind)
    {
        IGpuTextureUpdater* updater = m_Textures[kind] ? m_Textures[kind]->GetUpdater() : nullptr;
        auto* destination = updater ? static_cast<uint8_t*>(updater->GetDestination()) : nullptr;
        if (!destination || sources[kind]->empty())
            continue;
        const size_t rowBytes = size_t(m_Width) * 4;
        updater->BeginUpdate();
        // Copies row by row because the destination's row pitch may differ from the packed width *
        // 4 bytes of the staged image.
        for (int32_t y = 0; y < m_Height; ++y)
            std::memcpy(destination + size_t(y) * size_t(updater->GetRowPitch()),
                        sources[kind]->data() + size_t(y) * rowBytes, rowBytes);
        updater->EndUpdate();
    }
    m_Pending.store(false, std::memory_order_release);
}

// ---------------------------------------------------------------- probe sets

void CpuProbeSet::Destroy()
{
    this->~CpuProbeSet();
    Geo::GeoAlignedFree(this);
}

// The first block holds the probe count as a float, and the negated test refuses NaN as well as
// values outside 0 to one million. The output pointer is kept, not copied from, so the buffer must
// outlive the set and have room for kProbeRecordFloats floats per probe.
bool CpuProbeSet::Init(const RadProbeSetCore& core, float* output)
{
    size_t n = 0;
    const float* count = BlockFloats(core, 0, n);
    if (n < 1 || !(count[0] >= 0.0f && count[0] <= 1e6f) || !output)
        return false;
    const size_t probes = size_t(count[0]);
    const float* weights = BlockFloats(core, 1, n);
    if (n < probes * kProbeRecordFloats)
        return false;
    m_Weights.assign(weights, weights + probes * kProbeRecordFloats);
    m_Output = output;
    return true;
}

void CpuProbeSet::Stage(const float (&meanBounce)[3])
{
    std::vector<float> staged(m_Weights.size());
    // Each probe's weights lie in runs of nine per colour channel: float 13 of a record gives 13 /
    // 9 = 1 and is scaled by the second channel of the mean.
    for (size_t i = 0; i < staged.size(); ++i)
        staged[i] = m_Weights[i] * meanBounce[(i % kProbeRecordFloats) / 9];
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Staged.swap(staged);
    m_StagedPending = true;
}

// Copies the staged values to the caller's buffer on the calling thread, so that a solve never
// writes there itself. m_NewOutput is raised after the copy, when the values are in place.
void CpuProbeSet::UpdateOutput()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_StagedPending)
        return;
    std::memcpy(m_Output, m_Staged.data(), m_Staged.size() * sizeof(float));
    m_StagedPending = false;
    m_NewOutput.store(true);
}

// ---------------------------------------------------------------- the update manager

MultithreadCpuUpdateManager::MultithreadCpuUpdateManager(const UpdateManagerProperties& properties, void*)
    : m_ManagerProperties(properties), m_ThreadGroup(properties.m_ThreadGroup)
{
    // One task is prepared per thread of the group. Without a group the list stays empty, and
    // Solve then runs its phases on its own thread.
    const int32_t threads = m_ThreadGroup ? m_ThreadGroup->GetThreadCount() : 0;
    m_Tasks.resize(size_t(std::max(threads, 0)));
    for (size_t i = 0; i < m_Tasks.size(); ++i)
        m_Tasks[i].threadIndex = int32_t(i);
}

MultithreadCpuUpdateManager::~MultithreadCpuUpdateManager()
{
    // The order matters: the worker must be joined before its data goes away, leftover commands
    // may still hand over images or release spaces, and the group is released last because the
    // worker loop uses it until it ends.
    Stop();
    RunQueuedCommands();
    for (EnvironmentUpdate& environment : m_Environments)
        Geo::GeoAlignedFree(environment.image);
    if (m_ThreadGroup)
        m_ThreadGroup->Release();
}

void MultithreadCpuUpdateManager::Release()
{
    this->~MultithreadCpuUpdateManager();
    Geo::GeoAlignedFree(this);
}

// Wraps a member function and a copy of its argument into a command. The operation gets a pointer
// to the command's own copy, so the caller's value may go out of scope at once. Returns false if
// the queue has no room, and the operation is then not run.
template <class Param>
bool MultithreadCpuUpdateManager::Send(void (MultithreadCpuUpdateManager::*operation)(Param*), const Param& value)
{
    // The hand-over rule: queued while the worker thread runs, else at once.
    struct Call final : Command
    {
        void (MultithreadCpuUpdateManager::*op)(Param*);
        Param value;
        Call(void (MultithreadCpuUpdateManager::*o)(Param*), const Param& v) : op(o), value(v) {}
        void Execute(Worker& worker) override { (static_cast<MultithreadCpuUpdateManager&>(worker).*op)(&value); }
        Command* CopyTo(void* memory) const override { return new (memory) Call(*this); }
        size_t Size() const override { return sizeof(Call); }
    };
    Call call(operation, value);
    if (!TakesQueuedCommands())
    {
        call.Execute(*this);
        return true;
    }
    void* memory = Reserve(call.Size());
    if (!memory)
        return false;
    // The call is built in the reserved memory before Commit and the wake-up, so that the worker
    // finds a complete object.
    call.CopyTo(memory);
    Commit();
    SignalWake();
    return true;
}

void MultithreadCpuUpdateManager::Update()
{
    {
        // Keeps the worker's commands from adding or removing entries during these loops. A solve
        // doesn't hold this mutex, so it may be staging new results meanwhile.
        std::lock_guard<std::mutex> lock(m_StateMutex);
        for (const auto& entry : Systems())
            static_cast<CpuSystem*>(entry.second)->UpdateOutput();
        for (const auto& entry : ProbeSets())
            static_cast<CpuProbeSet*>(entry.second)->UpdateOutput();
    }
    StartWorker();
    // No further pass is requested while the manager is busy, but the outputs above have still
    // been delivered.
    if (IsBusy())
        return;
    m_PendingPasses.fetch_add(1);
    SignalWake();
}

void MultithreadCpuUpdateManager::RunCommandsLocked()
{
    std::lock_guard<std::mutex> lock(m_StateMutex);
    RunQueuedCommands();
}

void MultithreadCpuUpdateManager::StartWorker()
{
    if (m_Thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_FenceMutex);
        // Reset under the mutex before the thread exists, so a restart after Stop doesn't see the
        // flag left by the previous run.
        m_GroupStarted = false;
    }
    m_Quit.store(false);
    // Switched before the thread starts, so from here on commands are queued rather than run
    // beside the worker.
    SetTakesQueuedCommands(true);
    m_Thread = std::thread([this] { WorkerLoop(); });
    // Blocks the caller until the worker has started the thread group. The predicate covers the
    // case where the worker signals before the wait begins.
    std::unique_lock<std::mutex> lock(m_FenceMutex);
    m_FenceDone.wait(lock, [&] { return m_GroupStarted; });
}

void MultithreadCpuUpdateManager::WorkerLoop()
{
    if (m_ThreadGroup)
        m_ThreadGroup->Start();
    {
        std::lock_guard<std::mutex> lock(m_FenceMutex);
        m_GroupStarted = true;
        m_FenceDone.notify_all();
    }
    while (!m_Quit.load())
    {
        WaitForWake(0.05);
        RunCommandsLocked();
        // Tested again because Stop may have been called during the wait or the commands, and
        // another solve would only delay the join.
        if (m_Quit.load())
            break;
        if (m_PendingPasses.load() > 0)
        {
            Solve();
            m_PendingPasses.fetch_sub(1);
        }
    }
    // Drains what arrived since the last round. A fence may be among it, and Flush would wait
    // forever if it never ran.
    RunCommandsLocked();
    if (m_ThreadGroup)
        m_ThreadGroup->Stop();
}

// Sends a fence behind the commands already queued and waits for it. This covers commands only: a
// requested pass may still be waiting when it returns. Without a worker the queue is run here.
void MultithreadCpuUpdateManager::Flush()
{
    if (!m_Thread.joinable())
    {
        RunQueuedCommands();
        return;
    }
    std::atomic<bool> done{false};
    if (!Send(&MultithreadCpuUpdateManager::DoFence, &done))
        return; // no room for the fence: nothing to wait for
    std::unique_lock<std::mutex> lock(m_FenceMutex);
    m_FenceDone.wait(lock, [&] { return done.load(); });
}

void MultithreadCpuUpdateManager::DoFence(std::atomic<bool>** done)
{
    // The flag lives on the stack of Flush. Holding the mutex over both the store and the notify
    // means that Flush can't miss the signal, nor return and destroy the flag while it is being
    // set.
    std::lock_guard<std::mutex> lock(m_FenceMutex);
    (*done)->store(true);
    m_FenceDone.notify_all();
}

// Joins the worker, which finishes a solve under way first. Queueing is switched off only after
// the join, so no command runs in place beside the worker, and passes not yet begun are dropped.
void MultithreadCpuUpdateManager::Stop()
{
    if (!m_Thread.joinable())
        return;
    m_Quit.store(true);
    SignalWake();
    m_Thread.join();
    SetTakesQueuedCommands(false);
    m_PendingPasses.store(0);
}

void MultithreadCpuUpdateManager::Solve()
{
    // Snapshots into vectors give the phases an index for each piece. Queued commands run on this
    // same thread between passes, so they can't change the set during a solve.
    std::vector<CpuSystem*> systems;
    for (const auto& entry : Systems())
        systems.push_back(static_cast<CpuSystem*>(entry.second));
    std::vector<CpuProbeSet*> probeSets;
    for (const auto& entry : ProbeSets())
        probeSets.push_back(static_cast<CpuProbeSet*>(entry.second));

    auto runPhase = [this](size_t count, const char* name, auto&& run) {
        // The context sits on this stack frame and the tasks point to it, so Execute must not
        // return before all threads are done with it. The pointer is set anew for each phase.
        PieceContext context(count, run);
        if (m_Tasks.empty() || !m_ThreadGroup)
        {
            while (RunWorkerTask(&context, 0)) {}
            return;
        }
        for (ThreadGroupTask& task : m_Tasks)
            task.workerContext = &context;
        m_ThreadGroup->Execute(m_Tasks.data(), name);
    };
    runPhase(systems.size(), kPhaseInputLighting, [&](size_t i) {
        const EnvironmentUpdate* environment = nullptr;
        for (const EnvironmentUpdate& e : m_Environments)
            if (e.guid == systems[i]->GetEnvironmentGuid())
                environment = &e;
        systems[i]->ComputeInputLighting(m_Lights, environment ? environment->image : nullptr,
                                         environment ? environment->resolution : 0);
    });
    // Runs after the lighting phase, since Bounce reads m_Direct. A system reads only its own
    // points, so systems can be solved in parallel.
    runPhase(systems.size(), kPhaseSolvers, [&](size_t i) {
        systems[i]->Bounce(m_Properties.bounceScale);
        systems[i]->ClearUpdateFlags();
        if (SolutionSpace* space = systems[i]->GetSolutionSpace())
            space->Stage(systems[i]->GetInputLighting(), m_Properties.indirectOutputScale);
    });
    // Averages over points, not systems, so a system with more points weighs more. Two points with
    // red 1 and 3 give a mean of 2, and with no points the mean is 0. It needs the finished bounce
    // of all systems.
    float mean[3] = {0, 0, 0};
    size_t points = 0;
    for (CpuSystem* system : systems)
    {
        const std::vector<float>& b = system->GetInputLighting();
        for (size_t i = 0; i < b.size(); ++i)
            mean[i % 3] += b[i];
        points += system->GetPointCount();
    }
    for (float& m : mean)
        m = points ? m / float(points) : 0.0f;
    runPhase(probeSets.size(), kPhaseDynamicObjects, [&](size_t i) { probeSets[i]->Stage(mean); });
    m_SolveCount.fetch_add(1);
}

SolutionSpace* MultithreadCpuUpdateManager::AllocateSystemSolutionSpace(const RadSystemCore* core,
                                                                        IGpuTexture* const* textures, int32_t)
{
    if (!core || !textures || !textures[0])
        return nullptr;
    SolutionSpace* space = Geo::GeoNew<SolutionSpace>();
    // Tears a refused space down directly instead of calling Release, because the textures still
    // belong to the caller.
    if (space && !space->Init(*core, textures))
    {
        space->~SolutionSpace();
        Geo::GeoAlignedFree(space);
        return nullptr;
    }
    return space;
}

CpuSystem* MultithreadCpuUpdateManager::CreateSystem(const Geo::GeoGuid& guid)
{
    return Geo::GeoNew<CpuSystem>(guid);
}

// Only builds the system. It takes part in solves once it has been passed to AddSystem. A null
// workspace or refused data gives null.
CpuSystem* MultithreadCpuUpdateManager::AllocateSystem(const InputWorkspace* workspace, const void* visibility,
                                                       int32_t visibilityLength, int32_t)
{
    if (!workspace)
        return nullptr;
    CpuSystem* system = CreateSystem(GuidOfHeader(*workspace));
    if (system && !system->Init(*workspace, visibility, visibilityLength))
    {
        system->Destroy();
        return nullptr;
    }
    return system;
}

CpuProbeSet* MultithreadCpuUpdateManager::AllocateProbeSet(const RadProbeSetCore* core, int32_t, const void*,
                                                           int32_t, float* output)
{
    if (!core)
        return nullptr;
    CpuProbeSet* probeSet = Geo::GeoNew<CpuProbeSet>(GuidOfHeader(*core));
    if (probeSet && !probeSet->Init(*core, output))
    {
        probeSet->Destroy();
        return nullptr;
    }
    return probeSet;
}

void MultithreadCpuUpdateManager::SetWorkerProperties(const WorkerProperties& properties)
{
    Send(&MultithreadCpuUpdateManager::DoSetWorkerProperties, properties);
}

bool MultithreadCpuUpdateManager::AddSystem(CpuSystem* system)
{
    if (!system)
        return false;
    return Send(&MultithreadCpuUpdateManager::DoAddSystem, system);
}

bool MultithreadCpuUpdateManager::AddProbeSet(CpuProbeSet* probeSet)
{
    if (!probeSet)
        return false;
    return Send(&MultithreadCpuUpdateManager::DoAddProbeSet, probeSet);
}

void MultithreadCpuUpdateManager::RemoveSystem(const Geo::GeoGuid& guid, int32_t)
{
    Send(&MultithreadCpuUpdateManager::DoRemoveSystem, guid);
}

void MultithreadCpuUpdateManager::RemoveProbeSet(const Geo::GeoGuid& guid, int32_t)
{
    Send(&MultithreadCpuUpdateManager::DoRemoveProbeSet, guid);
}

void MultithreadCpuUpdateManager::UpdateLight(const SolverLight& light)
{
    Send(&MultithreadCpuUpdateManager::DoUpdateLight, light);
}

void MultithreadCpuUpdateManager::RemoveLight(const Geo::GeoGuid& guid)
{
    Send(&MultithreadCpuUpdateManager::DoRemoveLight, guid);
}

void MultithreadCpuUpdateManager::RemoveEnvironment(const Geo::GeoGuid& guid)
{
    // A null image is the mark for removal in DoUpdateEnvironment, so one operation serves both
    // cases.
    Send(&MultithreadCpuUpdateManager::DoUpdateEnvironment, EnvironmentUpdate{guid, 0, nullptr});
}

void MultithreadCpuUpdateManager::ReleaseSystemSolutionSpaces(SolutionSpace* const* spaces, int32_t count)
{
    for (int32_t i = 0; spaces && i < count; ++i)
        if (spaces[i])
            Send(&MultithreadCpuUpdateManager::DoReleaseSolutionSpace, spaces[i]);
}

void MultithreadCpuUpdateManager::UpdateEnvironment(const Geo::GeoGuid& guid, int32_t resolution, const float* image)
{
    // The upper limit bounds the copy: at 256 it is 256 * 256 * 6 * 4 floats, or 6291456 bytes.
    if (resolution <= 0 || resolution > 256 || !image)
        return;
    const size_t bytes = size_t(resolution) * size_t(resolution) * 6 * 4 * sizeof(float);
    // The copy lets the caller reuse its image at once. DoUpdateEnvironment stores the pointer in
    // m_Environments, which owns it from then on.
    auto* copy = static_cast<float*>(Geo::GeoAlignedMalloc(bytes, 16));
    if (!copy)
        return;
    std::memcpy(copy, image, bytes);
    Send(&MultithreadCpuUpdateManager::DoUpdateEnvironment, EnvironmentUpdate{guid, resolution, copy});
}

void MultithreadCpuUpdateManager::MarkAllForUpdate()
{
    // The argument is a dummy, as Send works only with operations that take a parameter.
    Send(&MultithreadCpuUpdateManager::DoMarkAll, int32_t(0));
}

void MultithreadCpuUpdateManager::SetUpdateCounter(int32_t counter)
{
    Send(&MultithreadCpuUpdateManager::DoSetUpdateCounter, counter);
}

// ---------------------------------------------------------------- on the worker

void MultithreadCpuUpdateManager::DoUpdateLight(SolverLight* light)
{
    // The list is kept sorted by guid, and the found position serves both for replacing a light
    // with the same guid and for inserting a new one in order.
    auto it = std::lower_bound(m_Lights.begin(), m_Lights.end(), light->guid,
                               [](const SolverLight& l, const Geo::GeoGuid& g) { return l.guid < g; });
    if (it != m_Lights.end() && it->guid == light->guid)
        *it = *light;
    else
        m_Lights.insert(it, *light);
}

// Converts a typed light record into a SolverLight. The first four bytes of the record give its
// kind and so decide which type it is read as. An unknown kind or a null record leaves the list
// unchanged.
void MultithreadCpuUpdateManager::UpdateLight(LightUpdate* update)
{
    if (!update || !update->record)
        return;
    SolverLight light;
    light.guid = update->guid;
    int32_t kind = 0;
    std::memcpy(&kind, update->record, sizeof kind);
    auto copy3 = [](float (&to)[3], const float* from) { to[0] = from[0], to[1] = from[1], to[2] = from[2]; };
    switch (kind)
    {
    case kLightKindDirectional: {
        const auto& record = *static_cast<const DirectionalLight*>(update->record);
        copy3(light.direction, record.direction);
        copy3(light.colour, record.colour);
        break;
    }
    case kLightKindPoint: {
        const auto& record = *static_cast<const PointLight*>(update->record);
        copy3(light.position, record.position);
        copy3(light.colour, record.colour);
        light.range = record.range;
        // Only the pointer is taken, so the table must live as long as the light does.
        light.falloff = record.falloffTable;
        break;
    }
    case kLightKindSpot: {
        const auto& record = *static_cast<const Spotlight*>(update->record);
        copy3(light.position, record.position);
        copy3(light.direction, record.direction);
        copy3(light.colour, record.colour);
        light.range = record.range;
        light.falloff = record.falloffTable;
        // The record holds full cone angles in radians, so they are halved: a 90 degree cone gives
        // a cosOuter of about 0.707.
        light.cosOuter = std::cos(record.coneAngle * 0.5f);
        light.cosInner = std::cos(record.innerAngle * 0.5f);
        break;
    }
    default: return;
    }
    light.kind = kind;
    DoUpdateLight(&light);
}

void MultithreadCpuUpdateManager::DoRemoveLight(Geo::GeoGuid* guid)
{
    m_Lights.erase(std::remove_if(m_Lights.begin(), m_Lights.end(),
                                  [&](const SolverLight& l) { return l.guid == *guid; }),
                   m_Lights.end());
}

void MultithreadCpuUpdateManager::DoAddSystem(CpuSystem** system)
{
    Worker::AddSystem(*system);
}

void MultithreadCpuUpdateManager::DoAddProbeSet(CpuProbeSet** probeSet)
{
    Worker::AddProbeSet(*probeSet);
}

void MultithreadCpuUpdateManager::DoRemoveSystem(Geo::GeoGuid* guid)
{
    Worker::RemoveSystem(*guid);
}

void MultithreadCpuUpdateManager::DoRemoveProbeSet(Geo::GeoGuid* guid)
{
    Worker::RemoveProbeSet(*guid);
}

// As a queued command this runs between passes and under m_StateMutex, so neither Solve nor Update
// is using the space when it is destroyed.
void MultithreadCpuUpdateManager::DoReleaseSolutionSpace(SolutionSpace** space)
{
    // A system still pointing at the space lets go of it first.
    for (const auto& entry : Systems())
    {
        auto* system = static_cast<CpuSystem*>(entry.second);
        if (system->GetSolutionSpace() == *space)
            system->SetSolutionSpaces(nullptr, 0);
    }
    (*space)->Release();
}

void MultithreadCpuUpdateManager::DoUpdateEnvironment(EnvironmentUpdate* update)
{
    auto it = std::lower_bound(m_Environments.begin(), m_Environments.end(), update->guid,
                               [](const EnvironmentUpdate& e, const Geo::GeoGuid& g) { return e.guid < g; });
    const bool found = it != m_Environments.end() && it->guid == update->guid;
    if (found)
    {
        // The old image is freed before its entry is overwritten or erased, as the entry holds the
        // only pointer to it.
        Geo::GeoAlignedFree(it->image);
        if (update->image)
            *it = *update;
        else
            m_Environments.erase(it);
    }
    else if (update->image)
        m_Environments.insert(it, *update);
    // Every user of the environment is marked changed.
    for (const auto& entry : Systems())
        if (entry.second->GetEnvironmentGuid() == update->guid)
            entry.second->MarkForUpdate();
}

// Marks systems only, whereas the update counter below goes to probe sets as well.
void MultithreadCpuUpdateManager::DoMarkAll(int32_t*)
{
    for (const auto& entry : Systems())
        entry.second->MarkForUpdate();
}

void MultithreadCpuUpdateManager::DoSetUpdateCounter(int32_t* counter)
{
    for (const auto& entry : Systems())
        entry.second->SetUpdateCounter(*counter);
    for (const auto& entry : ProbeSets())
        entry.second->SetUpdateCounter(*counter);
}
} // namespace Enlighten
