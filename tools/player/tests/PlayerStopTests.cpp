// The player's stop on the fields bundle (samples/fields.txt), started through the player's own start-up
// stages: whatever scripts made at run time (materials, script data objects, meshes, textures, game
// objects) is destroyed by the stop and an asset bundle still loaded is unloaded, none outliving it,
// while the engine's built-in textures are kept for the next start in the same process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/Object.h"
#include "engine/player/assetbundles/AssetBundleLoadOperation.h"
#include "engine/player/assetbundles/AssetBundleManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"
#include "platform/runtime/Runtime.h"
#include "tools/player/tests/PlayerBundleTestStartup.h"

namespace TE = TorvoEngine;
using TE::icall::Id;

namespace
{
std::string s_Scratch;

class StopEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // With the web bundle beside the data: a bundle the game loads and never unloads.
        ASSERT_TRUE(BuildSampleBundle(TORVO_SAMPLES "/fields.txt", s_Scratch, s_Scratch + "/databuilder.log",
                                      {"webbundle=web.bundle"}));
    }
};

int32_t InstanceIDOf(const void* wrapper)
{
    const Object* native = bindings::NativeOf(wrapper);
    return native != nullptr ? native->GetInstanceID() : 0;
}

TEST(PlayerStop, NothingScriptsMadeAtRunTimeOutlivesTheStop)
{
    ASSERT_NO_FATAL_FAILURE(StartPlayerUpToFirstScene(s_Scratch + "/Data", s_Scratch, nullptr));
    LoadFirstSceneEntry();

    struct Made
    {
        const char* kind;
        int32_t instanceID;
    };
    std::vector<Made> made;
    {
        rt::Frame frame;
        made.push_back(
            {"material", InstanceIDOf(rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr)))});
        made.push_back(
            {"script data object", InstanceIDOf(TE::icall::Call<Id::ScriptableObject_CreateInstanceFromType>(
                                       rt::ClassGetTypeObject(rt::ClassOf<TE::ScriptableObject>())))});
        made.push_back({"mesh", InstanceIDOf(rt::NewObject<TE::Mesh>())});
        made.push_back({"texture", InstanceIDOf(rt::NewObject<TE::Texture2D>(4, 4))});
        made.push_back({"game object", InstanceIDOf(rt::NewObject<TE::GameObject>(rt::StringNew("Made")))});
    }
    // An asset bundle loaded and never unloaded: the stop unloads it (it used to be kept loaded past the
    // stop, with its archive, files and data folder, and leaked at exit).
    {
        const std::string path = s_Scratch + "/web.bundle";
        AssetBundleLoadFromAsyncOperation* load = AssetBundleLoadFromAsyncOperation::Create(path);
        ASSERT_EQ(0, load->OpenArchive(path));
        const int32_t bundleID = load->CompleteNow();
        EXPECT_NE(0, bundleID) << load->GetErrorMessage();
        made.push_back({"asset bundle", bundleID});
        load->Release();
    }
    ASSERT_EQ(AssetBundleManager::Get().FindBundleByName("web"), Object::IDToPointer(made.back().instanceID));
    for (const Made& m : made)
        ASSERT_NE(Object::IDToPointer(m.instanceID), nullptr) << m.kind;
    // A built-in texture a script asks for is kept loaded.
    ASSERT_NE(GetWhiteTexture(), nullptr);
    const int32_t whiteID = GetWhiteTexture()->GetInstanceID();
    {
        rt::Frame frame;
        ASSERT_NE(TE::icall::Call<Id::Texture2D_get_whiteTexture>(), nullptr);
    }

    StopPlayerStages();
    for (const Made& m : made)
        EXPECT_EQ(Object::IDToPointer(m.instanceID), nullptr) << m.kind;
    EXPECT_NE(Object::IDToPointer(whiteID), nullptr);
    EXPECT_EQ(AssetBundleManager::Get().FindBundleByName("web"), nullptr);

    // Nothing the engine's caches held (generated text meshes, materials' cached data, ...) outlives the
    // stop either: only what is kept loaded for the next start is left.
    constexpr uint32_t kHideFlagKeepLoaded = 4;
    dynamic_array<int32_t, alignof(int32_t)> ids;
    Object::FindObjectIdsOfType(kClassObject, ids, false);
    for (int32_t id : ids)
    {
        const Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            continue;
        EXPECT_NE(object->GetHideFlags() & kHideFlagKeepLoaded, 0u)
            << Object::GetClassName(object) << " '" << object->GetName() << "' (instance ID " << id
            << ") outlived the stop";
    }
}
} // namespace

// The player's last step runs the static callbacks' destroy pass, once however often it is called (in a
// child process: nothing of the engine may run after it).
TEST(PlayerStop, TheProcessShutdownRunsTheDestroyPassOnce)
{
    EXPECT_EXIT(
        {
            static int destroyed = 0;
            GetStaticCallbackList().Add(nullptr, [](void*) { ++destroyed; }, 0, nullptr);
            EngineFinalCleanup();
            EngineFinalCleanup();
            std::_Exit(destroyed == 1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

namespace
{
constexpr char kScratchTemplate[] = "/tmp/torvo-player-stop-XXXXXX";
}

TORVO_ENGINE_TEST_STARTUP()
{
    return PlayerBundleTestStartup<StopEnvironment, &s_Scratch, kScratchTemplate>();
}

namespace
{
template <int N>
void InstallNothing()
{
}

template <int... N>
constexpr std::array<void (*)(), sizeof...(N)> NothingInstallers(std::integer_sequence<int, N...>)
{
    return {&InstallNothing<N>...};
}
} // namespace

// A program that adds more script-runtime modules than the table holds stops at once with the name of the
// first one left out, rather than failing later with its classes never registered.
TEST(ScriptRuntimeModuleTable, AModulePastTheTableStopsTheProgramWithItsName)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::dup2(pipeEnds[1], 2);
        constexpr auto installers = NothingInstallers(std::make_integer_sequence<int, 40>());
        char name[32];
        for (size_t i = 0; i < installers.size(); ++i)
        {
            std::snprintf(name, sizeof name, "module %zu", i);
            RegisterScriptRuntimeModule(strdup(name), installers[i]);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    EXPECT_NE(output.find("The script-runtime module table is full (32 rows): \"module "), std::string::npos)
        << output;
}
