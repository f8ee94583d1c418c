// The preload manager and its load operations against writer-made files: the order operations are
// taken in, blocking operations, scene activation, shut-down with work that never finishes; scene
// loads on "TorvoPreload" with their block IDs, preload data and cross-file references; start-up
// manager loading from "globalgamemanagers"; the path-name manager and the built-in resources.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/BuiltinResources.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameManager.h"
#include "engine/player/preload/LoadOperation.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PathNamePersistentManager.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/player/preload/PreloadManager.h"
#include "engine/player/preload/PreloadSceneServices.h"
#include "engine/objects/PreloadServices.h"
#include "engine/objects/SerializedFile.h"
#include "engine/player/preload/tests/PreloadTestFiles.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SafeBinaryReader.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/serialize/TypeTree.h"

namespace preload_test
{
// Stand-ins for the two settings managers of the start-up list that have no class of their own yet.
class GraphicsSettingsStandIn : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(GraphicsSettingsStandIn, GlobalGameManager, 30)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    GraphicsSettingsStandIn(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode) {}
    int32_t m_Value = 0;
};
// The base class transfers first, so m_Value follows the inherited fields in the stream. Reading
// and writing share this one template, which keeps both in the same order.
template <class TransferFunction> void GraphicsSettingsStandIn::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
}

class QualitySettingsStandIn : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(QualitySettingsStandIn, GlobalGameManager, 47)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    QualitySettingsStandIn(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode) {}
    int32_t m_Value = 0;
};
template <class TransferFunction> void QualitySettingsStandIn::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Value);
}

void RegisterSettingsStandIns()
{
    RegisterClassCallbacks(GraphicsSettingsStandIn::kClassID,
                           &GraphicsSettingsStandIn::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(QualitySettingsStandIn::kClassID, &QualitySettingsStandIn::RegisterClassInfoStatic,
                           nullptr, nullptr, nullptr);
}
} // namespace preload_test

// The names leave off the StandIn suffix because the start-up test compares GetName of each loaded
// manager with the class name of its slot.
TORVO_IMPLEMENT_CLASS(preload_test::GraphicsSettingsStandIn, "GraphicsSettings")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(preload_test::GraphicsSettingsStandIn)
TORVO_IMPLEMENT_CLASS(preload_test::QualitySettingsStandIn, "QualitySettings")
TORVO_IMPLEMENT_OBJECT_SERIALIZE(preload_test::QualitySettingsStandIn)

using namespace preload_test;
using objects_test::LogCapture;

namespace
{
// Records what the operations ask of their neighbours; uploads can be made to never complete.
class RecordingServices : public ScenePreloadServices
{
public:
    // Reports two values that are easy to recognise when the manager hands them back through
    // SetAsyncUploadSettings.
    void GetAsyncUploadSettings(int32_t& timeSlice, int32_t& bufferSize) override
    {
        timeSlice = 7;
        bufferSize = 16;
    }
    void SetAsyncUploadSettings(int32_t timeSlice, int32_t bufferSize) override
    {
        // Packs both values into one number: the 7 and 16 reported above come back as 7 * 100 + 16
        // = 716, which the first manager test expects. The packing stays unambiguous while
        // bufferSize is below 100.
        uploadSettings = timeSlice * 100 + bufferSize;
    }
    bool QueueUploadIfNeeded(Object& object, uint64_t& handle, uint64_t& data) override
    {
        // Only textures are claimed as uploads, and only when a test asks for it; for other
        // objects handle and data stay untouched and the load has no upload to wait for.
        if (!uploadTextures || object.GetClassID() != PLTexture::kClassID)
            return false;
        handle = 1;
        data = (uint64_t)object.GetInstanceID();
        return true;
    }
    // Ignores which upload is asked about, so one flag holds back or frees all of them at once.
    bool IsUploadComplete(uint64_t, uint64_t) override { return uploadsComplete.load(); }
    // The same index for whatever scene is passed, even null, which is why a single-scene load
    // records "level3".
    int32_t GetSceneBuildIndex(Scene*) override { return 3; }
    // This recorder and those below do not call the base class, so the scene manager is left alone
    // and the order of the entries is the whole result. Services that are not overridden, such as
    // IsSceneLoading, keep the base answers.
    void MarkSceneLoading(Scene*) override { calls.push_back("loading"); }
    void BeginSceneIntegration(Scene*) override { calls.push_back("begin"); }
    void EndSceneIntegration() override { calls.push_back("end"); }
    void DestroyPreviousSceneObjects(const std::set<int32_t>&) override { calls.push_back("destroy"); }
    void AssignSceneManagers(Scene*, AwakeFromLoadQueue&) override { calls.push_back("assign"); }
    void InstallSceneManagers(Scene*) override { calls.push_back("install"); }
    void FinishSceneLoad() override { calls.push_back("finish"); }
    void SendLevelWasLoaded(int32_t index) override { calls.push_back("level" + std::to_string(index)); }
    void UnloadUnusedAssets(bool) override { calls.push_back("collect"); }
    // The wait for the procedural generation: what the load handed over, on which thread.
    void ProceduralWaitForAll(LoadProgress& progress) override
    {
        // Zero-filled, so a name that cannot be read gives an empty string and a failed
        // comparison, not stray characters.
        char thread[32] = {0};
        pthread_getname_np(pthread_self(), thread, sizeof(thread));
        char line[128];
        // %.1f prints the float 0.9 as "0.9", and %g prints whole counts without decimals, so two
        // objects read as "2 of 2" and can be compared as text.
        std::snprintf(line, sizeof(line), "%s scale %.1f, %g of %g, %s", thread, progress.scale,
                      progress.current, progress.total,
                      progress.progressOut != nullptr ? "with output" : "no output");
        waits.push_back(line);
        // Kept for its address only, to be compared with GetProgressField of the operation;
        // reading through it would need that operation to be alive.
        waitOutput = progress.progressOut;
    }

    // Has no lock: it is filled during Perform on the preload thread and read by a test once
    // GetState has returned at least kPerformed. The release store in SetState and the acquire
    // load in GetState make the entries visible.
    std::vector<std::string> waits;
    std::atomic<float>* waitOutput = nullptr;
    int32_t uploadSettings = 0;
    bool uploadTextures = false;
    // Atomic because a test changes it while the manager and its thread exist.
    std::atomic<bool> uploadsComplete{true};
    std::vector<std::string> calls;
};

// What the probe operations did, written from both threads.
class ProbeLog
{
public:
    void Add(const std::string& text)
    {
        // Perform adds entries on the preload thread and IntegrateMainThread adds them on the main
        // thread, so each access takes the lock.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Entries.push_back(text);
    }
    // The entries that start with the prefix, in order.
    std::vector<std::string> With(const std::string& prefix)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Collected as a copy under the lock, so the caller can compare it freely while operations
        // go on. An empty prefix matches every entry, which gives the full interleaving of both
        // threads.
        std::vector<std::string> out;
        for (const std::string& entry : m_Entries)
            if (entry.compare(0, prefix.size(), prefix) == 0)
                out.push_back(entry);
        return out;
    }
    bool Empty()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Entries.empty();
    }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Entries;
};

// An operation that records where and in which order it ran.
class ProbeOperation : public PreloadManagerOperation
{
public:
    // The log is held by plain pointer and must outlive the operation's last Perform or
    // integration. Blocking is stored in its positive sense and inverted in
    // CanContinueWithoutIntegration.
    ProbeOperation(MemoryLabel label, ProbeLog* log, std::string name, bool blocking)
        : PreloadManagerOperation(label), m_Log(log), m_Name(std::move(name)), m_Blocking(blocking)
    {
    }
    void Perform() override
    {
        char thread[32] = {0};
        pthread_getname_np(pthread_self(), thread, sizeof(thread));
        // Read by a test only after the operation has completed, so a plain string is enough.
        m_Thread = thread;
        if (m_PerformSeconds > 0.0)
            Thread::Sleep(m_PerformSeconds);
        // Added after the optional sleep, so the log shows the order in which performing ended and
        // a slow operation cannot appear early.
        m_Log->Add("perform " + m_Name);
    }
    void IntegrateMainThread() override { m_Log->Add("integrate " + m_Name); }
    // A blocking probe answers false, which makes the preload thread wait for this operation's
    // integration before it takes another.
    bool CanContinueWithoutIntegration() override { return !m_Blocking; }
    bool GetAllowSceneActivation() override { return m_Allow.load(); }

    ProbeLog* m_Log;
    std::string m_Name;
    std::string m_Thread;
    bool m_Blocking;
    // True by default, so only the tests about scene activation have to touch it. They clear it
    // before queueing, as the operation could otherwise be integrated first.
    std::atomic<bool> m_Allow{true};
    double m_PerformSeconds = 0.0;
};

// Polls until the state is at least the wanted one, so waiting for kPerformed also ends at kDone.
// There is no time limit: use it only when the preload thread is running and can get there without
// an integration step.
void WaitForState(PreloadManagerOperation& operation, int32_t state)
{
    while (operation.GetState() < state)
        Thread::Sleep(0.001);
}

// The user data is the test's own int, so it must stay in scope until the operation has completed
// or been dropped.
void CountCompletion(Object*, void* userData)
{
    ++*static_cast<int*>(userData);
}
// The cleanup callback does not use its argument, so its count lives here. A test that checks it
// sets it to 0 first, because the value carries over from earlier tests.
int s_Cleanups = 0;
void CountCleanup(void*)
{
    ++s_Cleanups;
}

// Gives each test recording services, an empty awake log and a preload manager whose thread is
// running. The manager is the process-wide one, so a test that stops or releases it relies on the
// next SetUp to bring the thread back.
class PreloadTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the manager is used, because operations ask the installed services while
        // they run.
        SetPreloadServices(&m_Services);
        AwakeLog().clear();
        // The preload thread runs from here on, so queued work is taken without an integration step.
        ProbeLog log;
        auto* starter = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "start", false);
        GetPreloadManager().QueueOperation(starter);
        // Completing also covers the case after a test that stopped the manager: there the thread
        // starts with an integration step and not with queueing. It also ends the use of the local
        // log before that goes out of scope.
        GetPreloadManager().CompleteAllOperations();
        starter->Release();
        // Drops whatever was recorded during start-up, so the exact lists compared later hold only
        // the test's own calls.
        m_Services.calls.clear();
    }
    void TearDown() override
    {
        // Must come first: operations still pending may call the services, and m_Services is
        // destroyed with the fixture.
        GetPreloadManager().CompleteAllOperations();
        SetPreloadServices(nullptr);
    }

    static int32_t Id(const std::string& path, int64_t pathID)
    {
        // The file need not exist yet. Tests ask for IDs before writing a file, so that objects
        // can refer to others in the same file or in one written later.
        return GetPersistentManager().PathAndPathIdToInstanceId(path, pathID);
    }
    // A refID of 0 leaves the record with a null reference.
    static PLRecord* NewRecord(int32_t value, int32_t refID = 0)
    {
        PLRecord* record = CreateObjectOfClass<PLRecord>();
        record->m_Value = value;
        record->m_Ref.SetInstanceID(refID);
        return record;
    }

    RecordingServices m_Services;
};
} // namespace

// ---------------------------------------------------------------------------------------------------
// The manager

TEST_F(PreloadTest, OperationsRunOnThePreloadThreadByPriorityThenQueueOrder)
{
    // Declared before the operations that point to it and still in scope when they are released.
    ProbeLog log;
    PreloadManager& manager = GetPreloadManager();
    manager.Stop(); // all three are queued before the thread starts with the next integration step
    auto* a = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "a", false);
    auto* b = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "b", false);
    auto* c = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "c", false);
    // The other two keep the default priority 0, so c overtakes both although it is queued last,
    // while a and b stay in queue order.
    c->SetPriority(5);
    PLRecord* behaviour = NewRecord(0);
    int completions = 0;
    s_Cleanups = 0;
    // The callback is tied to the record, so the record is deleted only after the completion has
    // been counted.
    a->SetCoroutineCallback(&CountCompletion, behaviour, &completions, &CountCleanup);
    manager.QueueOperation(a);
    manager.QueueOperation(b);
    manager.QueueOperation(c);
    // With the thread stopped nothing can be taken yet, so the answer does not depend on timing.
    EXPECT_TRUE(manager.HasPendingOperations());
    manager.CompleteAllOperations();

    EXPECT_EQ((std::vector<std::string>{"perform c", "perform a", "perform b"}), log.With("perform"));
    // Integration follows the order of performing, not the order of queueing, so the priority
    // shows here too.
    EXPECT_EQ((std::vector<std::string>{"integrate c", "integrate a", "integrate b"}), log.With("integrate"));
    EXPECT_EQ("TorvoPreload", a->m_Thread);
    EXPECT_TRUE(a->IsDone());
    EXPECT_EQ(1, completions);
    // The cleanup runs along with the completion here; for an operation dropped by Stop it runs
    // alone.
    EXPECT_EQ(1, s_Cleanups);
    Object::DeleteInstance(behaviour);
    // 7 * 100 + 16: after completing everything, the manager has handed back the upload settings
    // it was given.
    EXPECT_EQ(716, m_Services.uploadSettings);
    EXPECT_FALSE(manager.HasPendingOperations());
    EXPECT_EQ(kBelowNormalPriority, manager.GetThreadPriority()); // restored after completing
    // Releases the test's own references. QueueOperation took separate ones, which is why the
    // states could still be read after completion.
    for (ProbeOperation* operation : {a, b, c})
        operation->Release();
}

// The first operation of a manager whose thread never ran is performed on the queue, as later ones are,
// not only once an integration step has started the thread: it is done on the first frame after.
TEST_F(PreloadTest, TheFirstQueuedOperationIsPerformedWithoutAnIntegrationStep)
{
    ProbeLog log;
    // A manager of its own, because the shared one has already run its thread in SetUp and could
    // not show the very first start.
    PreloadManager manager;
    ASSERT_FALSE(manager.IsThreadRunning());
    auto* first = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "first", false);
    manager.QueueOperation(first);
    ASSERT_TRUE(manager.IsThreadRunning()) << "the first operation waits for an integration step";
    // No integration step has been made so far, so reaching this state proves that queueing alone
    // got the work performed.
    WaitForState(*first, PreloadManagerOperation::kPerformed);
    // The operation is already performed, so a single frame is enough to integrate it.
    manager.UpdatePreloadingFrame();
    EXPECT_TRUE(first->IsDone());
    auto* second = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "second", false);
    manager.QueueOperation(second);
    WaitForState(*second, PreloadManagerOperation::kPerformed);
    manager.UpdatePreloadingFrame();
    EXPECT_TRUE(second->IsDone());
    EXPECT_EQ(
        (std::vector<std::string>{"perform first", "integrate first", "perform second", "integrate second"}),
        log.With(""));
    // Ends the thread while both operations are still referenced, before the local manager is
    // destroyed.
    manager.Stop();
    first->Release();
    second->Release();
}

TEST_F(PreloadTest, BudgetsFollowThePreloadThreadPriority)
{
    // Entries 0 to 4 are the priorities with a budget of their own; the last entry checks that a
    // value above them falls back to 4.
    const int32_t expected[] = {2, 4, 10, 4, 50, 4};
    for (int32_t priority = 0; priority < 6; ++priority)
        EXPECT_EQ(expected[priority], PreloadManager::GetBudgetForPriority(priority)) << priority;
    // Ties the table to the priority the idle thread really has: an ordinary frame gets 4
    // milliseconds.
    EXPECT_EQ(4, PreloadManager::GetBudgetForPriority(GetPreloadManager().GetThreadPriority()));
}

// The second operation is ready to run from the start, so only the missing integration of the
// first can hold it back.
TEST_F(PreloadTest, BlockingOperationHoldsTheThreadUntilIntegrated)
{
    ProbeLog log;
    PreloadManager& manager = GetPreloadManager();
    auto* blocking = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "unload", true);
    auto* next = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "next", false);
    manager.QueueOperation(blocking);
    manager.QueueOperation(next);
    WaitForState(*blocking, PreloadManagerOperation::kPerformed);
    // Gives the thread 20 ms in which it could take the second operation; without this pause the
    // check below might pass merely because the thread had not got there yet.
    Thread::Sleep(0.02);
    EXPECT_EQ(PreloadManagerOperation::kQueued, next->GetState());
    EXPECT_EQ((std::vector<std::string>{"perform unload"}), log.With(""));

    // Finishes the blocking operation and so lets the thread go on. The wait that follows would
    // never end if the thread were still held.
    EXPECT_TRUE(manager.IntegrateStep(0, 10));
    WaitForState(*next, PreloadManagerOperation::kPerformed);
    manager.CompleteAllOperations();
    // The full interleaving matters: "perform next" comes after "integrate unload", whereas
    // non-blocking operations may be performed before earlier ones are integrated.
    EXPECT_EQ(
        (std::vector<std::string>{"perform unload", "integrate unload", "perform next", "integrate next"}),
        log.With(""));
    blocking->Release();
    next->Release();
}

// Performing does not depend on the activation flag; only integration does. The test therefore
// first waits for kPerformed and then checks that frames leave the state there.
TEST_F(PreloadTest, WithoutSceneActivationAPerformedOperationWaitsUnlessForced)
{
    ProbeLog log;
    PreloadManager& manager = GetPreloadManager();
    auto* operation = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "scene", false);
    operation->m_Allow = false;
    manager.QueueOperation(operation);
    WaitForState(*operation, PreloadManagerOperation::kPerformed);
    // Several frames, so that an integration merely put off by a frame or two would be noticed.
    for (int frame = 0; frame < 3; ++frame)
        manager.UpdatePreloadingFrame();
    EXPECT_EQ(PreloadManagerOperation::kPerformed, operation->GetState());
    EXPECT_TRUE(manager.HasPendingOperations());

    operation->m_Allow = true;
    // The work was done long ago, so the first frame after the flag changes finishes it.
    manager.UpdatePreloadingFrame();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();

    // CompleteAllOperations does not wait for the activation.
    auto* forced = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "forced", false);
    forced->m_Allow = false;
    manager.QueueOperation(forced);
    manager.CompleteAllOperations();
    EXPECT_TRUE(forced->IsDone());
    forced->Release();
}

// With whole loads each frame (a run on the virtual clock) the frame after a queue finishes the load,
// however slowly the thread performs it, and every load queued behind it; a scene that may not activate
// yet still holds, and what was queued behind it waits for it.
TEST_F(PreloadTest, WholeLoadsEndInTheFrameAfterTheyWereQueuedButHeldActivationsStillHold)
{
    // The setting is global, so a destructor turns it off again however the test body is left;
    // later tests would otherwise run with whole loads.
    struct Reset
    {
        ~Reset() { SetPreloadWholeLoadsEachFrame(false); }
    } reset;
    SetPreloadWholeLoadsEachFrame(true);
    ProbeLog log;
    PreloadManager& manager = GetPreloadManager();
    auto* slow = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "slow", false);
    // 50 ms is well above the 4 ms budget of an ordinary frame, so the frame can only finish this
    // load by waiting for the thread.
    slow->m_PerformSeconds = 0.05;
    auto* blocking = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "unload", true);
    auto* last = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "last", false);
    manager.QueueOperation(slow);
    manager.QueueOperation(blocking);
    manager.QueueOperation(last);
    // One call has to finish all three. It must also integrate "unload" along the way, because the
    // thread does not take "last" before that has happened.
    manager.UpdatePreloadingFrame();
    EXPECT_TRUE(slow->IsDone());
    EXPECT_TRUE(blocking->IsDone());
    EXPECT_TRUE(last->IsDone());
    EXPECT_FALSE(manager.HasPendingOperations());
    EXPECT_EQ((std::vector<std::string>{"perform slow", "perform unload", "perform last"}),
              log.With("perform"));
    EXPECT_EQ((std::vector<std::string>{"integrate slow", "integrate unload", "integrate last"}),
              log.With("integrate"));

    auto* held = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "held", false);
    held->m_Allow = false;
    auto* behind = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "behind", false);
    manager.QueueOperation(held);
    manager.QueueOperation(behind);
    // The first frame must wait until "held" is performed but must not wait for its activation, or
    // this loop would never end.
    for (int frame = 0; frame < 3; ++frame)
        manager.UpdatePreloadingFrame();
    EXPECT_EQ(PreloadManagerOperation::kPerformed, held->GetState());
    // Only IsDone is checked: "held" is not blocking, so the thread is free to perform "behind"
    // early, and just its integration has to wait its turn.
    EXPECT_FALSE(behind->IsDone());
    held->m_Allow = true;
    // A single frame again finishes both, now that the first no longer holds the list.
    manager.UpdatePreloadingFrame();
    EXPECT_TRUE(held->IsDone());
    EXPECT_TRUE(behind->IsDone());
    for (ProbeOperation* operation : {slow, blocking, last, held, behind})
        operation->Release();
}

// Uses a load that can never finish by itself: its texture claims an upload that stays incomplete,
// so frames leave it unfinished. Stop then has to complete it without that upload.
TEST_F(PreloadTest, StopFinishesTakenWorkDropsQueuedWorkAndDoesNotWaitForUploadsForEver)
{
    // A texture whose upload never completes keeps its load from finishing frame after frame.
    PLTexture* texture = CreateObjectOfClass<PLTexture>();
    texture->m_Width = 64;
    WriteObjectsFile("stop_textures.assets", {{1, texture}});
    // Goes into the load's list as the one object to read, and later finds the texture again.
    const int32_t textureID = Id("stop_textures.assets", 1);
    m_Services.uploadTextures = true;
    m_Services.uploadsComplete = false;

    PreloadManager& manager = GetPreloadManager();
    LoadOperation* load = NewPreloadOperation<LoadOperation>(kMemDefault);
    load->GetInstanceIDs().push_back(textureID);
    manager.QueueOperation(load);
    // Makes sure that the thread has taken the load; if it were still queued, Stop would drop it
    // instead of finishing it.
    WaitForState(*load, PreloadManagerOperation::kPerformed);
    for (int frame = 0; frame < 3; ++frame)
        manager.UpdatePreloadingFrame();
    // Shows that the upload really holds the load, so its completion below can be put down to
    // Stop.
    EXPECT_FALSE(load->IsDone());
    manager.Stop();

    EXPECT_TRUE(load->IsDone());
    auto* loaded = dynamic_instanceID_cast<PLTexture>(Object::IDToPointer(textureID));
    // Finishing under Stop still integrates the object with its data; the load is not merely
    // marked as done.
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(64, loaded->m_Width);
    EXPECT_FALSE(manager.IsThreadRunning());
    EXPECT_FALSE(manager.HasPendingOperations());
    load->Release();
    // Set back before TearDown completes whatever is still pending.
    m_Services.uploadsComplete = true;
}

// Shows the other half of Stop: work the thread never took is neither performed nor integrated,
// and its owner can tell from IsDone that it did not run.
TEST_F(PreloadTest, OperationsQueuedAtStopAreReleasedWithTheirCleanupOnly)
{
    ProbeLog log;
    PreloadManager& manager = GetPreloadManager();
    manager.Stop();
    // Queued while the thread is not running: Stop never starts it.
    auto* queued = NewPreloadOperation<ProbeOperation>(kMemDefault, &log, "queued", false);
    int completions = 0;
    s_Cleanups = 0;
    queued->SetCoroutineCallback(&CountCompletion, nullptr, &completions, &CountCleanup);
    manager.QueueOperation(queued);
    // One reference is the test's from creation, the other was taken by QueueOperation.
    EXPECT_EQ(2, queued->GetRefCount());
    manager.Stop();
    EXPECT_TRUE(log.Empty());
    // The completion stays uncounted while the cleanup runs once, so the callback's user data can
    // still be given back for an operation that never ran.
    EXPECT_EQ(0, completions);
    EXPECT_EQ(1, s_Cleanups);
    // Stop released only the manager's reference, so the operation stays valid for the test.
    EXPECT_EQ(1, queued->GetRefCount());
    EXPECT_FALSE(queued->IsDone());
    queued->Release();
}

// Runs stop and release twice: the first pair acts on the manager from SetUp, the second on none
// at all.
TEST_F(PreloadTest, StopAndReleaseOfTheSingletonAreSafeInAnyState)
{
    StopPreloadManager();
    ReleasePreloadManager();
    EXPECT_EQ(nullptr, GetPreloadManagerPtr());
    StopPreloadManager();
    ReleasePreloadManager();
    // Creates a new manager, which TearDown and the following tests then use.
    EXPECT_NE(nullptr, &GetPreloadManager());
    // The name belongs to the thread object and can be read although nothing has been queued on
    // this manager yet.
    EXPECT_STREQ("TorvoPreload", GetPreloadManager().GetThreadName());
}

// ---------------------------------------------------------------------------------------------------
// Load operations

TEST(ActivationChunkQueue, ChunksGrowToTheLargestPowerOfTwoBelowTwiceTheCapacity)
{
    ActivationChunkQueue<int32_t> queue(16); // four entries in the first chunk
    for (int32_t i = 0; i < 4; ++i)
        queue.Push(i);
    EXPECT_EQ(16u, queue.GetCapacityBytes());
    queue.Push(4); // 2 x 16 - 1 = 31 -> 16 more bytes
    EXPECT_EQ(32u, queue.GetCapacityBytes());
    // 5, 6 and 7 fill the second chunk and 8 opens the third, which brings the total to 16 + 16 +
    // 32 = 64 bytes.
    for (int32_t i = 5; i < 9; ++i)
        queue.Push(i); // 2 x 32 - 1 = 63 -> 32 more bytes
    EXPECT_EQ(64u, queue.GetCapacityBytes());
    int32_t value = -1;
    for (int32_t i = 0; i < 9; ++i)
    {
        // Peek copies the front entry and leaves it in place; Pop removes it. Reading all nine
        // crosses the chunk borders before 4 and before 8, so this also checks the order across
        // chunks.
        ASSERT_TRUE(queue.Peek(value));
        EXPECT_EQ(i, value);
        queue.Pop();
    }
    EXPECT_FALSE(queue.Peek(value));
    EXPECT_TRUE(queue.IsEmpty());
}

// Calls the sliced integration directly, not through the manager, so that the number of slices is
// under the test's control. The operation stays in the manager's hands and is finished by it at
// the end.
TEST_F(PreloadTest, LoadOperationIntegratesOneObjectPerStepWithANoTimeBudget)
{
    std::vector<StoredObject> objects;
    for (int64_t pathID = 1; pathID <= 3; ++pathID)
        objects.push_back({pathID, NewRecord((int32_t)pathID * 10)});
    WriteObjectsFile("sliced.assets", objects);
    LoadOperation* load = NewPreloadOperation<LoadOperation>(kMemDefault);
    for (int64_t pathID = 1; pathID <= 3; ++pathID)
        load->GetInstanceIDs().push_back(Id("sliced.assets", pathID));
    PreloadManager& manager = GetPreloadManager();
    manager.QueueOperation(load);
    WaitForState(*load, PreloadManagerOperation::kPerformed);
    // A plain load reports full progress as soon as its objects are read, before any of them is
    // integrated. A scene load stops at 0.9 until it is done.
    EXPECT_FLOAT_EQ(1.0f, load->GetProgress());

    // A budget that is used up by the first object: each slice integrates exactly one.
    for (int step = 1; step <= 3; ++step)
    {
        // Even the slice that integrates the third object returns false; the empty queue is only
        // reported by the call after it.
        EXPECT_FALSE(load->IntegrateTimeSliced(0));
        int live = 0;
        // An object can be found by its ID only once it is integrated, so the count of found
        // objects equals the number of slices so far.
        for (int64_t pathID = 1; pathID <= 3; ++pathID)
            live += Object::IDToPointer(Id("sliced.assets", pathID)) != nullptr;
        EXPECT_EQ(step, live);
    }
    EXPECT_TRUE(load->IntegrateTimeSliced(0));
    // All objects are live by now, but the operation is not done until the manager has made the
    // final integration.
    manager.CompleteAllOperations();
    EXPECT_TRUE(load->IsDone());
    auto* second = dynamic_instanceID_cast<PLRecord>(Object::IDToPointer(Id("sliced.assets", 2)));
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(20, second->m_Value);
    // The object was read on the preload thread although its AfterLoad came with the integration
    // on the main thread.
    EXPECT_EQ("TorvoPreload", second->m_ReadOnThread);
    EXPECT_EQ(kDidLoadFromDisk, second->m_AfterLoadMode);
    // Nothing the load had read is left waiting for activation.
    EXPECT_EQ(0u, GetPersistentManager().GetActivationQueueSize());
    load->Release();
}

// Both loads wait for the procedural generation on the preload thread once their objects are read, outside
// the persistent manager's lock, handing over their progress record (its output is the operation's
// progress, at the scale the load reports with).
TEST_F(PreloadTest, LoadsWaitForTheProceduralGenerationWithTheirProgress)
{
    std::vector<StoredObject> objects;
    for (int64_t pathID = 1; pathID <= 2; ++pathID)
        objects.push_back({pathID, NewRecord((int32_t)pathID)});
    WriteObjectsFile("waiting.assets", objects);
    LoadOperation* load = NewPreloadOperation<LoadOperation>(kMemDefault);
    for (int64_t pathID = 1; pathID <= 2; ++pathID)
        load->GetInstanceIDs().push_back(Id("waiting.assets", pathID));
    PreloadManager& manager = GetPreloadManager();
    manager.QueueOperation(load);
    WaitForState(*load, PreloadManagerOperation::kPerformed);
    // "2 of 2" shows that both objects were counted before the wait began. Comparing the whole
    // vector also shows that there was exactly one wait.
    ASSERT_EQ(m_Services.waits, std::vector<std::string>({"TorvoPreload scale 0.9, 2 of 2, with output"}));
    // The same address means that anything the wait writes as progress shows up directly in the
    // operation's GetProgress.
    EXPECT_EQ(m_Services.waitOutput, &load->GetProgressField());
    manager.CompleteAllOperations();
    load->Release();
}

// Follows one additive load from the files on disk to the awake callbacks. The expected IDs depend
// on the highest ID in the mapping just before the load, so the order of the set-up steps matters.
TEST_F(PreloadTest, SceneLoadRunsOnThePreloadThreadWithBlockIdsPreloadDataAndCrossFileReferences)
{
    // Shared assets: preload data at path ID 1 listing a texture, the texture, and a record.
    const int32_t sharedTexture = Id("sharedassets9.assets", 2);
    PreloadData* preload = CreateObjectOfClass<PreloadData>();
    preload->m_Assets.push_back(PPtr<Object>::FromInstanceID(sharedTexture));
    preload->m_Dependencies.push_back("sharedassets9.assets");
    PLTexture* texture = CreateObjectOfClass<PLTexture>();
    texture->m_Width = 128;
    // The record at path ID 3 is not listed in the preload data; the scene reaches it through
    // record 5.
    WriteObjectsFile("sharedassets9.assets", {{1, preload}, {2, texture}, {3, NewRecord(333)}});

    // The scene: records at path IDs 1 to 10; 1 refers to 2 in the same file, 5 to the shared record.
    const int32_t sharedRecord = Id("sharedassets9.assets", 3);
    // Record 1 refers to record 2 of the same file (written through a mapping that is then forgotten:
    // a scene's objects get their IDs from the block).
    std::vector<StoredObject> sceneObjects;
    sceneObjects.push_back({1, NewRecord(1, Id("level9", 2))});
    for (int64_t pathID = 2; pathID <= 10; ++pathID)
        sceneObjects.push_back({pathID, NewRecord((int32_t)pathID, pathID == 5 ? sharedRecord : 0)});
    WriteObjectsFile("level9", sceneObjects);
    GetPersistentManager().ForgetFileInstanceIds("level9");

    // Maps the preload data object before the highest ID is read. If the load were the first to
    // map it, the highest ID could rise and the scene's block would start later than expected.
    Id("sharedassets9.assets", 1);
    const int32_t highest = GetPersistentManager().GetMapping().GetHighestInstanceId();
    int awakeBefore = -1, awakeAfter = -1;
    // Lambdas without captures cannot reach the locals, so static pointers lead to them. They are
    // set again on every run, because the locals have new addresses.
    static int* s_Before = nullptr;
    static int* s_After = nullptr;
    s_Before = &awakeBefore;
    s_After = &awakeAfter;
    // Packs the mode and the size of list 7 into one number: mode 1 with ten records gives 1 * 100
    // + 10 = 110.
    auto before = [](Scene*, AwakeFromLoadQueue& queue, int32_t mode)
    { *s_Before = mode * 100 + (int)queue.GetList(7).size(); };
    auto after = [](Scene*, AwakeFromLoadQueue&, int32_t mode) { *s_After = mode; };
    GetGlobalCallbacks().beforeSceneAwake.Register(before);
    GetGlobalCallbacks().afterSceneAwake.Register(after);

    Scene scene(901, "Assets/level9.torvo", "sharedassets9.assets", 3);
    // The factory also queues the operation, so the test goes straight on to waiting for it.
    LoadSceneOperation* load = CreateSceneLoadOperation(&scene, "level9", 1, false);
    PreloadManager& manager = GetPreloadManager();
    WaitForState(*load, PreloadManagerOperation::kPerformed);
    // With everything read the scene load stays at 0.9; the value 1.0 appears only when it is
    // done.
    EXPECT_FLOAT_EQ(0.9f, load->GetProgress());
    // It waited for the procedural generation with its whole progress record, every object counted.
    ASSERT_EQ(m_Services.waits.size(), 1u);
    // Only the start of the line is compared, as the number of objects also depends on what the
    // load brings in besides the scene's own records.
    EXPECT_EQ(m_Services.waits[0].rfind("TorvoPreload scale 0.9, ", 0), 0u) << m_Services.waits[0];
    EXPECT_EQ(m_Services.waitOutput, &load->GetProgressField());
    // All its objects are integrated by this step; the final integration comes one step later.
    manager.IntegrateStep(0, 1000);
    EXPECT_FALSE(load->IsDone());
    // Returns true because this step finishes an operation; the step before it only integrated
    // objects.
    EXPECT_TRUE(manager.IntegrateStep(0, 1000));
    EXPECT_TRUE(load->IsDone());
    EXPECT_FLOAT_EQ(1.0f, load->GetProgress());
    // The callbacks are global and write through pointers to this test's locals, so they must be
    // gone before the test returns.
    GetGlobalCallbacks().beforeSceneAwake.Unregister(before);
    GetGlobalCallbacks().afterSceneAwake.Unregister(after);

    // Block IDs: start = highest + 2, each object start + 2 x path ID; the mapping moved past it.
    const int32_t start = highest + 2;
    // Ten objects at two IDs each: the record at path ID 10 has start + 20, the highest ID in use.
    EXPECT_EQ(start + 20, GetPersistentManager().GetMapping().GetHighestInstanceId());
    for (int64_t pathID = 1; pathID <= 10; ++pathID)
    {
        auto* record = dynamic_instanceID_cast<PLRecord>(Object::IDToPointer(start + 2 * (int32_t)pathID));
        ASSERT_NE(nullptr, record) << pathID;
        EXPECT_EQ((int32_t)pathID, record->m_Value);
        EXPECT_EQ("TorvoPreload", record->m_ReadOnThread);
        EXPECT_EQ(kDidLoadFromDisk, record->m_AfterLoadMode);
        // Objects of a scene are not tied to their file, unlike the record from the shared assets
        // checked below.
        EXPECT_FALSE(record->IsPersistent());
    }
    auto* first = dynamic_instanceID_cast<PLRecord>(Object::IDToPointer(start + 2));
    // Record 1 refers to path ID 2, which became start + 2 * 2 within the block.
    EXPECT_EQ(start + 4, first->m_Ref.GetInstanceID());
    // The cross-file reference resolves to the shared record, loaded with the shared-assets file.
    auto* fifth = dynamic_instanceID_cast<PLRecord>(Object::IDToPointer(start + 10));
    // Path ID 5 gives start + 10. Its reference leads out of the block, to the ID the shared
    // record had before the load.
    auto* shared = dynamic_instanceID_cast<PLRecord>(fifth->m_Ref.Dereference());
    ASSERT_NE(nullptr, shared);
    EXPECT_EQ(333, shared->m_Value);
    EXPECT_TRUE(shared->IsPersistent());
    auto* preloaded = dynamic_instanceID_cast<PLTexture>(Object::IDToPointer(sharedTexture));
    ASSERT_NE(nullptr, preloaded);
    EXPECT_EQ(128, preloaded->m_Width);

    // Awake order: the scene's records sorted by instance ID, between the two scene callbacks.
    EXPECT_EQ(110, awakeBefore);
    EXPECT_EQ(1, awakeAfter);
    // The log also holds objects from the shared assets, so only IDs within the scene's block are
    // kept.
    std::vector<int32_t> sceneAwake;
    for (int32_t id : AwakeLog())
        if (id >= start && id <= start + 20)
            sceneAwake.push_back(id);
    ASSERT_EQ(10u, sceneAwake.size());
    for (size_t i = 0; i < sceneAwake.size(); ++i)
        EXPECT_EQ(start + 2 * (int32_t)(i + 1), sceneAwake[i]);
    // An additive load neither destroys the previous scenes nor installs its managers, and it
    // sends no level message; compare the list of the single load below.
    EXPECT_EQ((std::vector<std::string>{"loading", "begin", "assign", "end"}), m_Services.calls);
    // The scene file's stream was unloaded after the load.
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("level9"));
    load->Release();
}

// Completing everything also runs the unload that the scene load queues, because completion goes
// on until the queue is empty. That is why "collect" is already recorded here.
TEST_F(PreloadTest, SingleSceneLoadSwitchesScenesAndQueuesAnUnloadThatHoldsTheThread)
{
    WriteObjectsFile("level8", {{1, NewRecord(81)}, {2, NewRecord(82)}});
    LogCapture log;
    Scene scene(902, "Assets/level8.torvo", "", 3);
    LoadSceneOperation* load = CreateSceneLoadOperation(&scene, "level8", 0, false);
    GetPreloadManager().CompleteAllOperations();
    EXPECT_TRUE(load->IsDone());
    // The previous scene's objects go before the new managers are assigned and installed, and the
    // level message comes after the finishing step. "collect" follows "end" because it belongs to
    // the separate unload operation.
    EXPECT_EQ((std::vector<std::string>{"loading", "begin", "destroy", "assign", "install", "finish",
                                        "level3", "end", "collect"}),
              m_Services.calls);
    load->Release();
}

// A load that cannot read its file must still reach the done state, or whoever waits for it would
// be stuck. Both loads here run without a scene object.
TEST_F(PreloadTest, SceneFileWithAnErrorStillLoadsAndReportsIt)
{
    LogCapture log;
    LoadSceneOperation* load = CreateSceneLoadOperation(nullptr, "level_missing", 1, false);
    GetPreloadManager().CompleteAllOperations();
    EXPECT_TRUE(load->IsDone());
    EXPECT_FALSE(log.Count("Unknown error")); // a missing file has no load error text
    load->Release();

    dynamic_array<uint8_t> garbage;
    // One repeated byte reads as the same number in either byte order, so the version check gets
    // the same value however the header is read.
    for (int i = 0; i < 64; ++i)
        garbage.push_back((uint8_t)0xEE);
    WriteBytes("level_garbage", garbage);
    LoadSceneOperation* broken = CreateSceneLoadOperation(nullptr, "level_garbage", 1, false);
    GetPreloadManager().CompleteAllOperations();
    EXPECT_TRUE(broken->IsDone());
    // 0xEEEEEEEE reads as a format version far above 17.
    EXPECT_EQ(1u,
              log.Count("Failed to load 'level_garbage' because its serialized file version is higher than "
                        "what this version of Torvo supports."));
    broken->Release();
}

// ---------------------------------------------------------------------------------------------------
// Big-endian files

namespace
{
// Writes the highest byte first: 0x01020300 becomes 01 02 03 00. The shift is signed, so the loop
// ends when it drops below 0.
void PutBE32(dynamic_array<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(value >> shift));
}
void PutBE64(dynamic_array<uint8_t>& out, uint64_t value)
{
    // The upper half goes first, so the eight bytes are in big-endian order as a whole.
    PutBE32(out, (uint32_t)(value >> 32));
    PutBE32(out, (uint32_t)value);
}
} // namespace

// Builds the object data by hand, byte by byte, so the reader's swapping is checked against a
// known layout and not against the engine's own writer.
TEST_F(PreloadTest, BigEndianTwinGivesTheSameObjects)
{
    // The same records (value, reference to path ID 1 of the same file) in both byte orders.
    for (bool bigEndian : {false, true})
    {
        const std::string name = bigEndian ? "twin_big.assets" : "twin_little.assets";
        SerializedFileWriter writer(17, bigEndian);
        const int32_t key = writer.AddType(PLRecord::kClassID, nullptr);
        std::vector<dynamic_array<uint8_t>> data(2);
        for (int32_t i = 0; i < 2; ++i)
        {
            // The four bytes of the value differ from one another, so a swap that is left out or
            // done wrongly changes the number.
            const uint32_t value = 0x01020300u + (uint32_t)i;
            if (bigEndian)
            {
                PutBE32(data[(size_t)i], value);
                // File index 0 means the same file; the 64-bit path ID 1 follows it. Each record
                // is 4 + 4 + 8 = 16 bytes long.
                PutBE32(data[(size_t)i], 0);
                PutBE64(data[(size_t)i], 1);
            }
            else
            {
                for (int b = 0; b < 4; ++b)
                    data[(size_t)i].push_back((uint8_t)(value >> (8 * b)));
                for (int b = 0; b < 4; ++b)
                    data[(size_t)i].push_back(0);
                // The little-endian path ID: the lowest byte first, then seven zero bytes.
                data[(size_t)i].push_back(1);
                for (int b = 0; b < 7; ++b)
                    data[(size_t)i].push_back(0);
            }
            writer.AddObject(i + 1, key, (int16_t)PLRecord::kClassID, data[(size_t)i].data(),
                             data[(size_t)i].size());
        }
        WriteBytes(name, writer.Write());
    }
    LogCapture log;
    for (int64_t pathID = 1; pathID <= 2; ++pathID)
    {
        // No load operation is used: dereferencing the pointer reads the object from its file on
        // demand.
        auto* little = dynamic_instanceID_cast<PLRecord>(
            PPtr<Object>::FromInstanceID(Id("twin_little.assets", pathID)).Dereference());
        auto* big = dynamic_instanceID_cast<PLRecord>(
            PPtr<Object>::FromInstanceID(Id("twin_big.assets", pathID)).Dereference());
        ASSERT_NE(nullptr, little);
        ASSERT_NE(nullptr, big);
        EXPECT_EQ(little->m_Value, big->m_Value);
        // Path ID 1 holds 0x01020300 and path ID 2 holds 0x01020301. Comparing the twins alone
        // would not notice the same mistake in both.
        EXPECT_EQ(0x01020300 + (int32_t)pathID - 1, big->m_Value);
        // Both records refer to path ID 1 of their own file, so the first record refers to itself.
        EXPECT_EQ(Id("twin_big.assets", 1), big->m_Ref.GetInstanceID());
        EXPECT_EQ(Id("twin_little.assets", 1), little->m_Ref.GetInstanceID());
    }
    EXPECT_FALSE(log.Count("Mismatched serialization"));
}

// ---------------------------------------------------------------------------------------------------
// Start-up managers

namespace
{
template <class T> T* NewManager()
{
    return CreateObjectOfClass<T>();
}

// Writes a managers file with the six start-up managers at path ID = slot + 1, leaving out one slot.
void WriteManagersFile(const std::string& name, int32_t leaveOut)
{
    std::vector<StoredObject> objects;
    auto add = [&](int32_t slot, Object* manager)
    {
        // A manager that is left out is deleted here, since it never reaches the list that is
        // written. The other slots keep their path IDs, so the gap stays at the place where the
        // loader looks.
        if (slot == leaveOut)
            Object::DeleteInstance(manager);
        else
            objects.push_back({slot + 1, manager});
    };
    add(kPlayerSettings, NewManager<PlayerSettings>());
    add(kInputManager, NewManager<InputManager>());
    add(kGraphicsSettings, NewManager<GraphicsSettingsStandIn>());
    add(kBuildSettings, NewManager<BuildSettings>());
    add(kQualitySettings, NewManager<QualitySettingsStandIn>());
    add(kRuntimeInitializeOnLoadManager, NewManager<RuntimeInitializeOnLoadManager>());
    WriteObjectsFile(name, objects);
}
} // namespace

// Runs both start-up stages in order: first the managers file, then the assets file with its
// preload data.
TEST_F(PreloadTest, StartUpManagersLoadFromGlobalGameManagersAtIndexPlusOne)
{
    // -1 matches no slot, so all six managers are written.
    WriteManagersFile("globalgamemanagers", -1);
    LogCapture log;
    EXPECT_EQ("", LoadGlobalManagersNoGraphics("globalgamemanagers"));
    const int32_t slots[] = {kPlayerSettings,   kInputManager,    kBuildSettings,
                             kGraphicsSettings, kQualitySettings, kRuntimeInitializeOnLoadManager};
    for (int32_t slot : slots)
    {
        Object* manager = GetManagerFromContext(slot);
        ASSERT_NE(nullptr, manager) << slot;
        EXPECT_STREQ(GetManagerSlotClassName(slot), manager->GetName());
        // The slot must hold the very object stored at path ID slot + 1, not some other instance
        // of the right class.
        EXPECT_EQ(Id("globalgamemanagers", slot + 1), manager->GetInstanceID());
    }
    EXPECT_EQ(0u, log.Count("Mismatched serialization"));

    // With graphics: the preload data of "globalgamemanagers.assets" and its assets.
    PLTexture* asset = CreateObjectOfClass<PLTexture>();
    asset->m_Width = 7;
    PreloadData* preload = CreateObjectOfClass<PreloadData>();
    // Lists only the texture; the record at path ID 3 is left out on purpose.
    preload->m_Assets.push_back(PPtr<Object>::FromInstanceID(Id("globalgamemanagers.assets", 2)));
    WriteObjectsFile("globalgamemanagers.assets", {{1, preload}, {2, asset}, {3, NewRecord(5)}});
    EXPECT_EQ("", LoadGlobalManagersWithGraphics("globalgamemanagers", "globalgamemanagers.assets", 0));
    EXPECT_NE(nullptr, Object::IDToPointer(Id("globalgamemanagers.assets", 2)));
    // Live although the preload data does not name it, so this stage loads more than the listed
    // assets.
    EXPECT_NE(nullptr, Object::IDToPointer(Id("globalgamemanagers.assets", 3)));
    // "sliced.assets" is written by the sliced load test above and has a plain record at path ID
    // 1, where the preload data is looked for.
    EXPECT_EQ("PreloadData is missing. It should always be there.",
              LoadGlobalManagersWithGraphics("globalgamemanagers", "sliced.assets", 0));
}

// The text must name the class whose slot is empty; the comparison is exact, down to the carriage
// returns.
TEST_F(PreloadTest, AMissingStartUpManagerGivesTheFailureText)
{
    WriteManagersFile("globalgamemanagers_nobuild", kBuildSettings);
    EXPECT_EQ("Failed to load BuildSettings (internal index #10).\r\nMost likely data file is corrupted, or "
              "built with mismatching\r\neditor and platform support versions.",
              LoadGlobalManagersNoGraphics("globalgamemanagers_nobuild"));
}

// ---------------------------------------------------------------------------------------------------
// Preload data

TEST_F(PreloadTest, PreloadDataStreamsNameAssetsAndDependencies)
{
    PreloadData* empty = CreateObjectOfClass<PreloadData>();
    dynamic_array<uint8_t> bytes;
    {
        // The inner block ends the writer and its cache before the bytes are looked at, and
        // EndWriting closes the transfer first.
        MemoryCacheWriter cache(bytes);
        StreamedBinaryWriter writer;
        writer.GetCachedWriter().BeginWriting(&cache);
        empty->TransferStreamWrite(writer);
        writer.GetCachedWriter().EndWriting();
    }
    // Three 32-bit counts of 4 bytes each.
    EXPECT_EQ(12u, bytes.size()); // empty name, zero assets, zero dependencies
    for (uint8_t byte : bytes)
        EXPECT_EQ(0, byte);
    Object::DeleteInstance(empty);
}

// The stored bytes are those of the real class and only the type names in the tree are changed.
// Reading must therefore match the fields by name and layout without insisting on the container's
// type name.
TEST_F(PreloadTest, PreloadDataReadsThroughATypeTreeWithOtherVectorTypeNames)
{
    PreloadData* stored = CreateObjectOfClass<PreloadData>();
    stored->SetName("pd");
    stored->m_Dependencies = {"a.assets", "bb.assets"};
    // No object is stored at path ID 4. The test compares IDs and never dereferences this pointer.
    stored->m_Assets.push_back(PPtr<Object>::FromInstanceID(Id("typetree_pd.assets", 4)));
    TypeTree tree;
    SerializedFile::GenerateTypeTree(*stored, tree, 0);
    // Rename the stored vector types: a differently typed store must still fill both fields.
    int renamed = 0;
    // Steps through the direct children of the root only, so types nested deeper keep their names.
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.Next())
    {
        if (std::strcmp(it.Type(), "vector") == 0)
        {
            tree.SetNodeType(it.GetIndex(), "staticvector");
            ++renamed;
        }
    }
    // One for the assets and one for the dependencies; any other count would mean that the test no
    // longer covers both fields.
    ASSERT_EQ(2, renamed);
    // References are stored relative to the file being written, so the manager has to know its
    // name during the transfer. The state is cleared again before anything is loaded.
    GetPersistentManager().SetWritingFile("typetree_pd.assets");
    dynamic_array<uint8_t> data;
    {
        MemoryCacheWriter cache(data);
        StreamedBinaryWriter writer(TransferFileReferences);
        writer.GetCachedWriter().BeginWriting(&cache);
        stored->TransferStreamWrite(writer);
        writer.GetCachedWriter().EndWriting();
    }
    GetPersistentManager().ClearWritingFile();
    Object::DeleteInstance(stored);
    SerializedFileWriter writer(17, false);
    writer.SetWriteTypeTrees(true);
    // Version 17 keys types by position: class 150 at position 0 is compared only when it matches.
    const int32_t key = writer.AddType(PreloadData::kClassID, &tree);
    // The type key links this data to the renamed tree, which is written into the file along with
    // it.
    writer.AddObject(1, key, (int16_t)PreloadData::kClassID, data.data(), data.size());
    WriteBytes("typetree_pd.assets", writer.Write());

    LogCapture log;
    auto* loaded = dynamic_instanceID_cast<PreloadData>(
        PPtr<Object>::FromInstanceID(Id("typetree_pd.assets", 1)).Dereference());
    ASSERT_NE(nullptr, loaded);
    EXPECT_STREQ("pd", loaded->GetName());
    EXPECT_EQ((std::vector<std::string>{"a.assets", "bb.assets"}), loaded->m_Dependencies);
    ASSERT_EQ(1u, loaded->m_Assets.size());
    // The reference comes back to the ID it had before writing, so the trip through file index and
    // path ID loses nothing.
    EXPECT_EQ(Id("typetree_pd.assets", 4), loaded->m_Assets[0].GetInstanceID());
}

// ---------------------------------------------------------------------------------------------------
// Path names and built-in resources

TEST_F(PreloadTest, PathNamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    PersistentManager& manager = GetPersistentManager();
    // The second argument lets the call add a name it does not know; with false it only looks the
    // name up.
    const int32_t index = manager.InsertPathName("Folder/MixedCase.assets", true);
    EXPECT_EQ(index, manager.InsertPathName("folder/mixedcase.ASSETS", true));
    EXPECT_EQ("Folder/MixedCase.assets", manager.GetPathName(index));
    EXPECT_EQ(-1, manager.InsertPathName("never/registered", false));
    // Asked twice, because the first lookup must not have registered the name as a side effect.
    EXPECT_EQ(-1, manager.InsertPathName("never/registered", false));
    const ExternalReference reference = manager.GetExternalReference(index);
    EXPECT_EQ("Folder/MixedCase.assets", reference.pathName);
    EXPECT_EQ(0, reference.type);
    for (uint32_t word : reference.guid)
        EXPECT_EQ(0u, word);

    manager.SetPathRemap("Remapped/Name", "/first/real");
    // The same name in another case replaces the earlier target instead of adding a second entry.
    manager.SetPathRemap("remapped/name", "/second/real");
    EXPECT_EQ("/first/real", manager.RemapPath("REMAPPED/name"));
    manager.SetPathRemap("remapped/NAME", "");
    // A name without a remap resolves below the data folder, in the spelling it was asked for.
    EXPECT_EQ(DataFolder() + "/Remapped/Name", manager.RemapPath("Remapped/Name"));
    // The built-in extra resources are not placed below the data folder, and a lower-case request
    // gets the fixed spelling.
    EXPECT_EQ("Resources/torvo_builtin_extra", manager.RemapPath("resources/torvo_builtin_extra"));
}

// The file is stored below "Data" but asked for below "Library", so finding it at all proves that
// the name was remapped.
TEST_F(PreloadTest, DefaultResourcesAreFoundThroughTheirRemapAndCarryAllHideFlags)
{
    ASSERT_EQ(0, ::mkdir((DataFolder() + "/Data").c_str(), 0755));
    WriteObjectsFile("Data/torvo default resources", {{1, NewRecord(42)}});
    EXPECT_TRUE(IsBuiltinResourcesPath("Library/Torvo Default Resources"));
    // The whole name has to match; one extra character at the end is enough to rule it out.
    EXPECT_FALSE(IsBuiltinResourcesPath("library/torvo default resources2"));
    auto* builtin = dynamic_instanceID_cast<PLRecord>(
        PPtr<Object>::FromInstanceID(Id("LIBRARY/torvo default resources", 1)).Dereference());
    ASSERT_NE(nullptr, builtin);
    EXPECT_EQ(42, builtin->m_Value);
    // 0x3F has the six lowest bits set, so every one of those flags must be present.
    EXPECT_EQ(0x3Fu, builtin->GetHideFlags());
    // The two spellings of the folder name lead to the same object ID, as path names ignore case.
    EXPECT_EQ(Id("library/torvo default resources", 1), builtin->GetInstanceID());
    // Closes the manager's stream before the file is removed. The directory goes last because
    // rmdir works only on an empty one, and mkdir would fail if it were still there on the next
    // run.
    GetPersistentManager().UnloadStream("library/torvo default resources", true);
    std::remove((DataFolder() + "/Data/torvo default resources").c_str());
    ::rmdir((DataFolder() + "/Data").c_str());
}

// The only test here that uses the real scene services, going through the scene manager's
// synchronous entry point. TearDown resets the services alone; the factory, waiter and releaser
// stay installed.
TEST_F(PreloadTest, SceneManagerLoadsRunAsSceneLoadOperations)
{
    WriteObjectsFile("level7", {{1, NewRecord(71)}, {2, NewRecord(72)}});
    InstallScenePreloading(); // replaces the recording services until the fixture restores them
    RuntimeSceneManager& scenes = GetSceneManager();
    // Taken just before the load, because the scene's block of IDs starts 2 above it.
    const int32_t highest = GetPersistentManager().GetMapping().GetHighestInstanceId();
    Scene* scene =
        scenes.LoadSceneSync("Assets/level7.torvo", "level7", "", nullptr, 7, kSceneLoadModeAdditive);
    ASSERT_NE(nullptr, scene);
    EXPECT_TRUE(scene->IsLoaded());
    EXPECT_EQ(scene, scenes.GetActiveScene());
    // The block starts at highest + 2 and path ID 2 adds 2 * 2, so the second record is at highest
    // + 6.
    auto* second = dynamic_instanceID_cast<PLRecord>(Object::IDToPointer(highest + 2 + 2 * 2));
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(72, second->m_Value);
    // A synchronous load is still read on the preload thread; the main thread only waits for it.
    EXPECT_EQ("TorvoPreload", second->m_ReadOnThread);
    // The waiter completes the whole queue, so nothing is left for a later frame.
    EXPECT_FALSE(GetPreloadManager().HasPendingOperations());
    // Takes the scene out of the shared scene manager again, so that it does not stay active for
    // other tests.
    scenes.UnloadScene(scene);
}
