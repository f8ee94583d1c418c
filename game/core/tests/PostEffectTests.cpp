// The antialiasing image effect: which pass each mode renders with which material and settings, the
// plain copy when the mode's material is missing or the mode is out of range, and the effect switching
// itself off when the device lacks image effects or the mode-5 shader cannot run.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/PostEffects.h"
#include "game/core/tests/GameTestNative.h"

namespace
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// Judges the antialiasing effect by the engine calls it makes: replaced call bodies append a line
// of text to one list, which is compared whole, so order, arguments and surplus calls all count.
// The bodies are registered as plain function pointers and cannot capture anything, which is why
// the pretend device, materials and shaders live in globals. A test resets the engine, installs
// the bodies, sets the globals for each case before driving a fresh effect, and at its end puts
// the replaced bodies back.
std::vector<std::string> g_calls;
std::map<const TE::Object*, std::string> g_names;
std::map<const TE::Material*, TE::Shader*> g_materialShaders;
// Read with operator[], so a shader nobody entered counts as unsupported; a case must set its
// shaders before the effect checks them.
std::map<const TE::Shader*, bool> g_supported;
// A property's id is its index here. Asking twice for one name appends it twice, and both ids lead
// back to the same text.
std::vector<std::string> g_properties;
bool g_imageEffects = true;
// One flag for all behaviours, written by the set_enabled body; each case sets it to true first,
// or an earlier case's disabling would show through.
bool g_enabled = true;
// Only its address is used, as a native pointer that is not null.
int g_nativeStandIn = 0;

// Null and unregistered objects give "none" and "?", so an unexpected argument shows up as a
// readable mismatch in the call list instead of a crash.
std::string Name(const TE::Object* object)
{
    if (object == nullptr)
        return "none";
    auto found = g_names.find(object);
    return found != g_names.end() ? found->second : "?";
}

// Makes a wrapper count as a live engine object and names it for the call list. The pointer leads
// to a plain int, not to a NativeObject, so a body that reads native state through it must not be
// run on these objects.
template <class T> T* Live(T* object, const std::string& name)
{
    object->m_NativePtr = &g_nativeStandIn;
    g_names[object] = name;
    return object;
}

// Each ReplaceBody also remembers the body it displaced, so a test that calls this has to end with
// PutBackBodies; otherwise later tests would keep recording into these globals.
void InstallBodies()
{
    gametest::ReplaceBody<Id::SystemInfo_get_supportsImageEffects>([]() -> bool { return g_imageEffects; });
    gametest::ReplaceBody<Id::SystemInfo_get_supportsRenderTextures>([]() -> bool { return true; });
    gametest::ReplaceBody<Id::SystemInfo_SupportsRenderTextureFormat>([](TE::RenderTextureFormat) -> bool
                                                                      { return true; });
    gametest::ReplaceBody<Id::SystemInfo_get_graphicsShaderLevel>([]() -> int32_t { return 30; });
    gametest::ReplaceBody<Id::SystemInfo_get_supportsComputeShaders>([]() -> bool { return false; });
    gametest::ReplaceBody<Id::Shader_get_isSupported>([](TE::Shader* s) -> bool { return g_supported[s]; });
    // Runs when a material is constructed from a shader. The derived name lets the expected calls
    // tell which shader a pass used: a material built from s1 is listed as "material of s1".
    gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>(
        [](TE::Material* m, TE::Shader* s)
        {
            m->m_NativePtr = &g_nativeStandIn;
            g_materialShaders[m] = s;
            g_names[m] = "material of " + Name(s);
        });
    gametest::ReplaceBody<Id::Material_get_shader>([](TE::Material* m) -> TE::Shader*
                                                   { return g_materialShaders[m]; });
    gametest::ReplaceBody<Id::Object_set_hideFlags>([](TE::Object*, TE::HideFlags) {});
    gametest::ReplaceBody<Id::Behaviour_set_enabled>([](TE::Behaviour*, bool on) { g_enabled = on; });
    gametest::ReplaceBody<Id::Shader_PropertyToID>(
        [](rt::String* name) -> int32_t
        {
            g_properties.push_back(rt::StringToUtf8(name));
            return static_cast<int32_t>(g_properties.size() - 1);
        });
    // std::to_string writes six decimals, hence "_EdgeThreshold 0.200000" in the expected calls.
    // The id must come from the PropertyToID body above, as it indexes g_properties unchecked.
    gametest::ReplaceBody<Id::Material_SetFloat>(
        [](TE::Material*, int32_t id, float value)
        { g_calls.push_back(g_properties[static_cast<size_t>(id)] + " " + std::to_string(value)); });
    gametest::ReplaceBody<Id::Texture_set_anisoLevel>(
        [](TE::Texture* t, int32_t level)
        { g_calls.push_back("aniso " + Name(t) + " " + std::to_string(level)); });
    gametest::ReplaceBody<Id::Graphics_Blit>([](TE::Texture* from, TE::RenderTexture* to)
                                             { g_calls.push_back("copy " + Name(from) + " " + Name(to)); });
    // The pass number is recorded as given, -1 included; the last flag is ignored.
    gametest::ReplaceBody<Id::Graphics_Internal_BlitMaterial>(
        [](TE::Texture* from, TE::RenderTexture* to, TE::Material* m, int32_t pass, bool) {
            g_calls.push_back("blit " + Name(from) + " " + Name(to) + " " + Name(m) + " " +
                              std::to_string(pass));
        });
    // Width and height differ on purpose of the check: a temporary texture asked for with the two
    // swapped would read "32x64" and fail.
    gametest::ReplaceBody<Id::RenderTexture_Internal_GetWidth>([](TE::RenderTexture*) -> int32_t
                                                               { return 64; });
    gametest::ReplaceBody<Id::RenderTexture_Internal_GetHeight>([](TE::RenderTexture*) -> int32_t
                                                                { return 32; });
    // Only the size is recorded; depth, formats and the last argument are not checked. Each call
    // gives a new texture, but all are called "tmp".
    gametest::ReplaceBody<Id::RenderTexture_GetTemporary>(
        [](int32_t w, int32_t h, int32_t, TE::RenderTextureFormat, TE::RenderTextureReadWrite,
           int32_t) -> TE::RenderTexture*
        {
            g_calls.push_back("temporary " + std::to_string(w) + "x" + std::to_string(h));
            return Live(rt::NewObject<TE::RenderTexture>(), "tmp");
        });
    gametest::ReplaceBody<Id::RenderTexture_ReleaseTemporary>([](TE::RenderTexture* t)
                                                              { g_calls.push_back("release " + Name(t)); });
}

TEST(PostEffects, EachModeRendersItsPassesAndAMissingMaterialOrUnsupportedEffectCopies)
{
    gametest::ResetEngine();
    InstallBodies();
    struct Case
    {
        const char* name;
        int32_t mode;
        // These choose the pass within a mode: showNormals turns mode 4's pass 0 into 1,
        // sharpVariant turns mode 6's second pass from 1 into 2.
        bool showNormals, sharpVariant;
        // mode5Supported matters in every mode, as the case with mode 0 and an unsupported s5
        // shows; mode1Shader false leaves that shader field null.
        bool imageEffects, mode5Supported, mode1Shader;
        // The complete list in order, so mode 2 must raise the source's aniso level before its
        // blit and set it to 0 after it.
        std::vector<std::string> calls;
        bool enabledAfter;
    } cases[] = {
        {"mode 1 sets its edge settings",
         1,
         false,
         false,
         true,
         true,
         true,
         {"_EdgeThresholdMin 0.050000", "_EdgeThreshold 0.200000", "_EdgeSharpness 4.000000",
          "blit src dst material of s1 -1"},
         true},
        {"mode 3", 3, false, false, true, true, true, {"blit src dst material of s3 -1"}, true},
        {"mode 2 filters anisotropically for its pass only",
         2,
         false,
         false,
         true,
         true,
         true,
         {"aniso src 4", "blit src dst material of s2 -1", "aniso src 0"},
         true},
        {"mode 0", 0, false, false, true, true, true, {"blit src dst material of s0 -1"}, true},
        {"mode 5", 5, false, false, true, true, true, {"blit src dst material of s5 -1"}, true},
        {"mode 6 goes through a temporary texture",
         6,
         false,
         false,
         true,
         true,
         true,
         {"aniso src 0", "temporary 64x32", "blit src tmp material of s6 0", "blit tmp dst material of s6 1",
          "release tmp"},
         true},
        {"mode 6 sharp",
         6,
         false,
         true,
         true,
         true,
         true,
         {"aniso src 0", "temporary 64x32", "blit src tmp material of s6 0", "blit tmp dst material of s6 2",
          "release tmp"},
         true},
        {"mode 4",
         4,
         false,
         false,
         true,
         true,
         true,
         {"aniso src 0", "_OffsetScale 0.200000", "_BlurRadius 18.000000", "blit src dst material of s4 0"},
         true},
        {"mode 4 shows normals",
         4,
         true,
         false,
         true,
         true,
         true,
         {"aniso src 0", "_OffsetScale 0.200000", "_BlurRadius 18.000000", "blit src dst material of s4 1"},
         true},
        {"a mode out of range copies", 7, false, false, true, true, true, {"copy src dst"}, true},
        {"a mode without its shader copies", 1, false, false, true, true, false, {"copy src dst"}, true},
        {"an unsupported mode-5 shader disables every mode",
         0,
         false,
         false,
         true,
         false,
         true,
         {"copy src dst"},
         false},
        {"no image effects on the device", 0, false, false, false, true, true, {"copy src dst"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_imageEffects = c.imageEffects;
        g_enabled = true;
        // Create does not run Awake, and nothing here calls the other engine callbacks, so the
        // test drives OnEnable, Start and OnRenderImage itself.
        auto* effect = gametest::Create<AntialiasingEffect>();
        // The index is the mode and the name follows it: shaders[4] appears as "s4" and belongs to
        // mode 4. New shaders per case keep support flags from carrying over.
        TE::Shader* const shaders[7] = {
            Live(rt::NewObject<TE::Shader>(), "s0"), Live(rt::NewObject<TE::Shader>(), "s1"),
            Live(rt::NewObject<TE::Shader>(), "s2"), Live(rt::NewObject<TE::Shader>(), "s3"),
            Live(rt::NewObject<TE::Shader>(), "s4"), Live(rt::NewObject<TE::Shader>(), "s5"),
            Live(rt::NewObject<TE::Shader>(), "s6")};
        for (TE::Shader* shader : shaders)
            g_supported[shader] = true;
        // Must follow the loop, which has just marked all seven as supported.
        g_supported[shaders[5]] = c.mode5Supported;
        effect->m_shaderMode0 = shaders[0];
        effect->m_shaderMode1 = c.mode1Shader ? shaders[1] : nullptr;
        effect->m_shaderMode2 = shaders[2];
        effect->m_shaderMode3 = shaders[3];
        effect->m_shaderMode4 = shaders[4];
        effect->m_shaderMode5 = shaders[5];
        effect->m_shaderMode6 = shaders[6];
        effect->m_mode = c.mode;
        effect->m_showNormals = c.showNormals;
        effect->m_sharpVariant = c.sharpVariant;
        effect->OnEnable();
        effect->Start();
        auto* source = Live(rt::NewObject<TE::RenderTexture>(), "src");
        auto* destination = Live(rt::NewObject<TE::RenderTexture>(), "dst");
        // Cleared after OnEnable and Start, so calls made while setting up do not count against
        // the expected list of the frame.
        g_calls.clear();
        // Called directly, so it also runs when the effect has switched itself off; the frame must
        // then still reach the destination, as a plain copy.
        effect->OnRenderImage(source, destination);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(g_enabled, c.enabledAfter);
        // A second frame reuses the materials it built.
        if (c.enabledAfter && c.mode >= 0 && c.mode < 7 && effect->GetActiveMaterial() != nullptr)
        {
            // The range test in the condition comes before GetActiveMaterial, so mode 7 never asks
            // for one. A material rebuilt during the second frame would be another object and fail
            // the pointer comparison.
            TE::Material* material = effect->GetActiveMaterial();
            effect->OnRenderImage(source, destination);
            EXPECT_EQ(effect->GetActiveMaterial(), material);
        }
    }
    // The maps are keyed by object address, so entries left behind could be taken for those of a
    // later object at the same address.
    g_names.clear();
    g_materialShaders.clear();
    g_supported.clear();
    g_properties.clear();
    gametest::PutBackBodies();
    gametest::ResetEngine();
}

// The material helpers: a missing shader disables the effect through PrepareMaterial but not through
// BuildMaterial; an unsupported shader marks the effect unsupported (PrepareMaterial) or just gives
// none (BuildMaterial); a material already on its shader is kept; otherwise a new one is made.
TEST(PostEffects, MaterialsAreKeptMadeOrRefusedByTheirShader)
{
    gametest::ResetEngine();
    InstallBodies();
    // Answers from g_names, because the objects made by Live have no NativeObject that could hold
    // a name.
    gametest::ReplaceBody<Id::Object_get_name>([](TE::Object* o) -> rt::String*
                                               { return rt::StringNew(Name(o).c_str()); });
    TE::Shader* shader = Live(rt::NewObject<TE::Shader>(), "s");
    TE::Shader* other = Live(rt::NewObject<TE::Shader>(), "t");
    // The constructor runs the creation body, which names it "material of s"; Live then renames it
    // "kept". All cases share this one material.
    TE::Material* kept = Live(rt::NewObject<TE::Material>(shader), "kept");
    struct Case
    {
        const char* name;
        bool prepare; // PrepareMaterial, else BuildMaterial
        bool withShader, supported;
        TE::Material* current;
        // Moves `kept` to shader "t" for the case, so a request for "s" finds a live material on
        // the wrong shader and must make a new one.
        bool currentOnOther; // the current material uses another shader
        const char* result;  // "kept", "new" or "none"
        // Two separate outcomes: PrepareMaterial without a shader disables the effect yet leaves
        // it marked supported (false, true), while an unsupported shader clears both.
        bool enabledAfter, supportedAfter;
    } cases[] = {
        {"prepare: no shader", true, false, true, nullptr, false, "none", false, true},
        {"build: no shader", false, false, true, nullptr, false, "none", true, true},
        {"prepare: unsupported", true, true, false, kept, false, "none", false, false},
        {"build: unsupported", false, true, false, kept, false, "none", true, true},
        {"prepare: kept on its shader", true, true, true, kept, false, "kept", true, true},
        {"build: kept on its shader", false, true, true, kept, false, "kept", true, true},
        {"prepare: a material of another shader", true, true, true, kept, true, "new", true, true},
        {"build: no material yet", false, true, true, nullptr, false, "new", true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_enabled = true;
        // A fresh effect each time, since a refusal changes m_isSupported. OnEnable and Start are
        // not called, so the flags after the call come from the helper under test.
        auto* effect = gametest::Create<AntialiasingEffect>();
        g_supported[shader] = c.supported;
        // Set in each case, so the order of the table does not matter even though `kept` is
        // shared.
        g_materialShaders[kept] = c.currentOnOther ? other : shader;
        TE::Material* current = c.current;
        TE::Shader* asked = c.withShader ? shader : nullptr;
        TE::Material* result =
            c.prepare ? effect->PrepareMaterial(asked, current) : effect->BuildMaterial(asked, current);
        // Any material that is neither null nor `kept` counts as new; its shader is then checked
        // below, so a material built on the wrong one still fails.
        const std::string got = result == nullptr ? "none" : result == kept ? "kept" : "new";
        EXPECT_EQ(got, c.result);
        if (got == "new")
        {
            EXPECT_EQ(g_materialShaders[result], shader);
        }
        EXPECT_EQ(g_enabled, c.enabledAfter);
        EXPECT_EQ(effect->m_isSupported, c.supportedAfter);
    }
    g_names.clear();
    g_materialShaders.clear();
    g_supported.clear();
    g_properties.clear();
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace

namespace
{
// Plays the camera's depth mode: the getter and setter bodies below read and write it.
int32_t g_depthMode = 0;
bool g_depthFormat = true, g_halfFormat = true;

// The support check: depth needs the depth format and adds the depth bit to the camera's mode, keeping
// its other bits; HDR is checked only by the form that asks for it; each failure disables the effect.
TEST(PostEffects, SupportCheckAsksForDepthAndHalfFloatOnlyWhenNeeded)
{
    gametest::ResetEngine();
    InstallBodies();
    // Replaces the body InstallBodies has just put in. PutBackBodies goes newest first, so it
    // restores that one, then the one before it, and the test engine's own body is what remains.
    gametest::ReplaceBody<Id::SystemInfo_SupportsRenderTextureFormat>(
        [](TE::RenderTextureFormat f) -> bool
        {
            // Any format other than the depth one is answered by g_halfFormat.
            return static_cast<int32_t>(f) == PostEffectBase::kDepthFormat ? g_depthFormat : g_halfFormat;
        });
    gametest::ReplaceBody<Id::Camera_get_depthTextureMode>(
        [](TE::Camera*) -> TE::DepthTextureMode { return static_cast<TE::DepthTextureMode>(g_depthMode); });
    gametest::ReplaceBody<Id::Camera_set_depthTextureMode>([](TE::Camera*, TE::DepthTextureMode m)
                                                           { g_depthMode = static_cast<int32_t>(m); });
    struct Case
    {
        const char* name;
        int form; // 0: no arguments, 1: (depth), 2: (depth, hdr)
        bool depth, hdr, depthFormat, halfFormat;
        bool result;
        // The depth bit is 1, so 2 becomes 2 | 1 = 3 on success. When the depth format is missing
        // the mode stays 2: a failed check must leave the camera alone.
        int32_t depthModeAfter; // starts at 2 (depth normals)
        // Equals halfFormat in every row, also where HDR is not asked for or the depth check
        // fails: the ability is noted whether or not it decides the result.
        bool hdrTextures;
    } cases[] = {
        {"no arguments", 0, false, false, false, false, true, 2, false},
        {"depth adds its bit", 1, true, false, true, true, true, 3, true},
        {"depth without its format", 1, true, false, false, true, false, 2, true},
        {"hdr is not checked by the one-argument form", 1, false, false, true, false, true, 2, false},
        {"hdr asked for and missing", 2, false, true, true, false, false, 2, false},
        {"hdr asked for and present", 2, false, true, true, true, true, 2, true},
        {"hdr not asked for", 2, false, false, true, false, true, 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_imageEffects = true;
        g_enabled = true;
        g_depthMode = 2;
        g_depthFormat = c.depthFormat;
        g_halfFormat = c.halfFormat;
        auto* effect = gametest::Create<AntialiasingEffect>();
        // The camera has to sit on the effect's own game object, for the depth case to have a mode
        // to change.
        gametest::AddSibling(effect, rt::ClassOf<TE::Camera>());
        // Three overloads, not default arguments seen from one call; the form picks which one
        // runs, and the fields a form does not take are ignored.
        const bool result = c.form == 0   ? effect->VerifySupport()
                            : c.form == 1 ? effect->VerifySupport(c.depth)
                                          : effect->VerifySupport(c.depth, c.hdr);
        EXPECT_EQ(result, c.result);
        // The return value, the stored flag and the enabled state must agree; a caller may look at
        // just one of them.
        EXPECT_EQ(effect->m_isSupported, c.result);
        EXPECT_EQ(g_enabled, c.result);
        EXPECT_EQ(g_depthMode, c.depthModeAfter);
        EXPECT_EQ(effect->m_supportsHdrTextures, c.hdrTextures);
        EXPECT_FALSE(effect->get_SupportsCompute()); // shader level 30: compute is never asked
    }
    g_names.clear();
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace
