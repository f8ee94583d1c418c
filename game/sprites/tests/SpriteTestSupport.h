// Shared helpers of the sprite tests: an atlas table made from table lines, sprite objects made the way a
// scene makes them (inactive while their fields are set, so Awake sees the settings), and mesh readers.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/utilities/Logging.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/SpriteAtlasData.h"
#include "platform/runtime/Runtime.h"

namespace sprites_test
{
namespace TE = TorvoEngine;

inline rt::String* S(const char* s)
{
    return rt::StringNew(s);
}

// One sprite line: id, name, label, the eleven numbers and an optional border.
struct AtlasLine
{
    std::string id;
    int32_t posX = 0, posY = 0, frameWidth = 0, frameHeight = 0, offsetX = 0, offsetY = 0, pivotX = 0,
            pivotY = 0, width = 0, height = 0;
    int32_t border = -1; // below 0: the 14-field form
    float u = 0, v = 0, uw = 1, vh = 1;
};

inline std::string SpriteLine(const AtlasLine& a)
{
    std::string s = a.id + "\t\"" + a.id + "\"\tatlas";
    for (int32_t n : {a.posX, a.posY, a.frameWidth, a.frameHeight, a.offsetX, a.offsetY, a.pivotX, a.pivotY,
                      a.width, a.height, 0})
        s += "\t" + std::to_string(n);
    if (a.border >= 0)
        s += "\t" + std::to_string(a.border);
    return s + "\n";
}

inline std::string UVLine(const AtlasLine& a)
{
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "%s\t%.9g\t%.9g\t%.9g\t%.9g\n", a.id.c_str(), a.u, a.v, a.uw, a.vh);
    return buffer;
}

// An entry whose frame equals its size (no pivot shift) with the given UV rectangle.
inline AtlasLine Plain(const std::string& id, int32_t w, int32_t h, float u = 0, float v = 0, float uw = 1,
                       float vh = 1)
{
    AtlasLine a;
    a.id = id;
    a.frameWidth = a.width = w;
    a.frameHeight = a.height = h;
    a.u = u, a.v = v, a.uw = uw, a.vh = vh;
    return a;
}

// The live atlas table singleton on a game object of its own, holding the given lines.
inline SharedLookupTable* MakeTable(const std::vector<AtlasLine>& lines)
{
    std::string sprites, uvs;
    for (const AtlasLine& a : lines)
    {
        sprites += SpriteLine(a);
        uvs += UVLine(a);
    }
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("AtlasTable"));
    auto* table = go->AddComponent<SharedLookupTable>();
    table->SetTables(rt::StringNew(sprites.c_str()), rt::StringNew(uvs.c_str()));
    SharedLookupTable::s_instance = table;
    return table;
}

// A game object with a mesh filter and a T (plus `extra` components added before T), left inactive:
// activate it to run Awake.
template <class T> T* MakeInactive(const char* name, std::vector<rt::Object*> extra = {})
{
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew(name));
    go->SetActive(false);
    go->AddComponent<TE::MeshFilter>();
    for (rt::Object* type : extra)
        go->AddComponent(type);
    return go->AddComponent<T>();
}

// Records the console lines written while it exists (every logged message and exception reaches the
// console) and keeps them off standard output.
class ConsoleLines
{
public:
    ConsoleLines()
    {
        Lines().clear();
        m_previous = GetConsoleHook();
        SetConsoleHook(&Hook);
    }
    ~ConsoleLines() { SetConsoleHook(m_previous); }
    ConsoleLines(const ConsoleLines&) = delete;
    ConsoleLines& operator=(const ConsoleLines&) = delete;
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : Lines())
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static bool Hook(LogType, const char* format, va_list args)
    {
        char buffer[2048];
        va_list copy;
        va_copy(copy, args);
        std::vsnprintf(buffer, sizeof buffer, format, copy);
        va_end(copy);
        Lines().push_back(buffer);
        return false;
    }
    ConsoleHook m_previous;
};

inline std::vector<TE::Vector3> Vertices(TE::Mesh* mesh)
{
    rt::Array<TE::Vector3>* a = mesh->get_vertices();
    return std::vector<TE::Vector3>(a->Data(), a->Data() + a->Length());
}

inline std::vector<TE::Vector2> UVs(TE::Mesh* mesh)
{
    rt::Array<TE::Vector2>* a = mesh->get_uv();
    return std::vector<TE::Vector2>(a->Data(), a->Data() + a->Length());
}

inline std::vector<int32_t> Indices(TE::Mesh* mesh)
{
    rt::Array<int32_t>* a = mesh->get_triangles();
    return std::vector<int32_t>(a->Data(), a->Data() + a->Length());
}
} // namespace sprites_test

#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"

namespace sprites_test
{
// The engine's time manager in its context slot, on a clock the test moves: Step(dt) is one frame of
// dt seconds.
struct FrameTime
{
    struct Clock : RealTimeClock
    {
        double now = 10.0;
        double GetTimeSinceStartup() override { return now; }
    };
    Clock clock;
    TimeManager* time = nullptr;
    Object* previous = nullptr;

    FrameTime()
    {
        time = CreateObjectOfClass<TimeManager>();
        previous = GetManagerFromContext(kTimeManager);
        SetManagerPtrInContext(kTimeManager, time);
        time->SetClock(&clock);
        time->ResetTime(true);
        time->SetMaximumDeltaTime(10.0f);
        time->Update(); // the first frame after a reset does not move
        time->Update(); // the first after a pause moves by the standard step
    }
    ~FrameTime()
    {
        SetManagerPtrInContext(kTimeManager, previous);
        time->SetClock(nullptr);
        Object::DeleteInstance(time);
    }
    FrameTime(const FrameTime&) = delete;
    FrameTime& operator=(const FrameTime&) = delete;
    void Step(double dt)
    {
        clock.now += dt;
        time->Update();
    }
};
// Materials on a shader that declares _MainTex, for the sprites that read their material's main texture;
// declared before what holds them, the materials are destroyed first and then the shader.
class TexturedMaterials
{
public:
    TE::Material* Make(TE::Texture* mainTexture = nullptr)
    {
        if (m_Shader == nullptr)
            m_Shader = reinterpret_cast<TE::Shader*>(
                Scripting::GetOrCreateScriptingObject(m_World.ReadTexturedShader()));
        auto* material = rt::NewObject<TE::Material>(m_Shader);
        m_Made.push_back(
            Scripting::GetCachedPtrFromScriptingWrapper(reinterpret_cast<ScriptingObjectPtr>(material))
                ->GetInstanceID());
        if (mainTexture != nullptr)
            material->set_mainTexture(mainTexture);
        return material;
    }
    ~TexturedMaterials()
    {
        for (int32_t id : m_Made)
            if (::Object* object = ::Object::IDToPointer(id))
                DestroyObject(object);
    }

private:
    shader_objects_test::NullDeviceShaderRuntime m_Runtime;
    shader_objects_test::ShaderWorld m_World;
    TE::Shader* m_Shader = nullptr;
    std::vector<int32_t> m_Made;
};
} // namespace sprites_test
