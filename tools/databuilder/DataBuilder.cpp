// torvo_databuilder: turns a sample description (samples/*.txt, "key = value" lines) into a bundle
// folder the player starts from: Data/globalgamemanagers (the global managers at path ID = slot + 1),
// Data/globalgamemanagers.assets (the preload data and the script assets), Data/level0 with
// Data/sharedassets0.assets (the first scene), and the Data/Managed folder of the script runtime.
// Every file is written by the engine's own writers from objects made with their classes' defaults.
//
// Usage: torvo_databuilder <sample.txt> <bundle folder>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/camera/CameraClasses.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/BuildSettings.h"
#include "engine/player/InputManager.h"
#include "engine/player/PlayerSettings.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/player/TimeManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"

namespace
{
std::map<std::string, std::string> ReadSample(const std::string& path, bool& ok)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    ok = static_cast<bool>(in);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        auto trim = [](std::string s) {
            const size_t a = s.find_first_not_of(" \t\r");
            const size_t b = s.find_last_not_of(" \t\r");
            return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
        };
        values[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return values;
}

std::string Get(const std::map<std::string, std::string>& values, const char* key, const char* fallback)
{
    auto it = values.find(key);
    return it != values.end() ? it->second : fallback;
}

bool WriteFile(const std::string& path, const dynamic_array<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return static_cast<bool>(out);
}

bool WriteData(const std::string& dataFolder, const std::string& name, const std::vector<ObjectFileEntry>& objects)
{
    const bool written = WriteFile(dataFolder + "/" + name, WriteObjectFile(name, objects));
    std::printf("  %s: %zu objects\n", name.c_str(), objects.size());
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: torvo_databuilder <sample.txt> <bundle folder>\n");
        return 2;
    }
    bool ok = false;
    const std::map<std::string, std::string> sample = ReadSample(argv[1], ok);
    if (!ok)
    {
        std::fprintf(stderr, "torvo_databuilder: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string bundle = argv[2];
    const std::string data = bundle + "/Data";
    ::mkdir(bundle.c_str(), 0755);
    ::mkdir(data.c_str(), 0755);
    ::mkdir((data + "/Managed").c_str(), 0755);

    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    FileSystem::Create();
    GetStaticCallbackList().RunCreate();
    StartScriptingRuntime((data + "/Managed").c_str(), (data + "/Managed").c_str(), 0, nullptr);
    InitializeEngine();
    InitPersistentManager();
    GetPersistentManager().SetDataFolder(data);

    const std::string scenePath = Get(sample, "scene", "Assets/Scenes/Main.torvo");
    const std::string scriptClass = Get(sample, "script.class", "CameraMover");
    const std::string scriptNamespace = Get(sample, "script.namespace", "Demo");
    const std::string scriptAssembly = Get(sample, "script.assembly", "Assembly-CSharp.dll");
    std::printf("Building %s from %s\n", bundle.c_str(), argv[1]);

    // Global managers, each at its slot's path ID.
    const char* const managersFile = "globalgamemanagers";
    PlayerSettings* player = MakeObjectAt<PlayerSettings>(managersFile, kPlayerSettings + 1);
    player->productName = Get(sample, "product", "Torvo Sample");
    player->companyName = Get(sample, "company", "Torvo");
    MonoManager* mono = MakeObjectAt<MonoManager>(managersFile, kMonoManager + 1);
    mono->SetAssemblyNames({"TorvoEngine.dll", scriptAssembly});
    SetManagerPtrInContext(kMonoManager, mono);
    BuildSettings* build = MakeObjectAt<BuildSettings>(managersFile, kBuildSettings + 1);
    build->scenes = {scenePath};
    build->levels = {"level0"};

    // The script asset first, so the script manager lists it.
    MonoScript* script = MakeObjectAt<MonoScript>("globalgamemanagers.assets", 2);
    script->Init("", scriptClass, scriptNamespace, scriptAssembly, false);
    script->SetName(scriptClass.c_str());
    PreloadData* preload = MakeObjectAt<PreloadData>("globalgamemanagers.assets", 1);
    preload->m_Assets.push_back(PPtr<Object>(script));

    std::vector<ObjectFileEntry> managers = {
        {kPlayerSettings + 1, player},
        {kInputManager + 1, MakeObjectAt<InputManager>(managersFile, kInputManager + 1)},
        {kTagManager + 1, MakeObjectAt<TagManager>(managersFile, kTagManager + 1)},
        {kMonoManager + 1, mono},
        {kGraphicsSettings + 1, MakeObjectAt<GraphicsSettings>(managersFile, kGraphicsSettings + 1)},
        {kTimeManager + 1, MakeObjectAt<TimeManager>(managersFile, kTimeManager + 1)},
        {kDelayedCallManager + 1, MakeObjectAt<DelayedCallManager>(managersFile, kDelayedCallManager + 1)},
        {kBuildSettings + 1, build},
        {kQualitySettings + 1, MakeObjectAt<QualitySettings>(managersFile, kQualitySettings + 1)},
        {kRuntimeInitializeOnLoadManager + 1,
         MakeObjectAt<RuntimeInitializeOnLoadManager>(managersFile, kRuntimeInitializeOnLoadManager + 1)},
    };

    // The first scene: a root game object with a transform, a camera and the script component.
    const char* const sceneFile = "level0";
    GameObject* root = MakeObjectAt<GameObject>(sceneFile, 1);
    root->SetName(Get(sample, "root", "Main Camera").c_str());
    root->SetSelfActiveInternal(true);
    if (Get(sample, "tag", "MainCamera") == "MainCamera")
        root->SetTag(kMainCameraTag);
    Transform* transform = MakeObjectAt<Transform>(sceneFile, 2);
    Camera* camera = MakeObjectAt<Camera>(sceneFile, 3);
    MonoBehaviour* behaviour = MakeObjectAt<MonoBehaviour>(sceneFile, 4);
    behaviour->SetScript(PPtr<MonoScript>(script));
    root->AddComponentInternal(transform);
    root->AddComponentInternal(camera);
    root->AddComponentInternal(behaviour);

    const bool written =
        WriteData(data, managersFile, managers) &&
        WriteData(data, "globalgamemanagers.assets", {{1, preload}, {2, script}}) &&
        WriteData(data, "sharedassets0.assets", {{1, MakeObjectAt<PreloadData>("sharedassets0.assets", 1)}}) &&
        WriteData(data, sceneFile, {{1, root}, {2, transform}, {3, camera}, {4, behaviour}});
    std::printf(written ? "Done\n" : "Writing failed\n");
    return written ? 0 : 1;
}
