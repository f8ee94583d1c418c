// The colour keys of a material: cycles, the private copy and its restoring, zero durations, the smooth
// blend and an inert component without a material.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/tests/GameTestNative.h"
#include "game/scenery/Interpolation.h"
#include "game/scenery/tests/SceneryTestEngine.h"

namespace
{
using namespace TorvoEngine;
using icall::Id;
using icall::Register;

// Sits behind a Material's native pointer and records what was done to it. The creation body
// counts ids from 1, so the -1 in copiedFrom cannot be taken for a real source.
struct MaterialState
{
    Color color{};
    int copiedFrom = -1;
    int id = 0;
};
// Each state is held through a pointer because the materials keep its raw address: growing the
// vector moves the owners but leaves the states where they are.
std::vector<std::unique_ptr<MaterialState>> g_materials;
std::map<void*, uint32_t> g_shared; // renderer native -> strong handle of its shared material
std::vector<Color> g_colors;        // colours written to any material, in order

// Works only for materials created through the body registered below, since that body is what
// points m_NativePtr at a MaterialState.
MaterialState* StateOf(Material* m)
{
    return static_cast<MaterialState*>(m->m_NativePtr);
}

Material* NewMaterial()
{
    return rt::NewObject<Material>(static_cast<Shader*>(nullptr));
}

void RegisterMaterialBodies()
{
    Register<Id::Material_Internal_CreateWithShader>(
        [](Material* self, Shader*)
        {
            g_materials.push_back(std::make_unique<MaterialState>());
            g_materials.back()->id = static_cast<int>(g_materials.size());
            self->m_NativePtr = g_materials.back().get();
        });
    Register<Id::Material_get_shader>([](Material*) -> Shader* { return nullptr; });
    Register<Id::Material_CopyPropertiesFromMaterial>([](Material* self, Material* other)
                                                      { StateOf(self)->copiedFrom = StateOf(other)->id; });
    // Keeps each write twice: the state tells which material was coloured, g_colors how many
    // writes there were and in what order. The property id is ignored, so a write to any colour
    // property counts.
    Register<Id::Material_INTERNAL_CALL_SetColor>(
        [](Material* self, int32_t, Color* c)
        {
            StateOf(self)->color = *c;
            g_colors.push_back(*c);
        });
    Register<Id::Renderer_get_sharedMaterial>(
        [](Renderer* r) -> Material*
        {
            auto found = g_shared.find(r->m_NativePtr);
            return found != g_shared.end() ? static_cast<Material*>(rt::GCHandleGetTarget(found->second))
                                           : nullptr;
        });
    Register<Id::Renderer_set_sharedMaterial>([](Renderer* r, Material* m)
                                              { g_shared[r->m_NativePtr] = rt::GCHandleNew(m); });
    // With a step of 0.05 s a key of 0.1 s lasts two steps; the frame counts expected below follow
    // from this.
    Register<Id::Time_get_fixedDeltaTime>([]() -> float { return 0.05f; });
}

class ColorKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scenerytest::Reset();
        RegisterMaterialBodies();
        g_colors.clear();
        animation = scenerytest::CreateAt<MaterialColorAnimation>(Vector3{});
        renderer = static_cast<Renderer*>(scenerytest::AddRenderer(animation, true));
    }
    void TearDown() override
    {
        // The handles go first, while the runtime objects they hold are still there; the states in
        // g_materials go last, because the materials point into them.
        for (auto& [native, handle] : g_shared)
            rt::GCHandleFree(handle);
        g_shared.clear();
        gametest::ResetEngine();
        g_materials.clear();
    }
    void Keys(std::initializer_list<std::pair<Color, float>> keys)
    {
        animation->keys = rt::NewList<MaterialColorKey*>();
        for (const auto& [color, duration] : keys)
        {
            auto* key = rt::NewObject<MaterialColorKey>();
            key->color = color;
            key->duration = duration;
            animation->keys->Add(key);
        }
    }
    // Frames until the original material is back (the first step runs inside Play).
    int FramesUntilRestored(Material* original)
    {
        int frames = 1;
        // The bound of 100 ends the loop when the material does not come back, so a failing test
        // reports 100 frames instead of hanging.
        while (renderer->get_sharedMaterial() != original && frames < 100)
        {
            gametest::StepCoroutines();
            ++frames;
        }
        return frames;
    }
    MaterialColorAnimation* animation = nullptr;
    Renderer* renderer = nullptr;
};

const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};

TEST_F(ColorKeys, PlayRunsOneCycleMoreThanAskedOnAPrivateCopy)
{
    Material* original = NewMaterial();
    renderer->set_sharedMaterial(original);
    animation->Awake();
    ASSERT_NE(animation->materialCopy, nullptr);
    EXPECT_EQ(StateOf(animation->materialCopy)->copiedFrom, StateOf(original)->id);
    Keys({{kRed, 0.1f}, {kBlue, 0.1f}});
    // Two keys of two steps make a cycle of four, and the original returns on the step after the
    // last one: Play(0) takes 1 * 4 + 1 = 5 frames, Play(2) takes 3 * 4 + 1 = 13.
    const struct
    {
        int32_t cycles;
        int frames;
    } plays[] = {{0, 5}, {2, 13}};
    for (const auto& p : plays)
    {
        g_colors.clear();
        animation->Play(p.cycles);
        EXPECT_EQ(renderer->get_sharedMaterial(), animation->materialCopy);
        // A second start while the routine runs starts no second routine.
        animation->Play(p.cycles);
        EXPECT_EQ(FramesUntilRestored(original), p.frames) << p.cycles;
        EXPECT_FALSE(animation->running);
        // Without smoothing a key writes its colour once and not on every step: 2 writes for
        // Play(0), 6 for Play(2). A second routine started by the repeated Play would raise the
        // count.
        EXPECT_EQ(g_colors.size(), static_cast<size_t>(2 * (p.cycles + 1))) << p.cycles;
        EXPECT_TRUE(g_colors.back() == kBlue);
    }
    EXPECT_TRUE(StateOf(original)->color == Color{});
}

TEST_F(ColorKeys, AZeroDurationKeyLastsOneStepAndSmoothKeysFadeBack)
{
    renderer->set_sharedMaterial(NewMaterial());
    Material* original = renderer->get_sharedMaterial();
    animation->Awake();
    // Zero and negative durations both cost one step: red inside Play, blue on the second frame,
    // the original back on the third.
    Keys({{kRed, 0.0f}, {kBlue, -1.0f}});
    animation->Play(0);
    EXPECT_EQ(FramesUntilRestored(original), 3);

    Keys({{kRed, 0.1f}, {kBlue, 0.1f}});
    animation->smooth = true;
    g_colors.clear();
    animation->Play(0);
    FramesUntilRestored(original);
    // Smooth keys write on every step, so two keys of two steps give 4 writes. The last one is
    // 0.05 / 0.1 = half way from blue back to the first key, since the blend wraps around.
    ASSERT_EQ(g_colors.size(), 4u);
    EXPECT_TRUE(g_colors[0] == kRed);
    EXPECT_TRUE(g_colors[2] == kBlue); // the second key shows blue at its start
    EXPECT_TRUE(g_colors[3] == (Color{0.5f, 0, 0.5f, 1}));
}

TEST_F(ColorKeys, WithoutASharedMaterialTheComponentStaysInert)
{
    animation->Awake();
    EXPECT_EQ(animation->materialCopy, nullptr);
    Keys({{kRed, 0.1f}});
    animation->playOnStart = true;
    animation->loops = -1;
    animation->Start();
    // A loop count of -1 becomes the largest int32, and Start stores it even though there is no
    // material to play on.
    EXPECT_EQ(animation->remaining, std::numeric_limits<int32_t>::max());
    EXPECT_FALSE(animation->running);
    EXPECT_EQ(renderer->get_sharedMaterial(), nullptr);
    EXPECT_TRUE(g_colors.empty());
}
} // namespace
