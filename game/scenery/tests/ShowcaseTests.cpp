// The vehicle showcase: the start x, the shuffled layout order, the part variants, the dismantling
// rate and the follow state's exits; and the ping-pong mover.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <system_error>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/scenery/Showcase.h"
#include "game/scenery/tests/SceneryTestEngine.h"
#include "game/ui/CustomPartSet.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/parts/BasePart.h"

namespace
{
using namespace TorvoEngine;
using icall::Id;
using icall::Register;

std::deque<int32_t> g_ranges;        // scripted results of Random.Range(int, int); else the lower bound
std::map<void*, float> g_orthoSizes; // camera native -> orthographic size
std::map<void*, int> g_rotations;    // transform's game object native -> local rotation writes
float g_time = 0.0f;

// A clone of the object's game object: every component again (its constructor run), with the number
// and flag fields copied; references stay those of the constructor.
GameObject* CloneObject(Object* original, const Vector3* position)
{
    // Accepts a game object or one of its components; whatever is not a game object is taken to be
    // a component.
    GameObject* source = rt::As<GameObject>(original);
    if (source == nullptr)
        source = static_cast<Component*>(original)->get_gameObject();
    rt::Array<Component*>* parts = source->GetComponents<Component>();
    Component* first = nullptr;
    for (int32_t i = 0; i < parts->Length(); ++i)
    {
        Component* from = (*parts)[i];
        // The source's Transform is not cloned and its pose is not copied. Without a position
        // argument the clone therefore stands at the origin, wherever the original is.
        if (rt::As<Transform>(from) != nullptr)
            continue;
        rt::Class* klass = rt::ObjectGetClass(from);
        // The first component creates the new game object and the later ones join it as siblings,
        // so the clone ends up as one object.
        Component* to =
            first == nullptr ? gametest::CreateComponent(klass) : gametest::AddSibling(first, klass);
        first = first == nullptr ? to : first;
        // Walks up through the base classes so that inherited number fields are copied as well.
        for (rt::Class* k = klass; k != nullptr; k = rt::ClassGetParent(k))
        {
            std::vector<rt::Field*> fields;
            rt::ClassGetFields(k, fields);
            for (rt::Field* f : fields)
            {
                const int kind = rt::TypeGetKind(rt::FieldGetType(f));
                // Static fields belong to the class and are left alone. Reference fields fall
                // outside this range of kinds, so the clone keeps the lists and objects its own
                // constructor made instead of sharing the source's.
                if (!rt::FieldIsStatic(f) && kind >= static_cast<int>(rt::TypeCode::Boolean) &&
                    kind <= static_cast<int>(rt::TypeCode::R8))
                    std::memcpy(reinterpret_cast<char*>(to) + rt::FieldGetOffset(f),
                                reinterpret_cast<char*>(from) + rt::FieldGetOffset(f),
                                kind >= 10 && kind != 12 ? 8 : 4);
            }
        }
    }
    // The source needs at least one component besides its Transform, or there is no first
    // component to take the game object from.
    GameObject* made = Deref(first)->get_gameObject();
    if (position != nullptr)
        scenerytest::Move(first, *position);
    return made;
}

void RegisterShowcaseBodies()
{
    Register<Id::Object_Internal_CloneSingle>([](Object* o) -> Object* { return CloneObject(o, nullptr); });
    Register<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
        [](Object* o, Vector3* p, Quaternion*) -> Object* { return CloneObject(o, p); });
    Register<Id::Random_RandomRangeInt>(
        [](int32_t lo, int32_t hi) -> int32_t
        {
            if (g_ranges.empty())
                return lo;
            const int32_t r = g_ranges.front();
            g_ranges.pop_front();
            // The upper bound is excluded, as in Random.Range for integers. A scripted value
            // outside the range fails the test at the draw that asked for it.
            EXPECT_TRUE(r >= lo && r < hi) << r << " outside " << lo << ".." << hi;
            return r;
        });
    Register<Id::LayerMask_NameToLayer>([](rt::String*) -> int32_t { return -1; });
    Register<Id::Transform_INTERNAL_set_localRotation>([](Transform* t, Quaternion*)
                                                       { ++g_rotations[t->get_gameObject()->m_NativePtr]; });
    // Linear interpolation replaces the spherical one, so expected camera positions are plain
    // fractions of the straight way between two points.
    Register<Id::Vector3_INTERNAL_CALL_Slerp>([](Vector3* a, Vector3* b, float t, Vector3* out)
                                              { *out = Vector3::Lerp(*a, *b, t); });
    Register<Id::Camera_get_orthographicSize>([](Camera* c) -> float
                                              { return g_orthoSizes[c->m_NativePtr]; });
    Register<Id::Camera_set_orthographicSize>([](Camera* c, float s) { g_orthoSizes[c->m_NativePtr] = s; });
    Register<Id::Time_get_time>([]() -> float { return g_time; });
    Register<Id::Quaternion_INTERNAL_CALL_AngleAxis>([](float, Vector3*, Quaternion* out)
                                                     { *out = Quaternion::get_identity(); });
}

class Showcase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Reset goes first because the objects below are created through the engine it prepares.
        // The bodies registered next add the calls that only the showcase needs.
        scenerytest::Reset();
        RegisterShowcaseBodies();
        g_ranges.clear();
        g_orthoSizes.clear();
        g_rotations.clear();
        data = scenerytest::CreateAt<GameData>(Vector3{});
        vehicle = scenerytest::CreateAt<Contraption>(Vector3{});
        // Nothing here runs the components' callbacks by itself, so the tests call Awake and
        // Update directly.
        vehicle->Awake();
        showcaseVehicle = scenerytest::CreateAt<ShowcaseVehicle>(Vector3{});
        showcaseVehicle->gameData = data;
        showcaseVehicle->contraption = vehicle;
    }
    void TearDown() override { gametest::ResetEngine(); }
    // Makes a part at the origin that serves both as a standard prefab and as a variant; with both
    // availability flags off, a variant is never offered.
    BasePart* Prefab(int32_t type, bool availableA = true, bool availableB = true)
    {
        auto* part = scenerytest::CreateAt<BasePart>(Vector3{});
        part->m_partType = type;
        part->m_availableA = availableA;
        part->m_availableB = availableB;
        return part;
    }
    GameData* data = nullptr;
    Contraption* vehicle = nullptr;
    ShowcaseVehicle* showcaseVehicle = nullptr;
};

TEST(ShowcaseVehicle, StartsLeftOfTheView)
{
    const struct
    {
        // The start is -15 * w / h - 5, which is half the view's width at orthographic size 15
        // plus 5 units more. For 1024 x 768 that is -15 * 4 / 3 - 5 = -25, and a square screen
        // gives -20.
        float w, h, x;
    } screens[] = {{1024, 768, -25.0f}, {768, 768, -20.0f}, {1920, 1080, -15.0f * 1920.0f / 1080.0f - 5.0f}};
    for (const auto& s : screens)
        EXPECT_FLOAT_EQ(ShowcaseVehicle::StartX(s.w, s.h), s.x) << s.w << "x" << s.h;
}

TEST_F(Showcase, TheLayoutsComeInAShuffledPermutation)
{
    auto* showcase = scenerytest::CreateAt<ContraptionShowcase>(Vector3{});
    std::vector<TextAsset*> assets;
    for (int i = 0; i < 3; ++i)
    {
        assets.push_back(static_cast<TextAsset*>(rt::ObjectNew(rt::ClassOf<TextAsset>())));
        showcase->layouts->Add(assets.back());
    }
    // Swap 0 with 2, then 1 with 2: C, A, B.
    g_ranges = {2, 2};
    // From A, B, C the first swap gives C, B, A and the second C, A, B. The last place needs no
    // draw, as only one layout is left for it.
    showcase->Shuffle();
    EXPECT_EQ(showcase->layouts->get_Item(0), assets[2]);
    EXPECT_EQ(showcase->layouts->get_Item(1), assets[0]);
    EXPECT_EQ(showcase->layouts->get_Item(2), assets[1]);
    EXPECT_TRUE(g_ranges.empty()); // count - 1 draws
}

TEST_F(Showcase, APartTypeKeepsOneVariantAndTheStandardWinsAtFiftyOrLess)
{
    data->m_partPrefabs->Add(Prefab(4));
    data->m_partPrefabs->Add(Prefab(6));
    auto* set = rt::NewObject<CustomPartSet>();
    set->m_partType = 4;
    set->m_variants->Add(Prefab(4, false, false)); // never offered
    BasePart* golden = Prefab(4, true, false);
    // CloneObject copies number fields, so every part built from this variant carries the 3, while
    // parts from the standard prefab do not.
    golden->m_jointStrength = 3; // tells the variant's clones apart
    set->m_variants->Add(golden);
    data->m_customPartSets->Add(set);
    auto* dataset = rt::NewObject<ContraptionDataset>();
    // The first two arguments are the position, the third is the part type, the fifth the rotation
    // and the sixth the flip. Two units of type 4 are needed to show that the choice is made once
    // per type.
    dataset->AddUnit(0, 0, 4, 0, 1, false);
    dataset->AddUnit(1, 0, 4, 0, 2, false);
    dataset->AddUnit(2, 0, 6, 0, 0, true);
    // Type 4: r = 51 picks a variant, index 0 of the one offered; type 6 has no variants (no draw).
    g_ranges = {51, 0};
    showcaseVehicle->BuildFromLayout(dataset);
    EXPECT_TRUE(g_ranges.empty());
    rt::List<BasePart*>* parts = vehicle->get_Parts();
    ASSERT_EQ(parts->get_Count(), 3);
    EXPECT_EQ(parts->get_Item(0)->m_jointStrength, 3);
    // The second unit of type 4 made no draw of its own: the two scripted numbers were used up by
    // the first one.
    EXPECT_EQ(parts->get_Item(1)->m_jointStrength, 3); // the same type keeps its choice
    EXPECT_EQ(parts->get_Item(1)->m_rotation, 2);
    EXPECT_TRUE(parts->get_Item(2)->m_flipped);
    EXPECT_EQ(parts->get_Item(2)->m_rotation, 0); // a flipped unit's rotation is not applied
    EXPECT_TRUE(parts->get_Item(2)->get_Initialized());

    auto* again = rt::NewObject<ContraptionDataset>();
    again->AddUnit(0, 5, 4, 0, 0, false);
    // One draw is enough here, because at 50 the standard part wins and no variant index is
    // needed. Together with the 51 above this fixes the limit from both sides.
    g_ranges = {50};
    // A fresh contraption starts with an empty part list, so item 0 is sure to come from the
    // second layout.
    Contraption* second = scenerytest::CreateAt<Contraption>(Vector3{});
    second->Awake();
    showcaseVehicle->contraption = second;
    showcaseVehicle->BuildFromLayout(again);
    EXPECT_NE(second->get_Parts()->get_Item(0)->m_jointStrength, 3); // 50 keeps the standard part
}

// Part type 42 has no custom variants until the local progress store holds its key; other types do not
// ask for it.
TEST(ShowcasePartSets, PartTypeFortyTwoOffersItsVariantsOnlyOnceItsProgressKeyExists)
{
    // A folder of its own keeps this test's progress files apart from those of other tests.
    const std::filesystem::path folder = gametest::FreshProgressFolder();
    gametest::InstallBuildConfig();
    GameProgress* progress = gametest::Create<GameProgress>();
    progress->Awake(); // opens the local store
    GameData* data = gametest::Create<GameData>();
    auto* set42 = rt::NewObject<CustomPartSet>();
    set42->m_partType = 42;
    auto* set4 = rt::NewObject<CustomPartSet>();
    set4->m_partType = 4;
    data->m_customPartSets->Add(set42);
    data->m_customPartSets->Add(set4);
    rt::String* key = rt::StringNew(GameData::kPart42VariantsKey);
    EXPECT_EQ(data->GetCustomPartSet(42), nullptr);
    // Type 4 has a set and no key in the store, which shows that the key is asked for type 42
    // only.
    EXPECT_EQ(data->GetCustomPartSet(4), set4);
    // The last argument selects the store: 2 is the cloud store and 1 the local one.
    GameProgress::SetBool(key, true, 2); // the cloud store does not count
    EXPECT_EQ(data->GetCustomPartSet(42), nullptr);
    GameProgress::SetBool(key, false, 1); // its presence does, whatever its value
    EXPECT_EQ(data->GetCustomPartSet(42), set42);
    GameProgress::DeleteKey(key, 1);
    EXPECT_EQ(data->GetCustomPartSet(42), nullptr);
    // A type for which no set was added yields null, just like type 42 without its key.
    EXPECT_EQ(data->GetCustomPartSet(7), nullptr);
    // The progress object goes first, then the engine, and last the folder in which the local
    // store was opened. The error code keeps a failed removal from throwing out of the test.
    progress->OnDestroy();
    gametest::ResetEngine();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(Showcase, DismantlingRemovesTwentyPartsASecondAfterTheDelay)
{
    std::vector<BasePart*> parts;
    for (int i = 0; i < 30; ++i)
    {
        // The types alternate so that the last two checks have one part of each: parts[0] is type
        // 2 and parts[1] is type 4.
        BasePart* part = Prefab(i % 2 == 0 ? 2 : 4);
        ASSERT_EQ(vehicle->PlacePart(i, 0, part, false), nullptr);
        parts.push_back(part);
    }
    gametest::Engine().deltaTime = 0.01f;
    showcaseVehicle->ScheduleRemoval(4.0f);
    int frame = 0;
    // At 0.01 s a frame, 400 frames bring the timer to about 4 s and frame 401 takes it past. The
    // cap of 1000 ends the loop if dismantling never starts.
    while (!showcaseVehicle->dismantling && frame < 1000)
    {
        showcaseVehicle->Update();
        ++frame;
    }
    EXPECT_EQ(frame, 401); // the timer must exceed 4 s
    auto moved = [&]
    {
        int n = 0;
        // Removed parts are parked far out along x and still exist, so their positions can be
        // read. The row itself ends at x = 29.
        for (BasePart* p : parts)
            n += scenerytest::WorldPosition(p).x >= 999.0f ? 1 : 0;
        return n;
    };
    // One hundred updates of 0.01 s make one second, hence about 20 of the 30 parts, give or take
    // one for rounding.
    for (int i = 0; i < 100; ++i)
        showcaseVehicle->Update();
    EXPECT_NEAR(moved(), 20, 1);
    // The last 10 parts take about 50 updates. The loop stops once the queue is empty and before
    // the next Update destroys the objects, so all 30 parts can still be counted.
    for (int i = 0; i < 60 && showcaseVehicle->partQueue->get_Count() > 0; ++i)
        showcaseVehicle->Update();
    EXPECT_EQ(moved(), 30);
    showcaseVehicle->Update(); // the queue is empty: both objects go
    EXPECT_TRUE(Object::RtIsNull(showcaseVehicle->get_gameObject()));
    EXPECT_TRUE(Object::RtIsNull(vehicle->get_gameObject()));
    EXPECT_TRUE(ShowcaseVehicle::IsReleasedPart(parts[0]));  // type 2 counts as 1
    EXPECT_FALSE(ShowcaseVehicle::IsReleasedPart(parts[1])); // type 4
}

class FollowState : public Showcase
{
protected:
    void SetUp() override
    {
        // The base fixture has to come first, as it creates the vehicle and the ShowcaseVehicle
        // that are wired into the showcase below.
        Showcase::SetUp();
        showcase = scenerytest::CreateAt<ContraptionShowcase>(Vector3{});
        camera = static_cast<Camera*>(scenerytest::CreateAt(rt::ClassOf<Camera>(), Vector3{0, 0, -10}));
        showcase->showcaseCamera = camera;
        // The camera starts at home, so the distances in the tests count from x = 0 and depth -10.
        showcase->home = showcase->slerpStart = Vector3{0, 0, -10};
        // One null entry makes the layout list non-empty; without layouts, Update would not go on
        // to the states.
        showcase->layouts->Add(nullptr);
        showcase->vehicle = showcaseVehicle;
        showcase->contraption = vehicle;
        driver = scenerytest::CreateAt<BasePart>(Vector3{0, 0, 0});
        showcase->followed = driver->get_gameObject();
        // The state is entered last, after the camera, the vehicle and the followed object are in
        // place.
        showcase->SetState(2);
        gametest::Engine().deltaTime = 0.5f;
    }
    ContraptionShowcase* showcase = nullptr;
    Camera* camera = nullptr;
    BasePart* driver = nullptr;
};

TEST_F(FollowState, EndsWhenTheVehicleLeavesOnTheLeftOrAfterThirtySeconds)
{
    showcase->Update();
    EXPECT_EQ(showcase->state, 2);
    // No size was recorded for this camera before, so the 8 comes from the follow state itself.
    EXPECT_FLOAT_EQ(g_orthoSizes[camera->m_NativePtr], 8.0f);
    // The camera looks at two thirds of the way from home to the vehicle.
    scenerytest::Move(driver, Vector3{-34.9f, 0, 0});
    showcase->Update();
    EXPECT_EQ(showcase->state, 2);
    // Home is at x = 0, so the camera stands at 0.666 * -34.9, about -23.24.
    EXPECT_NEAR(scenerytest::WorldPosition(camera).x, -34.9f * 0.666f, 1e-4f);
    // The left limit lies at -35: at -34.9 the vehicle was still followed, and at -35.1 the state
    // ends and its removal is scheduled with a delay of 4 s.
    scenerytest::Move(driver, Vector3{-35.1f, 0, 0});
    showcase->Update();
    EXPECT_EQ(showcase->state, 3);
    EXPECT_TRUE(showcaseVehicle->removalArmed);
    EXPECT_EQ(showcaseVehicle->removalDelay, 4.0f);
    EXPECT_FLOAT_EQ(showcase->returnSize, 8.0f);

    // The flag is cleared by hand so that the last check can only pass if the time limit arms the
    // removal again.
    showcaseVehicle->removalArmed = false;
    scenerytest::Move(driver, Vector3{0, 0, 0});
    showcase->SetState(2);
    // Sixty updates of 0.5 s give exactly 30 s, which is not yet past the limit. Entering state 2
    // again restarted the timer, or the three updates above would have ended it earlier.
    for (int i = 0; i < 60; ++i)
        showcase->Update();
    EXPECT_EQ(showcase->state, 2); // 30 s exactly
    showcase->Update();
    EXPECT_EQ(showcase->state, 3);
    EXPECT_TRUE(showcaseVehicle->removalArmed);
}

TEST_F(FollowState, ReturnsHomeAndEasesTheCameraBack)
{
    g_orthoSizes[camera->m_NativePtr] = 8.0f;
    // Destroying the followed object is the third way out of the follow state, and the one that
    // schedules no removal.
    gametest::Destroy(driver->get_gameObject());
    showcase->Update();
    EXPECT_EQ(showcase->state, 3);
    EXPECT_FALSE(showcaseVehicle->removalArmed); // a vanished vehicle is not scheduled
    gametest::Engine().deltaTime = 0.75f;
    // After 0.75 s of 3 the fraction is 0.25, and the first half of the curve gives 2 * 0.25 *
    // 0.25 = 0.125. The size is then 8 + 7 * 0.125 = 8.875.
    showcase->Update();
    // g = ease(0.75, 3) = 0.125: the size is an eighth of the way from 8 to 15.
    EXPECT_FLOAT_EQ(g_orthoSizes[camera->m_NativePtr], 8.0f + 7.0f * 0.125f);
}

TEST_F(FollowState, ZoomsInFromFifteenToEightOverFourSeconds)
{
    showcase->SetState(1);
    gametest::Engine().deltaTime = 1.0f;
    // One size per second, for fractions 0.25, 0.5, 0.75 and 1 of the four seconds. The eased
    // parts are 0.125, 0.5, 0.875 and 1, so the first size is 15 - 7 * 0.125 = 14.125 and the
    // third 15 - 7 * 0.875 = 8.875.
    const float sizes[] = {14.125f, 11.5f, 8.875f, 8.0f};
    for (float size : sizes)
    {
        showcase->Update();
        EXPECT_FLOAT_EQ(g_orthoSizes[camera->m_NativePtr], size);
        EXPECT_EQ(showcase->state, 1);
    }
    // At exactly 4 s the zoom is complete but state 1 remains; the timer has to go past 4 s, so a
    // fifth update is needed.
    showcase->Update();
    EXPECT_EQ(showcase->state, 2);
}

int g_unloads = 0;

TEST_F(Showcase, UnusedAssetsAreUnloadedEvery600Seconds)
{
    Register<Id::Resources_UnloadUnusedAssets>(
        []() -> AsyncOperation*
        {
            ++g_unloads;
            return nullptr;
        });
    // The counter is a global that the registered body increments, so it is set to zero before
    // counting.
    g_unloads = 0;
    auto* showcase = scenerytest::CreateAt<ContraptionShowcase>(Vector3{});
    gametest::Engine().deltaTime = 100.0f;
    for (int i = 0; i < 6; ++i)
        showcase->Update();
    EXPECT_EQ(g_unloads, 0); // 600 s is not yet past 600
    showcase->Update();
    EXPECT_EQ(g_unloads, 1);
    // The timer restarts at zero and does not carry over the 100 s by which it overshot. With a
    // carry, the sixth update here would already unload again.
    for (int i = 0; i < 6; ++i)
        showcase->Update();
    EXPECT_EQ(g_unloads, 1);
    showcase->Update();
    EXPECT_EQ(g_unloads, 2);
    EXPECT_EQ(showcase->state, 0); // nothing else happens without layouts
}

TEST(PingPongMover, SwingsAcrossFourteenUnits)
{
    // This test uses no fixture, so it prepares the engine and the bodies itself and resets the
    // engine at the end.
    scenerytest::Reset();
    RegisterShowcaseBodies();
    auto* mover = scenerytest::CreateAt<PingPongMover>(Vector3{3, 2, 1});
    // Pairs of time and expected x. The swing goes out for 14 s and back for 14 s: at 20 s it is
    // at 28 - 20 = 8, and at 30 s it is 2 into the next round.
    const float times[][2] = {{0, 0}, {5, 5}, {14, 14}, {20, 8}, {28, 0}, {30, 2}};
    for (const auto& t : times)
    {
        g_time = t[0];
        mover->Update();
        // The mover was created at x = 3 but must be at 0 at time 0, so x is set outright and not
        // added to the start; y keeps its value.
        EXPECT_FLOAT_EQ(scenerytest::WorldPosition(mover).x, t[1]) << t[0];
        EXPECT_FLOAT_EQ(scenerytest::WorldPosition(mover).y, 2.0f);
    }
    gametest::ResetEngine();
}
} // namespace
