// Engine parts on the test engine: the running sound's pitch by the vehicle's engine count, the sound
// chosen by part type, the shake frozen in a paused game, the broken part that stays off and the
// player's press that switches the part's group.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/audio/AudioManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/parts/EnginePart.h"
#include "game/ui/GameData.h"
#include "game/vehicle/PartFactory.h"
#include "game/vehicle/contraption/Contraption.h"

namespace
{
using namespace TorvoEngine;
using icall::Id;
using icall::Register;

// Local positions as the part sees them: the replaced getter and setter below both work on this
// map, so a shake the part writes can be read back. Looking up an object with no entry adds a
// default one instead of failing.
std::map<gametest::NativeObject*, Vector3> g_localPositions;

// Each test gets a fresh audio manager, sound data and one vehicle. Parts made by MakePart join
// that same vehicle, so they share its engine count.
class EnginePartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // The keys are pointers, so an entry left by an earlier test could be taken for a new
        // object's position at the same address.
        g_localPositions.clear();
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](Transform* t, Vector3* out)
            { *out = g_localPositions[gametest::NativeOf(t->get_gameObject())]; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](Transform* t, Vector3* v) { g_localPositions[gametest::NativeOf(t->get_gameObject())] = *v; });
        // A fixed point of length 1 in place of a random one, so the shake's offset can be
        // computed exactly.
        gametest::ReplaceBody<Id::Random_GetRandomUnitCircle>([](Vector2* out)
                                                             { *out = Vector2{0.6f, -0.8f}; });
        // The parent and the flag are dropped: a cloned sound starts at the origin, unrotated, and
        // these tests say nothing about what it is attached to.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingleWithParent>(
            [](Object* original, Transform*, bool) -> Object* {
                return Object::Internal_InstantiateSingle(original, Vector3{}, Quaternion{0, 0, 0, 1});
            });
        m_audio = gametest::Create<GameAudioManager>();
        m_data = gametest::Create<GameData>();
        // Four separate objects, so a test can tell by pointer which sound a part chose.
        for (GameObject** sound : {&m_data->m_engineSoundA, &m_data->m_engineSoundB, &m_data->m_engineSoundC,
                                   &m_data->m_engineSoundD})
            *sound = gametest::Create<GameAudioManager>()->get_gameObject();
        m_vehicle = gametest::Create<Contraption>();
    }
    void TearDown() override
    {
        // These statics outlive the fixture; left set, they would still point at this test's
        // objects in the next one.
        GameAudioManager::s_instance = nullptr;
        GameData::s_instance = nullptr;
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    // A started engine part of the type in the vehicle, with its visual at (1, 2, 3) and its two effects.
    EnginePart* MakePart(int32_t type, int32_t index = 0)
    {
        auto* part = gametest::Create<EnginePart>();
        // The type has to be set before Start below, which picks the sound prefab from it.
        part->m_partType = type;
        part->m_assignedIndex = index;
        part->m_contraption = m_vehicle;
        m_vehicle->AddPart(part);
        auto* visual = gametest::Create<ParticleSystem>();
        gametest::Place(visual, "Visual", part);
        g_localPositions[gametest::NativeOf(visual->get_gameObject())] = Vector3{1, 2, 3};
        part->m_effect1 = visual;
        part->m_effect2 = gametest::Create<ParticleSystem>();
        part->Start();
        part->OnAssembled();
        return part;
    }
    // MakePart never assigns m_visual. The position read here is the one placed there only if the
    // part itself took the "Visual" child as its visual.
    static Vector3 VisualPosition(EnginePart* part)
    {
        return g_localPositions[gametest::NativeOf(part->m_visual->get_gameObject())];
    }

    GameAudioManager* m_audio = nullptr;
    GameData* m_data = nullptr;
    Contraption* m_vehicle = nullptr;
};

TEST_F(EnginePartTest, TheRunningSoundsPitchFollowsTheEngineCountWhenItStarts)
{
    // The pitch is 0.8 plus 0.1 per engine, capped at 1.0: one engine gives 0.9, two reach the
    // cap, and seven stay on it.
    const struct
    {
        int32_t count;
        float pitch;
    } rows[] = {{0, 0.8f}, {1, 0.9f}, {2, 1.0f}, {3, 1.0f}, {7, 1.0f}};
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(EnginePart::PitchFor(row.count), row.pitch) << row.count;

    EnginePart* first = MakePart(16);
    first->SetRunning(true);
    first->Update();
    ASSERT_NE(first->m_soundInstance, nullptr);
    EXPECT_FLOAT_EQ(m_audio->GetTrackedPitch(first->m_soundInstance), 0.9f);
    // A second engine part raises the count; the first sound keeps the pitch it started with.
    EnginePart* second = MakePart(16);
    EXPECT_EQ(m_vehicle->get_EnginePartCount(), 2);
    second->SetRunning(true);
    // The first part runs another frame after the count has risen to 2, so a pitch worked out anew
    // each frame would show up below as 1.0.
    first->Update();
    second->Update();
    EXPECT_FLOAT_EQ(m_audio->GetTrackedPitch(first->m_soundInstance), 0.9f);
    EXPECT_FLOAT_EQ(m_audio->GetTrackedPitch(second->m_soundInstance), 1.0f);
    EXPECT_EQ(m_audio->get_LiveSourceCount(), 2);
    // Switched off, the part's sound stops at its next frame and is forgotten.
    first->SetRunning(false);
    first->Update();
    EXPECT_EQ(first->m_soundInstance, nullptr);
    // The source left is the second part's: stopping one sound leaves the other playing.
    EXPECT_EQ(m_audio->get_LiveSourceCount(), 1);
}

TEST_F(EnginePartTest, ThePartTypeChoosesTheRunningSound)
{
    auto* featured = rt::NewList<rt::String*>();
    featured->Add(rt::StringNew(EnginePart::kSoundDFeature));
    // Only type 25 depends on the feature, giving D with it and A without. The last row shows type
    // 16 ignoring it, and type 10 gets no sound at all.
    const struct
    {
        int32_t type;
        bool featured;
        GameObject* sound;
    } rows[] = {{16, false, m_data->m_engineSoundB},
                {26, false, m_data->m_engineSoundC},
                {25, true, m_data->m_engineSoundD},
                {25, false, m_data->m_engineSoundA},
                {10, false, nullptr},
                {16, true, m_data->m_engineSoundB}};
    for (const auto& row : rows)
    {
        auto* part = gametest::Create<EnginePart>();
        part->m_partType = row.type;
        // Rows without the feature pass a null list, not an empty one, so Start must also cope
        // with null.
        part->m_features = row.featured ? featured : nullptr;
        part->Start();
        EXPECT_EQ(part->m_soundPrefab, row.sound) << row.type << " " << row.featured;
    }
}

TEST_F(EnginePartTest, ThePartShakesWhileRunningAndAPausedGameFreezesIt)
{
    EnginePart* part = MakePart(16);
    part->Update();
    EXPECT_FLOAT_EQ(VisualPosition(part).x, 1.0f) << "a part that is off does not shake";
    part->SetRunning(true);
    // The part is running now, so only the zero frame time can keep the visual at rest.
    gametest::Engine().deltaTime = 0.0f;
    part->Update();
    EXPECT_FLOAT_EQ(VisualPosition(part).x, 1.0f);
    EXPECT_FLOAT_EQ(VisualPosition(part).y, 2.0f);
    gametest::Engine().deltaTime = 0.02f;
    part->Update();
    // The offset is a tenth of the fixed point (0.6, -0.8): x goes from 1 to 1.06 and y from 2 to
    // 1.92, while z stays untouched.
    EXPECT_FLOAT_EQ(VisualPosition(part).x, 1.06f);
    EXPECT_FLOAT_EQ(VisualPosition(part).y, 1.92f);
    EXPECT_FLOAT_EQ(VisualPosition(part).z, 3.0f);
}

TEST_F(EnginePartTest, ABrokenPartStopsItsSoundAndEffectsAndNeverRunsAgain)
{
    EnginePart* part = MakePart(26);
    part->SetRunning(true);
    part->Update();
    EXPECT_TRUE(part->m_effect1->get_isPlaying());
    // Kept in a local because the part's own field is null by the end of the test.
    GameObject* sound = part->m_soundInstance;
    ASSERT_NE(sound, nullptr);

    part->Break();
    EXPECT_TRUE(part->get_Broken());
    EXPECT_FALSE(part->IsActive());
    EXPECT_EQ(m_vehicle->get_EnginePartCount(), 0);
    // The pointer itself is not null; the conversion is false because the object was destroyed.
    // Break does this at once, with no Update in between, unlike switching the part off.
    EXPECT_FALSE(Object::op_Implicit(sound));
    EXPECT_EQ(m_audio->get_LiveSourceCount(), 0);

    // Both ways of turning the part on are tried, followed by a frame in which a running part
    // would start its sound and effects.
    part->SetRunning(true);
    part->SetPowered(true);
    part->Update();
    EXPECT_FALSE(part->IsActive());
    EXPECT_FALSE(part->m_effect1->get_isPlaying());
    EXPECT_FALSE(part->m_effect2->get_isPlaying());
    EXPECT_EQ(part->m_soundInstance, nullptr);
}

TEST_F(EnginePartTest, APressSwitchesThePartsGroupOrThePartAlone)
{
    EnginePart* a = MakePart(16, 1);
    EnginePart* b = MakePart(16, 1);
    EnginePart* other = MakePart(16, 2);
    a->OnPress();
    EXPECT_TRUE(a->IsActive());
    EXPECT_TRUE(b->IsActive());
    EXPECT_FALSE(other->IsActive());
    // The second press goes to the other member and still turns both off, so the group switches as
    // one whichever part is pressed.
    b->OnPress();
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(b->IsActive());
    // Outside a vehicle the part switches itself.
    auto* loose = gametest::Create<EnginePart>();
    loose->OnPress();
    EXPECT_TRUE(loose->IsActive());
    loose->OnPress();
    EXPECT_FALSE(loose->IsActive());
}
TEST_F(EnginePartTest, TheFactoryMakesTheSwitchedPartTypesEngineParts)
{
    // The classes are compared for identity, so a type mapped to a subclass of the engine part
    // would fail here.
    for (int32_t type : {16, 25, 26})
        EXPECT_EQ(PartFactory::PartClassOf(type), rt::ClassOf<EnginePart>()) << type;
    for (int32_t type : {5, 10, 4})
        EXPECT_NE(PartFactory::PartClassOf(type), rt::ClassOf<EnginePart>()) << type;
}
} // namespace
