/*
 * Turns a program type number into a program object in two steps: the type and the target
 * (renderer code, level, capability flags) select a family, and the maker registered for that
 * family builds the program. The makers sit in atomic slots shared by all threads, so a back end
 * has to register its maker before programs of its family can be made. The overloads without a
 * target build one from the current device and then take the same path. Static initialisation also
 * installs the factory and deleter through which the device code reaches this logic.
 */
#include "engine/gfx/programs/GpuProgram.h"

#include <atomic>

#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/programs/GpuProgramValueStream.h"

const char* const kGpuProgramTypeUnrecognisedMessage =
    "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader "
    "asset from an old Torvo version.";

namespace
{
constexpr int32_t kRendererMetal = 16;
constexpr int32_t kRendererNull = 4;

// Makers are registered at start-up by the back ends and read by whichever thread loads shaders.
std::atomic<GpuProgramMaker> g_GlslMaker{nullptr};
std::atomic<GpuProgramMaker> g_MetalMaker{nullptr};

GpuProgram* MakeNullProgram(int32_t programType, GpuProgramSource, GpuProgramParameters&)
{
    return new NullGpuProgram(programType);
}
// Filled from the start, so the null renderer needs no registration. Like the two slots above it
// is constant-initialised, so a maker registered by another file's start-up code isn't reset
// afterwards.
std::atomic<GpuProgramMaker> g_NullMaker{&MakeNullProgram};

// Answers null for kNone and kUnrecognised, which have no slot. Both the setter and the getter
// rely on that to ignore such families.
std::atomic<GpuProgramMaker>* MakerSlot(GpuProgramFamily family)
{
    switch (family)
    {
    case GpuProgramFamily::kNullDevice:
        return &g_NullMaker;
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

// The order of the tests decides the answer. Type 25 is unrecognised even on the null renderer
// because the range is checked first, while type 23 on the null renderer gives kNullDevice because
// that test comes before the Metal one.
GpuProgramFamily GetGpuProgramFamily(int32_t programType, const GpuProgramTarget& target)
{
    if (programType <= 0 || programType > 24)
        return GpuProgramFamily::kUnrecognised;
    if (target.renderer == kRendererNull)
        return GpuProgramFamily::kNullDevice;
    if (programType == 23 || programType == 24)
        return target.renderer == kRendererMetal ? GpuProgramFamily::kMetal : GpuProgramFamily::kNone;
    // Types 1 and 9 to 22 are known but have no family outside the null device, so they end here
    // as kNone.
    if (programType < 2 || programType > 8 || !IsOpenGLESRenderer(target.renderer))
        return GpuProgramFamily::kNone;

    const int32_t level = target.level;
    bool runs = false;
    // Types 2 to 5 run in a window of levels or, at any level, through their capability flag: type
    // 3 at level 6 is refused unless `capsC` is set. Types 6 to 8 go by level alone, so type 7
    // runs at level 9 but not at level 8.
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
    // The release store pairs with the acquire load in GetGpuProgramMaker: a thread that sees the
    // maker also sees what the back end wrote before registering it. Storing null withdraws the
    // family's maker.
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
    return family == GpuProgramFamily::kGlsl || family == GpuProgramFamily::kMetal ||
           family == GpuProgramFamily::kNullDevice;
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
    // kNone needs no branch of its own: it has no slot, so the maker is null and the result is
    // null without a message.
    const GpuProgramMaker maker = GetGpuProgramMaker(family);
    return maker ? maker(programType, source, parameters) : nullptr;
}

GpuProgramTarget GetGpuProgramTarget(const GfxDevice& device)
{
    // The flags come from the global capabilities, not from `device`, so that record must describe
    // the same device.
    const GraphicsCaps& caps = GetGraphicsCaps();
    GpuProgramTarget target;
    target.renderer = device.GetRenderer();
    target.level = device.GetContextLevel();
    target.capsA = caps.programCapsA != 0;
    target.capsB = caps.programCapsB != 0;
    target.capsC = caps.programCapsC != 0;
    return target;
}

bool IsGpuProgramTypeSupported(int32_t programType)
{
    // The test for a device comes first, so GetGfxDevice is called only when there is one.
    return IsGfxDevice() && IsGpuProgramTypeSupported(programType, GetGpuProgramTarget(GetGfxDevice()));
}

GpuProgram* CreateGpuProgram(int32_t programType, GpuProgramSource source, GpuProgramParameters& parameters)
{
    if (!IsGfxDevice())
        return nullptr;
    return CreateGpuProgram(programType, source, parameters, GetGpuProgramTarget(GetGfxDevice()));
}

namespace
{
// Adapts the device's factory signature to CreateGpuProgram. The source becomes a view of the
// caller's string, so a maker that needs the text after it returns must copy it.
GpuProgram* DeviceProgramFactory(GfxDevice& device, int32_t programType, const std::string& source,
                                 GpuProgramParameters& parameters)
{
    return CreateGpuProgram(programType, source, parameters, GetGpuProgramTarget(device));
}

void DeleteProgram(GpuProgram* program)
{
    delete program;
}

// The comma expression runs the installation while this file's statics are initialised; the value
// itself is just `true`.
const bool kInstalledAtLoad = (InstallGpuProgramServices(), true);
} // namespace

void InstallGpuProgramServices()
{
    (void)kInstalledAtLoad;
    SetGpuProgramFactory(&DeviceProgramFactory);
    SetGpuProgramDeleter(&DeleteProgram);
}

const uint8_t* ApplyTextureRecords(const uint8_t* position, GfxDevice& device, int32_t shaderStage)
{
    // Calls the overload that takes a callback, which does the reading; the lambda only adds the
    // stage in front of the count and records.
    return ApplyTextureRecords(position, [&](int32_t count, const GpuProgramTextureRecord* records) {
        device.SetTextures(shaderStage, count, records);
    });
}
