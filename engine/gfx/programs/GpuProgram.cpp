#include "engine/gfx/programs/GpuProgram.h"

#include <atomic>

#include "engine/core/utilities/Logging.h"

const char* const kGpuProgramTypeUnrecognisedMessage =
    "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader "
    "asset from an old Torvo version.";

namespace
{
constexpr int32_t kRendererMetal = 16;

// Makers are registered at start-up by the back ends and read by whichever thread loads shaders.
std::atomic<GpuProgramMaker> g_GlslMaker{nullptr};
std::atomic<GpuProgramMaker> g_MetalMaker{nullptr};

std::atomic<GpuProgramMaker>* MakerSlot(GpuProgramFamily family)
{
    switch (family)
    {
    case GpuProgramFamily::kGlsl:
        return &g_GlslMaker;
    case GpuProgramFamily::kMetal:
        return &g_MetalMaker;
    default:
        return nullptr;
    }
}

bool LevelIn(int32_t level, int32_t low, int32_t high)
{
    return level >= low && level <= high;
}
} // namespace

GpuProgram::~GpuProgram() = default;

bool IsOpenGLESRenderer(int32_t renderer)
{
    return renderer == 8 || renderer == 11 || renderer == 17;
}

GpuProgramFamily GetGpuProgramFamily(int32_t programType, const GpuProgramTarget& target)
{
    if (programType <= 0 || programType > 24)
        return GpuProgramFamily::kUnrecognised;
    if (programType == 23 || programType == 24)
        return target.renderer == kRendererMetal ? GpuProgramFamily::kMetal : GpuProgramFamily::kNone;
    if (programType < 2 || programType > 8 || !IsOpenGLESRenderer(target.renderer))
        return GpuProgramFamily::kNone;

    const int32_t level = target.level;
    bool runs = false;
    switch (programType)
    {
    case 2:
        runs = level == 4 || target.capsC;
        break;
    case 3:
        runs = LevelIn(level, 3, 4) || target.capsC;
        break;
    case 4:
        runs = LevelIn(level, 2, 4) || target.capsB;
        break;
    case 5:
        runs = LevelIn(level, 1, 4) || target.capsA;
        break;
    case 6:
        runs = LevelIn(level, 6, 13);
        break;
    case 7:
        runs = LevelIn(level, 9, 13);
        break;
    case 8:
        runs = LevelIn(level, 11, 13);
        break;
    default:
        break;
    }
    return runs ? GpuProgramFamily::kGlsl : GpuProgramFamily::kNone;
}

void SetGpuProgramMaker(GpuProgramFamily family, GpuProgramMaker maker)
{
    if (std::atomic<GpuProgramMaker>* slot = MakerSlot(family))
        slot->store(maker, std::memory_order_release);
}

GpuProgramMaker GetGpuProgramMaker(GpuProgramFamily family)
{
    std::atomic<GpuProgramMaker>* slot = MakerSlot(family);
    return slot ? slot->load(std::memory_order_acquire) : nullptr;
}

bool IsGpuProgramTypeSupported(int32_t programType, const GpuProgramTarget& target)
{
    const GpuProgramFamily family = GetGpuProgramFamily(programType, target);
    return family == GpuProgramFamily::kGlsl || family == GpuProgramFamily::kMetal;
}

GpuProgram* CreateGpuProgram(int32_t programType, GpuProgramSource source, GpuProgramParameters& parameters,
                             const GpuProgramTarget& target)
{
    const GpuProgramFamily family = GetGpuProgramFamily(programType, target);
    if (family == GpuProgramFamily::kUnrecognised)
    {
        TORVO_ERROR(kGpuProgramTypeUnrecognisedMessage);
        return nullptr;
    }
    const GpuProgramMaker maker = GetGpuProgramMaker(family);
    return maker ? maker(programType, source, parameters) : nullptr;
}
