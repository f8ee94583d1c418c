// The reporting script component: every answer of the landed bodies as one log line.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/math/Half.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/player/bindings/tests/BindingsTestClasses.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Random.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "engine/scripting/api/rendering/Texture.h"

namespace bindtest
{
namespace
{
using namespace TorvoEngine;
using icall::Call;
using icall::Id;

// The attribute lets the compiler check the arguments against the format string, as it does for
// printf.
[[gnu::format(printf, 1, 2)]] void Line(const char* format, ...)
{
    // vsnprintf cuts longer output to 255 characters plus the terminator, so a long list of object
    // names is shortened in the log and does not overrun the buffer.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Debug::Log(rt::StringNew(text));
}

// The names of every live game object, sorted, joined by commas.
std::string GameObjectNames()
{
    // The search takes a script type object, so the class is turned into one first.
    auto* type =
        reinterpret_cast<rt::Object*>(rt::ClassGetTypeObject(rt::ClassOf<TorvoEngine::GameObject>()));
    rt::Array<TorvoEngine::Object*>* all = Call<Id::Object_FindObjectsOfType>(type);
    std::vector<std::string> names;
    for (int32_t i = 0; i < all->Length(); ++i)
        names.push_back(rt::StringToUtf8(Call<Id::Object_get_name>(all->Data()[i])));
    // Sorting makes the line independent of the order in which the search answers the objects, so
    // runs can be compared.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

// Two calls are needed: the first fills in the scene struct, the second looks the name up by its
// handle. A null name is logged as "(none)".
std::string ActiveSceneName()
{
    SceneManagement::Scene active{};
    Call<Id::SceneManager_INTERNAL_CALL_GetActiveScene>(&active);
    rt::String* name = Call<Id::Scene_GetNameInternal>(active.m_Handle);
    return name != nullptr ? rt::StringToUtf8(name) : "(none)";
}

// The loads below take the wanted type as an object, and the bundle report uses the same helper.
rt::Object* TypeOfText()
{
    return reinterpret_cast<rt::Object*>(rt::ClassGetTypeObject(rt::ClassOf<TorvoEngine::TextAsset>()));
}
} // namespace

// Runs the calls in a fixed order and logs the answers. Parts of the output depend on earlier
// calls, such as the draws after the seed and the curve after its added key, so a new call in
// between can change later lines.
void Reporter::Report()
{
    rt::Frame frame;
    // Random: the state words after seeding, then five draws.
    Call<Id::Random_set_seed>(42);
    // The state is read before any draw. In the reference model seed 42 gives 42 as the first word
    // and 42 * 1812433253 + 1 modulo 2^32 = 3107752595 as the second.
    RandomState state;
    Call<Id::Random_INTERNAL_get_state>(&state);
    Line("random state %08x %08x %08x %08x", state.x, state.y, state.z, state.w);
    for (int i = 0; i < 5; ++i)
        Line("random value %.9g", static_cast<double>(Call<Id::Random_get_value>()));
    // The bounds are given high to low on purpose, and the call comes after the five draws above.
    Line("random range int (10, 3) %d", Call<Id::Random_RandomRangeInt>(10, 3));

    // Euler angles to a rotation and back.
    Vector3 euler{0.1f, 0.2f, 0.3f};
    // Structs cross the internal calls by address: inputs are pointed to, and the result is
    // written through the last pointer.
    Quaternion q;
    Call<Id::Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(&euler, &q);
    Line("euler to quaternion %.5f %.5f %.5f %.5f", q.x, q.y, q.z, q.w);
    Vector3 back;
    Call<Id::Quaternion_INTERNAL_CALL_Internal_ToEulerRad>(&q, &back);
    Line("quaternion to euler %.5f %.5f %.5f", back.x, back.y, back.z);
    Vector3 zero{0, 0, 0}, up{0, 1, 0};
    // A zero vector has no direction to look along, so this line records what the call answers
    // instead.
    Call<Id::Quaternion_INTERNAL_CALL_LookRotation>(&zero, &up, &q);
    Line("look rotation of zero %.1f %.1f %.1f %.1f", q.x, q.y, q.z, q.w);
    // 24 lies exactly halfway between 16 and 32, so the answer shows how a tie is settled.
    Line("closest power of two of 24: %d", Call<Id::Mathf_ClosestPowerOfTwo>(24));
    // Gradient noise has no contribution from its gradients at whole-number points, so this value
    // shows the function's resting level. The next line uses fractional points and their
    // negatives.
    Line("perlin noise at (2, 3) %.6f", static_cast<double>(Call<Id::Mathf_PerlinNoise>(2.0f, 3.0f)));
    Line("perlin noise at (0.5, 1.25) %.6f, at (-0.5, -1.25) %.6f",
         static_cast<double>(Call<Id::Mathf_PerlinNoise>(0.5f, 1.25f)),
         static_cast<double>(Call<Id::Mathf_PerlinNoise>(-0.5f, -1.25f)));
    Line("layer of Water %d", Call<Id::LayerMask_NameToLayer>(rt::StringNew("Water")));

    // Curves.
    auto* keys = rt::NewArray<Keyframe>(3);
    // The keys arrive out of order, at times 2, NaN and 1. The length and the first key's time,
    // logged below, show what the curve made of them.
    keys->Data()[0] = Keyframe{2.0f, 1.0f, 0.0f, 0.0f};
    keys->Data()[1] = Keyframe{NAN, 5.0f, 0.0f, 0.0f};
    keys->Data()[2] = Keyframe{1.0f, 3.0f, 0.0f, 0.0f};
    auto* curve = rt::NewObject<AnimationCurve>(keys);
    Line("curve keys after a NaN time %d, first at %.1f", Call<Id::AnimationCurve_get_length>(curve),
         static_cast<double>(curve->get_Item(0).time));
    Call<Id::AnimationCurve_set_preWrapMode>(curve, static_cast<WrapMode>(1));
    Line("pre-wrap mode 1 reads back %d", static_cast<int>(Call<Id::AnimationCurve_get_preWrapMode>(curve)));
    // Time 1 already has a key with value 3, so the logged result is the answer for a duplicate
    // time.
    Line("add key at an existing time %d", Call<Id::AnimationCurve_AddKey>(curve, 1.0f, 9.0f));
    // Halfway between the keys at 1 and 2. With values 3 and 1 and flat tangents a cubic Hermite
    // curve gives 2 there, so another number would mean that the add above had changed the curve.
    Line("evaluate at 1.5 %.4f", static_cast<double>(Call<Id::AnimationCurve_Evaluate>(curve, 1.5f)));
    AnimationCurve* empty = rt::NewObject<AnimationCurve>();
    Call<Id::AnimationCurve_Cleanup>(empty);
    Keyframe key;
    // Raised turns the exception into text. The temporary string lives until the end of the full
    // statement, so its c_str() is still valid while Line formats it.
    Line("get key -1 on a cleaned curve: %s",
         Raised([&] { Call<Id::AnimationCurve_INTERNAL_CALL_GetKey_Internal>(empty, -1, &key); }).c_str());

    // Half floats truncate.
    Line("half of 1 + 2^-11 %04x, of 65504 %04x, of 2^-25 %04x", FloatToHalf(1.0f + 0.00048828125f),
         FloatToHalf(65504.0f), FloatToHalf(2.9802322e-8f));

    // Resource paths and a text asset.
    auto* found = Call<Id::Resources_Load>(rt::StringNew("Data\\Notes"), TypeOfText());
    // The path mixes capitals and a backslash, so the load also goes through the path folding.
    Line("resource Data\\Notes %s", found != nullptr ? "found" : "missing");
    Line("resources under ui %d", Call<Id::Resources_LoadAll>(rt::StringNew("ui"), TypeOfText())->Length());
    // s_text is filled in from elsewhere; without it the two text lines are left out and the rest
    // of the report is unaffected.
    if (s_text != nullptr)
    {
        Line("text asset text \"%s\"", rt::StringToUtf8(Call<Id::TextAsset_get_text>(s_text)).c_str());
        rt::Array<uint8_t>* bytes = Call<Id::TextAsset_get_bytes>(s_text);
        std::string hex;
        for (int32_t i = 0; i < bytes->Length(); ++i)
        {
            // Room for two hex digits and the terminator. Bytes are logged as hex because they
            // need not be printable.
            char b[4];
            std::snprintf(b, sizeof(b), "%02x", bytes->Data()[i]);
            hex += b;
        }
        Line("text asset bytes %s", hex.c_str());
    }
}

// Works on the static objects s_mesh, s_renderer, s_material and s_sealed, which have to be set
// before the call.
void Reporter::ReportRendering()
{
    rt::Frame frame;
    // GL's matrix stacks: a pop at start, then sixteen pushes (one too many); each stack logs once.
    Call<Id::GL_PopMatrix>();
    for (int i = 0; i < 16; ++i)
        Call<Id::GL_PushMatrix>();
    // Fifteen pops answer the fifteen pushes that took effect, which brings the stack back to
    // where it started.
    for (int i = 0; i < 15; ++i)
        Call<Id::GL_PopMatrix>();
    Line("GL.Begin(2): %s", Raised([] { Call<Id::GL_BeginInternal>(2); }).c_str());
    // Fractional edges show how the rectangle is turned into whole pixels; the result is read back
    // from the device and not from the call.
    Rect pixels{10.4f, 20.6f, 100.3f, 50.2f};
    Call<Id::GL_INTERNAL_CALL_Viewport>(&pixels);
    const RectInt viewport = GetGfxDevice().GetViewport();
    Line("viewport of (10.4, 20.6, 100.3, 50.2): %d %d %d %d", viewport.x, viewport.y, viewport.width,
         viewport.height);

    // Meshes: one position past the index limit is refused and nothing is stored.
    rt::Array<Vector3>* positions = rt::NewArray<Vector3>(65536);
    Call<Id::Mesh_SetArrayForChannelImpl>(s_mesh, 0, 0, 3, positions, positions->Length());
    Line("mesh vertices after 65,536 positions %d", Call<Id::Mesh_get_vertexCount>(s_mesh));

    // Renderers: a slot-0 material on three slots keeps three; sorting orders keep sixteen signed bits.
    rt::Array<Material*>* three = rt::NewArray<Material*>(3);
    // Three null slots go in first, so the count after set_material tells whether the other two
    // were kept.
    Call<Id::Renderer_set_sharedMaterials>(s_renderer, three);
    Call<Id::Renderer_set_material>(s_renderer, s_material);
    rt::Array<Material*>* slots = Call<Id::Renderer_get_sharedMaterials>(s_renderer);
    Line("materials after set_material on three slots %d, slot 0 %s", slots->Length(),
         (*slots)[0] == s_material ? "set" : "not set");
    // 40000 does not fit in a signed sixteen-bit value; wrapped, it is 40000 - 65536 = -25536.
    Call<Id::Renderer_set_sortingOrder>(s_renderer, 40000);
    Line("sorting order 40000 reads back %d", Call<Id::Renderer_get_sortingOrder>(s_renderer));

    // Textures: pixels of a texture that is not readable are refused with its name.
    Line("pixels of %s", Raised([] { Call<Id::Texture2D_GetPixels>(s_sealed, 0, 0, 1, 1, 0); }).c_str());

    // Rect offsets shrink a rectangle.
    auto* offsets = rt::NewObject<RectOffset>(5, 10, 2, 3);
    Rect in{0, 0, 100, 50}, out{};
    Call<Id::RectOffset_INTERNAL_CALL_Remove>(offsets, &in, &out);
    Line("rect offset (5, 10, 2, 3) removed from (0, 0, 100, 50): %.0f %.0f %.0f %.0f", out.x, out.y,
         out.width, out.height);

    // Cameras: the main-tagged one of the active list.
    Camera* main = Call<Id::Camera_get_main>();
    Line("main camera %s",
         main != nullptr ? rt::StringToUtf8(Call<Id::Object_get_name>(main)).c_str() : "none");
}

// Takes one bundle request through its life: settings, the bundle itself, a stored and a missing
// asset, and then what its wrappers answer once the bundle is unloaded.
void Reporter::ReportBundle()
{
    rt::Frame frame;
    AssetBundleCreateRequest* request = s_bundleRequest;
    // The 5 is cast straight into the enum and read back as an integer.
    Call<Id::AssetBundleCreateRequest_set_compatibilityChecks>(request, AssetBundleCompatibilityCheck(5));
    Line("bundle request checks 5 read back %d",
         static_cast<int>(Call<Id::AssetBundleCreateRequest_get_compatibilityChecks>(request)));
    TorvoEngine::AssetBundle* bundle = Call<Id::AssetBundleCreateRequest_get_assetBundle>(request);
    Line("bundle loaded: %s",
         bundle != nullptr ? rt::StringToUtf8(Call<Id::Object_get_name>(bundle)).c_str() : "none");
    // Everything below needs the bundle, so a failed load ends the report after its "none" line.
    if (bundle == nullptr)
        return;
    auto* notes = reinterpret_cast<TorvoEngine::TextAsset*>(
        Call<Id::AssetBundle_LoadAsset_Internal>(bundle, rt::StringNew("Assets\\Notes.txt"), TypeOfText()));
    Line("bundle asset Assets\\Notes.txt: %s",
         notes != nullptr ? ("\"" + rt::StringToUtf8(Call<Id::TextAsset_get_text>(notes)) + "\"").c_str()
                          : "none");
    Line("bundle asset assets/missing.txt: %s",
         Call<Id::AssetBundle_LoadAsset_Internal>(bundle, rt::StringNew("assets/missing.txt"),
                                                  TypeOfText()) != nullptr
             ? "found"
             : "none");
    // Unloading with true is meant to take the loaded assets along. The wrappers `notes` and
    // `bundle` are still held here, and the next two lines log what using them raises.
    Call<Id::AssetBundle_Unload>(bundle, true);
    Line("bundle unloaded; its asset's text: %s",
         Raised([&] { Call<Id::TextAsset_get_text>(notes); }).c_str());
    Line("bundle after unload: %s", Raised([&] { Call<Id::Object_get_name>(bundle); }).c_str());
}

// A load started in one step is reported in the next, since it may still be queued when the step
// returns. The steps must be called in order, and s_sceneLoad carries the operation between them.
void Reporter::ReportSceneLoads(int32_t step)
{
    rt::Frame frame;
    auto load = [](const char* name, bool additive)
    {
        // The scene is asked for by name, with -1 passed as the index. The result is null when the
        // load is refused.
        s_sceneLoad =
            Call<Id::SceneManager_LoadSceneAsyncNameIndexInternal>(rt::StringNew(name), -1, additive, false);
        Line("%s load of %s: %s", additive ? "additive" : "single", name,
             s_sceneLoad == nullptr                             ? "refused"
             : Call<Id::AsyncOperation_get_isDone>(s_sceneLoad) ? "done at once"
                                                                : "queued");
    };
    auto finished = []
    {
        // A refused load left no operation, so there is nothing to report or release.
        if (s_sceneLoad == nullptr)
            return;
        Line("load done %s, progress %.2f",
             Call<Id::AsyncOperation_get_isDone>(s_sceneLoad) ? "true" : "false",
             static_cast<double>(Call<Id::AsyncOperation_get_progress>(s_sceneLoad)));
        // Released after its state has been logged, then cleared so that a later step cannot use
        // it again.
        Call<Id::AsyncOperation_InternalDestroy>(s_sceneLoad);
        s_sceneLoad = nullptr;
        Line("active scene %s; game objects %s", ActiveSceneName().c_str(), GameObjectNames().c_str());
    };
    switch (step)
    {
    case 0:
        // The single load in step 1 replaces the open scenes. Without this the reporter's own
        // object would go with them and could not log the last step.
        Call<Id::Object_DontDestroyOnLoad>(this);
        Line("active scene %s; game objects %s", ActiveSceneName().c_str(), GameObjectNames().c_str());
        load("Extra", true);
        break;
    case 1:
        // Must come before the next load, which overwrites s_sceneLoad; the other way round, the
        // first operation would be neither reported nor released.
        finished();
        load("Next", false);
        break;
    // Reports the load from step 1; a further call finds no operation and logs nothing.
    default:
        finished();
        break;
    }
}
} // namespace bindtest
