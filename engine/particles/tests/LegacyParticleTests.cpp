// The legacy particle components: emission counts and the particle cap, the three shared generators and
// their draw counts, ellipsoid placement, the animator's ageing, colour keys, damping and autodestruct state,
// and the order of the emitter update list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/camera/RenderNode.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/particles/ParticleSystemManager.h"
#include "engine/particles/tests/ParticleTransferTestSupport.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/interfaces/PlayerLoop.h"

namespace legacy_particle_tests
{
// Drives the emitter, animator and renderer with a frame length the tests choose, and checks their
// particles, random draws, stored records and render nodes. The particle manager takes its frame
// time from TestFrame, which reads this variable, so a test changes the time step by assigning it.
// The fixture resets it, reseeds the generators and destroys the objects that were registered with
// it. Some tests call the emission, placement and animation steps directly on lists of their own,
// while others go through UpdateEmitter or the player loop hook.
float g_dt = 0.016f;

ParticleFrameTime TestFrame()
{
    ParticleFrameTime frame;
    frame.deltaTime = g_dt;
    return frame;
}

class LegacyParticles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_dt = 0.016f;
        ParticleSystemManager::SetFrameTimeSource(&TestFrame);
        // Puts the three shared generators back to their seeds, so a test's random values do not
        // depend on which tests ran before it.
        GetGlobalCallbacks().afterLoadCleanup.Invoke();
    }
    void TearDown() override
    {
        // The fixture destroys only what is in m_Objects. Objects made with CreateObjectOfClass
        // have no game object here, and the test that made them destroys them.
        for (GameObject* go : m_Objects)
            DestroyObject(go);
        ParticleSystemManager::SetFrameTimeSource(nullptr);
    }

    // The component names end with a null pointer. The returned reference stays valid until
    // TearDown destroys the game object.
    EllipsoidParticleEmitter& Make(bool withAnimator = false)
    {
        static const char* const kPlain[] = {"Transform", "EllipsoidParticleEmitter", nullptr};
        static const char* const kAnimated[] = {"Transform", "EllipsoidParticleEmitter", "ParticleAnimator", nullptr};
        GameObject* go = CreateGameObject("Legacy", withAnimator ? kAnimated : kPlain);
        m_Objects.push_back(go);
        return *go->QueryComponent<EllipsoidParticleEmitter>();
    }

    std::vector<GameObject*> m_Objects;
};

TEST(LegacyEmission, StreamCarriesTheFractionAndTheCapsHold)
{
    LegacyEmitterSettings stream;
    float remainder = 0.0f;
    // The arguments after the settings are the particles already held, the rate, the time step and
    // the carried fraction. 50 × 0.016 = 0.8 is less than one particle, so nothing is emitted and
    // the 0.8 is kept.
    LegacyEmissionStep step = ComputeLegacyEmission(stream, 0, 50.0f, 0.016f, remainder);
    EXPECT_EQ(step.emit, 0);
    EXPECT_NEAR(remainder, 0.8f, 1e-6f);
    // The carried 0.8 plus a new 0.8 makes 1.6: one particle goes out and 0.6 stays. Dropping the
    // fraction would mean that a stream this slow never emits at this frame length.
    step = ComputeLegacyEmission(stream, 0, 50.0f, 0.016f, remainder);
    EXPECT_EQ(step.emit, 1);
    EXPECT_NEAR(remainder, 0.6f, 1e-6f);
    // 50 per second × 3 s rounded up by adding 0.99999994 in float: 150 + 0.99999994 rounds to 151.
    EXPECT_EQ(step.capacity, 151);

    struct Case
    {
        bool oneShot;
        float maxEmission, maxEnergy;
        int32_t held;
        int32_t capacity, emit;
    };
    // A one-shot's capacity is its emission count alone, while a stream's is rate × energy rounded
    // up. For 10 per second and 0.25 s, 2.5 + 0.99999994 is cut to 3, so only 3 of the 10
    // particles asked for are emitted.
    const Case cases[] = {
        {true, 20000.0f, 3.0f, 0, 16250, 16250}, // one-shot over the cap
        {true, 20.0f, 3.0f, 5, 20, 0},           // one-shot waits for its particles to die
        {true, 20.0f, 3.0f, 0, 20, 20},
        {false, 20000.0f, 3.0f, 0, 16251, 16251}, // stream over the cap: one more than the list holds
        {false, 10.0f, 0.25f, 0, 3, 3},           // 2.5 rounded up
        // Bad input: no capacity, nothing emitted, no undefined conversion.
        {true, -5.0f, 3.0f, 0, 0, 0},
        {true, std::nanf(""), 3.0f, 0, 0, 0},
        {false, std::nanf(""), 3.0f, 0, 0, 0},
        {false, 50.0f, -3.0f, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        LegacyEmitterSettings s;
        s.oneShot = c.oneShot;
        s.minEmission = s.maxEmission = c.maxEmission;
        s.maxEnergy = c.maxEnergy;
        float carried = 0.0f;
        // One second at a rate of maxEmission asks for exactly maxEmission particles, so any
        // smaller result comes from the capacity, the particles already held or the handling of
        // bad input.
        const LegacyEmissionStep got = ComputeLegacyEmission(s, c.held, c.maxEmission, 1.0f, carried);
        EXPECT_EQ(got.capacity, c.capacity) << c.maxEmission;
        EXPECT_EQ(got.emit, c.emit) << c.maxEmission;
    }
}

// The stored records read back (the animator's damping clamped, its autodestruct state kept), and the fuzz
// corpus of fuzz_particle_renderers' legacy classes when TORVO_PARTICLE_RENDERER_CORPUS names a folder.
TEST_F(LegacyParticles, RecordsReadBackAndFeedTheFuzzCorpus)
{
    EllipsoidParticleEmitter* emitter = CreateObjectOfClass<EllipsoidParticleEmitter>();
    emitter->ellipsoid = Vector3f(2, 0.5f, 1);
    emitter->minEmitterRange = 0.25f;
    emitter->GetSettings().oneShot = true;
    emitter->GetSettings().tangentVelocity = Vector3f(0, 0, 3);
    ParticleAnimator* animator = CreateObjectOfClass<ParticleAnimator>();
    animator->GetSettings().damping = 4.0f; // out of range in memory: stored, then clamped on read
    animator->GetSettings().colorAnimation[2] = 0x11223344u;
    animator->SetAutodestruct(true);
    // getenv returns null when the variable is unset, and that value is handed to the corpus
    // helper as it is.
    const char* folder = std::getenv("TORVO_PARTICLE_RENDERER_CORPUS");

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*emitter, bytes, kNoTransferInstructionFlags));
    EllipsoidParticleEmitter* readEmitter = CreateObjectOfClass<EllipsoidParticleEmitter>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*readEmitter, bytes, kNoTransferInstructionFlags));
    EXPECT_EQ(readEmitter->ellipsoid, Vector3f(2, 0.5f, 1));
    EXPECT_EQ(readEmitter->minEmitterRange, 0.25f);
    EXPECT_TRUE(readEmitter->GetSettings().oneShot);
    EXPECT_EQ(readEmitter->GetSettings().tangentVelocity, Vector3f(0, 0, 3));
    particle_tests::WriteCorpusEntries(folder, "legacy_emitter", bytes, 0x20);

    // The buffer is reused, so the emitter's bytes are removed before the animator's record is
    // written.
    bytes.clear();
    ASSERT_TRUE(SerializeObjectToBytes(*animator, bytes, kNoTransferInstructionFlags));
    ParticleAnimator* readAnimator = CreateObjectOfClass<ParticleAnimator>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*readAnimator, bytes, kNoTransferInstructionFlags));
    EXPECT_EQ(readAnimator->GetSettings().damping, 1.0f);
    EXPECT_EQ(readAnimator->GetSettings().colorAnimation[2], 0x11223344u);
    // State 1 means that autodestruct is switched on but no update has armed it yet.
    EXPECT_EQ(readAnimator->GetAutodestructState(), 1);
    particle_tests::WriteCorpusEntries(folder, "legacy_animator", bytes, 0x40);
    // These four objects are not in m_Objects, so TearDown would not destroy them.
    for (Object* o : {static_cast<Object*>(emitter), static_cast<Object*>(readEmitter),
                      static_cast<Object*>(animator), static_cast<Object*>(readAnimator)})
        DestroyObject(o);
}

TEST_F(LegacyParticles, GeneratorsStartFromTheirSeedsAfterEveryLoad)
{
    Rand* generators[] = {&ParticleEmitter::GetEmissionRandom(), &EllipsoidParticleEmitter::GetPlacementRandom(),
                          &ParticleAnimator::GetForceRandom()};
    const uint32_t first[] = {0x86D46DA7u, 0xB16A1020u, 0x46B51ABDu};
    // SetUp has just reseeded the generators. Without these draws the check below would pass even
    // if the callback did nothing.
    for (Rand* r : generators)
        r->Get();
    GetGlobalCallbacks().afterLoadCleanup.Invoke();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(generators[i]->Get(), first[i]) << i;
}

TEST_F(LegacyParticles, EachParticleTakesElevenPlacementDrawsTwelveWithRandomRotation)
{
    EllipsoidParticleEmitter& emitter = Make();
    for (bool rndRotation : {false, true})
    {
        emitter.GetSettings().rndRotation = rndRotation;
        emitter.GetSettings().rndVelocity = Vector3f(0, 0, 0); // zero extents draw all the same
        LegacyParticleArray list(kMemParticles);
        list.resize_initialized(3);
        // This is a copy of the shared generator, taken before placement, so advancing it leaves
        // the real one alone.
        Rand expected = EllipsoidParticleEmitter::GetPlacementRandom();
        // Three particles make 33 draws, or 36 with random rotation. The count must stay fixed,
        // because one draw more or less shifts every later value of the shared generator.
        for (int i = 0; i < 3 * (rndRotation ? 12 : 11); ++i)
            expected.Get();
        emitter.PlaceNewParticles(list, 0, Vector3f(0, 0, 0), Matrix3x3f(Matrix4x4f(Matrix4x4f::kIdentity)), 0.016f);
        // If both generators give the same next value, placement used exactly the expected number
        // of draws.
        EXPECT_EQ(EllipsoidParticleEmitter::GetPlacementRandom().Get(), expected.Get()) << rndRotation;
    }
}

TEST_F(LegacyParticles, ShellPointsLieOnTheSurfaceAtFullRangeAndInsideAtZero)
{
    EllipsoidParticleEmitter& emitter = Make();
    // The three values are the half axes, so a surface point such as (2, 0, 0) gives 4 / 4 = 1 in
    // the sum below.
    emitter.ellipsoid = Vector3f(2, 1, 3);
    emitter.GetSettings().useWorldSpace = false;
    for (float range : {1.0f, 0.0f})
    {
        emitter.minEmitterRange = range;
        LegacyParticleArray list(kMemParticles);
        list.resize_initialized(200);
        emitter.PlaceNewParticles(list, 0, Vector3f(0, 0, 0), Matrix3x3f(Matrix4x4f(Matrix4x4f::kIdentity)), 0.016f);
        int inside = 0;
        for (const LegacyParticle& p : list)
        {
            const float r = p.position.x * p.position.x / 4 + p.position.y * p.position.y +
                            p.position.z * p.position.z / 9;
            if (range == 1.0f)
            {
                EXPECT_NEAR(r, 1.0f, 1e-4f);
            }
            // At range 0 more than half of the 200 points must lie clearly inside, which points
            // kept near the shell would not do.
            inside += r < 0.9f ? 1 : 0;
            EXPECT_EQ(p.color, 0xFFFFFFFFu);
            EXPECT_NEAR(p.size, 0.1f, 1e-7f);
            EXPECT_NEAR(p.startEnergy, 3.0f, 1e-6f);
            // A new particle starts with its energy above startEnergy by the time step plus 0.001.
            // Code that divides the two must therefore accept a ratio slightly over 1, here 3.017
            // / 3, or about 1.006.
            EXPECT_NEAR(p.energy, 3.0f + 0.016f + 0.001f, 1e-5f);
        }
        if (range == 0.0f)
        {
            EXPECT_GT(inside, 100);
        }
    }
}

TEST(LegacyAnimator, ColourKeysDampingAndDeath)
{
    // Lane by lane: half way from black to white, and the alpha lane borrowing across the red-blue lanes.
    EXPECT_EQ(LerpLegacyColor(0x00000000u, 0xFFFFFFFFu, 128), 0x7F7F7F7Fu); // 255 × 128 >> 8
    // Weight 0 must give back the first colour bit for bit, although alpha falls by 255 here while
    // the other lanes rise by 255.
    EXPECT_EQ(LerpLegacyColor(0xFF000000u, 0x00FFFFFFu, 0), 0xFF000000u);

    LegacyAnimatorSettings s;
    s.damping = 0.5f;
    s.colorAnimation[1] = 0xFF000000u;
    s.colorAnimation[2] = 0x00000000u;
    LegacyParticleEmitterInfo info;
    // The bounds start out empty, so afterwards they cover only what the animation step adds.
    info.ResetBounds();
    LegacyParticleArray list(kMemParticles);
    list.resize_initialized(3);
    // After 1 s the energy is 2.5 of 4. Over four key intervals that is t = 2.5 still to go, or
    // 1.5 intervals since birth, which lies between keys 1 and 2.
    list[0].energy = 3.5f, list[0].startEnergy = 4.0f, list[0].velocity = Vector3f(4, 0, 0);
    list[1].energy = 1.0f, list[1].startEnergy = 4.0f; // reaches exactly 0
    list[2].energy = 10.0f, list[2].startEnergy = 10.0f, list[2].position = Vector3f(0, 5, 0);
    // A local generator with a known seed replaces the shared one, so the draws can be counted
    // against a twin.
    Rand forces(2);
    AnimateLegacyParticles(list, info, s, Vector3f(0, 0, 0), 1.0f, forces);
    ASSERT_EQ(list.size(), 2u);
    // The dead one's slot took the last particle.
    EXPECT_EQ(list[1].startEnergy, 10.0f);
    // Damping 0.5 over 1 s halves the speed from 4 to 2. The position also moves by 2, not 4, so
    // the velocity is damped before it is applied.
    EXPECT_FLOAT_EQ(list[0].velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(list[0].position.x, 2.0f);
    // t = 2.5: half way between keys [2] and [1].
    EXPECT_EQ(list[0].color, LerpLegacyColor(0x00000000u, 0xFF000000u, 128));
    // The survivors lie at y = 0 and y = 5. The particle moved into the dead one's slot must
    // therefore have been animated in the same pass.
    EXPECT_EQ(info.boundsMin.y, 0.0f);
    EXPECT_EQ(info.boundsMax.y, 5.0f);
    // Three force draws per survivor, also with no random force.
    Rand expected(2);
    // Two survivors at three draws each make six. The dead particle takes none.
    for (int i = 0; i < 6; ++i)
        expected.Get();
    EXPECT_EQ(forces.Get(), expected.Get());
}

TEST_F(LegacyParticles, AutodestructReadAsTrueKeepsTheArmedState)
{
    EllipsoidParticleEmitter& emitter = Make(true);
    ParticleAnimator& animator = *emitter.GetGameObjectPtr()->QueryComponent<ParticleAnimator>();
    animator.SetAutodestruct(true);
    EXPECT_EQ(animator.GetAutodestructState(), 1);
    LegacyParticleArray list(kMemParticles);
    list.resize_initialized(1);
    // With 5 s of energy the particle outlives the 0.1 s step, so the animator still has a live
    // particle when it returns.
    list[0].energy = list[0].startEnergy = 5.0f;
    LegacyParticleEmitterInfo info;
    animator.UpdateAnimator(list, info, 0.1f);
    EXPECT_EQ(animator.GetAutodestructState(), 2);
    // Switching it on again must not drop state 2 back to 1, or a repeated assignment would undo
    // the arming. Only switching it off returns it to 0.
    animator.SetAutodestruct(true);
    EXPECT_EQ(animator.GetAutodestructState(), 2);
    animator.SetAutodestruct(false);
    EXPECT_EQ(animator.GetAutodestructState(), 0);
}

TEST_F(LegacyParticles, TheFrameHookEmitsAndAnimatesInJoinOrder)
{
    EllipsoidParticleEmitter& a = Make(true);
    EllipsoidParticleEmitter& b = Make(true);
    EllipsoidParticleEmitter& c = Make(true);
    const dynamic_array<ParticleEmitter*>& list = ParticleEmitter::GetActiveEmitters();
    // The list is held by reference, so each call sees its current order. Filtering for the three
    // emitters keeps any others in the list from affecting the result.
    auto order = [&] {
        std::vector<ParticleEmitter*> got;
        for (ParticleEmitter* e : list)
            if (e == &a || e == &b || e == &c)
                got.push_back(e);
        return got;
    };
    EXPECT_EQ(order(), (std::vector<ParticleEmitter*>{&a, &b, &c}));
    // Leaving and rejoining puts an emitter at the end of the list. After both toggles b comes
    // behind c, while a and c keep their places.
    b.GetGameObjectPtr()->SetActive(false);
    b.GetGameObjectPtr()->SetActive(true);
    b.SetEmit(false);
    b.SetEmit(true);
    EXPECT_EQ(order(), (std::vector<ParticleEmitter*>{&a, &c, &b}));

    // 50 per second at 0.016 s: nothing in the first frame, one particle in the second. The particle
    // module's initialisation (the player's start-up) installs the frame hook.
    InitializeParticlesModule();
    // Checks that the slot holds the emitters' update before it is called.
    ASSERT_EQ(GetPlayerLoopHooks().m_Slots[kLegacyParticleUpdateSlot], &ParticleEmitter::UpdateAllParticleEmitters);
    // The hook takes its time step from TestFrame, so g_dt decides what this frame emits. The
    // first one only carries 0.8 of a particle.
    CallPlayerLoopHook(kLegacyParticleUpdateSlot);
    EXPECT_EQ(a.GetParticles().size(), 0u);
    CallPlayerLoopHook(kLegacyParticleUpdateSlot);
    EXPECT_EQ(a.GetParticles().size(), 1u);
    // Too short a frame changes nothing.
    g_dt = 0.00005f;
    // Copied before the frame runs. The comparison is exact, because even 0.00005 s of ageing
    // would change a float near 3.
    const float energy = a.GetParticles()[0].energy;
    CallPlayerLoopHook(kLegacyParticleUpdateSlot);
    EXPECT_EQ(a.GetParticles()[0].energy, energy);
}

TEST_F(LegacyParticles, AnEmitterInItsOwnSpaceGivesNoVelocityFromItsMovement)
{
    for (bool world : {false, true})
    {
        EllipsoidParticleEmitter& emitter = Make();
        LegacyEmitterSettings& s = emitter.GetSettings();
        s.useWorldSpace = world;
        s.emitterVelocityScale = 1.0f;
        s.minEmission = s.maxEmission = 1000.0f;
        emitter.ellipsoid = Vector3f(0, 0, 0);
        Transform& t = *emitter.GetGameObjectPtr()->GetTransform();
        g_dt = 0.1f;
        // The first update gives the emitter a position to measure its movement from. 1000 per
        // second × 0.1 s also leaves about 100 particles in the list.
        emitter.UpdateEmitter(0.1f);
        t.SetPosition(Vector3f(1, 0, 0)); // 10 units per second
        const size_t before = emitter.GetParticles().size();
        emitter.UpdateEmitter(0.1f);
        // The count has to grow, so that back() is a particle placed after the move and not one
        // left from the first update.
        ASSERT_GT(emitter.GetParticles().size(), before);
        EXPECT_NEAR(emitter.GetParticles().back().velocity.x, world ? 10.0f : 0.0f, 1e-3f) << world;
    }
}

// The legacy particle renderer: its stored record and consistency check, bounds from the emitter's particles
// and scene registration, and the render node's snapshot.
class LegacyParticleRendererTest : public LegacyParticles
{
protected:
    // An emitter, animator and renderer on one object, with one update of particles.
    ParticleRenderer& MakeWithRenderer(EllipsoidParticleEmitter*& emitter)
    {
        static const char* const kAll[] = {"Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
                                           "ParticleRenderer", nullptr};
        // The particle list is still empty on return. Callers check the empty state first and then
        // run UpdateEmitter(0.1f), which at 200 per second gives about 20 particles.
        GameObject* go = CreateGameObject("LegacyDrawn", kAll);
        m_Objects.push_back(go);
        emitter = go->QueryComponent<EllipsoidParticleEmitter>();
        emitter->GetSettings().minEmission = emitter->GetSettings().maxEmission = 200.0f;
        emitter->GetSettings().rndVelocity = Vector3f(2, 2, 2);
        emitter->GetSettings().worldVelocity = Vector3f(0, 3, 0);
        return *go->QueryComponent<ParticleRenderer>();
    }
};

// The stored renderer record of class version 1: a count of tiles side by side in place of the UV animation.
struct OldLegacyRendererRecord
{
    float cameraVelocityScale = 0.0f;
    int32_t stretch = LegacyParticleRenderMode::Stretch;
    float lengthScale = 3.0f;
    float velocityScale = 0.5f;
    float maxSize = 0.4f;
    int32_t animatedTextureCount = 4;
    // Uses the current class's name, so the old bytes count as a record of that class.
    static const char* GetTypeString() { return "ParticleRenderer"; }
    static constexpr bool MightContainPPtr() { return false; }
    // The same function describes the type tree and writes the bytes, so the two agree on order
    // and names. The names must stay as they were stored, since the reader finds fields by them.
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(cameraVelocityScale, "m_CameraVelocityScale");
        // On reading, this value arrives in renderMode, and the texture count further down arrives
        // in uvAnimation.xTile.
        transfer.Transfer(stretch, "m_StretchParticles");
        transfer.Transfer(lengthScale, "m_LengthScale");
        transfer.Transfer(velocityScale, "m_VelocityScale");
        transfer.Transfer(maxSize, "m_MaxParticleSize");
        transfer.Transfer(animatedTextureCount, "m_AnimatedTextureCount");
    }
};

TEST_F(LegacyParticleRendererTest, ConsistencyOldTileCountAndRecordRoundTrip)
{
    struct Case
    {
        float maxSize;
        int32_t x, y;
        float cycles;
        float wantMaxSize;
        int32_t wantX, wantY;
        float wantCycles;
    };
    // Negative or NaN sizes and cycles become 0, and tile counts below 1 become 1. NaN needs its
    // own rows because it fails every comparison, so a plain "less than 0" test would let it
    // through.
    const Case cases[] = {
        {0.5f, 4, 2, 1.5f, 0.5f, 4, 2, 1.5f},
        {-1.0f, 1, 0, 0.0f, 0.0f, 1, 1, 0.0f},
        {std::nanf(""), -5, 2, -2.0f, 0.0f, 1, 2, 0.0f},
        {0.0f, 2, -7, std::nanf(""), 0.0f, 2, 1, 0.0f},
    };
    ParticleRenderer* r = CreateObjectOfClass<ParticleRenderer>();
    for (const Case& c : cases)
    {
        r->maxParticleSize = c.maxSize;
        r->uvAnimation = LegacyUVAnimation{c.x, c.y, c.cycles};
        r->CheckConsistency();
        EXPECT_EQ(r->maxParticleSize, c.wantMaxSize) << c.x << " " << c.y;
        EXPECT_EQ(r->uvAnimation.xTile, c.wantX);
        EXPECT_EQ(r->uvAnimation.yTile, c.wantY);
        EXPECT_EQ(r->uvAnimation.cycles, c.wantCycles);
    }

    // An older record keeps a count of tiles side by side.
    OldLegacyRendererRecord old;
    ParticleRenderer* fromOld = CreateObjectOfClass<ParticleRenderer>();
    // The old record has no vertical count, so a value other than 1 set beforehand shows that the
    // read leaves the field alone.
    fromOld->uvAnimation.yTile = 3;
    {
        TypeTree tree;
        GenerateTypeTree(old, OldLegacyRendererRecord::GetTypeString(), tree);
        const dynamic_array<uint8_t> oldBytes = particle_tests::WriteStream(old);
        MemoryCacheReader cache(oldBytes);
        // The tree describes the old layout, which lets the reader match the stored fields to the
        // current class. The bytes and the cache must outlive the reader.
        SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, int32_t(oldBytes.size()), &cache);
        fromOld->TransferSafeRead(reader);
        reader.EndReading();
    }
    // AfterLoad builds the rect table from the tile counts: 4 × 3 = 12 rects.
    fromOld->AfterLoad(0);
    EXPECT_EQ(fromOld->renderMode, LegacyParticleRenderMode::Stretch);
    EXPECT_EQ(fromOld->lengthScale, 3.0f);
    EXPECT_EQ(fromOld->uvAnimation.xTile, 4);
    EXPECT_EQ(fromOld->uvAnimation.yTile, 3); // kept
    EXPECT_EQ(fromOld->GetUVRects().size(), 12u);

    // The current record reads back, and its table is rebuilt after the load.
    r->SetDefaults();
    r->renderMode = LegacyParticleRenderMode::SortedBillboard;
    r->uvAnimation = LegacyUVAnimation{4, 2, 2.0f};
    r->cameraVelocityScale = 0.25f;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*r, bytes, kNoTransferInstructionFlags));
    ParticleRenderer* read = CreateObjectOfClass<ParticleRenderer>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*read, bytes, kNoTransferInstructionFlags));
    read->AfterLoad(0);
    EXPECT_EQ(read->renderMode, LegacyParticleRenderMode::SortedBillboard);
    EXPECT_EQ(read->cameraVelocityScale, 0.25f);
    EXPECT_EQ(read->maxParticleSize, 0.25f);
    ASSERT_EQ(read->GetUVRects().size(), 8u);
    EXPECT_EQ(read->GetUVRects()[5].u, 0.25f);
    EXPECT_EQ(read->GetUVRects()[5].v, 0.0f);
    particle_tests::WriteCorpusEntries(std::getenv("TORVO_PARTICLE_RENDERER_CORPUS"), "legacy_renderer", bytes, 0x60);

    // A grid far past any texture's use draws the whole texture instead of asking for a huge table.
    read->uvAnimation = LegacyUVAnimation{100000, 100000, 1.0f};
    // 100000 × 100000 is 10 billion, more than a 32-bit int can hold, so the product has to be
    // limited before it can size a table.
    read->RebuildUVRects();
    EXPECT_TRUE(read->GetUVRects().empty());
    EXPECT_EQ(LegacyTotalFrames(8, 2.0f), 16);
    // 8e30 does not fit an int32, and converting it directly would be undefined. The result stops
    // at the largest float below 2^31, which is 2^31 - 128.
    EXPECT_EQ(LegacyTotalFrames(8, 1e30f), 2147483520);
    EXPECT_EQ(LegacyTotalFrames(0, 5.0f), 0);
    for (Object* o : {static_cast<Object*>(r), static_cast<Object*>(fromOld), static_cast<Object*>(read)})
        DestroyObject(o);
}

TEST_F(LegacyParticleRendererTest, RegistrationAndBoundsFollowTheParticles)
{
    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleRenderer& r = MakeWithRenderer(emitter);
    // Scene changes are queued and take effect only at a flush, so the scene state is read after
    // one.
    Renderer::FlushPendingSceneUpdates(false);
    EXPECT_FALSE(r.IsInScene()); // no particles yet

    emitter->UpdateEmitter(0.1f);
    ASSERT_GT(emitter->GetParticles().size(), 5u);
    // The emitter's update queues the renderer; the flush puts it into the scene with its bounds.
    EXPECT_TRUE(r.IsPendingSceneUpdate());
    Renderer::FlushPendingSceneUpdates(false);
    EXPECT_TRUE(r.IsInScene());

    const LegacyParticleEmitterInfo& info = emitter->GetInfo();
    // Half the diagonal of a unit square. A quad of size s turned to any angle reaches at most s ×
    // 0.7071 from its centre.
    const float margin = info.maxParticleSize * 0.70710677f;
    // Assigning renderMode alone does not announce a new box, so the lambda marks the bounds as
    // changed before it reads them.
    auto bounds = [&](int32_t mode) {
        r.renderMode = mode;
        r.MarkBoundsChanged();
        return r.GetWorldAABB();
    };
    const AABB forward = bounds(LegacyParticleRenderMode::ForwardStretch);
    EXPECT_NEAR(forward.GetMin().y, info.boundsMin.y - margin, 1e-5f);
    EXPECT_NEAR(forward.GetMax().y, info.boundsMax.y + margin, 1e-5f);
    const AABB stretched = bounds(LegacyParticleRenderMode::Stretch);
    // Every tail lies in the stretched box, and the particles rise, so the tails reach below the positions.
    for (const LegacyParticle& p : emitter->GetParticles())
    {
        // The tail's length is speed × velocityScale + lengthScale × size, and k is that length
        // divided by the speed. With speed 3, scales 0.5 and 3 and size 0.1, k = 0.6 and the tail
        // is 1.8 long. The speed must not be zero, which the upward velocity of 3 against a random
        // part of 2 ensures.
        const float k = r.velocityScale + r.lengthScale * p.size / Magnitude(p.velocity);
        const Vector3f tail = p.position - p.velocity * k;
        EXPECT_GE(tail.y, stretched.GetMin().y - 1e-4f);
        EXPECT_LE(tail.x, stretched.GetMax().x + 1e-4f);
    }
    EXPECT_LT(stretched.GetMin().y, forward.GetMin().y - 0.1f);

    // No particles: out of the scene, zero bounds.
    emitter->ClearParticles();
    // The renderer is queued again, and the next flush finds it without particles and takes it out
    // of the scene.
    r.MarkBoundsDirty();
    EXPECT_TRUE(r.IsPendingSceneUpdate());
    EXPECT_TRUE(emitter->GetParticles().empty());
    Renderer::FlushPendingSceneUpdates(false);
    EXPECT_FALSE(r.IsInScene());
    r.MarkBoundsChanged();
    EXPECT_EQ(r.GetWorldAABB().GetExtent(), Vector3f(0, 0, 0));
}

TEST_F(LegacyParticleRendererTest, TheRenderNodeHoldsItsOwnSnapshot)
{
    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleRenderer& r = MakeWithRenderer(emitter);
    r.uvAnimation = LegacyUVAnimation{4, 2, 2.0f};
    // The table does not follow a direct assignment to uvAnimation, so it is rebuilt by hand
    // before the node copies it.
    r.RebuildUVRects();
    r.renderMode = LegacyParticleRenderMode::HorizontalBillboard;
    RenderNodeQueue queue;
    queue.Resize(1);
    RenderNodeArguments arguments;
    // The queue owns the page block, and the arguments only point to it.
    arguments.pageBlock = &queue.AddPageBlock();
    EXPECT_EQ(r.AddAsRenderNode(queue.GetNodes(), arguments), -1); // nothing to draw

    emitter->UpdateEmitter(0.1f);
    // The result is the slot that was filled. It is 0 because the refused call before it used
    // none.
    ASSERT_EQ(r.AddAsRenderNode(queue.GetNodes(), arguments), 0);
    const RenderNode& node = queue[0];
    EXPECT_EQ(node.drawOne, &DrawLegacyParticles);
    // The release function must belong to the data stored in the node, since clearing the queue
    // relies on it to free the copy.
    EXPECT_EQ(node.release, &ReleaseLegacyParticleNodeData);
    const auto* data = static_cast<const LegacyParticleRenderNodeData*>(node.nodeData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->particleCount, int32_t(emitter->GetParticles().size()));
    EXPECT_EQ(data->rectCount, 8);
    // 8 rects × 2 cycles.
    EXPECT_EQ(data->totalFrames, 16);
    EXPECT_EQ(data->renderMode, LegacyParticleRenderMode::HorizontalBillboard);
    EXPECT_TRUE(data->worldSpace);
    // The copy is the node's: the emitter may change after the fill.
    const Vector3f first = emitter->GetParticles()[0].position;
    // Clearing the list ends the life of its particles, so the position is copied by value first.
    emitter->ClearParticles();
    EXPECT_EQ(data->particles[0].position, first);
    // Rect 7 is the last tile, row 1 and column 3, so u = 3 × 0.25.
    EXPECT_EQ(data->rects[7].u, 0.75f);
    // Must come after the last use of node and data, as both refer to memory that the queue gives
    // up here.
    queue.Clear(); // the clean-up frees the copy (the leak check would report it otherwise)
}
} // namespace legacy_particle_tests
