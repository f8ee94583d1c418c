// The animator component on objects made in code: its stored form in every reader (older data taking
// the update mode from the physics flag), and the answers of an animator that has no controller to ask.
#include <gtest/gtest.h>

#include "engine/animation/animator/Animator.h"
#include "engine/animation/playables/AnimatorControllerPlayable.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializeUtility.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"
#include "engine/serialize/TypeTreeWriter.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace animator_test
{
// The animator's fields as a writer of `version` stored them; `animatePhysics` -1 leaves the old flag out.
struct StoredAnimator
{
    int32_t version = 3;
    int32_t updateMode = 2;
    int32_t animatePhysics = -1;
    static const char* GetTypeString() { return "Animator"; }
    static constexpr bool MightContainPPtr() { return false; }
    // Runs once to build the type tree and once to write the bytes. Both passes must take the same
    // branches, or the tree would no longer describe the bytes.
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(version);
        uint8_t enabled = 1;
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Align();
        // Culling mode 1 and root motion on both differ from what Reset restores, so a field the
        // reader failed to fill shows up in the test.
        int32_t cullingMode = 1;
        transfer.Transfer(cullingMode, "m_CullingMode");
        transfer.Transfer(updateMode, "m_UpdateMode");
        bool applyRootMotion = true;
        transfer.Transfer(applyRootMotion, "m_ApplyRootMotion");
        transfer.Align();
        // At -1 the field is absent from the tree as well as from the bytes, which is different
        // from a stored false.
        if (animatePhysics >= 0)
        {
            bool flag = animatePhysics != 0;
            transfer.Transfer(flag, "m_AnimatePhysics");
            transfer.Align();
        }
    }
};

// Writes `stored` to memory and reads it into `into` with the tree made from the same object. The
// tree, the bytes and the cache are all in use until EndReading, so they have to live that long.
void ReadStored(StoredAnimator& stored, Object& into)
{
    TypeTree tree;
    GenerateTypeTree(stored, "Animator", tree);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteSerializedBytes(
        bytes, 0, [](StreamedBinaryWriter& w, void* o) { static_cast<StoredAnimator*>(o)->Transfer(w); }, &stored);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0, kMemDefault, tree.Root(), 0, static_cast<int32_t>(bytes.size()), &cache);
    into.TransferSafeRead(reader);
    reader.EndReading();
}

TEST(AnimatorTest, OlderStoredFormsTakeTheUpdateModeFromThePhysicsFlag)
{
    struct Case
    {
        const char* name;
        int32_t version;
        int32_t updateMode;
        int32_t animatePhysics;
        int32_t expected;
    };
    // In version 2 the flag alone decides: rows two and three store mode 2 and still expect the
    // normal mode, with the flag false or missing. In version 3 the stored mode 2 wins although
    // the flag is set.
    const Case cases[] = {
        {"version 2 animating physics", 2, 0, 1, Animator::kUpdateAnimatePhysics},
        {"version 2 not animating physics", 2, 2, 0, Animator::kUpdateNormal},
        {"version 2 without the flag", 2, 2, -1, Animator::kUpdateNormal},
        {"version 3 keeps its mode", 3, 2, 1, Animator::kUpdateUnscaled},
    };
    for (const Case& c : cases)
    {
        StoredAnimator stored;
        stored.version = c.version;
        stored.updateMode = c.updateMode;
        stored.animatePhysics = c.animatePhysics;
        // Each row gets a new animator, so a mode left by an earlier row can't pass for this
        // one's.
        Animator* animator = CreateObjectOfClass<Animator>();
        ReadStored(stored, *animator);
        EXPECT_EQ(animator->GetUpdateMode(), c.expected) << c.name;
        EXPECT_EQ(animator->GetCullingMode(), Animator::kCullSkipWriteWhenInvisible) << c.name;
        EXPECT_TRUE(animator->GetApplyRootMotion()) << c.name;
        Object::DeleteInstance(animator);
    }
}

TEST(AnimatorTest, TheStreamedFormReadsBackAndResetRestoresTheDefaults)
{
    Animator* source = CreateObjectOfClass<Animator>();
    // All three settings differ from the values expected after Reset below, so an object that was
    // merely constructed, with nothing read into it, would not match.
    source->SetCullingMode(Animator::kCullSkipAllWhenInvisible);
    source->SetUpdateMode(Animator::kUpdateUnscaled);
    source->SetApplyRootMotion(true);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(SerializeObjectToBytes(*source, bytes, kNoTransferFlags));
    Animator* read = CreateObjectOfClass<Animator>();
    ASSERT_TRUE(DeserializeObjectFromBytes(*read, bytes, kNoTransferFlags));
    EXPECT_EQ(read->GetCullingMode(), Animator::kCullSkipAllWhenInvisible);
    EXPECT_EQ(read->GetUpdateMode(), Animator::kUpdateUnscaled);
    EXPECT_TRUE(read->GetApplyRootMotion());
    // Nothing here sets this one; it has to come through the round trip as true.
    EXPECT_TRUE(read->GetHasTransformHierarchy());
    read->Reset();
    EXPECT_EQ(read->GetCullingMode(), Animator::kCullAlways);
    EXPECT_EQ(read->GetUpdateMode(), Animator::kUpdateNormal);
    EXPECT_FALSE(read->GetApplyRootMotion());
    Object::DeleteInstance(source);
    Object::DeleteInstance(read);
}

// Without a controller there is no controller playable to ask: status 64, no layers, weight -1, no
// state or clip; nothing binds and the update passes skip it.
TEST(AnimatorTest, AnAnimatorWithoutAControllerAnswersAsHavingNoControllerPlayable)
{
    const char* const transformOnly[] = {"Transform", nullptr};
    GameObject* object = CreateGameObject("Rig", transformOnly);
    auto* animator = static_cast<Animator*>(AddComponent(*object, Animator::kClassID));
    ASSERT_NE(animator, nullptr);
    EXPECT_FALSE(animator->EnsureBound());
    EXPECT_EQ(animator->SetTrigger(1), kParameterNoControllerPlayable);
    EXPECT_EQ(animator->ResetTrigger(1), kParameterNoControllerPlayable);
    // Starts as true so that the false expected below proves the failed call still writes its
    // output.
    bool value = true;
    EXPECT_EQ(animator->GetBool(1, value), kParameterNoControllerPlayable);
    EXPECT_FALSE(value);
    EXPECT_EQ(animator->GetLayerCount(), 0);
    EXPECT_EQ(animator->GetLayerWeight(0), -1.0f);
    TorvoEngine::AnimatorStateInfo info = {};
    EXPECT_FALSE(animator->GetAnimatorStateInfo(0, kCurrentState, info));
    std::vector<TorvoEngine::AnimatorClipInfo> clips;
    EXPECT_FALSE(animator->GetAnimatorClipInfo(0, true, clips));
    EXPECT_TRUE(animator->IsVisible()) << "culling mode 0 is always visible";
    // The entry has neither a graph nor a controller playable. Both passes must step over it
    // without binding the animator, which the IsBound check afterwards confirms.
    std::vector<OutputEntry> entries{{nullptr, animator, -1, nullptr, 0}};
    Animator::UpdateFirstPass(entries);
    Animator::UpdateSecondPass(entries);
    EXPECT_FALSE(animator->IsBound());

    // A failed parameter call by name says why, against the animator, for the three statuses a script
    // can mend; the others say nothing.
    const struct
    {
        uint32_t status;
        // Null means that the status must log nothing.
        const char* message;
    } reports[] = {
        {kParameterCurveDriven, "Parameter 'Jump' is controlled by a curve."},
        {kParameterMissing, "Parameter 'Jump' does not exist."},
        {kParameterTypeMismatch, "Parameter type 'Jump' does not match."},
        {kParameterInvalidPlayable, nullptr},
        {kParameterNoControllerPlayable, nullptr},
        {kParameterDone, nullptr},
    };
    for (const auto& report : reports)
    {
        // A new capture for each row keeps the count of entries to that row's own message.
        objects_test::LogCapture log;
        animator->ReportParameterError(report.status, "Jump");
        if (report.message == nullptr)
        {
            EXPECT_TRUE(log.Entries().empty()) << report.status;
            continue;
        }
        ASSERT_EQ(log.Entries().size(), 1u) << report.status;
        EXPECT_EQ(log.Entries()[0].message, report.message);
        EXPECT_EQ(log.Entries()[0].instanceID, animator->GetInstanceID());
    }
    DestroyObject(object);
}

// Jobs that read the animator's pose sit in its fence: throwing the bindings away first tells the skinned
// meshes (object event 3) and then waits for the fence, so a job still running finishes before anything
// it reads is freed.
TEST(AnimatorTest, ClearBindingsRaisesTheAnimatorEventAndWaitsForTheFence)
{
    // The queue is shared by the whole process, so its presence and worker count are remembered
    // here and restored at the end for the tests that follow.
    const bool hadQueue = GetJobQueue() != nullptr;
    const uint32_t workers = GetJobQueueThreadCount();
    DestroyJobQueue();
    // One worker is enough to run the job beside the test thread, so that ClearBindings has
    // something to wait for.
    CreateJobQueueWithWorkerCount(1);
    const char* const transformOnly[] = {"Transform", nullptr};
    GameObject* object = CreateGameObject("Rig", transformOnly);
    auto* animator = static_cast<Animator*>(AddComponent(*object, Animator::kClassID));
    ASSERT_NE(animator, nullptr);
    struct Seen
    {
        int animatorEvents = 0;
        // Atomic because the worker sets it while the test thread reads it; it is the only member
        // the job touches.
        std::atomic<bool> jobDone{false};
    } seen;
    auto onEvent = [](void* user, Object*, int32_t code)
    {
        Seen& s = *static_cast<Seen*>(user);
        // Other object events may reach the same callback, so only the animator's own code is
        // counted.
        if (code == kAnimatorEvent)
            ++s.animatorEvents;
    };
    Object::AddEventCallback(animator, onEvent, &seen);
    auto slowJob = [](void* user)
    {
        // The delay keeps the job running while ClearBindings is called. If that call didn't wait,
        // it would most likely return with jobDone still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        static_cast<Seen*>(user)->jobDone.store(true);
    };
    ScheduleJob(animator->GetJobFence(), slowJob, &seen);
    animator->ClearBindings();
    EXPECT_TRUE(seen.jobDone.load()) << "ClearBindings waited for the job in the fence";
    EXPECT_EQ(seen.animatorEvents, 1);
    // The fence must be left empty as well as waited for.
    EXPECT_FALSE(animator->GetJobFence().HasJob());
    // Removal takes the same function and user pointer as the registration. It comes before the
    // object is destroyed, so later events don't reach `seen`.
    Object::RemoveEventCallback(animator, onEvent, &seen);
    DestroyObject(object);
    DestroyJobQueue();
    if (hadQueue)
        CreateJobQueueWithWorkerCount(workers);
}
// The renderers below an animator decide its visible flag: culling mode 0 tracks none and stays visible;
// modes 1 and 2 without renderers are invisible; one renderer turning invisible while another is visible
// keeps the flag; a destroyed renderer leaves the list (the last one takes its place); a renderer added to
// the animator's own object is tracked at once. Without a graph becoming visible runs no update.
TEST(AnimatorTest, TheTrackedRenderersDecideTheVisibleFlag)
{
    // The query is global state and outlasts this test unless it is cleared, hence the null set at
    // the end.
    SetWorldPlayingQuery([] { return true; });
    const char* const transformOnly[] = {"Transform", nullptr};
    const char* const withRenderer[] = {"Transform", "MeshRenderer", nullptr};
    GameObject* root = CreateGameObject("Rig", transformOnly);
    auto* animator = static_cast<Animator*>(AddComponent(*root, Animator::kClassID));
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->IsVisible());
    EXPECT_TRUE(animator->GetRenderers().empty());
    // No renderer exists yet, so either mode must turn the flag off at the moment it is set,
    // without waiting for a visibility call.
    for (int32_t mode : {Animator::kCullSkipWriteWhenInvisible, Animator::kCullSkipAllWhenInvisible})
    {
        animator->SetCullingMode(mode);
        EXPECT_FALSE(animator->IsVisible()) << "mode " << mode << " without renderers";
    }
    GameObject* parts[3];
    for (int i = 0; i < 3; ++i)
    {
        parts[i] = CreateGameObject("Part", withRenderer);
        parts[i]->GetTransform()->SetParent(root->GetTransform());
    }
    // The loop above left the other culling mode set, so this is a real change of mode, after
    // which all three child renderers must be in the list.
    animator->SetCullingMode(Animator::kCullSkipWriteWhenInvisible);
    ASSERT_EQ(animator->GetRenderers().size(), 3u);
    Renderer* r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = parts[i]->QueryComponent<MeshRenderer>();
    // The renderers' entry into the scene is pending until this flush. It has to come before the
    // visibility calls, and the loop below checks that it worked.
    Renderer::FlushPendingSceneUpdates(true);
    for (Renderer* renderer : r)
        ASSERT_TRUE(renderer->IsInScene());
    EXPECT_FALSE(animator->IsVisible()) << "none seen yet";
    // Two of the three become visible and r[2] stays unseen to the end, so the flag hangs on r[0]
    // and r[1] alone.
    r[0]->BecameVisible();
    r[1]->BecameVisible();
    EXPECT_TRUE(animator->IsVisible());
    r[0]->BecameInvisible();
    EXPECT_TRUE(animator->IsVisible()) << "another is still visible";
    // The list goes from {r0, r1, r2} to {r2, r1}: the last entry fills slot 0 and the order isn't
    // kept. From here on r[0] and parts[0] dangle and must not be used.
    DestroyObject(parts[0]);
    EXPECT_EQ(animator->GetRenderers(), (std::vector<Renderer*>{r[2], r[1]})) << "the last took its place";
    // This was the last visible renderer; r[2] is still tracked but was not seen, so the flag
    // drops.
    r[1]->BecameInvisible();
    EXPECT_FALSE(animator->IsVisible());
    // Here the destroyed renderer sits in the last slot, so the list just gets shorter and nothing
    // moves.
    DestroyObject(parts[1]);
    EXPECT_EQ(animator->GetRenderers(), (std::vector<Renderer*>{r[2]}));

    // The list held r[2] alone and now has two entries. The root's own renderer is expected in
    // slot 0, before the child's, so it isn't simply appended.
    AddComponent(*root, MeshRenderer::kClassID);
    ASSERT_EQ(animator->GetRenderers().size(), 2u) << "the added renderer is tracked";
    EXPECT_EQ(animator->GetRenderers()[0], root->QueryComponent<MeshRenderer>());
    // Visibility must come back with the mode alone, since no tracked renderer is visible at this
    // point.
    animator->SetCullingMode(Animator::kCullAlways);
    EXPECT_TRUE(animator->GetRenderers().empty()) << "mode 0 tracks nothing";
    EXPECT_TRUE(animator->IsVisible());
    DestroyObject(root);
    SetWorldPlayingQuery(nullptr);
}
} // namespace animator_test
