// The game's audio manager on the test engine: the refusal rules of plain and attached one-shots, the
// named loop object found or created under a parent, stopping a loop, and the level's completion
// sounds, theme-sound stop and delayed sound start, and the carrier target's strike from the sound table.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/audio/AudioManager.h"
#include "game/audio/GameSoundTable.h"
#include "game/audio/IdleBlinker.h"
#include "game/audio/SoundComponents.h"
#include "game/audio/SoundEffectPlayer.h"
#include "game/audio/VolumeFader.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/RandomStreams.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/level/LevelManager.h"
#include "game/level/creatures/Bird.h"
#include "game/level/LoadingSpinner.h"
#include "game/level/props/CarrierTarget.h"
#include "game/ui/GameData.h"
#include "game/ui/RewardMachineParts.h"
#include "game/ui/RewardMachineScreen.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/parts/BasePart.h"

namespace
{
using namespace TorvoEngine;
using icall::Id;
using icall::Register;

// The last local position written to each game object, keyed by its native side. The body
// installed in SetUp fills it, and SetUp empties it before each test.
std::map<gametest::NativeObject*, Vector3> g_localPositions;

// The parent is kept as a handle to the parent's game object, not to its transform, and 0 stands
// for no parent. IsChildOf resolves the same handle, so the two must agree on this form.
void SetParentOf(Transform* child, Transform* parent)
{
    gametest::NativeOf(child->get_gameObject())->parent =
        parent == nullptr ? 0 : rt::GCHandleNew(parent->get_gameObject());
}

// Each call makes a new managed clip, but they share the one static native object. Tests must
// therefore tell clips apart by the managed pointer and not by anything recorded per native
// object.
AudioClip* NewClip()
{
    static gametest::NativeObject native;
    auto* clip = static_cast<AudioClip*>(rt::ObjectNew(rt::ClassOf<AudioClip>()));
    clip->m_NativePtr = &native;
    return clip;
}

// The common ground of the tests: a manager in s_instance, a parent object and a prefab named
// "Theme", on an engine whose clone and parent calls record what they did in the native objects.
// Plain game objects are made by creating a GameAudioManager and taking its object; those further
// managers are never put in s_instance and serve only as something to hang sounds on.
class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_localPositions.clear();
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](Transform* t, Vector3* v) { g_localPositions[gametest::NativeOf(t->get_gameObject())] = *v; });
        // A clone with a parent is built from the plain instantiate call, at the origin and
        // without rotation, and is parented afterwards. A test that replaces the inner instantiate
        // call thus changes what both kinds of clone look like.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingleWithParent>(
            [](Object* original, Transform* parent, bool) -> Object*
            {
                Object* clone =
                    Object::Internal_InstantiateSingle(original, Vector3{}, Quaternion{0, 0, 0, 1});
                SetParentOf(rt::As<GameObject>(clone)->get_transform(), parent);
                return clone;
            });
        gametest::ReplaceBody<Id::Transform_SetParent>([](Transform* self, Transform* parent, bool)
                                                       { SetParentOf(self, parent); });
        // The search looks at direct children only and answers the first match, or null. Names are
        // compared as UTF-8 text, because two managed strings with the same characters can be
        // different objects.
        gametest::ReplaceBody<Id::Transform_Find>(
            [](Transform* self, rt::String* name) -> Transform*
            {
                for (int32_t i = 0; i < self->get_childCount(); ++i)
                    if (Transform* child = self->GetChild(i);
                        rt::StringToUtf8(child->get_gameObject()->get_name()) == rt::StringToUtf8(name))
                        return child;
                return nullptr;
            });
        m_audio = gametest::Create<GameAudioManager>();
        GameAudioManager::s_instance = m_audio;
        m_parent = gametest::Create<GameAudioManager>()->get_gameObject();
        m_prefab = gametest::Create<GameAudioManager>()->get_gameObject();
        m_prefab->set_name(rt::StringNew("Theme"));
    }
    void TearDown() override
    {
        // The static outlives the fixture and would leave the next test with a manager of the
        // engine that is reset here. PutBackBodies undoes the replaced engine calls, those of
        // derived fixtures and of single tests included, so they need no clean-up of their own for
        // them.
        GameAudioManager::s_instance = nullptr;
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    static std::string NameOf(Object* object) { return rt::StringToUtf8(object->get_name()); }
    // True for the direct parent only; a grandparent does not count. A handle of 0 is turned away
    // before it is resolved.
    bool IsChildOf(GameObject* child, GameObject* parent)
    {
        const uint32_t handle = gametest::NativeOf(child)->parent;
        return handle != 0 && rt::GCHandleGetTarget(handle) == parent;
    }

    GameAudioManager* m_audio = nullptr;
    GameObject* m_parent = nullptr;
    GameObject* m_prefab = nullptr;
};

// Goes through the refusals in turn and then fills the pool of 20. The pool counts sounds, not
// distinct clips, so the same clip can take all twenty slots. One step of the coroutines ends the
// twenty waits together and empties the count.
TEST_F(AudioManagerTest, PlainOneShotsAreRefusedWhileInactiveMutedOrAtTwentyUntilReaped)
{
    AudioClip* clip = NewClip();
    m_audio->get_gameObject()->SetActive(false);
    EXPECT_FALSE(m_audio->Play(clip)) << "an inactive manager";
    m_audio->get_gameObject()->SetActive(true);
    m_audio->m_muted = true;
    EXPECT_FALSE(m_audio->Play(clip)) << "muted";
    m_audio->m_muted = false;
    // The list is null here, not empty: it comes into being with the first accepted sound. Other
    // tests rely on this and test m_played against null before they ask for its count.
    EXPECT_EQ(m_audio->m_played, nullptr) << "refused sounds are not recorded";

    for (int i = 0; i < GameAudioManager::kMaxLiveSources; ++i)
        EXPECT_TRUE(m_audio->Play(clip)) << i;
    EXPECT_FALSE(m_audio->Play(clip)) << "the twenty-first while twenty are counted";
    EXPECT_EQ(m_audio->m_played->get_Count(), GameAudioManager::kMaxLiveSources);
    EXPECT_EQ(gametest::Engine().oneShots.size(), size_t(GameAudioManager::kMaxLiveSources))
        << "each accepted one-shot plays through the manager's source";
    EXPECT_TRUE(Object::op_Implicit(m_audio->GetComponent<AudioSource>()));
    // The reaping step after the clip's length uncounts them.
    gametest::StepCoroutines();
    EXPECT_EQ(m_audio->get_OneShotCount(), 0);
    EXPECT_TRUE(m_audio->Play(clip));
}

// Shows that the pool of attached sounds is counted by list entries, not by living objects:
// destroying a clone frees nothing until the reaping cycle has taken its entry out.
TEST_F(AudioManagerTest, AttachedOneShotsRideOnTheParentAndIgnoreMuting)
{
    m_audio->m_muted = true;
    GameObject* clone = m_audio->SpawnOneShotAttached(m_prefab, m_parent->get_transform());
    ASSERT_NE(clone, nullptr) << "muting refuses only plain one-shots";
    EXPECT_NE(clone, m_prefab);
    EXPECT_TRUE(IsChildOf(clone, m_parent));
    EXPECT_EQ(NameOf(clone), std::string(GameAudioManager::kOneShotPrefix) + "Theme");
    EXPECT_EQ(g_localPositions[gametest::NativeOf(clone)].x, 0.0f);
    ASSERT_EQ(g_localPositions.count(gametest::NativeOf(clone)), 1u) << "placed at local zero";

    // Starts at 1 because the clone above already holds a slot: 1 + 19 gives the full 20, and the
    // next request is refused.
    for (int i = 1; i < GameAudioManager::kMaxLiveSources; ++i)
        ASSERT_NE(m_audio->SpawnOneShotAttached(m_prefab, m_parent->get_transform()), nullptr) << i;
    EXPECT_EQ(m_audio->SpawnOneShotAttached(m_prefab, m_parent->get_transform()), nullptr) << "twenty alive";
    gametest::Destroy(clone);
    EXPECT_EQ(m_audio->SpawnOneShotAttached(m_prefab, m_parent->get_transform()), nullptr)
        << "a destroyed one stays listed until the reaping cycle drops it";
    // The cycle's second frame drops the first destroyed placed sound; the cycle is 11 frames long.
    m_audio->ReapAndUpdate();
    EXPECT_EQ(m_audio->get_PositionedCount(), GameAudioManager::kMaxLiveSources);
    m_audio->ReapAndUpdate();
    EXPECT_EQ(m_audio->get_PositionedCount(), GameAudioManager::kMaxLiveSources - 1);
    EXPECT_NE(m_audio->SpawnOneShotAttached(m_prefab, m_parent->get_transform()), nullptr)
        << "a destroyed one no longer counts once reaped";

    m_audio->get_gameObject()->SetActive(false);
    gametest::Destroy(m_audio->m_positionedSources->get_Item(0));
    EXPECT_EQ(m_audio->SpawnOneShotAttached(m_prefab, m_parent->get_transform()), nullptr) << "inactive";
}

TEST_F(AudioManagerTest, TheReapingCycleDropsOneDestroyedEntryPerListEvery11Frames)
{
    std::vector<GameObject*> loops;
    for (int i = 0; i < 3; ++i)
    {
        // Each loop gets a parent of its own. The same prefab under the same parent would find the
        // loop object already there and return it, and the list would hold one entry instead of
        // three.
        auto* parent = gametest::Create<GameAudioManager>()->get_gameObject();
        loops.push_back(m_audio->GetOrCreateSourceObject(m_prefab, parent->get_transform()));
    }
    for (GameObject* loop : loops)
        gametest::Destroy(loop);
    // Frame 1 of the cycle drops one; the other ten frames drop none; the next cycle one more.
    std::vector<int32_t> counts;
    for (int frame = 0; frame < 2 * GameAudioManager::kReapCycle; ++frame)
    {
        m_audio->ReapAndUpdate();
        counts.push_back(m_audio->m_loopSources->get_Count());
    }
    // With a cycle of 11 frames these are the 1st, 11th and 12th frames. Three destroyed loops
    // become 2 on the first frame, stay 2 to the end of the cycle, and become 1 on the first frame
    // of the next.
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[GameAudioManager::kReapCycle - 1], 2);
    EXPECT_EQ(counts[GameAudioManager::kReapCycle], 1);
    // Suspended, nothing happens.
    m_audio->set_UpdatesSuspended(true);
    // One destroyed entry is still listed, and 22 frames hold two full cycles, so a manager that
    // went on reaping would have reached 0 by now.
    for (int frame = 0; frame < 2 * GameAudioManager::kReapCycle; ++frame)
        m_audio->ReapAndUpdate();
    EXPECT_EQ(m_audio->m_loopSources->get_Count(), 1);
}

TEST_F(AudioManagerTest, ALevelSetUpStopsAndMutesThePlacedSoundsStillListed)
{
    // The replaced bodies capture nothing, so what they record has to live in a static or at file
    // level. A static local keeps its contents between runs of the test, which is why it is
    // cleared on the next line.
    static std::map<gametest::NativeObject*, std::pair<bool, bool>> s_state; // muted, stopped
    s_state.clear();
    gametest::ReplaceBody<Id::AudioSource_set_mute>([](AudioSource* s, bool m)
                                                    { s_state[gametest::NativeOf(s)].first = m; });
    gametest::ReplaceBody<Id::AudioSource_Stop>([](AudioSource* s)
                                                { s_state[gametest::NativeOf(s)].second = true; });
    GameObject* placed = m_audio->SpawnOneShotAttached(m_prefab, m_parent->get_transform());
    ASSERT_NE(placed, nullptr);
    // The source is added after the sound was spawned, so the mute and the stop recorded for it
    // can come only from the level's event and not from the spawning.
    AudioSource* source = placed->AddComponent<AudioSource>(); // the clone's source
    // The handler is kept in a variable because the same one must be handed to RemoveListener at
    // the end; the event bus would otherwise still hold a listener bound to this test's manager.
    auto* handler = EventManager::Handler<FlowModeChangedEvent, &GameAudioManager::OnLevelLoaded>(m_audio);
    EventManager::AddListener<FlowModeChangedEvent>(handler);
    EventManager::Send<FlowModeChangedEvent>(FlowModeChangedEvent{4});
    EXPECT_TRUE(s_state[gametest::NativeOf(source)].first) << "muted";
    EXPECT_TRUE(s_state[gametest::NativeOf(source)].second) << "stopped";
    EXPECT_EQ(m_audio->get_PositionedCount(), 1) << "listed until reaped";
    EventManager::RemoveListener<FlowModeChangedEvent>(handler);
}

// Merged loops: emitters at their owners, one voice under the dominant one.
std::map<gametest::NativeObject*, float> g_mergedVolumes;
// Whether each source plays, as the replaced Play and Stop leave it. A source never started has no
// entry and reads as false.
std::map<gametest::NativeObject*, bool> g_loopPlaying;
// The object answered for a tag lookup, whatever the tag. It acts as the listener, and the
// distances of the emitters are measured from it at x = 0, so an emitter's x is also its distance.
GameObject* g_ears = nullptr;

// Gives sources a volume and a playing flag that hold what is written to them, so that the merged
// loop's choice of emitter and its volume can be computed by hand. It replaces the clone calls of
// the base fixture with ones whose clones carry an audio source.
class TrackedLoops : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        g_mergedVolumes.clear();
        g_loopPlaying.clear();
        gametest::ReplaceBody<Id::AudioSource_get_volume>(
            [](AudioSource* s) -> float
            {
                // A source without an entry reads as full volume, 1. The lookup uses find so that
                // asking does not add an entry of 0.
                auto found = g_mergedVolumes.find(gametest::NativeOf(s));
                return found != g_mergedVolumes.end() ? found->second : 1.0f;
            });
        gametest::ReplaceBody<Id::AudioSource_set_volume>([](AudioSource* s, float v)
                                                          { g_mergedVolumes[gametest::NativeOf(s)] = v; });
        gametest::ReplaceBody<Id::AudioSource_get_isPlaying>(
            [](AudioSource* s) -> bool { return g_loopPlaying[gametest::NativeOf(s)]; });
        gametest::ReplaceBody<Id::AudioSource_Play>([](AudioSource* s, uint64_t)
                                                    { g_loopPlaying[gametest::NativeOf(s)] = true; });
        gametest::ReplaceBody<Id::AudioSource_Stop>([](AudioSource* s)
                                                    { g_loopPlaying[gametest::NativeOf(s)] = false; });
        // Loop and mute flags are dropped, as these tests look only at volume, playing state and
        // parent.
        gametest::ReplaceBody<Id::AudioSource_set_loop>([](AudioSource*, bool) {});
        gametest::ReplaceBody<Id::AudioSource_set_mute>([](AudioSource*, bool) {});
        // Clones carry an audio source with the prefab's volume.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](Object* original) -> Object*
            {
                // The original must already have an audio source, since its volume is looked up
                // through that component. The clone starts with a copy of the volume, and a later
                // change on the prefab does not reach it.
                auto* clone = rt::NewObject<GameObject>(original->get_name());
                auto* source = clone->AddComponent<AudioSource>();
                g_mergedVolumes[gametest::NativeOf(source)] = g_mergedVolumes[gametest::NativeOf(
                    rt::As<GameObject>(original)->GetComponent<AudioSource>())];
                return clone;
            });
        // Takes the place of the base fixture's body and goes through the plain clone above, so a
        // parented clone has its source and volume as well.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingleWithParent>(
            [](Object* original, Transform* parent, bool) -> Object*
            {
                Object* clone = Object::Internal_CloneSingle(original);
                SetParentOf(rt::As<GameObject>(clone)->get_transform(), parent);
                return clone;
            });
        g_ears = gametest::Create<GameAudioManager>()->get_gameObject();
        gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>([](rt::String*) -> GameObject*
                                                                    { return g_ears; });
        // This volume of 0.4 is the base of the ceiling worked out further down: 0.4 x 1.75 = 0.7.
        g_mergedVolumes[gametest::NativeOf(m_prefab->AddComponent<AudioSource>())] = 0.4f;
    }
    // An owner at x with its emitter at the given volume.
    GameObject* Emitter(float x, float volume)
    {
        auto* owner = gametest::Create<GameAudioManager>()->get_gameObject();
        gametest::NativeOf(owner)->position = Vector3{x, 0, 0};
        // PlayTracked returns the silent marker under the owner, not the object that sounds. The
        // audible voice belongs to the merged loop and is reached through m_trackedSounds.
        GameObject* emitter = m_audio->PlayTracked(m_prefab, owner->get_transform());
        // Position and volume are written only after PlayTracked has returned. What the manager
        // decides inside that call therefore holds for an emitter still at the listener with the
        // prefab's volume; the next ReapAndUpdate is the first to see the values given here.
        gametest::NativeOf(emitter)->position = Vector3{x, 0, 0};
        g_mergedVolumes[gametest::NativeOf(emitter->GetComponent<AudioSource>())] = volume;
        return emitter;
    }
    static float Volume(GameObject* o)
    {
        return g_mergedVolumes[gametest::NativeOf(o->GetComponent<AudioSource>())];
    }
};

// Three emitters of one prefab share a single voice. The test follows that voice through a clamped
// volume, an unclamped one and the loss of its dominant emitter.
TEST_F(TrackedLoops, TheDominantEmitterCarriesTheVoiceAtItsVolumePlusTheOthersShares)
{
    // Scores 1 / 0.75, 2 / 0.75 and 8 / 1.25.
    struct Case
    {
        // The score is distance / (volume + 0.25), and the lowest one wins. The 0.25 keeps a
        // silent emitter from dividing by zero: 2500 / 0.25 = 10000, the score that the test of
        // the stopped voice depends on.
        float distance, volume, score;
    } cases[] = {
        {1.0f, 0.5f, 1.3333333f}, {2.0f, 0.5f, 2.6666667f}, {8.0f, 1.0f, 6.4f}, {2500.0f, 0.0f, 10000.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(TrackedSound::Score(c.distance, c.volume), c.score, 1e-4f) << c.distance;
    // Their scores are 1.33, 2.67 and 6.4. The far one is the loudest, yet the near one dominates.
    GameObject* near = Emitter(1.0f, 0.5f);
    GameObject* middle = Emitter(2.0f, 0.5f);
    GameObject* far = Emitter(8.0f, 1.0f);
    ASSERT_EQ(m_audio->m_trackedSounds->get_Count(), 1) << "one merged loop for the prefab";
    TrackedSound* loop = m_audio->m_trackedSounds->get_Item(0);
    ASSERT_NE(loop->m_voice, nullptr);
    EXPECT_FALSE(near->GetComponent<AudioSource>()->get_enabled()) << "emitters are silent markers";
    m_audio->ReapAndUpdate();
    // The voice hangs under the owner of the dominant emitter, that is the emitter's parent, and
    // not under the emitter itself.
    EXPECT_TRUE(IsChildOf(loop->m_voice, near->get_transform()->get_parent()->get_gameObject()));
    // 0.5 + 0.5 x 2.8 / 5 + 1.0 x 2.8 / 11 = 0.9345, clamped to the ceiling 0.4 x 1.75 = 0.7.
    EXPECT_FLOAT_EQ(Volume(loop->m_voice), 0.7f);
    // Quieter emitters under a louder prefab: no clamp.
    g_mergedVolumes[gametest::NativeOf(m_prefab->GetComponent<AudioSource>())] = 1.0f;
    // The scores become 1 / 0.45 = 2.22, 2 / 0.45 = 4.44 and 8 / 0.65 = 12.3, so the near emitter
    // stays dominant. The sum is 0.2 + 0.112 + 0.1018 = 0.4138, which lies below even the earlier
    // ceiling of 0.7.
    for (auto [emitter, volume] : {std::pair{near, 0.2f}, std::pair{middle, 0.2f}, std::pair{far, 0.4f}})
        g_mergedVolumes[gametest::NativeOf(emitter->GetComponent<AudioSource>())] = volume;
    m_audio->ReapAndUpdate();
    EXPECT_NEAR(Volume(loop->m_voice), 0.2f + 0.2f * 2.8f / 5.0f + 0.4f * 2.8f / 11.0f, 1e-5f);
    // The near one goes: the voice moves under the middle one.
    m_audio->StopTracked(m_prefab, near);
    // No ReapAndUpdate comes in between: StopTracked itself picks the next emitter. With the near
    // one gone the lowest score is the middle one's 4.44 against 12.3.
    EXPECT_TRUE(IsChildOf(loop->m_voice, middle->get_transform()->get_parent()->get_gameObject()));
    (void)far;
}

// Keeps hold of the voice's audio source from the start, so the later checks prove that one and
// the same voice is stopped and started again, not replaced by a new one.
TEST_F(TrackedLoops, NoQualifyingEmitterStopsTheVoice)
{
    // Distance 2500 at volume 0 gives 2500 / 0.25 = 10000, which no longer qualifies. The voice
    // exists all the same, because the emitter was moved out there only after it had been added.
    GameObject* quiet = Emitter(2500.0f, 0.0f);
    TrackedSound* loop = m_audio->m_trackedSounds->get_Item(0);
    ASSERT_NE(loop->m_voice, nullptr) << "made while the new emitter sat at the listener";
    AudioSource* voice = loop->m_voice->GetComponent<AudioSource>();
    EXPECT_TRUE(voice->get_isPlaying());
    m_audio->ReapAndUpdate();
    EXPECT_FALSE(voice->get_isPlaying()) << "a score of 10000 is never dominant: the voice stops";
    EXPECT_TRUE(Object::op_Implicit(loop->m_voice)) << "stopped, not destroyed";
    // Its score is 3 / (1 + 0.25) = 2.4, so it takes over although the quiet emitter is still
    // registered.
    GameObject* loud = Emitter(3.0f, 1.0f);
    m_audio->ReapAndUpdate();
    EXPECT_TRUE(voice->get_isPlaying()) << "a dominant emitter starts it again";
    EXPECT_TRUE(IsChildOf(loop->m_voice, loud->get_transform()->get_parent()->get_gameObject()));
    (void)quiet;
}

// Runs one table of zones against the same manager. Kind 0 answers to a collider whose object is a
// vehicle part; kinds 1 and 2 are not set off by a plain part, and a stranger sets off nothing.
TEST_F(TrackedLoops, ATriggerZoneLoopsWhileATargetIsInsideAndPlaysAOneShotOtherwise)
{
    static bool s_loop;
    gametest::ReplaceBody<Id::AudioSource_get_loop>([](AudioSource*) -> bool { return s_loop; });
    // The sources report no clip in these cases, so a one-shot is recognised by the growth of
    // m_played and not by the entry it adds.
    gametest::ReplaceBody<Id::AudioSource_get_clip>([](AudioSource*) -> AudioClip* { return nullptr; });
    // The two colliders are of the same type and differ only in the component beside them, a
    // BasePart or not. The zone has to tell them apart by that.
    auto* part = gametest::Create<BasePart>();
    auto* partCollider = static_cast<Collider*>(gametest::AddSibling(part, rt::ClassOf<BoxCollider>()));
    auto* stranger = gametest::Create<GameAudioManager>();
    auto* strangerCollider =
        static_cast<Collider*>(gametest::AddSibling(stranger, rt::ClassOf<BoxCollider>()));
    struct Case
    {
        int32_t kind;
        bool loop;
        Collider* who;
        bool loops, oneShot;
    } cases[] = {{0, true, partCollider, true, false},
                 {0, false, partCollider, false, true},
                 {0, true, strangerCollider, false, false},
                 {1, true, partCollider, false, false}, // a plain part is not the driver
                 {2, true, partCollider, false, false}};
    for (const Case& c : cases)
    {
        s_loop = c.loop;
        // Each row gets a new zone, so no playing state carries over. The manager is shared by the
        // rows, which is why its lists are compared with their counts from before the row.
        auto* zone = gametest::Create<TriggerZoneSound>();
        gametest::AddSibling(zone, rt::ClassOf<BoxCollider>());
        gametest::AddSibling(zone, rt::ClassOf<AudioSource>());
        zone->m_targetKind = c.kind;
        zone->Awake();
        const int32_t loopsBefore = m_audio->m_loopSources->get_Count();
        const size_t shotsBefore = gametest::Engine().oneShots.size();
        const int32_t playedBefore = m_audio->m_played != nullptr ? m_audio->m_played->get_Count() : 0;
        zone->OnTriggerEnter(c.who);
        EXPECT_EQ(m_audio->m_loopSources->get_Count() - loopsBefore, c.loops ? 1 : 0) << c.kind << c.loop;
        const int32_t played = m_audio->m_played != nullptr ? m_audio->m_played->get_Count() : 0;
        EXPECT_EQ(played - playedBefore, c.oneShot ? 1 : 0) << c.kind << c.loop;
        (void)shotsBefore;
        // What follows concerns a zone that loops: a second entry while it plays adds nothing, and
        // the exit stops the source and takes it off the list while the object stays active. An
        // inactive object could not be triggered a second time.
        if (!c.loops)
            continue;
        AudioSource* source = zone->GetComponent<AudioSource>();
        EXPECT_TRUE(source->get_isPlaying());
        zone->OnTriggerEnter(c.who);
        EXPECT_EQ(m_audio->m_loopSources->get_Count() - loopsBefore, 1) << "nothing more while it plays";
        zone->OnTriggerExit(c.who);
        EXPECT_FALSE(source->get_isPlaying());
        EXPECT_TRUE(zone->get_gameObject()->get_activeSelf()) << "stopped in place, the trigger stays on";
        EXPECT_EQ(m_audio->m_loopSources->get_Count(), loopsBefore);
    }
}

// A voice that does not start (no clip, a device that plays nothing) is asked again every update; the
// loop list keeps it once, so the per-frame update neither grows the list nor allocates.
TEST_F(TrackedLoops, AVoiceThatDoesNotStartIsListedOnceHoweverOftenItIsAskedAgain)
{
    // Play does nothing here, so the voice's playing flag is never set and get_isPlaying goes on
    // answering false, as a source that fails to start would.
    gametest::ReplaceBody<Id::AudioSource_Play>([](AudioSource*, uint64_t) {});
    Emitter(1.0f, 0.5f);
    TrackedSound* loop = m_audio->m_trackedSounds->get_Item(0);
    ASSERT_NE(loop->m_voice, nullptr);
    const int32_t listed = m_audio->m_loopSources->get_Count();
    // Twelve updates are one more than the reaping cycle of 11, so the count is held over a whole
    // cycle and into the next.
    for (int frame = 0; frame < 12; ++frame)
        m_audio->ReapAndUpdate();
    EXPECT_EQ(m_audio->m_loopSources->get_Count(), listed);
}

// Follows one loop object from creation through stop to reuse. A stopped loop is not destroyed: it
// stays an inactive child of its parent, and that is what lets the next request find it by name.
TEST_F(AudioManagerTest, TheLoopObjectIsFoundByNameOrCreatedAndStoppedOnce)
{
    GameObject* loop = m_audio->GetOrCreateSourceObject(m_prefab, m_parent->get_transform());
    ASSERT_NE(loop, nullptr);
    EXPECT_NE(loop, m_prefab);
    EXPECT_EQ(NameOf(loop), std::string(GameAudioManager::kLoopPrefix) + "Theme");
    EXPECT_TRUE(IsChildOf(loop, m_parent));
    EXPECT_TRUE(loop->get_activeSelf());
    // The engine's clone count is noted here so that the reuse below can be told from a new clone
    // with the same name.
    const int clones = gametest::Engine().clones;

    m_audio->StopLoop(loop);
    EXPECT_FALSE(loop->get_activeSelf()) << "stopped";
    EXPECT_EQ(m_audio->m_loopSources->get_Count(), 0) << "and forgotten";
    // Stopping is harmless when repeated and with null. The object is no longer listed after the
    // first stop, and StopLoop acts only on what the manager has listed.
    m_audio->StopLoop(loop); // a stopped one is left alone
    m_audio->StopLoop(nullptr);

    EXPECT_EQ(m_audio->GetOrCreateSourceObject(m_prefab, m_parent->get_transform()), loop)
        << "the child of that name is reused";
    EXPECT_EQ(gametest::Engine().clones, clones);
    EXPECT_TRUE(loop->get_activeSelf()) << "and started again";

    GameObject* unlisted = gametest::Create<GameAudioManager>()->get_gameObject();
    m_audio->StopLoop(unlisted);
    EXPECT_TRUE(unlisted->get_activeSelf()) << "an object the manager did not start is left alone";
    // A null prefab is an error and throws a managed exception, unlike the null given to StopLoop,
    // which is ignored.
    EXPECT_THROW(m_audio->GetOrCreateSourceObject(nullptr, m_parent->get_transform()), rt::ManagedException);
}

// The reward machine's sounds go through the manager: a named sound spawns its prefab as a one-shot (a
// name the table lacks, or a machine without a table, only counts), and switching the tier loop stops the
// loop before and starts the tier's loop object under the screen (a tier past the list takes its last).
TEST_F(AudioManagerTest, TheRewardMachinePlaysItsNamedSoundsAndSwitchesItsTierLoop)
{
    auto* screen = gametest::Create<RewardMachineScreen>();
    screen->Ctor();
    // The machine counts the request before it knows whether it can be played: m_soundsPlayed goes
    // up while the manager has spawned nothing.
    screen->PlaySound("lever");
    EXPECT_EQ(screen->m_soundsPlayed, 1);
    EXPECT_EQ(m_audio->get_SpawnedOneShotCount(), 0) << "no sound table";

    auto* sounds = static_cast<MachineSounds*>(gametest::AddSibling(screen, rt::ClassOf<MachineSounds>()));
    // Names and sounds are parallel arrays: the index at which a name is found selects the prefab,
    // so both must have the same length and order.
    sounds->m_names = rt::NewArray<rt::String*>(1);
    (*sounds->m_names)[0] = rt::StringNew("lever");
    sounds->m_sounds = rt::NewArray<GameObject*>(1);
    (*sounds->m_sounds)[0] = m_prefab;
    sounds->m_tierLoops = rt::NewArray<GameObject*>(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        (*sounds->m_tierLoops)[i] = gametest::Create<GameAudioManager>()->get_gameObject();
        (*sounds->m_tierLoops)[i]->set_name(rt::StringNew(("Tier" + std::to_string(i)).c_str()));
    }
    screen->m_sounds = sounds;
    screen->PlaySound("lever");
    screen->PlaySound("unknown");
    EXPECT_EQ(screen->m_soundsPlayed, 3);
    // Of the three requests one spawned a clone: the first had no table and the last named a sound
    // that the table lacks.
    ASSERT_EQ(m_audio->get_SpawnedOneShotCount(), 1);
    EXPECT_EQ(NameOf(m_audio->m_spawnedOneShots->get_Item(0)),
              std::string(GameAudioManager::kOneShotPrefix) + "Theme");

    screen->SetTierLoopSound(0);
    GameObject* idle = screen->m_loopSoundObject;
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(NameOf(idle), std::string(GameAudioManager::kLoopPrefix) + "Tier0");
    EXPECT_TRUE(IsChildOf(idle, screen->get_gameObject()));
    // The list holds two loops, so tier 3 falls back to index 1, the last. m_loopSound still
    // records the 3 that was asked for, not the index used.
    screen->SetTierLoopSound(3);
    GameObject* top = screen->m_loopSoundObject;
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(NameOf(top), std::string(GameAudioManager::kLoopPrefix) + "Tier1") << "the list's last";
    EXPECT_FALSE(idle->get_activeSelf()) << "the loop before stopped";
    EXPECT_TRUE(top->get_activeSelf());
    EXPECT_EQ(screen->m_loopSound, 3);
}

// Start effects: at start the object's sound plays through the manager once (an object without a clip,
// animation or particles plays nothing).
TEST_F(AudioManagerTest, StartEffectsPlayTheirSoundThroughTheManagerAtStart)
{
    // An object with nothing set reaches the manager not at all: m_played would no longer be null
    // if even one sound had been accepted.
    auto* quiet = gametest::Create<StartEffects>();
    quiet->Ctor();
    quiet->Start();
    EXPECT_EQ(m_audio->m_played, nullptr);
    auto* effects = gametest::Create<StartEffects>();
    effects->Ctor();
    AudioClip* clip = NewClip();
    effects->m_sound = clip;
    effects->Start();
    ASSERT_NE(m_audio->m_played, nullptr);
    ASSERT_EQ(m_audio->m_played->get_Count(), 1);
    EXPECT_EQ(m_audio->m_played->get_Item(0), clip);
}

// The counter's ticks play the sound-effect player's counter clip, one a tick; without a clip they are
// silent but still counted.
TEST_F(AudioManagerTest, TheCounterTicksPlayTheSoundEffectPlayersCounterClip)
{
    // The player has no counter clip yet, so this first tick counts but is not played.
    auto* player = gametest::Create<SoundEffectPlayer>();
    player->PlayCounterSound(player->get_gameObject(), 1, 0.0f);
    EXPECT_EQ(m_audio->m_played, nullptr);
    AudioClip* clip = NewClip();
    player->m_counterSound = clip;
    player->PlayCounterSound(player->get_gameObject(), 2, 0.1f);
    player->PlayCounterSound(player->get_gameObject(), 3, 0.2f);
    ASSERT_NE(m_audio->m_played, nullptr);
    EXPECT_EQ(m_audio->m_played->get_Count(), 2);
    // Three calls were counted against two sounds played, and m_lastCount holds the count given to
    // the latest call, 3.
    EXPECT_EQ(player->m_counterSounds, 3);
    EXPECT_EQ(player->m_lastCount, 3);
}

// The effect set's entries play by id at a position, sized by the value, under the player; an id past
// the set or an empty entry plays nothing. A burst of a given prefab spawns around the player itself.
TEST_F(AudioManagerTest, TheSoundEffectPlayersEffectsPlayByIdAndItsBurstsByPrefab)
{
    // Covers the two ways an effect is chosen: by an id into the player's set, or by a prefab
    // handed in. Both answer with what was spawned, the copy or the number of copies, so a caller
    // can tell that nothing was made.
    gametest::ReplaceBody<Id::Object_Destroy>([](Object*, float) {}); // the copies stay to be seen
    static std::map<gametest::NativeObject*, float> scales;
    // Only x of the scale is recorded, which is enough to see that the value 1.3 given to
    // PlayEffectAt arrives as the copy's size.
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
        [](Transform* t, Vector3* v) { scales[gametest::NativeOf(t->get_gameObject())] = v->x; });
    auto* player = gametest::Create<SoundEffectPlayer>();
    player->Ctor();
    EXPECT_EQ(player->PlayEffectAt(0, Vector3{}, 1.0f), nullptr) << "no effect set";
    player->m_effects = rt::NewObject<rt::List<GameObject*>>();
    GameObject* spark = gametest::Create<SoundEffectPlayer>()->get_gameObject();
    player->m_effects->Add(spark);
    player->m_effects->Add(nullptr);
    // The set has two entries, a prefab at 0 and null at 1. The ids cover a negative one, the
    // valid one, the empty entry and the first id past the end.
    const struct
    {
        int32_t id;
        bool plays;
    } cases[] = {{-1, false}, {0, true}, {1, false}, {2, false}};
    for (const auto& c : cases)
    {
        GameObject* copy = player->PlayEffectAt(c.id, Vector3{1.0f, 2.0f, 0.0f}, 1.3f);
        ASSERT_EQ(copy != nullptr, c.plays) << c.id;
        if (copy == nullptr)
            continue;
        EXPECT_TRUE(IsChildOf(copy, player->get_gameObject()));
        EXPECT_FLOAT_EQ(scales[gametest::NativeOf(copy)], 1.3f);
        EXPECT_TRUE(copy->get_activeSelf());
    }
    // Draws answer their lower bound, which makes the burst's placement the same on each run.
    gametest::ReplaceBody<Id::Random_Range>([](float lo, float) -> float { return lo; });
    EXPECT_EQ(player->PlayBurst(nullptr, 3), 0);
    EXPECT_EQ(player->PlayBurst(spark, 4), 4);
    // The null prefab added 0 and the burst of the spark 4, so the total equals the second call's
    // answer.
    EXPECT_EQ(player->m_burstSpawned, 4);
}

// The level's sounds in three steps: both completion clips in order, the theme swap with and
// without a level controller, and the stop of the theme. The theme is an ordinary loop object
// under the level, so stopping it deactivates it.
TEST_F(AudioManagerTest, TheLevelPlaysItsCompletionSoundsAndSwapsItsThemeAfterTheDelay)
{
    auto* data = gametest::Create<GameData>();
    data->m_completionSoundA = NewClip();
    data->m_completionSoundB = NewClip();
    GameBehaviour::s_gameData = data;
    auto* level = gametest::Create<LevelManager>();
    level->PlayCompletionSounds();
    ASSERT_NE(m_audio->m_played, nullptr);
    ASSERT_EQ(m_audio->m_played->get_Count(), 2);
    EXPECT_EQ(m_audio->m_played->get_Item(0), data->m_completionSoundA);
    EXPECT_EQ(m_audio->m_played->get_Item(1), data->m_completionSoundB);

    GameObject* old = m_audio->GetOrCreateSourceObject(m_prefab, level->get_transform());
    level->m_themeSound = old;
    GameObject* next = gametest::Create<GameAudioManager>()->get_gameObject();
    next->set_name(rt::StringNew("Jingle"));

    // Without a level controller the delayed start does nothing after its wait.
    level->StartDelayedSound(2.5f, next);
    gametest::StepCoroutines();
    EXPECT_EQ(level->m_themeSound, old);
    EXPECT_TRUE(old->get_activeSelf());

    // The level serves as its own controller here, and the same call now has an effect. The old
    // theme goes on until the wait is over, then is stopped and replaced by a loop of the new
    // prefab under the level.
    GameBehaviour::s_levelController = level;
    level->StartDelayedSound(2.5f, next);
    EXPECT_EQ(level->m_themeSound, old) << "the first step only waits";
    gametest::StepCoroutines();
    EXPECT_FALSE(old->get_activeSelf()) << "the old theme is stopped";
    ASSERT_NE(level->m_themeSound, old);
    EXPECT_EQ(NameOf(level->m_themeSound), std::string(GameAudioManager::kLoopPrefix) + "Jingle");
    EXPECT_TRUE(IsChildOf(level->m_themeSound, level->get_gameObject()));

    level->StopThemeSound();
    // StopThemeSound keeps its reference to the stopped object, so m_themeSound can still be read
    // here. It also means that the reference may point to a destroyed object later, the case tried
    // next.
    EXPECT_FALSE(level->m_themeSound->get_activeSelf());
    gametest::Destroy(level->m_themeSound);
    level->StopThemeSound(); // a destroyed theme sound is left alone
    // The base TearDown clears only the manager's instance. These two statics are put back here,
    // or the next test would find this test's level and data.
    GameBehaviour::s_levelController = nullptr;
    GameBehaviour::s_gameData = nullptr;
}
} // namespace

namespace
{
// The index that an integer draw answers, whatever range was asked for. A test must therefore keep
// it inside the list it picks from.
int32_t g_pick = 0;

// Adds a list of two sounds, "Theme" at index 0 and "Crash" at index 1, with the pick under the
// test's control. Both entries are needed to show that the throttle goes by the first one and not
// by the one picked.
class PlacedSoundTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        g_pick = 0;
        gametest::ReplaceBody<Id::Random_RandomRangeInt>([](int32_t, int32_t) -> int32_t { return g_pick; });
        m_second = gametest::Create<GameAudioManager>()->get_gameObject();
        m_second->set_name(rt::StringNew("Crash"));
        m_list = rt::NewList<GameObject*>();
        m_list->Add(m_prefab);
        m_list->Add(m_second);
    }
    GameObject* m_second = nullptr;
    rt::List<GameObject*>* m_list = nullptr;
};

// The throttle of a random pick asks with the list's first entry, whichever entry is then picked: the
// list plays again only strictly more than 0.15 s of real time after its last accepted start.
TEST_F(PlacedSoundTest, ARandomPickPlaysUnderTheManagerUnlessItsListStartedWithinAGuardOfRealTime)
{
    auto& engine = gametest::Engine();
    engine.realtime = 10.0f;
    // Index 1 picks "Crash", which the name of the clone confirms, while the throttle notes the
    // start under "Theme", the first entry of the list.
    g_pick = 1;
    GameObject* first = m_audio->SpawnRandomAt(m_list, Vector3{3, 4, 0});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(NameOf(first), std::string(GameAudioManager::kOneShotPrefix) + "Crash");
    EXPECT_TRUE(IsChildOf(first, m_audio->get_gameObject()));
    EXPECT_EQ(m_audio->GetSourceVolume(first), 1.0f);
    m_audio->SetSourceVolume(first, 0.125f);
    EXPECT_EQ(m_audio->GetSourceVolume(first), 0.125f);

    auto* other = rt::NewList<GameObject*>();
    other->Add(m_second);
    // The rows build on each other, since an accepted start moves the guard and a refused one does
    // not. The start at 10.0 blocks the list up to 10.15; had the refusal at 10.15 counted as a
    // start, 10.16 would be refused as well. The start at 10.16 then blocks 10.2. The third row's
    // list begins with "Crash", which was played at 10.0 but only as a pick, so it is free.
    const struct
    {
        float at;
        int32_t pick;
        rt::List<GameObject*>* list;
        bool plays;
        const char* why;
    } cases[] = {
        {10.1f, 1, m_list, false, "0.1 s later"},
        {10.1f, 0, m_list, false, "another entry of the same list"},
        {10.1f, 0, other, true, "a list whose first entry is another sound"},
        {10.15f, 1, m_list, false, "exactly 0.15 s later"},
        {10.16f, 0, m_list, true, "0.16 s later"},
        {10.2f, 0, m_list, false, "0.04 s after that start"},
    };
    for (const auto& c : cases)
    {
        engine.realtime = c.at;
        g_pick = c.pick;
        EXPECT_EQ(m_audio->SpawnRandomAt(c.list, Vector3{}) != nullptr, c.plays) << c.why;
    }
    // Far enough from the last start to be outside the guard, so the first attached pick is
    // accepted and the second, at the same moment, is not.
    engine.realtime = 20.0f;
    EXPECT_NE(m_audio->SpawnRandomAttached(m_list, m_parent->get_transform()), nullptr);
    EXPECT_EQ(m_audio->SpawnRandomAttached(m_list, m_parent->get_transform()), nullptr)
        << "the attached pick shares the throttle";
    // A null list and an empty one answer null without a draw being used as an index.
    EXPECT_EQ(m_audio->SpawnRandomAt(nullptr, Vector3{}), nullptr);
    EXPECT_EQ(m_audio->SpawnRandomAt(rt::NewList<GameObject*>(), Vector3{}), nullptr);
}

TEST_F(PlacedSoundTest, PlacedSoundsIgnoreMutingAreRefusedInactiveOrAtTwentyAliveAndGoAfterTheirTime)
{
    m_audio->m_muted = true;
    EXPECT_NE(m_audio->SpawnAudioSourceAt(m_prefab, Vector3{}), nullptr)
        << "muting refuses only plain one-shots";
    m_audio->m_muted = false;
    m_audio->get_gameObject()->SetActive(false);
    EXPECT_EQ(m_audio->SpawnAudioSourceAt(m_prefab, Vector3{}), nullptr) << "inactive";
    m_audio->get_gameObject()->SetActive(true);
    // The sound accepted while muted already holds a slot, so 19 more fill the pool of 20.
    for (int i = 1; i < GameAudioManager::kMaxLiveSources; ++i)
        ASSERT_NE(m_audio->SpawnAudioSourceAt(m_prefab, Vector3{}), nullptr) << i;
    EXPECT_EQ(m_audio->SpawnAudioSourceAt(m_prefab, Vector3{}), nullptr) << "twenty alive";
    EXPECT_EQ(m_audio->SpawnOneShotAttached(m_prefab, m_parent->get_transform()), nullptr)
        << "attached sounds count in the same pool";
    // Kept to show that a sound whose time is over is destroyed and not merely taken off the list.
    GameObject* kept = m_audio->m_positionedSources->get_Item(3);
    // Their time over, they leave the pool and go.
    gametest::StepCoroutines();
    EXPECT_EQ(m_audio->get_PositionedCount(), 0);
    EXPECT_FALSE(Object::op_Implicit(kept));
    EXPECT_NE(m_audio->SpawnAudioSourceAt(m_prefab, Vector3{}), nullptr);
}

// A placed and an attached sound each live their clip's length of game time (a pause holds them), sound
// muted while the game is, and take the volume given to them on their audio source.
TEST_F(PlacedSoundTest, PlacedAndAttachedSoundsGoWhenTheirClipHasPlayedInGameTime)
{
    // Volume and mute are recorded per source, because a placed and an attached sound live side by
    // side and each has to be seen to get its own values.
    static std::map<gametest::NativeObject*, float> s_volumes;
    static std::map<gametest::NativeObject*, bool> s_muted;
    s_volumes.clear();
    s_muted.clear();
    // Clones carry an audio source playing one clip.
    gametest::ReplaceBody<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
        [](Object*, Vector3*, Quaternion*) -> Object*
        { return gametest::Create<AudioSource>()->get_gameObject(); });
    gametest::ReplaceBody<Id::AudioSource_get_clip>([](AudioSource*) -> AudioClip* { return NewClip(); });
    gametest::ReplaceBody<Id::AudioSource_set_mute>([](AudioSource* s, bool m)
                                                    { s_muted[gametest::NativeOf(s)] = m; });
    gametest::ReplaceBody<Id::AudioSource_get_volume>(
        [](AudioSource* s) -> float
        { return s_volumes.count(gametest::NativeOf(s)) ? s_volumes[gametest::NativeOf(s)] : 1.0f; });
    gametest::ReplaceBody<Id::AudioSource_set_volume>([](AudioSource* s, float v)
                                                      { s_volumes[gametest::NativeOf(s)] = v; });
    auto& engine = gametest::Engine();
    // In the other tests one step of the coroutines ends a wait whatever its length. With timed
    // waits the scaled time of the frames has to add up to the clip's length first.
    engine.timedWaits = true;
    engine.deltaTime = 0.1f;
    const struct
    {
        float clipLength;
        int32_t pausedFrames; // frames at time scale 0 first
        bool muted;
    } cases[] = {{0.35f, 0, false}, {2.55f, 0, true}, {0.35f, 30, false}};
    for (const auto& c : cases)
    {
        engine.clipLength = c.clipLength;
        m_audio->m_muted = c.muted;
        GameObject* placed = m_audio->SpawnAudioSourceAt(m_prefab, Vector3{1, 2, 0});
        GameObject* attached = m_audio->SpawnOneShotAttached(m_prefab, m_parent->get_transform());
        ASSERT_NE(placed, nullptr);
        ASSERT_NE(attached, nullptr);
        for (GameObject* clone : {placed, attached})
            EXPECT_EQ(s_muted[gametest::NativeOf(clone->GetComponent<AudioSource>())], c.muted)
                << c.clipLength;
        m_audio->SetSourceVolume(placed, 0.25f);
        EXPECT_EQ(s_volumes[gametest::NativeOf(placed->GetComponent<AudioSource>())], 0.25f);
        EXPECT_EQ(m_audio->GetSourceVolume(placed), 0.25f);
        // Thirty frames of 0.1 s would be 3 s, many times the 0.35 s clip. At time scale 0 they
        // must count for nothing, so that the playing time measured below is still whole.
        engine.timeScale = 0.0f;
        for (int32_t i = 0; i < c.pausedFrames; ++i)
            gametest::AdvanceFrame();
        engine.timeScale = 1.0f;
        // Runs the whole frames that fit into the clip: 0.35 / 0.1 gives 3 frames, or 0.3 s, and
        // 2.55 / 0.1 gives 25, or 2.5 s. The sounds must still be listed then and be gone one
        // frame later, at 0.4 s and 2.6 s. Both lengths lie half way between two frames, so
        // rounding in the added times does not shift the end.
        for (int32_t i = 0; i < static_cast<int32_t>(c.clipLength / engine.deltaTime); ++i)
            gametest::AdvanceFrame();
        EXPECT_EQ(m_audio->get_PositionedCount(), 2) << "playing, clip " << c.clipLength;
        gametest::AdvanceFrame();
        EXPECT_EQ(m_audio->get_PositionedCount(), 0) << "played, clip " << c.clipLength;
        EXPECT_FALSE(Object::op_Implicit(placed));
        EXPECT_FALSE(Object::op_Implicit(attached));
    }
    engine.timedWaits = false;
}

// Spawned one-shots: refused while inactive or muted; a pool of 20 of their own, apart from the placed
// sounds; a clone destroyed early frees its slot at once (only live clones count), and the rest go
// after their time.
TEST_F(PlacedSoundTest, SpawnedOneShotsHaveTheirOwnPoolOfTwentyLiveClones)
{
    // Muting refuses these sounds, as it does plain one-shots. The placed and attached sounds
    // differ in this: they are accepted while muted, with their source muted.
    m_audio->m_muted = true;
    EXPECT_EQ(m_audio->SpawnOneShot(m_prefab), nullptr) << "muted";
    m_audio->m_muted = false;
    m_audio->get_gameObject()->SetActive(false);
    EXPECT_EQ(m_audio->SpawnOneShot(m_prefab), nullptr) << "inactive";
    m_audio->get_gameObject()->SetActive(true);
    EXPECT_EQ(m_audio->SpawnOneShot(nullptr), nullptr);
    std::vector<GameObject*> clones;
    for (int i = 0; i < GameAudioManager::kMaxLiveSources; ++i)
    {
        clones.push_back(m_audio->SpawnOneShot(m_prefab));
        ASSERT_NE(clones.back(), nullptr) << i;
    }
    EXPECT_EQ(NameOf(clones[0]), std::string(GameAudioManager::kOneShotPrefix) + NameOf(m_prefab));
    EXPECT_TRUE(IsChildOf(clones[0], m_audio->get_gameObject()));
    EXPECT_EQ(m_audio->SpawnOneShot(m_prefab), nullptr) << "twenty alive";
    EXPECT_NE(m_audio->SpawnAudioSourceAt(m_prefab, Vector3{}), nullptr) << "the placed sounds' pool is apart";
    // The slot is free at once, without a reaping step. In the pool of placed sounds a destroyed
    // clone goes on counting until the cycle has dropped its entry.
    gametest::Destroy(clones[5]);
    EXPECT_NE(m_audio->SpawnOneShot(m_prefab), nullptr) << "a destroyed clone no longer blocks a slot";
    gametest::StepCoroutines();
    EXPECT_EQ(m_audio->get_SpawnedOneShotCount(), 0);
    EXPECT_FALSE(Object::op_Implicit(clones[0]));
}

// The purchase sound plays whichever the data holds: a sound prefab as a one-shot of it, an AudioClip as
// the clip (the shop gave clips, the loot wheel and the part unlock prefabs: each had been silent with
// the other's); nothing without a sound.
TEST_F(PlacedSoundTest, ThePurchaseSoundPlaysAPrefabOrAClip)
{
    // m_purchaseSound can hold objects of two types, and the type found there decides the way: a
    // game object is spawned as a one-shot, a clip goes to the plain one-shots. The answer tells
    // whether there was a sound to play.
    auto* data = gametest::Create<GameData>();
    EXPECT_FALSE(data->PlayPurchaseSound()) << "no sound";
    data->m_purchaseSound = m_prefab;
    EXPECT_TRUE(data->PlayPurchaseSound());
    EXPECT_EQ(m_audio->get_SpawnedOneShotCount(), 1) << "a one-shot of the prefab";
    AudioClip* clip = NewClip();
    data->m_purchaseSound = clip;
    EXPECT_TRUE(data->PlayPurchaseSound());
    ASSERT_NE(m_audio->m_played, nullptr);
    // The last entry is compared, so the check holds however many sounds were recorded before.
    EXPECT_EQ(m_audio->m_played->get_Item(m_audio->m_played->get_Count() - 1), clip);
}

// A struck carrier target plays the sound table's strike where it stands, only while its visual shows.
TEST_F(PlacedSoundTest, AStruckCarrierTargetPlaysTheTablesStrikeOnceWhileItsVisualShows)
{
    auto* data = gametest::Create<GameData>();
    GameBehaviour::s_gameData = data;
    data->get_SoundTable()->m_carrierStrike = rt::NewObject<SoundTableEntry>();
    // The table entry refers to an audio source, not to a game object. The sound played is a clone
    // of the object that source sits on, hence the name "Theme" below.
    data->get_SoundTable()->m_carrierStrike->m_source = m_prefab->AddComponent<AudioSource>();
    auto* target = gametest::Create<CarrierTarget>();
    target->get_transform()->set_position(Vector3{2, 5, 0});
    // The visual doubles as the target's state: Strike hides it and plays nothing once it is
    // hidden, so a second strike on the same target is silent.
    target->m_visual = gametest::Create<GameAudioManager>()->get_gameObject();
    target->Strike();
    ASSERT_EQ(m_audio->get_SpawnedSources()->get_Count(), 1);
    GameObject* played = m_audio->get_SpawnedSources()->get_Item(0);
    EXPECT_EQ(NameOf(played), std::string(GameAudioManager::kOneShotPrefix) + "Theme");
    EXPECT_EQ(played->get_transform()->get_position().y, 5.0f);
    EXPECT_FALSE(target->m_visual->get_activeSelf());
    target->Strike();
    EXPECT_EQ(m_audio->get_SpawnedSources()->get_Count(), 1) << "the visual is gone: no second sound";
    GameBehaviour::s_gameData = nullptr;
}
} // namespace

namespace
{
// The engine's audio sources and listener as the manager drives them: per source its playing and
// mute flags and the calls it got.
struct SourceState
{
    // The flags hold the present state and the counters what has happened since the test began.
    // The counters are needed because a pause followed by a resume leaves the flag as it was.
    bool playing = false, muted = false;
    int plays = 0, pauses = 0, stops = 0;
};
std::map<gametest::NativeObject*, SourceState> g_sources;
// Starts at -1, a value the manager never sets in these tests, so that a 0 or 1 found here proves
// that the listener volume was written.
float g_listenerVolume = -1.0f;
std::vector<bool> g_muteNotices;

// A free function rather than a lambda in the test, because the delegate is made from its address
// as a template argument. It therefore records into a variable at file level.
void RecordMuteNotice(bool muted)
{
    g_muteNotices.push_back(muted);
}

// Adds a settings folder of its own and sources that record what the manager does to them. Since
// the settings are written to disk, each test starts with an empty folder and removes it at the
// end.
class AudioManagerSettingsTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        AudioManagerTest::SetUp(); // resets the engine again: point it back at the fresh folder
        gametest::Engine().persistentDataPath = m_dir.string();
        g_sources.clear();
        g_listenerVolume = -1.0f;
        g_muteNotices.clear();
        // Subscribers are held in a static, so one left by another test would be told of this
        // test's toggles too.
        GameAudioManager::s_muteChanged = nullptr;
        gametest::ReplaceBody<Id::AudioListener_set_volume>([](float v) { g_listenerVolume = v; });
        gametest::ReplaceBody<Id::AudioSource_set_mute>([](AudioSource* s, bool m)
                                                        { g_sources[gametest::NativeOf(s)].muted = m; });
        gametest::ReplaceBody<Id::AudioSource_get_isPlaying>(
            [](AudioSource* s) -> bool { return g_sources[gametest::NativeOf(s)].playing; });
        gametest::ReplaceBody<Id::AudioSource_Play>(
            [](AudioSource* s, uint64_t)
            {
                auto& state = g_sources[gametest::NativeOf(s)];
                state.playing = true;
                ++state.plays;
            });
        gametest::ReplaceBody<Id::AudioSource_INTERNAL_CALL_Pause>(
            [](AudioSource* s)
            {
                auto& state = g_sources[gametest::NativeOf(s)];
                state.playing = false;
                ++state.pauses;
            });
        gametest::ReplaceBody<Id::AudioSource_Stop>(
            [](AudioSource* s)
            {
                auto& state = g_sources[gametest::NativeOf(s)];
                state.playing = false;
                ++state.stops;
            });
    }
    void TearDown() override
    {
        GameAudioManager::s_muteChanged = nullptr;
        // The store is kept in memory once read; dropping it here keeps the next test from seeing
        // this test's settings.
        UserSettings::s_store = nullptr;
        AudioManagerTest::TearDown();
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(m_dir, ignored);
    }
    // A sound object with its audio source, listed by the manager.
    AudioSource* Listed(rt::List<GameObject*>* list, bool playing, bool active = true)
    {
        // Puts the object straight into one of the manager's lists, past the spawning methods and
        // their pool limits. That gives a test full say over the playing flag and the active
        // state.
        auto* source = gametest::Create<AudioSource>();
        gametest::NativeOf(source->get_gameObject())->active = active;
        g_sources[gametest::NativeOf(source)].playing = playing;
        list->Add(source->get_gameObject());
        return source;
    }
    static SourceState& State(AudioSource* source) { return g_sources[gametest::NativeOf(source)]; }
    std::filesystem::path m_dir;
};

// The mute setting: read from the settings store, flipped by ToggleMute and the S key, written through at
// once; the listener volume follows it exactly, the loops and placed sounds are muted alike, plain
// one-shots are refused while muted, and the subscribers hear each new flag in order.
TEST_F(AudioManagerSettingsTest, ToggleMuteSilencesTheListenerSavesTheSettingAndTellsSubscribers)
{
    m_audio->LoadSettings();
    EXPECT_FALSE(m_audio->get_IsMuted());
    EXPECT_EQ(g_listenerVolume, 1.0f);
    AudioSource* loop = Listed(m_audio->m_loopSources, true);
    AudioSource* placed = Listed(m_audio->m_positionedSources, true);
    // Subscribed after LoadSettings, so the notices recorded are those of the toggles that follow.
    GameAudioManager::add_MuteChanged(rt::NewDelegate<MuteChangedHandler, &RecordMuteNotice>());

    m_audio->ToggleMute();
    EXPECT_TRUE(m_audio->get_IsMuted());
    EXPECT_EQ(g_listenerVolume, 0.0f);
    EXPECT_TRUE(State(loop).muted);
    EXPECT_TRUE(State(placed).muted);
    EXPECT_FALSE(m_audio->Play(NewClip())) << "plain one-shots are refused while muted";
    // With the store dropped the next read has to come from the file. The default given is the
    // opposite of the value expected, so a setting that was never written could not pass; the read
    // at the end does the same with true.
    UserSettings::s_store = nullptr; // read back from the file
    EXPECT_TRUE(UserSettings::GetBool(rt::StringNew(GameAudioManager::kMuteKey), false));

    // A manager that wakes later starts muted, silent at once.
    auto* next = gametest::Create<GameAudioManager>();
    // Set back to the unused value, so that the 0 found below was written by this manager's
    // LoadSettings and is not left over from the toggle.
    g_listenerVolume = -1.0f;
    next->LoadSettings();
    EXPECT_TRUE(next->get_IsMuted());
    EXPECT_EQ(g_listenerVolume, 0.0f);

    // The S key toggles back; other keys do nothing.
    m_audio->OnKeyPressed('a');
    EXPECT_TRUE(m_audio->get_IsMuted());
    m_audio->OnKeyPressed(GameAudioManager::kMuteKeyCode);
    EXPECT_FALSE(m_audio->get_IsMuted());
    EXPECT_EQ(g_listenerVolume, 1.0f);
    EXPECT_FALSE(State(loop).muted);
    EXPECT_FALSE(State(placed).muted);
    UserSettings::s_store = nullptr;
    EXPECT_FALSE(UserSettings::GetBool(rt::StringNew(GameAudioManager::kMuteKey), true));
    // Exactly two notices, one for ToggleMute and one for the key. The second manager's
    // LoadSettings took over a muted setting while the subscriber was listening and sent none.
    EXPECT_EQ(g_muteNotices, (std::vector<bool>{true, false}));
}

// The game's pause pauses the playing loops and placed sounds; the resume starts again those that are not
// playing while their object is active, finished ones included. A resume without a pause starts nothing.
TEST_F(AudioManagerSettingsTest, ThePauseHoldsTheLoopsAndPlacedSoundsAndTheResumeStartsThemAgain)
{
    // The four sources cover the cases of a resume: one that played, one stopped, one on an
    // inactive object and a placed one that has finished. Only the first is to be paused, and only
    // the inactive one stays silent afterwards.
    AudioSource* playing = Listed(m_audio->m_loopSources, true);
    AudioSource* stopped = Listed(m_audio->m_loopSources, false);
    AudioSource* inactive = Listed(m_audio->m_loopSources, false, false);
    AudioSource* finished = Listed(m_audio->m_positionedSources, false);

    m_audio->OnPauseChanged(PauseChangedEvent{false});
    EXPECT_EQ(State(stopped).plays + State(finished).plays, 0) << "not paused before: nothing to resume";

    // Nothing has subscribed the manager yet, so an event on the bus passes it by. Up to Awake the
    // handler is called directly.
    EventManager::Send<PauseChangedEvent>(PauseChangedEvent{true}); // not yet listening
    EXPECT_FALSE(m_audio->get_IsPaused());
    m_audio->OnPauseChanged(PauseChangedEvent{true});
    EXPECT_TRUE(m_audio->get_IsPaused());
    EXPECT_EQ(State(playing).pauses, 1);
    EXPECT_EQ(State(stopped).pauses, 0) << "only playing sources pause";

    m_audio->OnPauseChanged(PauseChangedEvent{false});
    EXPECT_FALSE(m_audio->get_IsPaused());
    // The replaced Pause clears the playing flag, so the resume finds this source not playing and
    // starts it in the same way as the stopped ones.
    EXPECT_EQ(State(playing).plays, 1);
    EXPECT_EQ(State(stopped).plays, 1);
    EXPECT_EQ(State(finished).plays, 1);
    EXPECT_EQ(State(inactive).plays, 0) << "an inactive object stays silent";

    // Awake makes the manager follow the game's pause through the event bus.
    m_audio->Awake();
    EventManager::Send<PauseChangedEvent>(PauseChangedEvent{true});
    EXPECT_TRUE(m_audio->get_IsPaused());
    // OnDestroy takes the listener off the bus. The flag stays at paused because the resume that
    // follows no longer arrives.
    m_audio->OnDestroy();
    EventManager::Send<PauseChangedEvent>(PauseChangedEvent{false});
    EXPECT_TRUE(m_audio->get_IsPaused()) << "no longer listening";
}
} // namespace

namespace
{
// The mute button shows exactly one icon, the one of the setting; a press toggles it and two presses
// leave icons and setting file as they were; a toggle made elsewhere reaches it through MuteChanged.
TEST_F(AudioManagerSettingsTest, TheMuteButtonShowsTheSettingsIconAndTogglesIt)
{
    auto* button = gametest::Create<MuteButton>();
    auto* muted = gametest::Create<GameBehaviour>();
    auto* sound = gametest::Create<GameBehaviour>();
    // The button finds its icons by name among its children, so they have to be placed under it
    // with the right names before Awake runs.
    gametest::Place(muted, MuteButton::kMutedIconName, button);
    gametest::Place(sound, MuteButton::kSoundIconName, button);
    // Returns both flags together, so that a comparison also catches both icons showing at once or
    // neither.
    auto shown = [&]
    {
        return std::pair<bool, bool>{gametest::NativeOf(muted->get_gameObject())->active,
                                     gametest::NativeOf(sound->get_gameObject())->active};
    };
    using Icons = std::pair<bool, bool>; // muted icon, sound icon

    // A button may wake before there is a manager. It then shows the sound icon, and it follows
    // the manager that appears later, since MuteChanged is a static event and needs no instance to
    // subscribe to.
    GameAudioManager::s_instance = nullptr;
    button->Awake();
    EXPECT_EQ(shown(), (Icons{false, true})) << "without the manager: the sound icon";
    GameAudioManager::s_instance = m_audio;
    m_audio->LoadSettings();

    button->OnPressed();
    EXPECT_EQ(shown(), (Icons{true, false}));
    EXPECT_TRUE(m_audio->get_IsMuted());
    button->OnPressed();
    EXPECT_EQ(shown(), (Icons{false, true}));
    UserSettings::s_store = nullptr;
    EXPECT_FALSE(UserSettings::GetBool(rt::StringNew(GameAudioManager::kMuteKey), true));

    // The toggle bypasses the button, so the icon can change only through the notice. After
    // OnDestroy the same call leaves the icons alone, which shows that the subscription is gone.
    m_audio->ToggleMute(); // the S key, say
    EXPECT_EQ(shown(), (Icons{true, false}));
    button->OnDestroy();
    m_audio->ToggleMute();
    EXPECT_EQ(shown(), (Icons{true, false})) << "a destroyed button no longer follows";
}
} // namespace

namespace
{
// Volumes per source, with no default: a source that was never written reads as 0. A test must
// give a source its volume before its fader wakes and takes it as the target.
std::map<gametest::NativeObject*, float> g_volumes;

// A loop with a fader: it starts silent and comes up linearly in game time to the source's own volume,
// holds while the time scale is 0, goes down when stopped and stops once the fade has run; a manager
// that is not active stops it at once.
TEST_F(AudioManagerSettingsTest, ALoopWithAFaderFadesInAndOutInGameTime)
{
    g_volumes.clear();
    gametest::ReplaceBody<Id::AudioSource_get_volume>([](AudioSource* s) -> float
                                                      { return g_volumes[gametest::NativeOf(s)]; });
    gametest::ReplaceBody<Id::AudioSource_set_volume>([](AudioSource* s, float v)
                                                      { g_volumes[gametest::NativeOf(s)] = v; });
    auto* prefabSource = gametest::Create<AudioSource>();
    prefabSource->get_gameObject()->set_name(rt::StringNew("Motor"));
    auto* source = gametest::Create<AudioSource>();
    // The loop object is put in place beforehand, under the name the manager would give it, so
    // that GetOrCreateSourceObject finds this one with its fader and does not make a clone.
    gametest::Place(source, (std::string(GameAudioManager::kLoopPrefix) + "Motor").c_str(),
                    m_parent->GetComponent<GameAudioManager>());
    auto* fader = static_cast<VolumeFader*>(gametest::AddSibling(source, rt::ClassOf<VolumeFader>()));
    // Fade time and volume must be set before Awake, which takes the target from the source and
    // works out the speed: 0.8 / 0.5 = 1.6 per second, or 0.16 in a frame of 0.1 s.
    fader->m_fadeTime = 0.5f;
    g_volumes[gametest::NativeOf(source)] = 0.8f;
    fader->Awake();
    EXPECT_EQ(g_volumes[gametest::NativeOf(source)], 0.0f) << "silent until its fade-in";

    auto& engine = gametest::Engine();
    // Set before the loop is requested, because the first step of the fade already runs inside
    // that call and uses it.
    engine.deltaTime = 0.1f;
    GameObject* loop =
        m_audio->GetOrCreateSourceObject(prefabSource->get_gameObject(), m_parent->get_transform());
    ASSERT_EQ(loop, source->get_gameObject());
    EXPECT_EQ(fader->m_mode, VolumeFader::kFadingIn);
    EXPECT_NEAR(g_volumes[gametest::NativeOf(source)], 0.16f, 1e-6f) << "0.8 over 0.5 s: 0.16 a tenth";
    gametest::StepCoroutines();
    EXPECT_NEAR(g_volumes[gametest::NativeOf(source)], 0.32f, 1e-6f);
    engine.deltaTime = 0.0f; // time scale 0
    gametest::StepCoroutines();
    EXPECT_NEAR(g_volumes[gametest::NativeOf(source)], 0.32f, 1e-6f) << "held";
    engine.deltaTime = 0.1f;
    // Three steps lead from 0.32 over 0.48 and 0.64 to 0.8. The fourth either clamps a rounding
    // remainder to the target or already ends the fade, and the extra step after the check makes
    // sure that the mode has gone back to idle.
    for (int i = 0; i < 4; ++i)
        gametest::StepCoroutines();
    EXPECT_NEAR(g_volumes[gametest::NativeOf(source)], 0.8f, 1e-6f) << "up to its own volume, no further";
    gametest::StepCoroutines();
    EXPECT_EQ(fader->m_mode, VolumeFader::kIdle);

    m_audio->StopLoop(loop);
    EXPECT_EQ(fader->m_mode, VolumeFader::kFadingOut);
    EXPECT_TRUE(gametest::NativeOf(loop)->active) << "still sounding while it fades";
    // The fade-out takes its first step inside StopLoop: 0.8 - 0.16 = 0.64. The object has to stay
    // active meanwhile, or nothing of the fade would be heard.
    EXPECT_NEAR(g_volumes[gametest::NativeOf(source)], 0.64f, 1e-6f);
    // The stop waits for the length that FadeOut answered, and one step ends that wait here. It
    // goes by time and not by the volume, which has not reached 0 at this point.
    gametest::StepCoroutines();
    EXPECT_FALSE(gametest::NativeOf(loop)->active) << "stopped once the fade's time has run";

    // A stop while the manager is inactive: at once.
    gametest::NativeOf(loop)->active = true;
    // The loop left the manager's list when it was stopped, and StopLoop ignores what is not
    // listed, so it is put back by hand.
    m_audio->m_loopSources->Add(loop);
    gametest::NativeOf(m_audio->get_gameObject())->active = false;
    m_audio->StopLoop(loop);
    EXPECT_FALSE(gametest::NativeOf(loop)->active);
    gametest::NativeOf(m_audio->get_gameObject())->active = true;
}
} // namespace

namespace
{
float g_pitch = 0.0f;
// The bounds given to the latest draw. They show the clamping itself, which the drawn pitch alone
// would not.
float g_rangeLo = 0.0f, g_rangeHi = 0.0f;

// The random pitch of a sound effect: drawn between its bounds, the minimum clamped down to the maximum
// and both to [-3, 3]; its play mode decides which engine message plays it.
TEST_F(AudioManagerTest, ARandomPitchSoundDrawsItsPitchWithinItsClampedBounds)
{
    gametest::ReplaceBody<Id::AudioSource_set_pitch>([](AudioSource*, float p) { g_pitch = p; });
    gametest::ReplaceBody<Id::Random_Range>(
        [](float lo, float hi) -> float
        {
            g_rangeLo = lo;
            g_rangeHi = hi;
            return hi;
        });
    // In the second row the minimum of 1.5 is lowered to the maximum of 1.2. In the third both
    // ends are cut to -3 and 3, and in the last both land on 3, which leaves a range of a single
    // value. The draw answers its upper bound, so the pitch equals hi in each row.
    const struct
    {
        float min, max, lo, hi;
    } cases[] = {{0.8f, 1.2f, 0.8f, 1.2f},
                 {1.5f, 1.2f, 1.2f, 1.2f},
                 {-5.0f, 5.0f, -3.0f, 3.0f},
                 {4.0f, 5.0f, 3.0f, 3.0f}};
    for (const auto& c : cases)
    {
        auto* sound = gametest::Create<RandomPitchSound>();
        gametest::AddSibling(sound, rt::ClassOf<AudioSource>());
        sound->m_minPitch = c.min;
        sound->m_maxPitch = c.max;
        g_pitch = 0.0f;
        sound->Start(); // play mode 0: from Start
        EXPECT_EQ(g_rangeLo, c.lo) << c.min << ".." << c.max;
        EXPECT_EQ(g_rangeHi, c.hi) << c.min << ".." << c.max;
        EXPECT_EQ(g_pitch, c.hi);
    }
    auto* onEnable = gametest::Create<RandomPitchSound>();
    gametest::AddSibling(onEnable, rt::ClassOf<AudioSource>());
    // In mode 1 the sound plays from OnEnable, and Start must leave the pitch untouched. Equal
    // bounds of 0.5 fix the pitch whatever the draw does.
    onEnable->m_playMode = 1;
    onEnable->m_minPitch = onEnable->m_maxPitch = 0.5f;
    g_pitch = 0.0f;
    onEnable->Start();
    EXPECT_EQ(g_pitch, 0.0f) << "play mode 1 does not play from Start";
    onEnable->OnEnable();
    EXPECT_EQ(g_pitch, 0.5f);
}

// A loudness source scales its setting by how far its audio source has faded from the volume it woke
// with, and is heard at a point over the distance plus 0.1; silent, absent or non-positive loudness is 0.
namespace
{
// One volume for the sources of the test, changed between Awake and the reading to act as a fade.
float g_volume = 1.0f;
}
TEST_F(AudioManagerTest, ALoudnessSourceFollowsItsFadedVolumeAndFallsOffWithDistance)
{
    gametest::ReplaceBody<Id::AudioSource_get_volume>([](AudioSource*) -> float { return g_volume; });
    // The loudness is multiplied by volume / woken volume: 2 x 0.4 / 0.8 = 1, and 1 x 1.0 / 0.5 =
    // 2, so a source raised above its woken volume gets louder than its setting. A woken volume of
    // 0 gives 0 and is not divided by.
    const struct
    {
        const char* name;
        float loudness, wokenVolume, volume, expected;
    } cases[] = {
        {"unfaded", 2.0f, 0.8f, 0.8f, 2.0f},
        {"faded to half its starting volume", 2.0f, 0.8f, 0.4f, 1.0f},
        {"louder than it woke", 1.0f, 0.5f, 1.0f, 2.0f},
        {"woke silent: no ratio", 2.0f, 0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        auto* source = gametest::Create<AudioSource>();
        auto* loudness = source->get_gameObject()->AddComponent<AudioLoudness>();
        loudness->m_loudness = c.loudness;
        g_volume = c.wokenVolume;
        loudness->Awake();
        EXPECT_FLOAT_EQ(loudness->m_baseVolume, c.wokenVolume) << c.name;
        g_volume = c.volume;
        EXPECT_FLOAT_EQ(loudness->GetLoudness(), c.expected) << c.name;
        // The source stands at x = 1 and the point at 2.9, so the divisor is 1.9 + 0.1 = 2 and
        // half the loudness is heard. The added 0.1 keeps the result finite for a listener
        // standing on the source.
        source->get_transform()->set_position(Vector3{1.0f, 0.0f, 0.0f});
        EXPECT_FLOAT_EQ(AudioLoudness::LoudnessAt(source->get_gameObject(), Vector3{2.9f, 0.0f, 0.0f}),
                        c.expected / 2.0f)
            << c.name << ": over 1.9 + 0.1";
        EXPECT_FLOAT_EQ(Bird::EmitterLoudnessAt(source->get_gameObject(), Vector3{2.9f, 0.0f, 0.0f}),
                        c.expected / 2.0f)
            << c.name << ": the creatures hear it";
    }
    // Heard from the very place of the source, where the divisor is at its smallest; a negative
    // setting still comes out as 0 and not as a large negative number.
    auto* negative = gametest::Create<AudioSource>()->get_gameObject()->AddComponent<AudioLoudness>();
    negative->m_loudness = -1.0f;
    g_volume = 1.0f;
    negative->Awake();
    EXPECT_EQ(AudioLoudness::LoudnessAt(negative->get_gameObject(), Vector3{}), 0.0f);
    EXPECT_EQ(AudioLoudness::LoudnessAt(gametest::Create<AudioSource>()->get_gameObject(), Vector3{}), 0.0f)
        << "no loudness component";
    // The setting is positive here, but without an audio source there is no volume to compare
    // with, so the loudness is 0.
    auto* bare = gametest::Create<AudioLoudness>();
    bare->m_loudness = 1.0f;
    bare->Awake();
    EXPECT_EQ(bare->GetLoudness(), 0.0f) << "no audio source";
}

// A sound's pitch and variation and a face's timers draw from streams of their own: drawn in between, they
// leave the shared generator's next draws (which move bodies and place effects) as they were, and each
// stream still moves on from one draw to the next.
TEST_F(AudioManagerTest, SoundsAndFacesLeaveTheSharedDrawsAsTheyWere)
{
    gametest::ReplaceBody<Id::AudioSource_set_pitch>([](AudioSource*, float p) { g_pitch = p; });
    RandomStreams::Reset();
    // Four draws from the shared generator. If a sound had taken even one value from it, the
    // sequence would be shifted and the comparison with the expected values would fail.
    const auto shared = []
    {
        std::vector<float> values;
        for (int i = 0; i < 4; ++i)
            values.push_back(Random::get_value());
        return values;
    };
    Random::InitState(5);
    const std::vector<float> expected = shared();
    std::vector<float> pitches;
    const struct
    {
        const char* what;
        // A plain function pointer, so the lambdas of the table cannot capture anything and are
        // handed the list of pitches instead.
        void (*draw)(std::vector<float>* pitches);
    } cases[] = {
        {"a random pitch",
         [](std::vector<float>* out)
         {
             auto* sound = gametest::Create<RandomPitchSound>();
             gametest::AddSibling(sound, rt::ClassOf<AudioSource>());
             sound->m_minPitch = 0.5f;
             sound->m_maxPitch = 1.5f;
             sound->Start();
             out->push_back(g_pitch);
         }},
        {"a second random pitch",
         [](std::vector<float>* out)
         {
             auto* sound = gametest::Create<RandomPitchSound>();
             gametest::AddSibling(sound, rt::ClassOf<AudioSource>());
             sound->m_minPitch = 0.5f;
             sound->m_maxPitch = 1.5f;
             sound->Start();
             out->push_back(g_pitch);
         }},
        {"a sound's variation",
         [](std::vector<float>*) { RandomStreams::Range(RandomStream::Sounds, 0, 4); }},
        {"a face's blink and idle timers",
         [](std::vector<float>*) { gametest::Create<IdleBlinker>()->Start(); }},
    };
    for (const auto& c : cases)
    {
        // Seeded again with the same value before each case, so that the cases are independent and
        // each is compared with the same four draws.
        Random::InitState(5);
        // A managed exception becomes a failure that names the case and the exception's class.
        // FAIL also leaves the test, so the later cases are not run after one.
        try
        {
            c.draw(&pitches);
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << c.what << ": " << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
        EXPECT_EQ(shared(), expected) << c.what;
    }
    // The first two rows each add a pitch. They use the same bounds, so two equal values would
    // mean that the sounds' stream starts anew for each sound instead of moving on.
    ASSERT_EQ(pitches.size(), 2u);
    EXPECT_NE(pitches[0], pitches[1]) << "the sounds' stream moves on";
    EXPECT_GE(pitches[0], 0.5f);
    EXPECT_LE(pitches[0], 1.5f);
}
} // namespace

namespace
{
// A bare clip at the origin: nothing while muted, throttled like every clip; the long-lived sources are
// kept across scenes, follow the mute setting and the pause, and go at once when destroyed.
TEST_F(AudioManagerSettingsTest, BareClipsAreThrottledAndLongLivedSourcesFollowMuteAndPause)
{
    try
    {
        gametest::ReplaceBody<Id::AudioSource_set_clip>([](AudioSource*, AudioClip*) {});
        gametest::ReplaceBody<Id::AudioSource_set_spatialBlend>([](AudioSource*, float) {});
        gametest::ReplaceBody<Id::AudioSource_set_volume>([](AudioSource*, float) {});
        gametest::ReplaceBody<Id::AudioClip_get_length>([](AudioClip*) -> float { return 1.0f; });
        // A clone of a sound object: a new object with its audio source.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](Object*) -> Object* { return gametest::Create<AudioSource>()->get_gameObject(); });
        gametest::ReplaceBody<Id::Object_DestroyImmediate>([](Object* o, bool) { gametest::Destroy(o); });
        // Sums the starts over the sources, because PlayClipAtOrigin does not hand back the one it
        // uses.
        auto plays = []
        {
            int total = 0;
            for (auto& [native, state] : g_sources)
                total += state.plays;
            return total;
        };
        auto& engine = gametest::Engine();
        AudioClip* clip = NewClip();
        m_audio->m_muted = true;
        engine.realtime = 5.0f;
        // The refusal while muted does not start the guard: the same clip is accepted right after
        // at the same moment, 5.0.
        m_audio->PlayClipAtOrigin(clip);
        EXPECT_EQ(plays(), 0) << "muted";
        m_audio->m_muted = false;
        m_audio->PlayClipAtOrigin(clip);
        EXPECT_EQ(plays(), 1);
        engine.realtime = 5.1f;
        m_audio->PlayClipAtOrigin(clip);
        EXPECT_EQ(plays(), 1) << "0.1 s later: throttled";
        // 0.2 s after the accepted start and so past the guard of 0.15 s. The refused try at 5.1
        // is only 0.1 s ago, which shows that it did not push the guard on.
        engine.realtime = 5.2f;
        m_audio->PlayClipAtOrigin(clip);
        EXPECT_EQ(plays(), 2);

        auto* music = gametest::Create<AudioSource>();
        GameObject* kept = m_audio->CreatePersistentSource(music->get_gameObject());
        ASSERT_NE(kept, nullptr);
        // The native flag that keeps an object alive when the scene changes.
        EXPECT_TRUE(gametest::NativeOf(kept)->persistent);
        auto* keptSource = kept->GetComponent<AudioSource>();
        ASSERT_NE(keptSource, nullptr);
        EXPECT_EQ(State(keptSource).plays, 0) << "not started";
        m_audio->ToggleMute();
        EXPECT_TRUE(State(keptSource).muted);
        m_audio->ToggleMute();
        // The manager only creates the source and leaves the start to its caller. It has to play
        // before the pause, since only playing sources are paused.
        keptSource->Play();
        m_audio->OnPauseChanged(PauseChangedEvent{true});
        EXPECT_EQ(State(keptSource).pauses, 1);
        m_audio->OnPauseChanged(PauseChangedEvent{false});
        EXPECT_TRUE(State(keptSource).playing);
        m_audio->DestroyPersistentSource(kept);
        // The source is stopped once before its object goes, and the object leaves the manager's
        // list in the same call, so later updates do not meet a destroyed entry.
        EXPECT_EQ(State(keptSource).stops, 1);
        EXPECT_EQ(m_audio->m_persistentSources->get_Count(), 0);
        EXPECT_FALSE(TorvoEngine::Object::op_Implicit(kept)) << "destroyed at once";
    }
    catch (const rt::ManagedException& e)
    {
        ADD_FAILURE() << rt::ClassGetName(e.GetClass()) << ": " << e.Message();
    }
}
} // namespace

namespace
{
float g_intervalLo = 0.0f, g_intervalHi = 0.0f;
// The clip that the sources of the test report. It is at file level because the replaced body
// cannot capture the test's own variable.
AudioClip* s_clip = nullptr;

// The random-interval sound waits a draw between its bounds before each play (none at once), plays a
// plain one-shot of its clip or one riding on its object, and after Stop plays the sound of the current
// wait and ends; without an audio source it says so once and plays nothing.
TEST_F(AudioManagerTest, ARandomIntervalSoundPlaysAfterEachWaitUntilStopped)
{
    // Records the bounds asked for and answers the lower one, so each wait is drawn as 1 s.
    gametest::ReplaceBody<Id::Random_Range>(
        [](float lo, float hi) -> float
        {
            g_intervalLo = lo;
            g_intervalHi = hi;
            return lo;
        });
    AudioClip* clip = NewClip();
    gametest::ReplaceBody<Id::AudioSource_get_clip>([](AudioSource*) -> AudioClip* { return s_clip; });
    s_clip = clip;
    gametest::ReplaceBody<Id::AudioSource_PlayOneShot>([](AudioSource*, AudioClip*, float) {});
    gametest::ReplaceBody<Id::AudioClip_get_length>([](AudioClip*) -> float { return 0.1f; });
    auto* sound = gametest::Create<RandomIntervalSound>();
    gametest::AddSibling(sound, rt::ClassOf<AudioSource>());
    sound->m_minInterval = 1.0f;
    sound->m_maxInterval = 2.0f;
    // Plays are counted from here, and the helper below treats the list that does not exist yet as
    // 0.
    const int32_t before = m_audio->m_played != nullptr ? m_audio->m_played->get_Count() : 0;
    auto played = [&]
    { return (m_audio->m_played != nullptr ? m_audio->m_played->get_Count() : 0) - before; };
    sound->Start();
    EXPECT_EQ(played(), 0) << "the first sound comes after the first wait";
    EXPECT_EQ(g_intervalLo, 1.0f);
    EXPECT_EQ(g_intervalHi, 2.0f);
    gametest::StepCoroutines();
    EXPECT_EQ(played(), 1);
    EXPECT_EQ(m_audio->m_played->get_Item(m_audio->m_played->get_Count() - 1), clip);
    // Stop does not cut the wait short. The sound of that wait still plays on the next step, and
    // only then does the routine see that it is to end, which is why two steps are checked.
    sound->Stop();
    gametest::StepCoroutines();
    EXPECT_EQ(played(), 2) << "the wait under way still ends in its sound";
    gametest::StepCoroutines();
    EXPECT_EQ(played(), 2) << "then the loop ends";

    auto* silent = gametest::Create<RandomIntervalSound>();
    silent->get_gameObject()->set_name(rt::StringNew("Silent"));
    // The report is made once for the class, not once per object, and its flag is static. It is
    // reset here so that the test does not depend on what ran before it.
    RandomIntervalSound::s_reportedMissingSource = false;
    gametest::LogLines().clear();
    silent->Start();
    // A second object without a source. The one line in the log names the first, so this one was
    // passed over in silence.
    gametest::Create<RandomIntervalSound>()->Start();
    gametest::StepCoroutines();
    EXPECT_EQ(played(), 2);
    ASSERT_EQ(gametest::LogLines().size(), 1u) << "said once";
    EXPECT_NE(gametest::LogLines()[0].find("Silent"), std::string::npos);
}
} // namespace
