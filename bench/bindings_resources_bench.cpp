// Resources.Load of 10,000 stored paths through the body the player registers: each asked for as a
// script string in mixed case with backslashes, so the body converts, normalises and matches the type.
// The baseline finds the same objects in a std::unordered_map keyed by the paths already normalised.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/player/ResourceManager.h"
#include "engine/player/bindings/CoreBindings.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/api/core/InternalCalls.h"

namespace
{
namespace TE = TorvoEngine;
// Times looking up 10,000 resource paths, through the engine's load call and through a plain hash
// map. Started brings up the engine once and fills an Index, in which entry i of stored and entry
// i of asked name the same asset. The load benchmark passes the script-style spelling and has to
// normalise it; the map benchmark is given keys that already match. The difference is therefore
// the cost of string conversion, normalisation and type matching.
constexpr int kPaths = 10000;

struct Index
{
    std::vector<std::string> stored;         // as the index holds them: lower case, forward slashes
    rt::Array<rt::String*>* asked = nullptr; // the same paths as scripts write them
    rt::Object* textAssetType = nullptr;
    // Points at the same objects that were added to the resource manager, under the same paths.
    std::unordered_map<std::string, Object*> baseline;
};

// Turns a stored path into what a script might write: slashes become backslashes and letters at
// every other position become capitals. The index i shifts which positions those are, so
// neighbouring paths differ in pattern. For i = 0, ui/menus0/item_0 becomes Ui\mEnUs0\ItEm_0.
std::string Asked(const std::string& stored, int i)
{
    std::string text = stored;
    for (size_t c = 0; c < text.size(); ++c)
    {
        if (text[c] == '/')
            text[c] = '\\';
        else if ((c + i) % 2 == 0 && text[c] >= 'a' && text[c] <= 'z')
            text[c] = static_cast<char>(text[c] - 'a' + 'A');
    }
    return text;
}

// Builds the engine state and the index on the first call, outside any timed loop, and returns the
// same index from then on.
Index& Started()
{
    static Index index = []
    {
        CurrentThread::SetAsMainThread();
        MemoryManager::AttachThread(0x100000);
        RegisterLazyScriptCache();
        GetStaticCallbackList().RunCreate();
        RegisterObjectModelClassCallbacks();
        RegisterGameManagerClassCallbacks();
        RegisterMonoScriptClassCallbacks();
        RegisterMonoManagerClassCallbacks();
        // The text asset and resource manager classes are registered with the others, ahead of
        // InitializeAllClasses, because objects of both are created below.
        RegisterTextAssetClassCallbacks();
        RegisterResourceManagerClassCallbacks();
        Object::InitializeAllClasses();
        InitializeManagerContext();
        Object::CallClassInitializers();
        CreateMessageRegistry();
        Object::CallClassPostInitializers();
        BuildMessageTables();
        InitializeBatchDelete();

        InstallCoreBindings();
        TE::InstallEngineScriptingApi();
        SetScriptingRuntimeUsesFinalizerThread(false);
        const char* const args[] = {""};
        StartScriptingRuntime("Data/Managed", "Data/Managed", 1, args);
        MonoManager* monoManager = CreateObjectOfClass<MonoManager>();
        SetManagerPtrInContext(kMonoManager, monoManager);
        monoManager->FillCoreScriptingClasses();
        monoManager->RebuildClassIDMap();
        ResourceManager* resources = CreateObjectOfClass<ResourceManager>();
        // Makes this instance the one found through the manager context, before any resource is
        // added to it.
        SetManagerPtrInContext(kResourceManager, resources);

        Index made;
        const char* const folders[] = {"ui/menus", "levels/episode", "sprites/atlas", "audio/sfx"};
        made.asked = rt::NewArray<rt::String*>(kPaths);
        // Taken before the loop allocates strings: the array must survive any collection on the
        // way, and it in turn keeps the strings alive.
        rt::GCHandleNew(made.asked); // held for the life of the process
        for (int i = 0; i < kPaths; ++i)
        {
            // Spreads the paths over 200 folders of 50 items each. For i = 205 the parts are 205 %
            // 4 = 1 and 205 / 4 % 50 = 1, giving levels/episode1/item_205. The item number makes
            // every path unique, so the map drops none as a duplicate.
            const std::string path =
                std::string(folders[i % 4]) + std::to_string(i / 4 % 50) + "/item_" + std::to_string(i);
            TextAsset* asset = CreateObjectOfClass<TextAsset>();
            asset->SetName(path.c_str());
            resources->AddResource(path, PPtr<Object>(asset));
            made.stored.push_back(path);
            made.baseline.emplace(path, asset);
            (*made.asked)[i] = rt::StringNew(Asked(path, i).c_str());
        }
        // The script-side TextAsset type, not the native class of the same name created above. It
        // is looked up once here, so the timed loop does not pay for it.
        made.textAssetType = reinterpret_cast<rt::Object*>(
            Scripting::ClassGetTypeObject(reinterpret_cast<ScriptingClassPtr>(rt::ClassOf<TE::TextAsset>())));
        return made;
    }();
    return index;
}

void BM_ResourcesLoadThroughTheSlot(benchmark::State& state)
{
    Index& index = Started();
    for (auto _ : state)
    {
        int found = 0;
        // Every load that returns an object adds one, so a full pass must reach exactly 10,000.
        for (int i = 0; i < kPaths; ++i)
            found += TE::icall::Call<TE::icall::Id::Resources_Load>((*index.asked)[i], index.textAssetType) !=
                     nullptr;
        if (found != kPaths)
            state.SkipWithError("a stored path was not found");
        benchmark::DoNotOptimize(found);
    }
    // Counts single loads, so the report shows loads per second and compares directly with the
    // map's figure.
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_ResourcesLoadThroughTheSlot)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapOfNormalisedPaths(benchmark::State& state)
{
    Index& index = Started();
    for (auto _ : state)
    {
        int found = 0;
        for (int i = 0; i < kPaths; ++i)
        {
            // Hashes and compares the whole path, but allocates nothing and converts nothing,
            // since the key is already a std::string in stored form.
            auto it = index.baseline.find(index.stored[i]);
            found += it != index.baseline.end() && it->second != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_UnorderedMapOfNormalisedPaths)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
