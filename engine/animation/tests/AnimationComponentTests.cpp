// The legacy animation component on game objects made in code: states built on first lookup from the
// listed legacy clips, clips added by name and range, the older stored forms, and the update list the
// component joins.
#include <gtest/gtest.h>

#include "engine/animation/tests/AnimationTestStartup.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/animation/legacy/AnimationStateNetworkProvider.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "platform/testsupport/KeptCorpus.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/tests/support/StoredBytes.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/player/tests/timeinput/VirtualClock.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

#include <vector>

namespace
{
const char* const kTransformOnly[] = {"Transform", nullptr};
// The tail of the warning. LogCapture's Count and Find match it as a part of the longer message,
// which also names the clip and the game object.
const char* const kMustBeLegacy = "must be marked as Legacy.";

// A clip over [0, 1] moving Arm along x, legacy unless asked otherwise.
AnimationClip* MakeClip(const char* name, bool legacy = true, int32_t wrapMode = kWrapDefault)
{
    // The sample rate is left alone here, so a test that passes frame numbers has to set it first.
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(legacy);
    clip->SetWrapMode(wrapMode);
    Vector3Curve curve;
    // Paths are relative to the game object that holds the component, so this one means a child of
    // Root called Arm. Without such a child the curve stays unbound.
    curve.path = "Arm";
    curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0)));
    curve.curve.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(2, 0, 0)));
    clip->GetPositionCurves().push_back(curve);
    clip->NotifyChanged();
    return clip;
}

// A Root game object with an Animation component, and the clips the test made.
struct Rig
{
    GameObject* root = CreateGameObject("Root", kTransformOnly);
    Animation* animation = static_cast<Animation*>(AddComponent(*root, Animation::kClassID));
    // The clips the destructor destroys. It is separate from the component's own list: a clip can
    // be here without being listed, and copies made by AddClip must be added by the test.
    std::vector<AnimationClip*> clips;

    // Writes to the component's list directly, so neither the legacy check nor the building of
    // states happens until a lookup.
    AnimationClip* List(AnimationClip* clip)
    {
        clips.push_back(clip);
        animation->GetClips().push_back(PPtr<AnimationClip>(clip));
        return clip;
    }
    ~Rig()
    {
        // The component goes first and takes its states off the clips, which can then be destroyed
        // with nothing using them.
        DestroyObject(root);
        for (AnimationClip* clip : clips)
            DestroyObject(clip);
    }
};

// Answers "playing" for the scripts' world query while it exists.
struct WorldPlaying
{
    // The query is one global setting and the destructor clears it instead of putting the previous
    // one back. Two of these must therefore not overlap: the end of the inner one would leave the
    // outer one without effect.
    explicit WorldPlaying(bool playing) { SetWorldPlayingQuery(playing ? &Yes : &No); }
    ~WorldPlaying() { SetWorldPlayingQuery(nullptr); }
    static bool Yes() { return true; }
    static bool No() { return false; }
};

// Searches the list itself, so a test can check that the real membership agrees with what
// GetUpdateList reports.
bool InList(Animation* animation, AnimationUpdateList list)
{
    for (Animation* member : Animation::GetListMembers(list))
        if (member == animation)
            return true;
    return false;
}
} // namespace

TEST(AnimationComponentTest, StatesAreBuiltOnFirstLookupFromTheListedLegacyClips)
{
    Rig scene;
    // Set before the states exist, so Walk, whose clip has the default wrap mode, takes the loop
    // mode when its state is built.
    scene.animation->SetWrapMode(kWrapLoop);
    scene.List(MakeClip("Walk"));
    scene.List(MakeClip("Run", true, kWrapPingPong));
    AnimationClip* old = scene.List(MakeClip("Old", false));
    scene.animation->GetClips().push_back(PPtr<AnimationClip>(scene.clips[0]));
    // A missing clip is skipped without a word.
    scene.animation->GetClips().push_back(PPtr<AnimationClip>());
    EXPECT_TRUE(scene.animation->GetStates().empty());

    objects_test::LogCapture log;
    // The first lookup walks five list entries: Walk, Run, Old, Walk again and an empty one. Old
    // is refused and the empty one skipped, which leaves three states.
    ASSERT_EQ(scene.animation->GetStateCount(), 3u);
    EXPECT_EQ(log.Count(kMustBeLegacy), 1u);
    const objects_test::LogCapture::Entry* warning = log.Find(kMustBeLegacy);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->message,
              "The AnimationClip 'Old' used by the Animation component 'Root' must be marked as Legacy.");
    EXPECT_EQ(warning->mode, 512u);
    EXPECT_EQ(warning->instanceID, old->GetInstanceID());
    // New states have no curves bound yet, so building them marks the bindings for a rebuild.
    EXPECT_EQ(scene.animation->GetDirtyFlags() & Animation::kDirtyBindings, Animation::kDirtyBindings);

    // Creation order; a clip listed twice gets two states of one name.
    EXPECT_EQ(scene.animation->GetStateAtIndex(0)->GetName(), EngineString("Walk"));
    EXPECT_EQ(scene.animation->GetStateAtIndex(1)->GetName(), EngineString("Run"));
    EXPECT_EQ(scene.animation->GetStateAtIndex(2)->GetName(), EngineString("Walk"));
    // Past the end the native call returns null; the script call of the same name raises an
    // exception instead.
    EXPECT_EQ(scene.animation->GetStateAtIndex(3), nullptr);
    // With two states of one name, the lookup by name finds the one created first.
    EXPECT_EQ(scene.animation->GetState("Walk"), scene.animation->GetStateAtIndex(0));
    EXPECT_EQ(scene.animation->GetState("Old"), nullptr);
    // Names are compared whole, so the start of a name finds nothing.
    EXPECT_EQ(scene.animation->GetState("Wal"), nullptr);
    // The clip's own wrap mode wins over the component's.
    EXPECT_EQ(scene.animation->GetState("Walk")->GetWrapMode(), kWrapLoop);
    EXPECT_EQ(scene.animation->GetState("Run")->GetWrapMode(), kWrapPingPong);
    // Lookups do not build again.
    EXPECT_EQ(scene.animation->GetStateCount(), 3u);
    EXPECT_EQ(log.Count(kMustBeLegacy), 1u);

    // Setting the wrap mode reaches every state, whatever its clip says.
    scene.animation->SetWrapMode(kWrapOnce);
    for (AnimationState* state : scene.animation->GetStates())
        EXPECT_EQ(state->GetWrapMode(), kWrapOnce);
}

// An Animation being destroyed gives its states up on the thread that unregisters it: the clips no longer
// list them by the time its memory goes (on the batch-delete thread, while the main thread may destroy
// the clips).
TEST(AnimationComponentTest, UnregisteringTakesTheStatesOffTheirClips)
{
    AnimationClip* clip = MakeClip("Walk");
    // This component never gets a game object, so the test runs both halves of its deletion by
    // hand.
    Animation* animation = CreateObjectOfClass<Animation>();
    animation->GetClips().push_back(PPtr<AnimationClip>(clip));
    // Building the state links it into the clip's list of users, and that link is what the rest of
    // the test follows.
    ASSERT_EQ(animation->GetStateCount(), 1u);
    EXPECT_TRUE(clip->GetClipUserList().IsLinked());
    // Deletion has two steps, and the link must be gone after this first one. If it lasted until
    // the memory was freed, destroying the clip on another thread could reach a state that is
    // being deleted.
    Object::UnregisterForDelete(animation);
    EXPECT_FALSE(clip->GetClipUserList().IsLinked());
    EXPECT_TRUE(animation->GetStates().empty());
    // Frees the memory only. The component has already been unregistered and has no states left.
    Object::DeleteUnregistered(animation);
    DestroyObject(clip);
}

TEST(AnimationComponentTest, AnEmptyClipListNeverHasStatesNorJoinsAList)
{
    // In play a component needs at least one state to join a list, so an empty clip list must keep
    // it out.
    WorldPlaying playing(true);
    Rig scene;
    EXPECT_EQ(scene.animation->GetStateCount(), 0u);
    EXPECT_EQ(scene.animation->GetState("Walk"), nullptr);
    scene.animation->UpdateListMembership();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);
    // Setting the default clip builds nothing.
    AnimationClip* clip = MakeClip("Walk");
    // Pushed to the rig's own list instead of going through List, which would also list the clip
    // on the component and so give it a state.
    scene.clips.push_back(clip);
    scene.animation->SetClip(clip);
    EXPECT_EQ(scene.animation->GetClip(), clip);
    EXPECT_EQ(scene.animation->GetStateCount(), 0u);
}

TEST(AnimationComponentTest, AddClipListsTheClipOrACopyAndReplacesTheStateOfItsName)
{
    Rig scene;
    // Kept out of the component's list, so that the entries counted below come from AddClip alone.
    AnimationClip* walk = MakeClip("Walk");
    scene.clips.push_back(walk);

    // Before any lookup only the list changes; its own name reuses the clip itself.
    scene.animation->AddClip(walk, "Walk", Animation::kAllFramesFirst, Animation::kAllFramesLast, false);
    ASSERT_EQ(scene.animation->GetClips().size(), 1u);
    EXPECT_EQ(static_cast<AnimationClip*>(scene.animation->GetClips()[0]), walk);
    EXPECT_TRUE(scene.animation->GetStates().empty());
    // The list was changed before any state existed, so the state for Walk is built here, from the
    // list.
    EXPECT_EQ(scene.animation->GetStateCount(), 1u);

    // Another name lists a copy under that name, with a state of its own.
    scene.animation->ClearDirtyFlags(Animation::kDirtyBindings);
    scene.animation->AddClip(walk, "Stroll", Animation::kAllFramesFirst, Animation::kAllFramesLast, false);
    ASSERT_EQ(scene.animation->GetClips().size(), 2u);
    AnimationClip* stroll = scene.animation->GetClips()[1];
    ASSERT_NE(stroll, nullptr);
    // The component does not destroy the copy it lists, so the rig has to.
    scene.clips.push_back(stroll);
    EXPECT_NE(stroll, walk);
    EXPECT_STREQ(stroll->GetName(), "Stroll");
    EXPECT_TRUE(stroll->GetLegacy());
    EXPECT_EQ(stroll->GetPositionCurves().size(), 1u);
    ASSERT_EQ(scene.animation->GetStateCount(), 2u);
    // The states exist by now, so AddClip makes the new one itself and puts it after the others.
    EXPECT_EQ(scene.animation->GetStateAtIndex(1)->GetClip(), stroll);
    EXPECT_EQ(scene.animation->GetDirtyFlags() & Animation::kDirtyBindings, Animation::kDirtyBindings);

    // A frame range under the same name replaces that list entry and its state.
    AnimationState* before = scene.animation->GetState("Stroll");
    ASSERT_NE(before, nullptr);
    // MakeClip sets no rate. At 10 frames per second the range 0 to 5 gives a clip that stops at
    // 0.5 s.
    walk->SetSampleRate(10.0f);
    scene.animation->AddClip(walk, "Stroll", 0, 5, false);
    ASSERT_EQ(scene.animation->GetClips().size(), 2u);
    // The new copy takes over the old one's index, so the list still has two entries.
    AnimationClip* cut = scene.animation->GetClips()[1];
    ASSERT_NE(cut, nullptr);
    // The replaced copy is no longer listed but still exists, so the rig keeps both of them for
    // destruction.
    scene.clips.push_back(cut);
    EXPECT_NE(cut, stroll);
    ASSERT_EQ(scene.animation->GetStateCount(), 2u);
    // Looked up again by name, because AddClip has replaced the state that the earlier pointer
    // refers to.
    AnimationState* after = scene.animation->GetState("Stroll");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetClip(), cut);
    EXPECT_FLOAT_EQ(after->GetClipStop(), 0.5f);

    // Missing and non-legacy clips change nothing; the second warns.
    objects_test::LogCapture log;
    AnimationClip* old = MakeClip("Old", false);
    scene.clips.push_back(old);
    // The null clip is refused without the legacy warning, so the single one counted below belongs
    // to Old.
    scene.animation->AddClip(nullptr, "Walk", Animation::kAllFramesFirst, Animation::kAllFramesLast, false);
    scene.animation->AddClip(old, "Old", Animation::kAllFramesFirst, Animation::kAllFramesLast, false);
    EXPECT_EQ(scene.animation->GetClips().size(), 2u);
    EXPECT_EQ(scene.animation->GetStateCount(), 2u);
    EXPECT_EQ(log.Count(kMustBeLegacy), 1u);
}

TEST(AnimationComponentTest, UpdateListFollowsPlayingEnabledVisibleAndPhysics)
{
    Rig scene;
    scene.List(MakeClip("Walk"));
    {
        // Outside play an active component sits in the frame list, states or not.
        WorldPlaying playing(false);
        scene.animation->UpdateListMembership();
        EXPECT_TRUE(InList(scene.animation, AnimationUpdateList::kFrame));
    }
    WorldPlaying playing(true);
    // The component is still in the frame list from the block above. In play it has no states to
    // tick, so the update takes it out.
    scene.animation->UpdateListMembership();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone) << "no states yet";
    // The lookup builds the state, and that alone brings the component into its list without
    // another membership update.
    scene.animation->GetStateCount();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kFrame);
    EXPECT_TRUE(InList(scene.animation, AnimationUpdateList::kFrame));

    scene.animation->SetAnimatePhysics(true);
    // The component is in at most one list, so joining the fixed list also means leaving the frame
    // list.
    scene.animation->UpdateListMembership();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kFixed);
    EXPECT_FALSE(InList(scene.animation, AnimationUpdateList::kFrame));
    EXPECT_TRUE(InList(scene.animation, AnimationUpdateList::kFixed));
    scene.animation->SetAnimatePhysics(false);

    // Culling by renderers: out of the lists while invisible, back in once visible.
    scene.animation->SetCullingType(Animation::kCullBasedOnRenderers);
    // Nothing has made the component visible yet, so with this culling type it must leave.
    scene.animation->UpdateListMembership();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);
    // A change of visibility updates the membership by itself; the same goes for SetEnabled below.
    scene.animation->SetVisible(true);
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kFrame);

    // Disabling leaves the list; an inactive game object joins nothing.
    scene.animation->SetEnabled(false);
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);
    // The state and the visibility outlive the disabling, so enabling is enough to get back into
    // the frame list.
    scene.animation->SetEnabled(true);
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kFrame);
    scene.root->SetActive(false);
    scene.animation->UpdateListMembership();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);
}

TEST(AnimationComponentTest, ListsKeepTheirOtherMembersWhenOneLeaves)
{
    WorldPlaying playing(true);
    // Three separate components, so that the one leaving has a neighbour on each side in the list.
    Rig a, b, c;
    for (Rig* scene : {&a, &b, &c})
    {
        scene->List(MakeClip("Walk"));
        // Building the states is what makes each component join, so the list holds them in the
        // order a, b, c.
        scene->animation->GetStateCount();
    }
    // The middle one leaves. The others must stay, each once and in their order, which a removal
    // that moves the last member into the gap could get wrong in a longer list.
    b.animation->LeaveUpdateList();
    // Compares the whole list, so this also fails if a component of an earlier test was left in
    // it.
    EXPECT_EQ(Animation::GetListMembers(AnimationUpdateList::kFrame),
              (std::vector<Animation*>{a.animation, c.animation}));
    a.animation->LeaveUpdateList();
    c.animation->LeaveUpdateList();
    EXPECT_TRUE(Animation::GetListMembers(AnimationUpdateList::kFrame).empty());
    // b left by a direct call and still has its state, so an ordinary membership update takes it
    // back.
    b.animation->UpdateListMembership();
    EXPECT_EQ(Animation::GetListMembers(AnimationUpdateList::kFrame), (std::vector<Animation*>{b.animation}));
}

TEST(AnimationComponentTest, CullingFollowsTheFirstRendererOfEachGameObjectInTheHierarchy)
{
    WorldPlaying playing(true);
    const char* const withRenderer[] = {"Transform", "MeshRenderer", nullptr};
    Rig scene;
    // Set before the first lookup, because building the states already tries to join a list and
    // must find this culling type.
    scene.animation->SetCullingType(Animation::kCullBasedOnRenderers);
    scene.List(MakeClip("Walk"));
    // No renderer anywhere: never visible, never in a list.
    EXPECT_EQ(scene.animation->GetStateCount(), 1u);
    EXPECT_TRUE(scene.animation->GetRenderers().empty());
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);

    // Arm and Plain become children of Root, and Hand a child of Arm. Renderers sit on Arm and
    // Hand, so the search has to pass over Plain and go two levels down.
    GameObject* arm = CreateGameObject("Arm", withRenderer);
    GameObject* plain = CreateGameObject("Plain", kTransformOnly);
    GameObject* hand = CreateGameObject("Hand", withRenderer);
    arm->GetTransform()->SetParent(scene.root->GetTransform());
    plain->GetTransform()->SetParent(scene.root->GetTransform());
    hand->GetTransform()->SetParent(arm->GetTransform());
    MeshRenderer* armRenderer = arm->QueryComponent<MeshRenderer>();
    MeshRenderer* handRenderer = hand->QueryComponent<MeshRenderer>();
    ASSERT_NE(armRenderer, nullptr);
    ASSERT_NE(handRenderer, nullptr);

    // The hierarchy changed after the states were built, so the renderers are collected again. A
    // parent's renderer comes before its child's.
    scene.animation->CollectRenderers();
    EXPECT_EQ(scene.animation->GetRenderers(), (std::vector<Renderer*>{armRenderer, handRenderer}));
    EXPECT_FALSE(scene.animation->GetVisible());
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);

    // One becoming visible brings the component into the frame list and writes its pose at once; it
    // stays while any is visible.
    scene.animation->Play("Walk", Animation::kStopSameLayer);
    // Walk starts at x = 0, so moving Arm to 7 first makes the write visible: the 0 read below can
    // only come from the pose.
    arm->GetTransform()->SetLocalPosition(Vector3f(7, 0, 0));
    handRenderer->BecameVisible();
    EXPECT_TRUE(scene.animation->GetVisible());
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kFrame);
    EXPECT_EQ(arm->GetTransform()->GetLocalPosition().x, 0.0f);
    // The second renderer appears before the first one disappears, so at least one stays visible
    // throughout and the component must not leave its list.
    armRenderer->BecameVisible();
    handRenderer->BecameInvisible();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kFrame);
    armRenderer->BecameInvisible();
    EXPECT_FALSE(scene.animation->GetVisible());
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);

    // A destroyed renderer leaves the list.
    DestroyObject(arm);
    EXPECT_EQ(scene.animation->GetRenderers(), (std::vector<Renderer*>{}));
}

namespace
{
// Matched as a part of the message, which also holds the name that was asked for.
const char* const kCouldNotBeFound = "could not be played because it couldn't be found!";
// The whole text of the message, compared exactly.
const char* const kDefaultNotFound = "Default clip could not be found in attached animations list.";

// A component with the states Walk, Run and Jump (Jump in layer 1), all built.
struct PlayRig : Rig
{
    AnimationState* walk;
    AnimationState* run;
    AnimationState* jump;
    PlayRig()
    {
        List(MakeClip("Walk"));
        List(MakeClip("Run"));
        List(MakeClip("Jump"));
        // These lookups build all three states. The pointers are kept, and stay good while the
        // tests add queued clones to the component.
        walk = animation->GetState("Walk");
        run = animation->GetState("Run");
        jump = animation->GetState("Jump");
        // Walk and Run keep the layer they were built with, so a call that stops only its target's
        // layer separates them from Jump.
        jump->SetLayer(1);
    }
};
} // namespace

TEST(AnimationComponentTest, PlayAndCrossFadeActOnTheTargetsLayerOrOnEveryLayer)
{
    PlayRig rig;
    // Jump plays in layer 1 and is left running, so the later calls show which of them reach
    // beyond their own layer.
    rig.animation->Play("Jump", Animation::kStopSameLayer);
    rig.animation->Play("Run", Animation::kStopSameLayer);
    EXPECT_TRUE(rig.run->GetEnabled());
    EXPECT_FLOAT_EQ(rig.run->GetWeight(), 1.0f);
    EXPECT_TRUE(rig.jump->GetEnabled()) << "another layer";

    // A fade of 0.001 or less acts at once.
    rig.animation->CrossFade("Walk", 0.001f, Animation::kStopSameLayer);
    EXPECT_TRUE(rig.walk->GetEnabled());
    EXPECT_FLOAT_EQ(rig.walk->GetWeight(), 1.0f);
    EXPECT_FALSE(rig.run->GetEnabled());
    EXPECT_FLOAT_EQ(rig.run->GetWeight(), 0.0f);

    // A longer fade sets targets: the others stop once faded.
    rig.animation->CrossFade("Run", 0.5f, Animation::kStopSameLayer);
    EXPECT_TRUE(rig.run->GetEnabled());
    EXPECT_FLOAT_EQ(rig.run->GetWeightTarget(), 1.0f);
    EXPECT_FLOAT_EQ(rig.run->GetFadeOutLength(), 0.5f);
    // Walk is not stopped at once. It fades towards a weight of 0 and carries the flag that stops
    // it when it gets there.
    EXPECT_TRUE(rig.walk->HasFlag(AnimationState::kFading));
    EXPECT_TRUE(rig.walk->HasFlag(AnimationState::kStopWhenFaded));
    EXPECT_FLOAT_EQ(rig.walk->GetWeightTarget(), 0.0f);

    // Mode 4 reaches every layer.
    rig.animation->Play("Walk", Animation::kStopAll);
    // Jump has been playing since the first call of this test, untouched by each of the calls that
    // stop only one layer.
    EXPECT_FALSE(rig.jump->GetEnabled());
    EXPECT_FALSE(rig.run->GetEnabled());
    EXPECT_TRUE(rig.animation->IsPlaying("Walk"));
    EXPECT_FALSE(rig.animation->IsPlaying("Jump"));
    EXPECT_TRUE(rig.animation->IsAnyStatePlaying());

    // Unknown names report and still answer true.
    objects_test::LogCapture log;
    // An immediate play, a queued play and a fade each report the name once, which makes three
    // errors.
    EXPECT_TRUE(rig.animation->Play("Fly", Animation::kStopSameLayer));
    EXPECT_TRUE(rig.animation->Play("Fly", Animation::kQueue));
    rig.animation->CrossFade("Fly", 0.3f, Animation::kStopSameLayer);
    EXPECT_EQ(log.Count(kCouldNotBeFound), 3u);
    const objects_test::LogCapture::Entry* error = log.Find(kCouldNotBeFound);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message, "The animation state Fly could not be played because it couldn't be found!\n"
                              "Please attach an animation clip with the name 'Fly' or call this function only "
                              "for existing animations.");
    EXPECT_EQ(error->mode, 1u);
    EXPECT_EQ(error->instanceID, rig.animation->GetInstanceID());
    EXPECT_TRUE(rig.walk->GetEnabled()) << "an unknown name changes nothing";
}

TEST(AnimationComponentTest, QueuedClonesStartOneAfterTheOtherWhenTheirLayerHasNoTimeLeft)
{
    PlayRig rig;
    rig.animation->Play("Walk", Animation::kStopSameLayer);
    // Each queued play makes a clone of its own, even for the same name. With Walk, Run and Jump
    // that makes five states.
    EXPECT_TRUE(rig.animation->Play("Run", Animation::kQueue));
    EXPECT_TRUE(rig.animation->Play("Run", Animation::kQueue));
    ASSERT_EQ(rig.animation->GetQueue().size(), 2u);
    ASSERT_EQ(rig.animation->GetStateCount(), 5u);
    // Taken now, because AdvanceQueue removes an entry when it starts its clone. The clone itself
    // stays among the component's states.
    AnimationState* first = rig.animation->GetQueue()[0].state;
    AnimationState* second = rig.animation->GetQueue()[1].state;
    EXPECT_EQ(first->GetName(), EngineString("Run - Queued Clone"));
    EXPECT_EQ(first->GetParentName(), EngineString("Run"));
    EXPECT_TRUE(first->HasFlag(AnimationState::kQueuedClone));
    EXPECT_TRUE(first->HasFlag(AnimationState::kClone));
    // A clone waits disabled until the queue starts it.
    EXPECT_FALSE(first->GetEnabled());
    EXPECT_EQ(rig.animation->GetDirtyFlags() & Animation::kDirtySort, Animation::kDirtySort);

    // Walk still has time before its clip's end.
    bool started = false;
    // Walk is at time 0 of a one-second clip in the clones' layer, so nothing may start yet.
    rig.animation->AdvanceQueue(started);
    EXPECT_FALSE(started);
    EXPECT_EQ(rig.animation->GetQueue().size(), 2u);
    // With Walk stopped nothing plays in the layer any more. The first clone starts and fills it
    // again, so one call starts just one of the two.
    rig.walk->Stop();
    rig.animation->AdvanceQueue(started);
    EXPECT_TRUE(started);
    ASSERT_EQ(rig.animation->GetQueue().size(), 1u);
    EXPECT_TRUE(first->GetEnabled());
    EXPECT_FALSE(second->GetEnabled()) << "the first clone now holds the layer";
    // The clone plays under its parent's name.
    EXPECT_FALSE(rig.run->GetEnabled());
    // The original Run state is disabled, so this answer comes from the clone, whose parent name
    // is Run.
    EXPECT_TRUE(rig.animation->IsPlaying("Run"));
    // The end of the one-second clip: the first clone has no time left, which frees the layer for
    // the second.
    first->SetTime(1.0);
    // Set back by hand, so that a true left from the previous call cannot pass for a new start.
    started = false;
    rig.animation->AdvanceQueue(started);
    EXPECT_TRUE(started);
    EXPECT_TRUE(second->GetEnabled());

    // A looping state holds its layer for good.
    rig.animation->Play("Run", Animation::kQueue);
    // The wrap mode reaches the clones as well, so the playing one now loops. Its time of 1.0
    // would otherwise count as the end, as it did for the first clone.
    rig.animation->SetWrapMode(kWrapLoop);
    second->SetTime(1.0);
    started = false;
    rig.animation->AdvanceQueue(started);
    EXPECT_FALSE(started);

    // Stop empties the queue but keeps the waiting clones.
    rig.animation->Stop();
    EXPECT_TRUE(rig.animation->GetQueue().empty());
    // Walk, Run, Jump and three clones, the last of which never got to start.
    EXPECT_EQ(rig.animation->GetStateCount(), 6u);
    EXPECT_FALSE(rig.animation->IsAnyStatePlaying());
}

TEST(AnimationComponentTest, AnImmediatePlayDropsTheQueuedClonesOfItsLayers)
{
    for (int32_t mode : {Animation::kStopSameLayer, Animation::kStopAll})
    {
        // A new rig for each mode, because the fade changes the queue and the flags of the clones.
        PlayRig rig;
        rig.animation->Play("Walk", Animation::kStopSameLayer);
        // Jump is in another layer, so Walk keeps playing. Both layers are then busy, and the two
        // queued plays below have something to wait for.
        rig.animation->Play("Jump", Animation::kStopSameLayer);
        rig.animation->Play("Run", Animation::kQueue);
        rig.animation->Play("Jump", Animation::kQueue);
        // The pointers are taken before the fade, which removes entries from the queue.
        AnimationState* sameLayer = rig.animation->GetQueue()[0].state;
        AnimationState* otherLayer = rig.animation->GetQueue()[1].state;
        // A length of 0 is below the limit of 0.001, so this fade acts as an immediate play of
        // Walk.
        rig.animation->CrossFade("Walk", 0.0f, mode);
        EXPECT_TRUE(sameLayer->HasFlag(AnimationState::kDeleteAfterStop)) << mode;
        // Run's clone shares Walk's layer and is dropped in both modes. Jump's clone is in layer
        // 1, so only the mode that stops every layer marks it and takes it off the queue.
        EXPECT_EQ(otherLayer->HasFlag(AnimationState::kDeleteAfterStop), mode == Animation::kStopAll) << mode;
        EXPECT_EQ(rig.animation->GetQueue().size(), mode == Animation::kStopAll ? 0u : 1u) << mode;
    }
}

TEST(AnimationComponentTest, DefaultClipRewindAndThePlayOnLoad)
{
    WorldPlaying playing(true);
    PlayRig rig;
    // No default clip: false without a word.
    objects_test::LogCapture log;
    EXPECT_FALSE(rig.animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    EXPECT_TRUE(log.Entries().empty());
    // A default clip that is not listed has no state.
    AnimationClip* other = MakeClip("Other");
    // Given to the rig for destruction only; the component does not list it, so it never gets a
    // state.
    rig.clips.push_back(other);
    rig.animation->SetClip(other);
    EXPECT_FALSE(rig.animation->PlayDefaultAnimation(Animation::kStopSameLayer));
    ASSERT_EQ(log.CountExact(kDefaultNotFound), 1u);
    EXPECT_EQ(log.Find(kDefaultNotFound)->mode, 4u);

    // Index 1 is Run, which is listed and so has a state that can be played.
    rig.animation->SetClip(rig.clips[1]);
    EXPECT_TRUE(rig.animation->PlayDefaultAnimation(Animation::kQueue));
    EXPECT_EQ(rig.animation->GetQueue().size(), 1u);
    // Empties the queue, so that the run state seen below can only have been started by loading.
    rig.animation->Stop();

    // Loading and activation start the default clip; the animated-values notice does not.
    rig.animation->AfterLoad(0x10);
    EXPECT_FALSE(rig.run->GetEnabled());
    rig.animation->AfterLoad(kDidLoadFromDisk);
    EXPECT_TRUE(rig.run->GetEnabled());
    // Stopped again first, otherwise Run would still be enabled from the load above and the last
    // check would prove nothing.
    rig.animation->Stop();
    rig.animation->SetPlayAutomatically(false);
    rig.animation->AfterLoad(kActivateAwakeFromLoad);
    EXPECT_FALSE(rig.run->GetEnabled());

    // Rewind puts every state at 0 and enables nothing.
    rig.walk->SetTime(0.7);
    rig.run->SetTime(0.3);
    rig.animation->Rewind();
    EXPECT_EQ(rig.walk->GetTime(), 0.0);
    EXPECT_EQ(rig.run->GetTime(), 0.0);
    EXPECT_FALSE(rig.animation->IsAnyStatePlaying());
}

TEST(AnimationComponentTest, BindingsShareOneEntryPerPropertyAndFollowTheirTargets)
{
    Rig scene;
    // Hand hangs below Arm, so its path from Root is Arm/Hand. No child called Leg is made.
    GameObject* arm = CreateGameObject("Arm", kTransformOnly);
    GameObject* hand = CreateGameObject("Hand", kTransformOnly);
    arm->GetTransform()->SetParent(scene.root->GetTransform());
    hand->GetTransform()->SetParent(arm->GetTransform());

    // Both clips move Arm; the second also turns Hand, switches it off and moves a missing child.
    AnimationClip* a = scene.List(MakeClip("A"));
    AnimationClip* b = scene.List(MakeClip("B"));
    QuaternionCurve turn;
    turn.path = "Arm/Hand";
    turn.curve.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
    b->GetRotationCurves().push_back(turn);
    FloatCurve active;
    active.path = "Arm/Hand";
    active.classID = 1;
    active.attribute = "m_IsActive";
    active.curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    b->GetFloatCurves().push_back(active);
    Vector3Curve missing;
    missing.path = "Leg";
    missing.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1, 1, 1)));
    b->GetPositionCurves().push_back(missing);
    // One call after all the direct edits, so the clip is told about its complete set of curves.
    b->NotifyChanged();

    ASSERT_EQ(scene.animation->GetStateCount(), 2u);
    // The states must exist before this, because the rebuild goes through them to gather the
    // curves and then fills their slots.
    scene.animation->RebuildBindings();
    EXPECT_EQ(scene.animation->GetDirtyFlags() & Animation::kDirtyBindings, 0u);
    // Arm position (from A), then B's Hand rotation, Leg position and Hand active.
    const std::vector<LegacyBoundCurve>& bound = scene.animation->GetBoundCurves();
    // The two clips hold five curves in all. Both move Arm, so those two share an entry and four
    // remain.
    ASSERT_EQ(bound.size(), 4u);
    AnimationState* stateA = scene.animation->GetState("A");
    AnimationState* stateB = scene.animation->GetState("B");
    // Each state has a slot for every entry, also for those its own clip has no curve for. Those
    // slots are null, so all states are indexed alike.
    ASSERT_EQ(stateA->GetCurveCount(), 4u);
    ASSERT_EQ(stateB->GetCurveCount(), 4u);
    // Indices follow first insertion: A's Arm position comes first.
    EXPECT_EQ(bound[0].bound.targetType, kBindTransformPosition);
    EXPECT_EQ(bound[0].bound.targetObject, arm->GetTransform());
    // A slot points at the curve inside the clip and not at a copy of it.
    EXPECT_EQ(stateA->GetCurves()[0], &a->GetPositionCurves()[0]);
    EXPECT_EQ(stateB->GetCurves()[0], &b->GetPositionCurves()[0]);
    EXPECT_EQ(stateA->GetCurves()[1], nullptr);
    EXPECT_EQ(bound[1].bound.targetType, kBindTransformRotation);
    EXPECT_EQ(bound[2].bound.targetType, kUnboundCurve) << "no Leg below Root";
    EXPECT_EQ(bound[3].bound.targetType, kBindGameObjectActive);
    EXPECT_EQ(bound[3].bound.targetObject, hand);
    // Only the topmost written transform is listed.
    EXPECT_EQ(scene.animation->GetAnimatedTransforms(), (std::vector<Transform*>{arm->GetTransform()}));
    EXPECT_EQ(scene.animation->GetChangedChannels(), 3u);

    // The active flag follows the blended value's distance from 0.
    ApplyBoundFloat(bound[3], 0.0005f);
    EXPECT_FALSE(hand->IsSelfActive());
    ApplyBoundFloat(bound[3], -0.5f);
    EXPECT_TRUE(hand->IsSelfActive());

    // A destroyed target drops every binding; the rebuild leaves its curves unbound.
    EXPECT_FALSE(scene.animation->CheckBindingTargets());
    DestroyObject(hand);
    // A true answer means that a target was lost and that all the bindings have already been
    // dropped, so they must be rebuilt before they are used again.
    EXPECT_TRUE(scene.animation->CheckBindingTargets());
    EXPECT_TRUE(scene.animation->GetBoundCurves().empty());
    EXPECT_EQ(scene.animation->GetDirtyFlags() & Animation::kDirtyBindings, Animation::kDirtyBindings);
    scene.animation->RebuildBindings();
    // The entries keep their number and order. Those at 1 and 3 both aimed at Hand, and are now
    // unbound like Leg.
    ASSERT_EQ(scene.animation->GetBoundCurves().size(), 4u);
    EXPECT_EQ(scene.animation->GetBoundCurves()[1].bound.targetType, kUnboundCurve);
    EXPECT_EQ(scene.animation->GetBoundCurves()[3].bound.targetType, kUnboundCurve);
    // Without this a component whose target is gone for good would drop and rebuild its bindings
    // at each check.
    EXPECT_FALSE(scene.animation->CheckBindingTargets());
}

TEST(AnimationComponentTest, OtherFieldsOfTheGameObjectAndTransformBindThroughTheirTypeTree)
{
    Rig scene;
    GameObject* arm = CreateGameObject("Arm", kTransformOnly);
    arm->GetTransform()->SetParent(scene.root->GetTransform());
    AnimationClip* clip = scene.List(MakeClip("Fields"));
    struct Case
    {
        int32_t classID;
        const char* attribute;
        int32_t type;
    };
    // The two classes hold no float or bool field beyond the transform's stored pose copy (the live pose
    // is the hierarchy's) and the active flag, so only the active flag binds.
    const Case cases[] = {
        {4, "m_LocalPosition.y", kUnboundCurve},
        {4, "m_LocalRotation.w", kUnboundCurve},
        {4, "m_Children", kUnboundCurve},
        {4, "m_Nope", kUnboundCurve},
        {1, "m_Layer", kUnboundCurve}, // an unsigned integer, not a float or a bool
        {1, "m_Name", kUnboundCurve},
        {1, "m_Nope.x", kUnboundCurve},
        {1, "m_IsActive", kBindGameObjectActive},
    };
    for (const Case& c : cases)
    {
        // The curves are appended in the order of the table, so case i ends up at entry i + 1,
        // behind the clip's position curve.
        FloatCurve curve;
        curve.path = "Arm";
        curve.classID = c.classID;
        curve.attribute = c.attribute;
        curve.curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
        clip->GetFloatCurves().push_back(curve);
    }
    // A float curve naming the transform's position channel never takes the position curve's place.
    FloatCurve channel;
    // Added last, because the check of the hashes at the end finds this curve by its being the
    // last one.
    channel.path = "Arm";
    channel.classID = 4;
    channel.attribute = "m_LocalPosition";
    channel.curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    clip->GetFloatCurves().push_back(channel);
    clip->NotifyChanged();
    ASSERT_EQ(scene.animation->GetStateCount(), 1u);
    scene.animation->RebuildBindings();
    const std::vector<LegacyBoundCurve>& bound = scene.animation->GetBoundCurves();
    // The clip's own Arm position comes first.
    ASSERT_EQ(bound.size(), 1u + std::size(cases));
    EXPECT_EQ(scene.animation->GetState("Fields")->GetCurves()[0], &clip->GetPositionCurves()[0]);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(bound[i + 1].bound.targetType, cases[i].type) << cases[i].attribute;
    // A float curve on the stored pose copy leaves the transform where it is.
    ApplyBoundFloat(bound[1], 2.5f);
    EXPECT_EQ(arm->GetTransform()->GetLocalPosition().y, 0.0f);

    // Each curve keeps the key hash its first binding computed.
    for (const FloatCurve& curve : clip->GetFloatCurves())
    {
        if (&curve == &clip->GetFloatCurves().back())
            break; // the left-out channel curve
        // The hash is worked out again from the path and the attribute and must equal the one kept
        // in the curve.
        CurveKey key;
        key.path = curve.path;
        key.attribute = curve.attribute;
        key.ComputeHash();
        EXPECT_EQ(curve.hash, key.hash) << curve.attribute.c_str();
    }
    // The position curve was bound too, so its hash must have been filled in.
    EXPECT_NE(clip->GetPositionCurves()[0].hash, 0u);
}

TEST(AnimationComponentTest, TheHookTicksTheFrameListEachFrameAndThePhysicsListEachFixedStep)
{
    // One function sits in both slots and takes no argument. Which list it ticks follows from how
    // time was last advanced: by the frame update or by a fixed step.
    EXPECT_EQ(GetPlayerLoopHooks().m_Slots[kLegacyAnimationFixedHookSlot], &RunLegacyAnimationHook);
    EXPECT_EQ(GetPlayerLoopHooks().m_Slots[kLegacyAnimationFrameHookSlot], &RunLegacyAnimationHook);
    timeinput_test::TimeFixture timing;
    // The time manager is shared by the whole process, so the old one is kept and put back at the
    // end.
    Object* oldTime = GetManagerFromContext(kTimeManager);
    SetManagerPtrInContext(kTimeManager, timing.time);
    {
        // The inner block destroys the rigs while the test's time manager is still in place.
        WorldPlaying playing(true);
        Rig frame, physics;
        // Set before the states are built, so this component joins the fixed list directly.
        physics.animation->SetAnimatePhysics(true);
        for (Rig* rig : {&frame, &physics})
        {
            // A looping clip, so neither state can run to its end and stop during the passes.
            rig->List(MakeClip("Walk", true, kWrapLoop));
            rig->animation->Play("Walk", Animation::kStopSameLayer);
        }
        ASSERT_EQ(physics.animation->GetUpdateList(), AnimationUpdateList::kFixed);
        AnimationState* frameState = frame.animation->GetState("Walk");
        AnimationState* physicsState = physics.animation->GetState("Walk");

        // The test takes the place of the player loop: it moves the clock by 0.1 s, updates the
        // time manager and then calls the hook itself.
        timing.clock.Advance(0.1);
        timing.time->Update();
        RunLegacyAnimationHook();
        EXPECT_NEAR(frameState->GetTime(), timing.time->GetCurTime(), 1e-9);
        EXPECT_EQ(physicsState->GetTime(), 0.0) << "not in the frame pass";
        // Kept so that the fixed steps can be shown to leave the frame component's state alone, to
        // the last bit.
        const double frameTime = frameState->GetTime();
        int steps = 0;
        // Returns true for each fixed step that is due, and the hook has to run once for each of
        // them before the next one is taken.
        while (timing.time->StepFixedTime())
        {
            RunLegacyAnimationHook();
            ++steps;
            EXPECT_NEAR(physicsState->GetTime(), timing.time->GetFixedTime(), 1e-9);
        }
        // Without at least one step the checks inside the loop would not have run and the test
        // would pass without testing anything.
        EXPECT_GE(steps, 1);
        EXPECT_EQ(frameState->GetTime(), frameTime) << "not in the fixed pass";
        // Both stay in their lists for the next pass.
        EXPECT_EQ(Animation::GetListMembers(AnimationUpdateList::kFrame), (std::vector<Animation*>{frame.animation}));
        EXPECT_EQ(Animation::GetListMembers(AnimationUpdateList::kFixed),
                  (std::vector<Animation*>{physics.animation}));
    }
    SetManagerPtrInContext(kTimeManager, oldTime);
}

TEST(AnimationComponentTest, TheNetworkProviderCopiesTheFirstStatesBothWays)
{
    IAnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr) << "published by the class's initialisation";
    Rig scene;
    scene.List(MakeClip("Walk"));
    scene.List(MakeClip("Run"));
    scene.List(MakeClip("Jump"));
    // Nothing has been looked up before, so the count itself has to build the three states.
    ASSERT_EQ(provider->CountStates(*scene.animation), 3);
    // The time is set before the play and still read as 0.25 below, because Play does not rewind
    // its state.
    scene.animation->GetState("Walk")->SetTime(0.25);
    scene.animation->Play("Walk", Animation::kStopSameLayer);
    AnimationStateRecord records[3];
    // Records follow the order of the states, so 0 is Walk, 1 is Run and 2 is Jump.
    provider->WriteStates(*scene.animation, records, 3);
    EXPECT_TRUE(records[0].enabled);
    EXPECT_FLOAT_EQ(records[0].weight, 1.0f);
    EXPECT_FLOAT_EQ(records[0].time, 0.25f);
    EXPECT_FALSE(records[1].enabled);

    // Fewer records than states leave the rest untouched.
    const AnimationStateRecord incoming[2] = {{false, 0.0f, 0.0f}, {true, 0.4f, 0.5f}};
    provider->ReadStates(*scene.animation, incoming, 2);
    EXPECT_FALSE(scene.animation->GetState("Walk")->GetEnabled());
    AnimationState* run = scene.animation->GetState("Run");
    EXPECT_TRUE(run->GetEnabled());
    EXPECT_FLOAT_EQ(run->GetWeight(), 0.4f);
    EXPECT_DOUBLE_EQ(run->GetTime(), 0.5);
    EXPECT_FALSE(scene.animation->GetState("Jump")->GetEnabled());
}

namespace
{
// What older writers stored: version 2 with the visibility switch (or a culling type), and the fixed
// frame rate flag under its former name.
struct OldAnimation
{
    bool onlyIfVisible = true;
    bool playFixedFrameRate = true;
    int32_t cullingType = -1; // -1: not stored
    const char* visibleName = "m_AnimateOnlyIfVisible";
    static const char* GetTypeString() { return "Animation"; }
    static constexpr bool MightContainPPtr() { return false; }
    // The type tree and the bytes both come from this method, so they agree on the names and on
    // whether a culling type is present.
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(onlyIfVisible, visibleName);
        transfer.Transfer(playFixedFrameRate, "m_PlayFixedFrameRate");
        // The two flags take a byte each, so the padding lets the culling type start on an aligned
        // offset.
        transfer.Align();
        if (cullingType >= 0)
            transfer.Transfer(cullingType, "m_CullingType");
    }
};

void ReadOld(OldAnimation& old, Object& into)
{
    TypeTree tree;
    // Made from the instance that is also written, because its fields decide the layout: the name
    // of the switch varies and the culling type may be absent.
    GenerateTypeTree(old, "Animation", tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<OldAnimation*>(o)->Transfer(w); }, &old);
    MemoryCacheReader cache(bytes);
    // The reader gets the old layout and the size of the data, and fills the current component
    // from them field by field.
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    into.TransferSafeRead(reader);
    reader.EndReading();
}
} // namespace

TEST(AnimationComponentTest, OlderStoredFormsReadTheirCullingAndPhysicsFlags)
{
    struct Case
    {
        const char* name;
        const char* visibleName;
        bool onlyIfVisible;
        int32_t storedCulling;
        int32_t expectedCulling;
    };
    // Without a stored culling type the switch decides: true gives 1 and false gives 0. A stored
    // type wins over the switch, so 0 stays 0 even with the switch on, while 2 and 3 both become
    // 1.
    const Case cases[] = {
        {"visible only", "m_AnimateOnlyIfVisible", true, -1, 1},
        {"always", "m_AnimateOnlyIfVisible", false, -1, 0},
        {"former name", "m_AnimateIfVisible", true, -1, 1},
        {"stored culling wins", "m_AnimateOnlyIfVisible", true, 0, 0},
        {"culling 2", "m_AnimateOnlyIfVisible", false, 2, 1},
        {"culling 3", "m_AnimateOnlyIfVisible", false, 3, 1},
    };
    for (const Case& c : cases)
    {
        OldAnimation old;
        old.visibleName = c.visibleName;
        old.onlyIfVisible = c.onlyIfVisible;
        old.cullingType = c.storedCulling;
        Animation* animation = CreateObjectOfClass<Animation>();
        // No case expects 5, so a read that leaves the culling type untouched fails in every row.
        animation->SetCullingType(5);
        ReadOld(old, *animation);
        EXPECT_EQ(animation->GetCullingType(), c.expectedCulling) << c.name;
        // The old record stores this flag as m_PlayFixedFrameRate, so a true here shows that the
        // former name is still understood.
        EXPECT_TRUE(animation->GetAnimatePhysics()) << c.name;
        Object::DeleteInstance(animation);
    }
}

TEST(AnimationComponentTest, StoredFieldsSurviveACopy)
{
    AnimationClip* walk = MakeClip("Walk");
    AnimationClip* run = MakeClip("Run");
    Animation* source = CreateObjectOfClass<Animation>();
    source->SetClip(walk);
    source->GetClips() = {PPtr<AnimationClip>(walk), PPtr<AnimationClip>(run)};
    source->SetWrapMode(kWrapPingPong);
    source->SetPlayAutomatically(false);
    source->SetAnimatePhysics(true);
    source->SetCullingType(Animation::kCullBasedOnRenderers);
    Animation* copy = CreateObjectOfClass<Animation>();
    // The copy goes through the stored fields only. Neither component has a game object, and no
    // states are built.
    ASSERT_TRUE(CopySerializedState(*source, *copy));
    EXPECT_EQ(copy->GetClip(), walk);
    ASSERT_EQ(copy->GetClips().size(), 2u);
    // The copied entries must refer to the same clips as the source; the clips themselves are not
    // duplicated.
    EXPECT_EQ(static_cast<AnimationClip*>(copy->GetClips()[1]), run);
    EXPECT_EQ(copy->GetWrapMode(), kWrapPingPong);
    EXPECT_FALSE(copy->GetPlayAutomatically());
    EXPECT_TRUE(copy->GetAnimatePhysics());
    EXPECT_EQ(copy->GetCullingType(), Animation::kCullBasedOnRenderers);
    // The components go before the clips they refer to.
    Object::DeleteInstance(copy);
    Object::DeleteInstance(source);
    DestroyObject(walk);
    DestroyObject(run);
}

// The starting corpus of fuzz_animation_component: the writer's record of a component that loops, culls
// by its renderers and lists two empty clip slots (instance IDs would differ between runs), behind the
// reader byte and a byte that stamps version 3 and adds every clip of the target's fixed set. With
// TORVO_ANIMATION_COMPONENT_CORPUS naming a folder the entries are written there instead of compared.
TEST(AnimationComponentTest, ComponentCorpus)
{
    Rig scene;
    scene.animation->SetWrapMode(kWrapLoop);
    scene.animation->SetCullingType(Animation::kCullBasedOnRenderers);
    scene.animation->GetClips().resize(2);
    // The link to the game object would be stored as an instance ID, which can differ between runs
    // and would change the kept bytes. It is therefore taken off while the record is written.
    scene.animation->SetGameObjectInternal(nullptr);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    const bool written = SerializeObjectToBytes(*scene.animation, bytes, kNoTransferFlags);
    // Put back before the assertion, which leaves the test when it fails. The rig would otherwise
    // destroy a root whose component no longer points to it.
    scene.animation->SetGameObjectInternal(scene.root);
    ASSERT_TRUE(written);
    TypeTree tree;
    {
        TypeTreeWriter writer(tree, kNoTransferInstructionFlags);
        scene.animation->TransferTypeTree(writer);
    }
    // A second copy of the record with the bytes of each scalar reversed. The type tree tells
    // where the scalars are, so it has to be complete by now.
    dynamic_array<uint8_t> swapped = bytes;
    objects_test::SwapScalars(tree.Root(), swapped.data(), 0);
    constexpr uint8_t kVersion3AllClips = 0x3E;
    // Puts the two leading bytes, the reader to use and the fixed options, in front of the record.
    auto entry = [&](uint8_t mode, const dynamic_array<uint8_t>& record)
    {
        std::vector<uint8_t> out{mode, kVersion3AllClips};
        out.insert(out.end(), record.begin(), record.end());
        return out;
    };
    const std::filesystem::path kept = KeptCorpusFolder(__FILE__, 3, "animation_component");
    const char* variable = "TORVO_ANIMATION_COMPONENT_CORPUS";
    // The first byte must match the form of the record: 0 and 2 take the plain bytes, 1 and 3 the
    // swapped ones, and from 2 on the entry is read through the type tree.
    KeepCorpusEntry(variable, kept, "loop_stream", entry(0, bytes));
    KeepCorpusEntry(variable, kept, "loop_swapped", entry(1, swapped));
    KeepCorpusEntry(variable, kept, "loop_typetree", entry(2, bytes));
    KeepCorpusEntry(variable, kept, "loop_typetree_swapped", entry(3, swapped));
}

TORVO_ENGINE_TEST_STARTUP()
{
    // Hands over to the startup shared by the animation tests.
    return animation_test::LegacyComponentStartup();
}
