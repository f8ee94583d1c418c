// The script side of scene loading and asynchronous operations: which internal call each member
// reaches and with what, the scene value's equality, and the operation finaliser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "platform/runtime/ClassBuilder.h"

// A named namespace: the test sources of this folder are compiled together.
namespace scene_api_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;
using TE::SceneManagement::LoadSceneMode;
using TE::SceneManagement::Scene;
using TE::SceneManagement::SceneManager;

// One recorded load, with the fields in the order of the internal call's arguments, so the lambda
// can fill it by position.
struct LoadCall
{
    std::string name;
    int32_t buildIndex;
    bool additive;
    bool mustCompleteNextFrame;
};
std::vector<LoadCall> s_Loads;
// What the load body returns. A test sets it before loading and compares it with the result, to
// see that the operation is passed through unchanged.
TE::AsyncOperation* s_Answer = nullptr;
int s_Destroys = 0;

// Bodies that record their arguments, registered once for this program.
void RegisterRecordingBodies()
{
    // The bodies capture nothing and work on the variables above, so one registration serves every
    // test; each test resets the variables it counts on.
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    TE::icall::Register<Id::SceneManager_LoadSceneAsyncNameIndexInternal>(
        [](rt::String* name, int32_t index, bool additive, bool mustComplete) -> TE::AsyncOperation*
        {
            s_Loads.push_back(LoadCall{rt::StringToUtf8(name), index, additive, mustComplete});
            return s_Answer;
        });
    // Adds where a plain body would assign, so anything left in the scene passed in would show up
    // in the result.
    TE::icall::Register<Id::SceneManager_INTERNAL_CALL_GetActiveScene>([](Scene* out)
                                                                       { out->m_Handle += 41; });
    TE::icall::Register<Id::AsyncOperation_InternalDestroy>([](TE::AsyncOperation*) { ++s_Destroys; });
}

TEST(SceneManagerScriptSide, LoadsPassTheNameIndexMinusOneTheAdditiveFlagAndFalse)
{
    RegisterRecordingBodies();
    rt::Frame frame;
    s_Loads.clear();
    s_Answer = rt::New<TE::AsyncOperation>();
    rt::String* name = rt::StringNew("Harbour");
    // LoadScene has no internal call of its own here: it ends in the same asynchronous call as
    // LoadSceneAsync and drops the operation.
    SceneManager::LoadScene(name);
    SceneManager::LoadScene(name, LoadSceneMode::Single);
    SceneManager::LoadScene(name, LoadSceneMode::Additive);
    EXPECT_EQ(SceneManager::LoadSceneAsync(name), s_Answer);
    EXPECT_EQ(SceneManager::LoadSceneAsync(name, LoadSceneMode::Additive), s_Answer);
    // One entry for each of the five calls above, in order. Leaving out the mode gives false, the
    // same as Single.
    const bool additive[] = {false, false, true, false, true};
    // ASSERT, because the loop runs over s_Loads and indexes this array; with more loads recorded
    // than expected it would read past the end.
    ASSERT_EQ(s_Loads.size(), std::size(additive));
    for (size_t i = 0; i < s_Loads.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(s_Loads[i].name, "Harbour");
        // Loading by name passes -1 for the build index.
        EXPECT_EQ(s_Loads[i].buildIndex, -1);
        EXPECT_EQ(s_Loads[i].additive, additive[i]);
        EXPECT_FALSE(s_Loads[i].mustCompleteNextFrame);
    }
    // Leaves no pointer to this test's operation behind in the global, so later loads are answered
    // with null.
    s_Answer = nullptr;
}

TEST(SceneManagerScriptSide, GetActiveSceneHandsAZeroedSceneToTheCall)
{
    RegisterRecordingBodies();
    // The body adds to what it is given: a zeroed scene comes back as 41.
    EXPECT_EQ(SceneManager::GetActiveScene().m_Handle, 41);
    // The hash is the handle itself.
    EXPECT_EQ(SceneManager::GetActiveScene().GetHashCode(), 41);
}

TEST(SceneScriptSide, EqualsOnlyABoxedSceneWithTheSameHandle)
{
    rt::Frame frame;
    const Scene scene{7};
    EXPECT_TRUE(scene.Equals(rt::BoxValue<Scene>(Scene{7})));
    EXPECT_FALSE(scene.Equals(rt::BoxValue<Scene>(Scene{8})));
    // The number matches but the boxed type does not, so the type is checked before the handle.
    EXPECT_FALSE(scene.Equals(rt::BoxValue<int32_t>(7)));
    EXPECT_FALSE(scene.Equals(nullptr));
}

TEST(AsyncOperationScriptSide, TheFinaliserReleasesOnlyABoundOperation)
{
    RegisterRecordingBodies();
    rt::Frame frame;
    s_Destroys = 0;
    // Never given a native pointer, so Finalize must not call InternalDestroy.
    TE::AsyncOperation* unbound = rt::NewObject<TE::AsyncOperation>();
    unbound->Finalize();
    EXPECT_EQ(s_Destroys, 0);
    int native = 0;
    TE::AsyncOperation* bound = rt::New<TE::AsyncOperation>();
    // Any non-null address makes the operation count as bound. The body only counts and does not
    // touch the pointer, so a local variable will do.
    bound->m_NativePtr = &native;
    bound->Finalize();
    EXPECT_EQ(s_Destroys, 1);
}
} // namespace scene_api_tests
