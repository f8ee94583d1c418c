// Program creation by type, renderer and level: which family each request reaches, that each request
// makes at most one program, and which requests log the unrecognised-type error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/GfxDeviceNull.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfx/programs/GpuProgram.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/shaders/GpuProgramParameters.h"

namespace
{
class RecordedProgram : public GpuProgram
{
public:
    RecordedProgram(int32_t type, bool fails)
    {
        m_ProgramType = type;
        m_NotSupported = fails;
    }
};

struct MakerCalls
{
    std::vector<int32_t> glsl;
    std::vector<int32_t> metal;
};
MakerCalls* s_Calls = nullptr;

GpuProgram* MakeGlsl(int32_t type, GpuProgramSource source, GpuProgramParameters&)
{
    s_Calls->glsl.push_back(type);
    return new RecordedProgram(type, source == "broken");
}

GpuProgram* MakeMetal(int32_t type, GpuProgramSource, GpuProgramParameters&)
{
    s_Calls->metal.push_back(type);
    return new RecordedProgram(type, false);
}

// Registers the test makers for one test and removes them afterwards.
class GpuProgramCreation : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls = &m_Calls;
        SetGpuProgramMaker(GpuProgramFamily::kGlsl, &MakeGlsl);
        SetGpuProgramMaker(GpuProgramFamily::kMetal, &MakeMetal);
    }
    void TearDown() override
    {
        SetGpuProgramMaker(GpuProgramFamily::kGlsl, nullptr);
        SetGpuProgramMaker(GpuProgramFamily::kMetal, nullptr);
        s_Calls = nullptr;
    }

    GpuProgramParameters& Parameters() { return m_Parameters; }

    MakerCalls m_Calls;
    GpuProgramParameters m_Parameters;
};

GpuProgramTarget Target(int32_t renderer, int32_t level, bool a = false, bool b = false, bool c = false)
{
    GpuProgramTarget t;
    t.renderer = renderer;
    t.level = level;
    t.capsA = a;
    t.capsB = b;
    t.capsC = c;
    return t;
}

enum Expect
{
    kNull,
    kGlsl,
    kMetal,
    kNullDeviceProgram,
};

struct CreationCase
{
    int32_t type;
    GpuProgramTarget target;
    Expect expect;
};

const CreationCase kCreationCases[] = {
    // Type 1 and 9 to 22 never make a program.
    {1, Target(11, 4), kNull},
    {9, Target(11, 13), kNull},
    {22, Target(16, 13), kNull},
    // 2: level 4 or flag C.
    {2, Target(11, 4), kGlsl},
    {2, Target(11, 3), kNull},
    {2, Target(11, 3, true, true, false), kNull},
    {2, Target(11, 3, false, false, true), kGlsl},
    // 3: level 3 or 4, or flag C.
    {3, Target(8, 3), kGlsl},
    {3, Target(8, 2), kNull},
    {3, Target(8, 5, false, false, true), kGlsl},
    // 4: level 2 to 4, or flag B.
    {4, Target(17, 2), kGlsl},
    {4, Target(17, 1), kNull},
    {4, Target(17, 5), kNull},
    {4, Target(17, 5, false, true, false), kGlsl},
    // 5: level 1 to 4, or flag A.
    {5, Target(11, 1), kGlsl},
    {5, Target(11, 0), kNull},
    {5, Target(11, 6, true, false, false), kGlsl},
    // 6: level 6 to 13; no flag helps.
    {6, Target(11, 5), kNull},
    {6, Target(11, 6), kGlsl},
    {6, Target(11, 13), kGlsl},
    {6, Target(11, 14), kNull},
    {6, Target(11, 5, true, true, true), kNull},
    // 7: level 9 to 13.
    {7, Target(17, 8), kNull},
    {7, Target(17, 9), kGlsl},
    {7, Target(17, 13), kGlsl},
    {7, Target(17, 14), kNull},
    // 8: level 11 to 13.
    {8, Target(11, 10), kNull},
    {8, Target(11, 11), kGlsl},
    {8, Target(11, 13), kGlsl},
    {8, Target(11, 14), kNull},
    // GLSL types need an OpenGL ES renderer (8, 11, 17).
    {6, Target(16, 13), kNull},
    {5, Target(12, 1), kNull},
    // The null device (renderer 4) accepts every known type at any level.
    {1, Target(4, 0), kNullDeviceProgram},
    {6, Target(4, 5), kNullDeviceProgram},
    {15, Target(4, 0), kNullDeviceProgram},
    {24, Target(4, 0), kNullDeviceProgram},
    // 23 and 24 need the Metal renderer, at any level.
    {23, Target(16, 0), kMetal},
    {24, Target(16, 13), kMetal},
    {23, Target(11, 13), kNull},
    {24, Target(17, 13), kNull},
};

TEST_F(GpuProgramCreation, TypeRendererAndLevelTable)
{
    objects_test::LogCapture log;
    for (const CreationCase& c : kCreationCases)
    {
        m_Calls = MakerCalls();
        const std::string what = "type " + std::to_string(c.type) + " renderer " +
                                 std::to_string(c.target.renderer) + " level " +
                                 std::to_string(c.target.level);
        EXPECT_EQ(c.expect != kNull, IsGpuProgramTypeSupported(c.type, c.target)) << what;
        GpuProgram* program = CreateGpuProgram(c.type, "void main() {}", Parameters(), c.target);
        EXPECT_EQ(c.expect != kNull, program != nullptr) << what;
        // At most one program per request, of the expected family, given the type as its kind.
        EXPECT_EQ(c.expect == kGlsl ? std::vector<int32_t>{c.type} : std::vector<int32_t>{}, m_Calls.glsl)
            << what;
        EXPECT_EQ(c.expect == kMetal ? std::vector<int32_t>{c.type} : std::vector<int32_t>{}, m_Calls.metal)
            << what;
        if (program)
        {
            EXPECT_EQ(c.type, program->GetProgramType()) << what;
            EXPECT_TRUE(program->IsSupported()) << what;
        }
        delete program;
    }
    // None of these is an unrecognised type: nothing is logged.
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(GpuProgramCreation, UnrecognisedTypesLogAndGiveNull)
{
    for (const int32_t type : {0, 25, 26, 1000, -1})
    {
        objects_test::LogCapture log;
        EXPECT_FALSE(IsGpuProgramTypeSupported(type, Target(11, 13)));
        EXPECT_EQ(nullptr, CreateGpuProgram(type, "", Parameters(), Target(11, 13))) << type;
        EXPECT_EQ(nullptr, CreateGpuProgram(type, "", Parameters(), Target(16, 13))) << type;
        EXPECT_EQ(nullptr, CreateGpuProgram(type, "", Parameters(), Target(4, 0))) << type;
        EXPECT_EQ(3u, log.CountExact(kGpuProgramTypeUnrecognisedMessage)) << type;
        EXPECT_EQ(3u, log.Entries().size()) << type;
        EXPECT_TRUE(m_Calls.glsl.empty() && m_Calls.metal.empty()) << type;
    }
    EXPECT_STREQ(
        "GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
        "shader asset from an old Torvo version.",
        kGpuProgramTypeUnrecognisedMessage);
}

TEST_F(GpuProgramCreation, ProgramThatFailedToBuildIsNotSupported)
{
    GpuProgram* program = CreateGpuProgram(6, "broken", Parameters(), Target(11, 6));
    ASSERT_NE(nullptr, program);
    EXPECT_FALSE(program->IsSupported());
    delete program;
}

TEST(GpuProgramFactory, WithoutMakersNothingIsMadeAndNothingLogged)
{
    objects_test::LogCapture log;
    GpuProgramParameters params;
    // The type is one the device runs, but no back end registered its maker.
    SetGpuProgramMaker(GpuProgramFamily::kGlsl, nullptr);
    EXPECT_TRUE(IsGpuProgramTypeSupported(6, Target(11, 6)));
    EXPECT_EQ(nullptr, CreateGpuProgram(6, "", params, Target(11, 6)));
    EXPECT_EQ(nullptr, CreateGpuProgram(23, "", params, Target(16, 0)));
    EXPECT_TRUE(log.Entries().empty());
}

// A base program as constructed, before any back end sets it up.
TEST(GpuProgramBase, FreshProgramHasNoTypeAndIsSupported)
{
    class Bare : public GpuProgram
    {
    };
    Bare program;
    EXPECT_EQ(-1, program.GetProgramType());
    EXPECT_TRUE(program.IsSupported());
}
} // namespace

namespace
{
// A device that reports an OpenGL ES renderer and a chosen level, over the null device's base state.
class LevelledDevice : public GfxDeviceNull
{
public:
    LevelledDevice(int32_t renderer, int32_t level) : m_Level(level) { SetRenderer(renderer); }
    int32_t GetContextLevel() const override { return m_Level; }

private:
    int32_t m_Level;
};

// Creation through the device: its renderer code, its level and the capability bytes decide.
TEST_F(GpuProgramCreation, DeviceCreatesByItsRendererLevelAndCaps)
{
    InstallGpuProgramServices();
    objects_test::LogCapture log;
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCaps saved = caps;

    LevelledDevice level5(11, 5);
    EXPECT_EQ(nullptr, level5.CreateGpuProgram(6, "src", Parameters()));
    EXPECT_TRUE(log.Entries().empty()) << "type 6 on level 5: null without a message";

    // Type 5 needs level 1 to 4 or capability byte A; type 2 level 4 or byte C.
    EXPECT_EQ(nullptr, level5.CreateGpuProgram(5, "src", Parameters()));
    EXPECT_EQ(nullptr, level5.CreateGpuProgram(2, "src", Parameters()));
    caps.programCapsA = 1;
    GpuProgram* p5 = level5.CreateGpuProgram(5, "src", Parameters());
    ASSERT_NE(nullptr, p5);
    EXPECT_EQ(5, p5->GetProgramType());
    level5.DestroyGpuProgramVariant(p5);
    EXPECT_EQ(nullptr, level5.CreateGpuProgram(2, "src", Parameters())) << "byte A does not help type 2";
    caps.programCapsC = 1;
    GpuProgram* p2 = level5.CreateGpuProgram(2, "src", Parameters());
    EXPECT_NE(nullptr, p2);
    level5.DestroyGpuProgramVariant(p2);
    caps = saved;

    LevelledDevice level11(17, 11);
    GpuProgram* p8 = level11.CreateGpuProgram(8, "src", Parameters());
    EXPECT_NE(nullptr, p8);
    level11.DestroyGpuProgramVariant(p8);
    EXPECT_EQ(std::vector<int32_t>({5, 2, 8}), m_Calls.glsl);

    EXPECT_EQ(nullptr, level11.CreateGpuProgram(25, "src", Parameters()));
    EXPECT_EQ(1u, log.CountExact(kGpuProgramTypeUnrecognisedMessage));
}

// The null device makes a program of every known type.
TEST_F(GpuProgramCreation, NullDeviceAcceptsEveryKnownType)
{
    InstallGpuProgramServices();
    GfxDeviceNull device;
    ASSERT_EQ(4, device.GetRenderer());
    for (int32_t type = 1; type <= 24; ++type)
    {
        GpuProgram* program = device.CreateGpuProgram(type, "", Parameters());
        ASSERT_NE(nullptr, program) << type;
        EXPECT_EQ(type, program->GetProgramType());
        EXPECT_TRUE(program->IsSupported());
        device.DestroyGpuProgramVariant(program);
    }
    EXPECT_TRUE(m_Calls.glsl.empty() && m_Calls.metal.empty());
}
} // namespace

namespace
{
// Records what reaches SetTextures.
class TextureRecordingDevice : public GfxDeviceNull
{
public:
    int32_t calls = 0;
    int32_t stage = -1;
    std::vector<GfxTextureBinding> bindings;
    void SetTextures(int32_t shaderStage, int32_t count, const GfxTextureBinding* textures) override
    {
        ++calls;
        stage = shaderStage;
        bindings.assign(textures, textures + count);
    }
};
} // namespace

TEST(GpuProgramTextureRecords, TheStreamsBindingsReachTheDeviceForTheStageOnlyWhenThereAreAny)
{
    // count 2, then {unit, sampler, texture ID} twice, then the next section's word.
    const uint32_t stream[] = {2, 3, 7, 11, 5, 0, 12, 0xFFFFFFFFu};
    TextureRecordingDevice device;
    const uint8_t* start = reinterpret_cast<const uint8_t*>(stream);
    const uint8_t* after = ApplyTextureRecords(start, device, 2);
    EXPECT_EQ(after, start + 4 + 2 * 12);
    ASSERT_EQ(device.calls, 1);
    EXPECT_EQ(device.stage, 2);
    ASSERT_EQ(device.bindings.size(), 2u);
    EXPECT_EQ(device.bindings[0].unit, 3);
    EXPECT_EQ(device.bindings[0].sampler, 7);
    EXPECT_EQ(device.bindings[0].textureID, 11u);
    EXPECT_EQ(device.bindings[1].unit, 5);
    EXPECT_EQ(device.bindings[1].textureID, 12u);

    const uint32_t empty[] = {0, 0xFFFFFFFFu};
    const uint8_t* emptyStart = reinterpret_cast<const uint8_t*>(empty);
    EXPECT_EQ(ApplyTextureRecords(emptyStart, device, 1), emptyStart + 4);
    EXPECT_EQ(device.calls, 1);
}
