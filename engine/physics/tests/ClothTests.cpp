// Cloth settings: each setter keeps its value in range with the error of its rule, and passes the
// value on to the kit cloth once one exists; the per-frame cloth step smooths the frame time; a cloth
// built from a mesh and a root bone hangs from its fixed particles in the cloth scene and writes its
// particles back into the skinned vertices.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/physics/Cloth.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/physics/tests/TestMeshes.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "platform/physics3d/PxPhysicsAPI.h"

namespace
{
using namespace physx;
using objects_test::LogCapture;

// Keeps what the cloth component sets on it.
class RecordingCloth : public PxCloth
{
public:
    explicit RecordingCloth(bool* released) : m_Released(released) {}
    // Gives back what setStretchConfig stored, so code that reads a config, changes one field and
    // writes it back keeps the other fields.
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const override
    {
        return stretch[type];
    }
    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config) override
    {
        stretch[type] = config;
        calls.push_back("stretch");
    }
    void setTetherConfig(const PxClothTetherConfig& config) override
    {
        tether = config;
        calls.push_back("tether");
    }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override
    {
        // Other actor flags are logged as calls, but their values are dropped.
        if (flag == PxActorFlag::eDISABLE_GRAVITY)
            gravityDisabled = value;
        calls.push_back("actorFlag");
    }
    void setDampingCoefficient(const PxVec3& d) override
    {
        damping = d;
        calls.push_back("damping");
    }
    void setInertiaScale(PxReal s) override
    {
        inertia = s;
        calls.push_back("inertia");
    }
    void setFrictionCoefficient(PxReal f) override
    {
        friction = f;
        calls.push_back("friction");
    }
    void setCollisionMassScale(PxReal s) override
    {
        massScale = s;
        calls.push_back("massScale");
    }
    void setClothFlag(PxClothFlag::Enum flag, bool value) override
    {
        if (flag == PxClothFlag::eSWEPT_CONTACT)
            swept = value;
        calls.push_back("clothFlag");
    }
    void setVirtualParticles(PxU32 n, const PxU32* indices, PxU32 weights, const PxVec3* w) override
    {
        // Each virtual particle is four numbers, three particle indices and the index of a weight,
        // so n particles fill 4 * n entries. With n at 0 the list ends up empty.
        virtualIndices.assign(indices, indices + 4 * n);
        weightCount = weights;
        // The first weight may be read only if there is one; otherwise a default vector is stored.
        weight = weights > 0 ? w[0] : PxVec3();
        calls.push_back("virtual");
    }
    void setSolverFrequency(PxReal f) override
    {
        frequency = f;
        calls.push_back("frequency");
    }
    void setSleepLinearVelocity(PxReal v) override
    {
        sleep = v;
        calls.push_back("sleep");
    }
    // The object deletes itself, so it must come from new, and the flag has to be written first
    // because m_Released is a member.
    void release() override
    {
        *m_Released = true;
        delete this;
    }

    PxClothStretchConfig stretch[PxClothFabricPhaseType::eCOUNT];
    // The -1 starts are values that the tests do not expect, so a setting that never arrives fails
    // its comparison instead of matching by chance.
    PxClothTetherConfig tether{-1, -1};
    bool gravityDisabled = false, swept = false;
    PxVec3 damping;
    PxReal inertia = -1, friction = -1, massScale = -1, frequency = -1, sleep = -1;
    std::vector<PxU32> virtualIndices;
    PxU32 weightCount = 0;
    PxVec3 weight;
    // One name per setter call, in order of arrival, so a test can check the sequence as well as
    // the values.
    std::vector<std::string> calls;

private:
    // Points at a flag of the test, which must still be alive when release runs.
    bool* m_Released;
};

// One row of the range table: value goes in through set, and stored is what get must then return,
// whether the value was clamped or not.
struct RangeCase
{
    const char* setting;
    std::function<void(Cloth&, float)> set;
    std::function<float(const Cloth&)> get;
    float value;
    float stored;
    const char* message; // null: accepted without a message
};

TEST(ClothSettings, SettersKeepTheirRangesWithTheirMessages)
{
    const char* atLeastZero = "value must be greater than or equal to 0";
    const char* aboveZero = "value must be greater than 0";
    const char* atMostOne = "value must be smaller than or equal to 1";
    const char* atLeastOne = "value must be greater than or equal to 1";
    auto bending = [](Cloth& c, float v) { c.SetBendingStiffness(v); };
    auto stretching = [](Cloth& c, float v) { c.SetStretchingStiffness(v); };
    auto damping = [](Cloth& c, float v) { c.SetDamping(v); };
    auto friction = [](Cloth& c, float v) { c.SetFriction(v); };
    auto mass = [](Cloth& c, float v) { c.SetCollisionMassScale(v); };
    auto sleep = [](Cloth& c, float v) { c.SetSleepThreshold(v); };
    auto frequency = [](Cloth& c, float v) { c.SetSolverFrequency(v); };
    auto getBending = [](const Cloth& c) { return c.GetBendingStiffness(); };
    auto getStretching = [](const Cloth& c) { return c.GetStretchingStiffness(); };
    auto getDamping = [](const Cloth& c) { return c.GetDamping(); };
    auto getFriction = [](const Cloth& c) { return c.GetFriction(); };
    auto getMass = [](const Cloth& c) { return c.GetCollisionMassScale(); };
    auto getSleep = [](const Cloth& c) { return c.GetSleepThreshold(); };
    auto getFrequency = [](const Cloth& c) { return c.GetSolverFrequency(); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Stretching stiffness has an open lower bound: zero is stored as 0 but still logs, while zero
    // bending stiffness is accepted quietly. NaN ends at the lower bound with that bound's
    // message. Mass scale, sleep threshold and solver frequency take large values unchanged.
    const RangeCase cases[] = {
        {"bending below", bending, getBending, -0.5f, 0, atLeastZero},
        {"bending zero", bending, getBending, 0, 0, nullptr},
        {"bending above", bending, getBending, 2, 1, atMostOne},
        {"stretching zero", stretching, getStretching, 0, 0, aboveZero},
        {"stretching below", stretching, getStretching, -1, 0, aboveZero},
        {"stretching 1.5", stretching, getStretching, 1.5f, 1, atMostOne},
        {"stretching inside", stretching, getStretching, 0.25f, 0.25f, nullptr},
        {"damping below", damping, getDamping, -1, 0, atLeastZero},
        {"damping above", damping, getDamping, 1.01f, 1, atMostOne},
        {"friction below", friction, getFriction, -2, 0, atLeastZero},
        {"friction above", friction, getFriction, 3, 1, atMostOne},
        {"friction NaN", friction, getFriction, nan, 0, atLeastZero},
        {"mass scale below", mass, getMass, -1, 0, atLeastZero},
        {"mass scale large", mass, getMass, 50, 50, nullptr},
        {"sleep below", sleep, getSleep, -0.1f, 0, atLeastZero},
        {"sleep large", sleep, getSleep, 7, 7, nullptr},
        {"frequency 0.5", frequency, getFrequency, 0.5f, 1, atLeastOne},
        {"frequency large", frequency, getFrequency, 1000, 1000, nullptr},
    };
    for (const RangeCase& c : cases)
    {
        // A new cloth for each row keeps one setting from leaking into the next, and the capture
        // starts after the cloth is built, so construction is outside the messages counted.
        Cloth cloth;
        LogCapture log;
        c.set(cloth, c.value);
        EXPECT_FLOAT_EQ(c.get(cloth), c.stored) << c.setting;
        if (c.message == nullptr)
            EXPECT_TRUE(log.Entries().empty()) << c.setting;
        else
        {
            // An ASSERT, because the lines below read entry 0 and must not run on an empty list.
            ASSERT_EQ(log.Entries().size(), 1u) << c.setting;
            EXPECT_EQ(log.Entries()[0].message, c.message) << c.setting;
            EXPECT_EQ(log.Entries()[0].instanceID, 0) << c.setting;
        }
    }
}

TEST(ClothSettings, AnAttachedKitClothTakesEverySettingAndLaterChanges)
{
    // These values are set while no kit cloth exists, so they can reach the kit only through
    // AttachKitCloth further down.
    Cloth cloth;
    cloth.SetBendingStiffness(0.3f);
    cloth.SetStretchingStiffness(0.7f);
    cloth.SetUseTethers(true);
    cloth.SetUseGravity(false);
    cloth.SetDamping(0.2f);
    cloth.SetInertiaScale(0.5f);
    cloth.SetFriction(0.4f);
    cloth.SetCollisionMassScale(2);
    cloth.SetUseContinuousCollision(true);
    cloth.SetUseVirtualParticles(true);
    cloth.SetSolverFrequency(120);
    cloth.SetSleepThreshold(0.05f);

    bool released = false;
    RecordingCloth* kit = new RecordingCloth(&released);
    // The six indices are two triangles, 0 1 2 and 2 1 3, that share an edge; the flag says that
    // some particle is fixed. The cloth now owns kit and releases it when another one is attached.
    cloth.AttachKitCloth(kit, {0, 1, 2, 2, 1, 3}, true);
    // In the order of the settings.
    EXPECT_EQ(kit->calls, (std::vector<std::string>{"stretch", "stretch", "stretch", "tether", "actorFlag",
                                                    "damping", "inertia", "friction", "massScale",
                                                    "clothFlag", "virtual", "frequency", "sleep"}));
    // One stretching stiffness feeds both the vertical and the horizontal phase. Together with
    // bending they account for the three stretch calls, so shearing still has the default of a new
    // config.
    EXPECT_FLOAT_EQ(kit->stretch[PxClothFabricPhaseType::eBENDING].stiffness, 0.3f);
    EXPECT_FLOAT_EQ(kit->stretch[PxClothFabricPhaseType::eVERTICAL].stiffness, 0.7f);
    EXPECT_FLOAT_EQ(kit->stretch[PxClothFabricPhaseType::eHORIZONTAL].stiffness, 0.7f);
    EXPECT_FLOAT_EQ(kit->stretch[PxClothFabricPhaseType::eSHEARING].stiffness, 1.0f);
    EXPECT_FLOAT_EQ(kit->tether.stiffness, 1.0f); // tethers on and a fixed particle
    EXPECT_FLOAT_EQ(kit->tether.stretchLimit, 1.0f);
    EXPECT_TRUE(kit->gravityDisabled);
    // The single damping value is spread over the vector: y is checked here and x after the later
    // change.
    EXPECT_FLOAT_EQ(kit->damping.y, 0.2f);
    EXPECT_FLOAT_EQ(kit->inertia, 0.5f);
    EXPECT_FLOAT_EQ(kit->friction, 0.4f);
    EXPECT_FLOAT_EQ(kit->massScale, 2.0f);
    EXPECT_TRUE(kit->swept);
    // The two triangles become the quadruples 0 1 2 0 and 2 1 3 0: three corners, then index 0,
    // which picks the one shared weight of a third.
    EXPECT_EQ(kit->virtualIndices, (std::vector<PxU32>{0, 1, 2, 0, 2, 1, 3, 0}));
    EXPECT_EQ(kit->weightCount, 1u);
    EXPECT_FLOAT_EQ(kit->weight.x, 0.33333334f);
    EXPECT_FLOAT_EQ(kit->frequency, 120.0f);
    EXPECT_FLOAT_EQ(kit->sleep, 0.05f);

    // A clamped value reaches the kit clamped; virtual particles off leave the single weight.
    {
        // Takes the clamping message for 4, which is above the limit of 1, and ends with the block
        // so that later lines are not captured.
        LogCapture log;
        cloth.SetDamping(4);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    EXPECT_FLOAT_EQ(kit->damping.x, 1.0f);
    cloth.SetUseVirtualParticles(false);
    EXPECT_TRUE(kit->virtualIndices.empty());
    EXPECT_EQ(kit->weightCount, 1u);
    cloth.SetUseGravity(true);
    EXPECT_FALSE(kit->gravityDisabled);

    // Without a fixed particle tethers have no stiffness.
    bool secondReleased = false;
    RecordingCloth* second = new RecordingCloth(&secondReleased);
    // After this call kit points at a deleted object; only its released flag may still be read.
    cloth.AttachKitCloth(second, {}, false);
    EXPECT_TRUE(released); // the old kit cloth is released first
    EXPECT_FLOAT_EQ(second->tether.stiffness, 0.0f);
    // Attaching null releases the current kit cloth and leaves none. It also matters for lifetime:
    // cloth is declared before the two flags and so is destroyed after them, when a release would
    // write to a flag that is gone.
    cloth.AttachKitCloth(nullptr, {}, false);
    EXPECT_TRUE(secondReleased);
}

// A clock the test moves.
struct ClothClock : RealTimeClock
{
    double now = 50.0;
    double GetTimeSinceStartup() override { return now; }
};

TEST(ClothStep, SmoothsTheFrameTimeAndMakesNoClothScene)
{
    TimeManager* time = CreateObjectOfClass<TimeManager>();
    PhysicsManager* manager = CreateObjectOfClass<PhysicsManager>();
    // The old managers are remembered because the context is shared by the whole process; they go
    // back at the end of the test.
    Object* oldTime = GetManagerFromContext(kTimeManager);
    Object* oldPhysics = GetManagerFromContext(kPhysicsManager);
    SetManagerPtrInContext(kTimeManager, time);
    SetManagerPtrInContext(kPhysicsManager, manager);
    ClothClock clock;
    time->SetClock(&clock);
    time->ResetTime(true);
    // Counted before the first step, so the comparison at the end shows that stepping without any
    // cloth adds no scene.
    const PxU32 scenes = GetPxPhysics()->getNbScenes();

    CallPlayerLoopHook(34); // the first frame takes the frame time as it is
    EXPECT_FLOAT_EQ(manager->m_ClothSmoothedDeltaTime, time->GetDeltaTime());
    const float first = manager->m_ClothSmoothedDeltaTime;
    time->Update();
    time->Update();
    clock.now += 0.1;
    time->Update();
    const float frame = time->GetDeltaTime();
    // The two frame times must lie well apart, or the smoothed value could not be told from an
    // unsmoothed one.
    ASSERT_GT(frame, first * 2);
    CallPlayerLoopHook(34);
    // The old value keeps 99 parts in 100. With a first frame of 0.02 and a new one of 0.1 the
    // result would be 0.0198 + 0.001 = 0.0208.
    EXPECT_FLOAT_EQ(manager->m_ClothSmoothedDeltaTime, 0.99f * first + 0.01f * frame);
    EXPECT_EQ(GetPxPhysics()->getNbScenes(), scenes);

    // The clock is a local, so the time manager lets go of it first. The old managers return to
    // the context before the new ones are deleted, so the context never points at a deleted
    // manager.
    time->SetClock(nullptr);
    SetManagerPtrInContext(kTimeManager, oldTime);
    SetManagerPtrInContext(kPhysicsManager, oldPhysics);
    Object::DeleteInstance(manager);
    Object::DeleteInstance(time);
}

// The time and physics managers of a cloth run, with the clock moved by hand.
struct ClothRun
{
    // The member initialisers have already created both managers when this body runs, so they can
    // go straight into the context.
    ClothRun()
    {
        oldTime = GetManagerFromContext(kTimeManager);
        oldPhysics = GetManagerFromContext(kPhysicsManager);
        SetManagerPtrInContext(kTimeManager, time);
        SetManagerPtrInContext(kPhysicsManager, manager);
        time->SetClock(&clock);
        time->ResetTime(true);
        // The component list ends with a null pointer, which marks its length.
        static const char* const kRoot[] = {"Transform", nullptr};
        root = CreateGameObject("Root", kRoot);
        // Height 5 keeps the two spaces apart: a particle on the skin is at y = 0 in the root's
        // space and at y = 5 in the world.
        root->GetTransform()->SetPosition(Vector3f(0, 5, 0));
    }
    // A Cloth declared after its ClothRun is destroyed before it, so the closing frame finds no
    // cloth left. That frame needs the managers, so it runs before they leave the context.
    ~ClothRun()
    {
        Frame(); // no cloth scene outlives the run
        DestroyObject(root);
        for (Mesh* m : meshes)
            DestroyObject(m);
        time->SetClock(nullptr);
        SetManagerPtrInContext(kTimeManager, oldTime);
        SetManagerPtrInContext(kPhysicsManager, oldPhysics);
        Object::DeleteInstance(manager);
        Object::DeleteInstance(time);
    }
    // A flat n x n sheet one unit wide in the x-z plane.
    Mesh* Sheet(int n)
    {
        // Vertex i * n + j lies at x = i / (n - 1), z = j / (n - 1), so the first n vertices form
        // the edge x = 0. n must be at least 2, or the division is by zero, and at most 256, or
        // the 16-bit indices overflow.
        std::vector<Vector3f> vertices;
        std::vector<uint16_t> indices;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                vertices.emplace_back(float(i) / (n - 1), 0, float(j) / (n - 1));
        for (int i = 0; i + 1 < n; ++i)
            for (int j = 0; j + 1 < n; ++j)
            {
                // The four corners of a cell. For n = 3 the first cell has a = 0, b = 1, c = 3, d
                // = 4 and gives triangles 0 1 3 and 1 4 3. With this winding the cross product of
                // the edges points to +y.
                const uint16_t a = static_cast<uint16_t>(i * n + j), b = static_cast<uint16_t>(a + 1),
                               c = static_cast<uint16_t>(a + n), d = static_cast<uint16_t>(c + 1);
                indices.insert(indices.end(), {a, b, c, b, d, c});
            }
        // The run keeps the mesh and destroys it at the end; callers only borrow the pointer.
        meshes.push_back(physics_test::MakeMesh(vertices, {{kPrimitiveTriangles, indices}}));
        return meshes.back();
    }
    // Advances one frame of 0.02 seconds. The time manager is updated before the hook because the
    // cloth step reads its frame time.
    void Frame()
    {
        clock.now += 0.02;
        time->Update();
        CallPlayerLoopHook(34);
    }
    TimeManager* time = CreateObjectOfClass<TimeManager>();
    PhysicsManager* manager = CreateObjectOfClass<PhysicsManager>();
    Object* oldTime = nullptr;
    Object* oldPhysics = nullptr;
    ClothClock clock;
    GameObject* root = nullptr;
    std::vector<Mesh*> meshes;
};

TEST(ClothBuild, RefusalsAndKeptCoefficients)
{
    // Declared first so that it outlives the cloths below, which use its root, its meshes and its
    // managers.
    ClothRun run;
    Mesh* sheet = run.Sheet(3);
    // maxDistance is given to all nine particles: 0 fixes a particle to the skin and FLT_MAX
    // leaves it free. built tells whether Initialize must leave a kit cloth behind.
    struct Case
    {
        const char* name;
        bool renderer;
        float maxDistance;
        const char* message;
        bool built;
    };
    const Case cases[] = {
        {"no renderer", false, FLT_MAX, "Cannot initialize Cloth: Missing SkinnedMeshRenderer component", false},
        {"every particle fixed", true, 0, "All cloth particles are fixed so the Cloth component is not initialized",
         false},
        {"free particles", true, FLT_MAX, nullptr, true},
    };
    for (const Case& c : cases)
    {
        Cloth cloth;
        const ClothRenderer renderer{sheet, run.root->GetTransform()};
        cloth.SetRenderer(c.renderer ? &renderer : nullptr);
        // One coefficient for each vertex of the 3 x 3 sheet.
        cloth.SetCoefficients(std::vector<ClothCoefficient>(9, ClothCoefficient{c.maxDistance, FLT_MAX}));
        LogCapture log;
        cloth.Initialize();
        EXPECT_EQ(cloth.GetKitCloth() != nullptr, c.built) << c.name;
        if (c.message == nullptr)
            EXPECT_TRUE(log.Entries().empty()) << c.name;
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u) << c.name;
            EXPECT_EQ(log.Entries()[0].message, c.message) << c.name;
        }
    }
    // A mesh with more vertices discards the coefficients of the old one: its particles start free.
    Cloth cloth;
    ClothRenderer renderer{sheet, run.root->GetTransform()};
    cloth.SetRenderer(&renderer);
    cloth.SetCoefficients(std::vector<ClothCoefficient>(9, ClothCoefficient{0.5f, 1}));
    cloth.Initialize();
    EXPECT_EQ(cloth.GetParticleCount(), 9u);
    EXPECT_EQ(cloth.GetCoefficients()[4].maxDistance, 0.5f);
    renderer.mesh = run.Sheet(4);
    cloth.SetRenderer(&renderer);
    // One entry for each vertex of the new 4 x 4 sheet; the normals are left out by passing null.
    Vector3f skin[16] = {};
    cloth.UpdateFromSkin(skin, nullptr, sizeof(Vector3f)); // rebuilds for the new mesh
    // Stops the test before entry 4 is read from a list of the wrong size. That entry held 0.5 for
    // the old mesh, so FLT_MAX shows that it was reset and not carried over.
    ASSERT_EQ(cloth.GetCoefficients().size(), 16u);
    EXPECT_EQ(cloth.GetCoefficients()[4].maxDistance, FLT_MAX);
    EXPECT_EQ(cloth.GetVertexCount(), 16u);
}

TEST(ClothBuild, HangsFromItsFixedEdgeInTheClothSceneAndWritesTheSkinBack)
{
    ClothRun run;
    Mesh* sheet = run.Sheet(5);
    // Taken before the cloth exists; the last line of the test expects the same count again.
    const PxU32 scenes = GetPxPhysics()->getNbScenes();
    std::vector<Vector3f> skin(25), normals(25);
    {
        // The inner block ends the cloth's life before the final frame, which is when the cloth
        // scene can be seen to go.
        Cloth cloth;
        const ClothRenderer renderer{sheet, run.root->GetTransform()};
        cloth.SetRenderer(&renderer);
        std::vector<ClothCoefficient> coefficients(25);
        // Vertices 0 to 4 have i = 0 in the sheet and so form its edge at x = 0. The other twenty
        // keep the default coefficient.
        for (int j = 0; j < 5; ++j)
            coefficients[j].maxDistance = 0; // the column x = 0 follows the skin exactly
        cloth.SetCoefficients(coefficients);
        cloth.SetSolverFrequency(300);
        cloth.Initialize();
        ASSERT_NE(cloth.GetKitCloth(), nullptr);
        EXPECT_EQ(cloth.GetKitCloth()->userData, &cloth);
        PxScene* clothScene = run.manager->GetClothScene();
        ASSERT_NE(clothScene, nullptr);
        // Cloth is simulated in a scene apart from the main physics scene, and this cloth is the
        // one actor of its kind there.
        EXPECT_NE(clothScene, GetPxScene());
        EXPECT_EQ(clothScene->getNbActors(PxActorTypeSelectionFlag::eCLOTH), 1u);
        for (int frame = 0; frame < 60; ++frame)
        {
            // Filled again in every frame because UpdateFromSkin overwrites the array with the
            // simulated particles. The formula repeats the sheet's layout: vertex 24 is at (24 /
            // 5) / 4 = 1 and (24 % 5) / 4 = 1.
            for (int v = 0; v < 25; ++v) // the skin: the sheet as it rests, in the root's space
            {
                skin[v] = Vector3f(float(v / 5) / 4, 0, float(v % 5) / 4);
                normals[v] = Vector3f(0, 1, 0);
            }
            cloth.UpdateFromSkin(skin.data(), normals.data(), sizeof(Vector3f));
            run.Frame();
        }
        // The free edge hangs below the fixed one, which stays on the skin; normals follow the fold.
        EXPECT_LT(skin[24].y, -0.5f);
        EXPECT_EQ(skin[4].x, 0.0f);
        EXPECT_EQ(skin[4].y, 0.0f);
        EXPECT_LT(normals[24].y, 0.99f);
        EXPECT_NEAR(Magnitude(normals[24]), 1.0f, 1e-4f);
        // In the world: below the root, the fixed edge at its height.
        EXPECT_LT(cloth.GetBoundsCenter().y, 4.9f);
        // Centre plus extent is the top of the bounds, which is the fixed edge at the root's
        // height of 5.
        EXPECT_NEAR(cloth.GetBoundsCenter().y + cloth.GetBoundsExtents().y, 5.0f, 1e-3f);
    }
    // The cloth is gone: the next step releases the empty cloth scene.
    run.Frame();
    EXPECT_EQ(GetPxPhysics()->getNbScenes(), scenes);
}

// A free sheet falls onto a sphere collider or a capsule collider below it: the collider's sphere (or
// the capsule's two spheres) reach the kit cloth in the root's space, and the sheet's middle rests on top.
TEST(ClothBuild, SphereAndCapsuleCollidersHoldTheSheetUp)
{
    // The expected counts are those of the kit cloth: a sphere collider gives one sphere, a
    // capsule collider gives its two end spheres and one capsule joining them.
    struct Case
    {
        const char* name;
        const char* collider;
        uint32_t spheres, capsules;
    };
    const Case cases[] = {{"sphere collider", "SphereCollider", 1, 0}, {"capsule collider", "CapsuleCollider", 2, 1}};
    for (const Case& c : cases)
    {
        ClothRun run;
        Mesh* sheet = run.Sheet(7);
        const char* const components[] = {"Transform", c.collider, nullptr};
        GameObject* obstacle = CreateGameObject("Obstacle", components);
        obstacle->GetTransform()->SetPosition(Vector3f(0.5f, 4.2f, 0.5f)); // 0.8 below the sheet's middle
        // Component 0 is the Transform, so component 1 is the collider named by the case.
        const int32_t id = obstacle->GetComponentAtIndex(1).GetInstanceID();
        Cloth cloth;
        const ClothRenderer renderer{sheet, run.root->GetTransform()};
        cloth.SetRenderer(&renderer);
        if (c.capsules == 0)
            cloth.SetSphereColliders({{id, id}});
        else
            cloth.SetCapsuleColliders({id});
        cloth.SetFriction(0.8f);
        cloth.Initialize();
        ASSERT_NE(cloth.GetKitCloth(), nullptr) << c.name;
        EXPECT_EQ(cloth.GetKitCloth()->getNbCollisionSpheres(), c.spheres) << c.name;
        EXPECT_EQ(cloth.GetKitCloth()->getNbCollisionCapsules(), c.capsules) << c.name;
        std::vector<Vector3f> skin(49);
        for (int frame = 0; frame < 40; ++frame)
        {
            // The rest pose of the 7 x 7 sheet, written anew because the last update left the
            // simulated positions in the array.
            for (int v = 0; v < 49; ++v)
                skin[v] = Vector3f(float(v / 7) / 6, 0, float(v % 7) / 6);
            cloth.UpdateFromSkin(skin.data(), nullptr, sizeof(Vector3f));
            run.Frame();
        }
        // The middle particle lies on the top of the obstacle (radius 0.5 at 0.8 below the root).
        EXPECT_NEAR(skin[24].y, -0.3f, 0.05f) << c.name;
        // The run does not own the obstacle, so it is destroyed here. No frame runs between this
        // line and the end of the cloth.
        DestroyObject(obstacle);
    }
}
} // namespace
