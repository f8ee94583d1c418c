/*
 * Turns the sample shader sources on disk into loaded shader objects and fills in the built-in
 * light-shape meshes. Bake looks up a recipe for the requested shader, reads its ShaderLab text
 * and two GLSL files, bakes them into a serialized record and reads that record back as an object.
 * The recipe's define sets and keywords decide which variants the record holds.
 * InstallLightShapeMeshes is independent of this path and works on the built-in resource table,
 * which has to know the meshes' names beforehand.
 */
#include "engine/renderloops/tests/SampleShaderSupport.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/meshes/BuiltinMeshes.h"
#include "engine/meshes/Mesh.h"
#include "engine/interfaces/BuiltinResourceManager.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"

namespace sample_shaders
{
namespace
{
// A file that cannot be opened gives an empty string, because the stream iterator is then at its
// end from the start; Bake relies on this to detect missing sources. Binary mode keeps the bytes
// as they are on disk.
std::string ReadSampleShaderFile(const std::string& name)
{
    std::ifstream in(std::string(TORVO_SAMPLES) + "/shaders/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything Bake needs for one shader. An entry in defines may join several names with a plus
// sign, which makes them one variant. An empty defines list selects the simpler bake without
// variants.
struct Recipe
{
    const char* name;
    const char* shaderFile;
    const char* glsl; // "<glsl>.glsl" and "<glsl>.es2.glsl"
    uint32_t programs;
    std::vector<std::string> defines;  // compiled variants beyond the plain one
    std::vector<std::string> keywords; // the keywords those variants are chosen by
};

// The define and keyword lists are separate on purpose: a name such as FORWARD_ADD is compiled
// into variants of a pass but is not a keyword that chooses between them.
Recipe RecipeOf(SampleShader which)
{
    switch (which)
    {
    case SampleShader::BlitCopy:
        return {"BlitCopy", "BlitCopy.shader", "blit-copy", 0x09, {}, {}};
    case SampleShader::Invert:
        return {"Invert", "Invert.shader", "invert", 0x09, {}, {}};
    case SampleShader::GUITexture:
        return {"Internal-GUITexture", "Internal-GUITexture.shader", "gui-texture", 0x0D, {}, {}};
    case SampleShader::LitDiffuse:
        // Its additive pass, shadow caster and shadow receivers are the same programs compiled with
        // FORWARD_ADD, SHADOWCASTER, SHADOWS_DEPTH and SHADOWS_SCREEN, the additive pass's receivers with
        // FORWARD_ADD and SHADOWS_DEPTH or SHADOWS_CUBE, its pre-pass and deferred passes likewise, its
        // lightmapped base pass with LIGHTMAP_ON and its meta pass with META.
        return {"Lit-Diffuse",
                "Lit-Diffuse.shader",
                "lit-diffuse",
                0x03,
                {"FORWARD_ADD", "SHADOWCASTER", "SHADOWS_DEPTH", "SHADOWS_SCREEN",
                 "FORWARD_ADD+SHADOWS_DEPTH", "FORWARD_ADD+SHADOWS_CUBE", "PREPASSBASE", "PREPASSFINAL",
                 "PREPASSFINAL+HDR_LIGHT_PREPASS_ON", "DEFERRED", "DEFERRED+TORVO_HDR_ON", "LIGHTMAP_ON",
                 "META"},
                {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "HDR_LIGHT_PREPASS_ON", "TORVO_HDR_ON",
                 "LIGHTMAP_ON"}};
    // SHADOWS_SOFT is compiled in but is not among the keywords, so only SHADOWS_SPLIT_SPHERES
    // chooses between variants here.
    case SampleShader::ScreenSpaceShadows:
        return {"Internal-ScreenSpaceShadows",
                "Internal-ScreenSpaceShadows.shader",
                "screenspace-shadows",
                0x0B,
                {"SHADOWS_SPLIT_SPHERES", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES+SHADOWS_SOFT"},
                {"SHADOWS_SPLIT_SPHERES"}};
    // The GLSL base name differs from the shader's own: it reads unlit-color.glsl and
    // unlit-color.es2.glsl, so an edit to those files changes this shader too.
    case SampleShader::StencilWrite:
        return {"Internal-StencilWrite", "Internal-StencilWrite.shader", "unlit-color", 0x01, {}, {}};
    case SampleShader::PrePassLighting:
        return {"Internal-PrePassLighting",
                "Internal-PrePassLighting.shader",
                "prepass-lighting",
                0x03,
                {"POINT", "SPOT", "DIRECTIONAL", "HDR_LIGHT_PREPASS_ON", "HDR_LIGHT_PREPASS_ON+POINT",
                 "HDR_LIGHT_PREPASS_ON+SPOT", "HDR_LIGHT_PREPASS_ON+DIRECTIONAL", "DIRECTIONAL+SHADOWS_SCREEN",
                 "HDR_LIGHT_PREPASS_ON+DIRECTIONAL+SHADOWS_SCREEN"},
                {"POINT", "SPOT", "DIRECTIONAL", "SHADOWS_SCREEN"}};
    // Here TORVO_HDR_ON is a keyword as well as a define, so each light variant is listed twice,
    // with and without it. DEFERRED_FINAL is a define only.
    case SampleShader::DeferredShading:
        return {"Internal-DeferredShading",
                "Internal-DeferredShading.shader",
                "deferred-shading",
                0x03,
                {"POINT", "SPOT", "DIRECTIONAL", "DIRECTIONAL+SHADOWS_SCREEN", "TORVO_HDR_ON", "TORVO_HDR_ON+POINT",
                 "TORVO_HDR_ON+SPOT", "TORVO_HDR_ON+DIRECTIONAL", "TORVO_HDR_ON+DIRECTIONAL+SHADOWS_SCREEN",
                 "DEFERRED_FINAL"},
                {"POINT", "SPOT", "DIRECTIONAL", "SHADOWS_SCREEN", "TORVO_HDR_ON"}};
    case SampleShader::GIDebugTexture:
        return {"GIDebug-TextureUV", "GIDebug-TextureUV.shader", "gidebug-texture", 0x09, {}, {}};
    case SampleShader::GIDebugCharts:
        return {
            "GIDebug-UV1sAsPositions", "GIDebug-UV1sAsPositions.shader", "gidebug-uvcharts", 0x31, {}, {}};
    }
    return {};
}
} // namespace

// Builds a new record on every call; nothing is cached between calls.
Shader* Bake(SampleShader which)
{
    const Recipe recipe = RecipeOf(which);
    const std::string source = ReadSampleShaderFile(recipe.shaderFile);
    const std::string glsl = ReadSampleShaderFile(std::string(recipe.glsl) + ".glsl");
    const std::string es2 = ReadSampleShaderFile(std::string(recipe.glsl) + ".es2.glsl");
    // All three sources are required, the ES2 text included, whichever device the caller draws
    // with. An existing but empty file counts as missing.
    if (source.empty() || glsl.empty() || es2.empty())
        return nullptr;
    const std::vector<uint8_t> record =
        recipe.defines.empty()
            ? shader_bake::BakeShader(recipe.name, source, glsl, es2, recipe.programs)
            : shader_bake::BakeShaderWithDefines(recipe.name, source, glsl, es2, recipe.programs, recipe.defines,
                                                 recipe.keywords);
    return static_cast<Shader*>(shader_objects_test::ReadObject(Shader::kClassID, record));
}

// Can be called again: a mesh that already exists is left alone. It stops at the first failure,
// and meshes made before that stay in place.
bool InstallLightShapeMeshes()
{
    BuiltinResourceManager& builtins = GetBuiltinResourceManager();
    for (const char* name : {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"})
    {
        const int32_t id = builtins.GetResourceInstanceID(kBuiltinMeshClassID, name);
        // Zero means that the table has no entry under this name.
        if (id == 0)
            return false;
        if (Object::IDToPointer(id) != nullptr)
            continue;
        // The mesh takes the ID the table already holds for the name, so a lookup by name resolves
        // to this object. It is registered at once, which lets the check above find it on a later
        // call.
        auto* mesh =
            static_cast<Mesh*>(Object::CreateByClassId(kBuiltinMeshClassID, id, kMemBaseObject, kRegisterNow));
        if (mesh == nullptr || !BuildBuiltinMesh(name, *mesh))
            return false;
    }
    return true;
}
} // namespace sample_shaders
