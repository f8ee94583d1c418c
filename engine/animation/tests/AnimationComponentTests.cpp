// The legacy animation component on game objects made in code: states built on first lookup from the
// listed legacy clips, clips added by name and range, the older stored forms, and the update list the
// component joins.
#include <gtest/gtest.h>

#include "engine/animation/tests/AnimationTestStartup.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/legacy/Animation.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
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
const char* const kMustBeLegacy = "must be marked as Legacy.";

// A clip over [0, 1] moving Arm along x, legacy unless asked otherwise.
AnimationClip* MakeClip(const char* name, bool legacy = true, int32_t wrapMode = kWrapDefault)
{
    AnimationClip* clip = CreateObjectOfClass<AnimationClip>();
    clip->SetName(name);
    clip->SetLegacy(legacy);
    clip->SetWrapMode(wrapMode);
    Vector3Curve curve;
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
    std::vector<AnimationClip*> clips;

    AnimationClip* List(AnimationClip* clip)
    {
        clips.push_back(clip);
        animation->GetClips().push_back(PPtr<AnimationClip>(clip));
        return clip;
    }
    ~Rig()
    {
        DestroyObject(root);
        for (AnimationClip* clip : clips)
            DestroyObject(clip);
    }
};

// Answers "playing" for the scripts' world query while it exists.
struct WorldPlaying
{
    explicit WorldPlaying(bool playing) { SetWorldPlayingQuery(playing ? &Yes : &No); }
    ~WorldPlaying() { SetWorldPlayingQuery(nullptr); }
    static bool Yes() { return true; }
    static bool No() { return false; }
};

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
    scene.animation->SetWrapMode(kWrapLoop);
    scene.List(MakeClip("Walk"));
    scene.List(MakeClip("Run", true, kWrapPingPong));
    AnimationClip* old = scene.List(MakeClip("Old", false));
    scene.animation->GetClips().push_back(PPtr<AnimationClip>(scene.clips[0]));
    // A missing clip is skipped without a word.
    scene.animation->GetClips().push_back(PPtr<AnimationClip>());
    EXPECT_TRUE(scene.animation->GetStates().empty());

    objects_test::LogCapture log;
    ASSERT_EQ(scene.animation->GetStateCount(), 3u);
    EXPECT_EQ(log.Count(kMustBeLegacy), 1u);
    const objects_test::LogCapture::Entry* warning = log.Find(kMustBeLegacy);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->message,
              "The AnimationClip 'Old' used by the Animation component 'Root' must be marked as Legacy.");
    EXPECT_EQ(warning->mode, 512u);
    EXPECT_EQ(warning->instanceID, old->GetInstanceID());
    EXPECT_EQ(scene.animation->GetDirtyFlags() & Animation::kDirtyBindings, Animation::kDirtyBindings);

    // Creation order; a clip listed twice gets two states of one name.
    EXPECT_EQ(scene.animation->GetStateAtIndex(0)->GetName(), EngineString("Walk"));
    EXPECT_EQ(scene.animation->GetStateAtIndex(1)->GetName(), EngineString("Run"));
    EXPECT_EQ(scene.animation->GetStateAtIndex(2)->GetName(), EngineString("Walk"));
    EXPECT_EQ(scene.animation->GetStateAtIndex(3), nullptr);
    EXPECT_EQ(scene.animation->GetState("Walk"), scene.animation->GetStateAtIndex(0));
    EXPECT_EQ(scene.animation->GetState("Old"), nullptr);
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

TEST(AnimationComponentTest, AnEmptyClipListNeverHasStatesNorJoinsAList)
{
    WorldPlaying playing(true);
    Rig scene;
    EXPECT_EQ(scene.animation->GetStateCount(), 0u);
    EXPECT_EQ(scene.animation->GetState("Walk"), nullptr);
    scene.animation->UpdateListMembership();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);
    // Setting the default clip builds nothing.
    AnimationClip* clip = MakeClip("Walk");
    scene.clips.push_back(clip);
    scene.animation->SetClip(clip);
    EXPECT_EQ(scene.animation->GetClip(), clip);
    EXPECT_EQ(scene.animation->GetStateCount(), 0u);
}

TEST(AnimationComponentTest, AddClipListsTheClipOrACopyAndReplacesTheStateOfItsName)
{
    Rig scene;
    AnimationClip* walk = MakeClip("Walk");
    scene.clips.push_back(walk);

    // Before any lookup only the list changes; its own name reuses the clip itself.
    scene.animation->AddClip(walk, "Walk", Animation::kAllFramesFirst, Animation::kAllFramesLast, false);
    ASSERT_EQ(scene.animation->GetClips().size(), 1u);
    EXPECT_EQ(static_cast<AnimationClip*>(scene.animation->GetClips()[0]), walk);
    EXPECT_TRUE(scene.animation->GetStates().empty());
    EXPECT_EQ(scene.animation->GetStateCount(), 1u);

    // Another name lists a copy under that name, with a state of its own.
    scene.animation->ClearDirtyFlags(Animation::kDirtyBindings);
    scene.animation->AddClip(walk, "Stroll", Animation::kAllFramesFirst, Animation::kAllFramesLast, false);
    ASSERT_EQ(scene.animation->GetClips().size(), 2u);
    AnimationClip* stroll = scene.animation->GetClips()[1];
    ASSERT_NE(stroll, nullptr);
    scene.clips.push_back(stroll);
    EXPECT_NE(stroll, walk);
    EXPECT_STREQ(stroll->GetName(), "Stroll");
    EXPECT_TRUE(stroll->GetLegacy());
    EXPECT_EQ(stroll->GetPositionCurves().size(), 1u);
    ASSERT_EQ(scene.animation->GetStateCount(), 2u);
    EXPECT_EQ(scene.animation->GetStateAtIndex(1)->GetClip(), stroll);
    EXPECT_EQ(scene.animation->GetDirtyFlags() & Animation::kDirtyBindings, Animation::kDirtyBindings);

    // A frame range under the same name replaces that list entry and its state.
    AnimationState* before = scene.animation->GetState("Stroll");
    ASSERT_NE(before, nullptr);
    walk->SetSampleRate(10.0f);
    scene.animation->AddClip(walk, "Stroll", 0, 5, false);
    ASSERT_EQ(scene.animation->GetClips().size(), 2u);
    AnimationClip* cut = scene.animation->GetClips()[1];
    ASSERT_NE(cut, nullptr);
    scene.clips.push_back(cut);
    EXPECT_NE(cut, stroll);
    ASSERT_EQ(scene.animation->GetStateCount(), 2u);
    AnimationState* after = scene.animation->GetState("Stroll");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetClip(), cut);
    EXPECT_FLOAT_EQ(after->GetClipStop(), 0.5f);

    // Missing and non-legacy clips change nothing; the second warns.
    objects_test::LogCapture log;
    AnimationClip* old = MakeClip("Old", false);
    scene.clips.push_back(old);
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
    scene.animation->UpdateListMembership();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone) << "no states yet";
    scene.animation->GetStateCount();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kFrame);
    EXPECT_TRUE(InList(scene.animation, AnimationUpdateList::kFrame));

    scene.animation->SetAnimatePhysics(true);
    scene.animation->UpdateListMembership();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kFixed);
    EXPECT_FALSE(InList(scene.animation, AnimationUpdateList::kFrame));
    EXPECT_TRUE(InList(scene.animation, AnimationUpdateList::kFixed));
    scene.animation->SetAnimatePhysics(false);

    // Culling by renderers: out of the lists while invisible, back in once visible.
    scene.animation->SetCullingType(Animation::kCullBasedOnRenderers);
    scene.animation->UpdateListMembership();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);
    scene.animation->SetVisible(true);
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kFrame);

    // Disabling leaves the list; an inactive game object joins nothing.
    scene.animation->SetEnabled(false);
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);
    scene.animation->SetEnabled(true);
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kFrame);
    scene.root->SetActive(false);
    scene.animation->UpdateListMembership();
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);
}

TEST(AnimationComponentTest, ListsKeepTheirOtherMembersWhenOneLeaves)
{
    WorldPlaying playing(true);
    Rig a, b, c;
    for (Rig* scene : {&a, &b, &c})
    {
        scene->List(MakeClip("Walk"));
        scene->animation->GetStateCount();
    }
    b.animation->LeaveUpdateList();
    EXPECT_EQ(Animation::GetListMembers(AnimationUpdateList::kFrame),
              (std::vector<Animation*>{a.animation, c.animation}));
    a.animation->LeaveUpdateList();
    c.animation->LeaveUpdateList();
    EXPECT_TRUE(Animation::GetListMembers(AnimationUpdateList::kFrame).empty());
    b.animation->UpdateListMembership();
    EXPECT_EQ(Animation::GetListMembers(AnimationUpdateList::kFrame), (std::vector<Animation*>{b.animation}));
}

TEST(AnimationComponentTest, CullingFollowsTheFirstRendererOfEachGameObjectInTheHierarchy)
{
    WorldPlaying playing(true);
    const char* const withRenderer[] = {"Transform", "MeshRenderer", nullptr};
    Rig scene;
    scene.animation->SetCullingType(Animation::kCullBasedOnRenderers);
    scene.List(MakeClip("Walk"));
    // No renderer anywhere: never visible, never in a list.
    EXPECT_EQ(scene.animation->GetStateCount(), 1u);
    EXPECT_TRUE(scene.animation->GetRenderers().empty());
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);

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

    scene.animation->CollectRenderers();
    EXPECT_EQ(scene.animation->GetRenderers(), (std::vector<Renderer*>{armRenderer, handRenderer}));
    EXPECT_FALSE(scene.animation->GetVisible());
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kNone);

    // One becoming visible brings the component into the frame list; it stays while any is visible.
    handRenderer->BecameVisible();
    EXPECT_TRUE(scene.animation->GetVisible());
    EXPECT_EQ(scene.animation->GetUpdateList(), AnimationUpdateList::kFrame);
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
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(onlyIfVisible, visibleName);
        transfer.Transfer(playFixedFrameRate, "m_PlayFixedFrameRate");
        transfer.Align();
        if (cullingType >= 0)
            transfer.Transfer(cullingType, "m_CullingType");
    }
};

void ReadOld(OldAnimation& old, Object& into)
{
    TypeTree tree;
    GenerateTypeTree(old, "Animation", tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<OldAnimation*>(o)->Transfer(w); }, &old);
    MemoryCacheReader cache(bytes);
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
        animation->SetCullingType(5);
        ReadOld(old, *animation);
        EXPECT_EQ(animation->GetCullingType(), c.expectedCulling) << c.name;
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
    ASSERT_TRUE(CopySerializedState(*source, *copy));
    EXPECT_EQ(copy->GetClip(), walk);
    ASSERT_EQ(copy->GetClips().size(), 2u);
    EXPECT_EQ(static_cast<AnimationClip*>(copy->GetClips()[1]), run);
    EXPECT_EQ(copy->GetWrapMode(), kWrapPingPong);
    EXPECT_FALSE(copy->GetPlayAutomatically());
    EXPECT_TRUE(copy->GetAnimatePhysics());
    EXPECT_EQ(copy->GetCullingType(), Animation::kCullBasedOnRenderers);
    Object::DeleteInstance(copy);
    Object::DeleteInstance(source);
    DestroyObject(walk);
    DestroyObject(run);
}

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup = animation_test::ClipClassesStartup();
    startup.registerClasses = []
    {
        RegisterTransformClassCallbacks();
        RegisterBehaviourClassCallbacks();
        RegisterMeshesClassCallbacks();
        RegisterAnimationClassCallbacks();
        RegisterLegacyAnimationClassCallbacks();
    };
    return startup;
}
