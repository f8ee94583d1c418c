#pragma once
// The shaders the builder bakes from the sample's shader folder: the built-in rows of the default
// resources and the named shaders the ScriptMapper lists.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/camera/Flare.h"
#include "engine/camera/Projector.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/text/Font.h"
#include "engine/text/GUITexture.h"

// A shader baked from samples/shaders: its Tintwork source refers to four program records, the vertex
// and fragment programs for OpenGL ES 3 (records 0 and 1) and for OpenGL ES 2 (records 2 and 3), each
// record the whole GLSL file (the device compiles the stage's #ifdef block).
struct BakedShaderSource
{
    const char* name;     // the object's name
    const char* source;   // the .shader file
    const char* glsl;     // the GLSL program, "<glsl>.glsl" and "<glsl>.es2.glsl"
    uint8_t channels = 0; // the vertex channels the program reads (bit 0 position, bit 3 first UV)
    // Defines, separated by spaces, the programs are compiled with once more each (records 4 to 7 for
    // the first, 8 to 11 for the second, ...: a lit shader's additive pass, shadow caster and receiver).
    const char* variantDefine = nullptr;
    // Those of the defines whose records also carry the define as their keyword.
    const char* keywordDefines = nullptr;
};

inline const BakedShaderSource kBuiltinShaderSources[] = {
    {"Internal-ErrorShader.shader", "Internal-ErrorShader.shader", "error"},
    {"Internal-Clear.shader", "Internal-Clear.shader", "unlit-color"},
    {"Internal-Colored.shader", "Internal-Colored.shader", "vertex-color"},
    // The text shader: the font texture's alpha as coverage, the vertex colour times _Color.
    {"Font.shader", "Font.shader", "font", 0x0D},
};

// The named shaders of the bundle (globalgamemanagers.assets, from path ID 10), listed by the ScriptMapper.
inline const BakedShaderSource kNamedShaderSources[] = {
    {"Legacy-Diffuse", "Legacy-Diffuse.shader", "unlit-color"},
    {"Standard", "Standard.shader", "unlit-color"},
    // The copy of blits: the source texture at the quad's first UV, scaled and offset by _MainTex_ST.
    {"BlitCopy", "BlitCopy.shader", "blit-copy", 0x09},
    // The canvas shaders: the element texture plus the alpha-only offset times the vertex colour, the
    // clip rectangle, stencil and colour mask from material properties (position, colour, first UV).
    {"UI-Default", "UI-Default.shader", "ui-default", 0x0D},
    {"Unlit-Color", "Unlit-Color.shader", "unlit-color", 0x01},
    {"Unlit-Transparent", "Unlit-Transparent.shader", "unlit-color", 0x01},
    {"Skybox-Color", "Skybox-Color.shader", "unlit-color", 0x01},
    // The textured shader of sprites and textured quads: the first UV, the texture times _Color, blended.
    {"Unlit-Texture", "Unlit-Texture.shader", "unlit-texture", 0x09},
    // The shaders the game's terrain meshes find by name: the fill in its material's colour, the edge
    // strip a band of grass by its vertex colours (bit 2).
    {"Terrain-Fill", "Terrain-Fill.shader", "unlit-color", 0x01},
    {"Terrain-Edge", "Terrain-Edge.shader", "terrain-edge", 0x05},
    // The sample camera's image filter: every colour turned to its complement.
    {"Invert", "Invert.shader", "invert", 0x09},
    // GUI textures: the texture times twice the vertex colour (position, colour and first UV).
    {"Internal-GUITexture", "Internal-GUITexture.shader", "gui-texture", 0x0D},
    // Diffuse lighting of the forward path (position, normal and first UV: the colour times the base
    // texture): ambient, the main light and vertex
    // lights in the base pass, one more light per pixel in the additive pass; the shadow caster, the
    // base pass's map and mask receivers and the additive pass's spot-map and point-cube receivers; the
    // light pre-pass's base and final passes (the final one's HDR light-buffer variant); the deferred
    // G-buffer pass (records 40 to 47, the second half for an HDR light buffer); the lightmapped base pass
    // (records 48 to 51, which also read the second UV); the meta pass of the GI's albedo (records 52 to 55,
    // which read the second and third UV).
    {"Lit-Diffuse", "Lit-Diffuse.shader", "lit-diffuse", 0x0B,
     "FORWARD_ADD SHADOWCASTER SHADOWS_DEPTH SHADOWS_SCREEN FORWARD_ADD+SHADOWS_DEPTH "
     "FORWARD_ADD+SHADOWS_CUBE "
     "PREPASSBASE PREPASSFINAL PREPASSFINAL+HDR_LIGHT_PREPASS_ON DEFERRED DEFERRED+TORVO_HDR_ON LIGHTMAP_ON "
     "META",
     "SHADOWS_DEPTH SHADOWS_SCREEN SHADOWS_CUBE HDR_LIGHT_PREPASS_ON TORVO_HDR_ON LIGHTMAP_ON"},
    // The canvas shader of textures whose alpha comes from a second texture: the same programs compiled
    // with ETC1_ALPHA (records 4 to 7).
    {"UI-DefaultETC1", "UI-DefaultETC1.shader", "ui-default", 0x0D, "ETC1_ALPHA"},
    // The immediate-mode GUI's shaders: quads (and the script side's blits) as the texture times the
    // vertex colour, texts as the mesh colour times _Color with the font's alpha, each cut by the global
    // "_GUIClipTexture" sampled through the device's GUI clip-texture transform.
    {"Internal-GUITextureBlit", "Internal-GUITextureBlit.shader", "gui-texture-clip", 0x0D},
    {"Internal-GUITextureClip", "Internal-GUITextureClip.shader", "gui-texture-clip", 0x0D},
    {"Internal-GUITextureClipText", "Internal-GUITextureClipText.shader", "gui-text-clip", 0x0D},
    // The screen-space shadow collector the graphics settings name: the cascades resolved per pixel from
    // the camera's depth (position, normal and first UV), by view depth or, with SHADOWS_SPLIT_SPHERES
    // (records 4 to 7), by the cascades' spheres; the soft filter's sub-shader compiles them with
    // SHADOWS_SOFT (records 8 to 15).
    {"Internal-ScreenSpaceShadows", "Internal-ScreenSpaceShadows.shader", "screenspace-shadows", 0x0B,
     "SHADOWS_SPLIT_SPHERES SHADOWS_SOFT SHADOWS_SPLIT_SPHERES+SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES"},
    // Particles: the texture at the first UV (the sheet frame) times the vertex colour, alpha-blended or
    // added (position, colour and first UV).
    {"Particles-Alpha", "Particles-Alpha.shader", "particle", 0x0D},
    {"Particles-Additive", "Particles-Additive.shader", "particle", 0x0D},
    // The cube render-texture draws of reflection probes (position and a direction in the first UV):
    // two cubemaps mixed by _value, one cubemap read at _Level, and the box blur of the glossy mips.
    {"CubeBlend", "CubeBlend.shader", "cube-blend", 0x09},
    {"CubeCopy", "CubeCopy.shader", "cube-copy", 0x09},
    {"CubeBlur", "CubeBlur.shader", "cube-blur", 0x09},
    // The light pre-pass's lighting material the graphics settings name (position and normal, the normal
    // carrying the viewport corner's camera-space ray): pass 0 multiplies 2^-light into the LDR light
    // buffer, pass 1 (HDR_LIGHT_PREPASS_ON, records 16 to 31) adds the light into the HDR one, each per
    // light type (POINT, SPOT, DIRECTIONAL); a shadowed directional light reads its screen-space mask
    // (SHADOWS_SCREEN, records 32 to 35 and, in HDR, 36 to 39).
    {"Internal-PrePassLighting", "Internal-PrePassLighting.shader", "prepass-lighting", 0x03,
     "POINT SPOT DIRECTIONAL HDR_LIGHT_PREPASS_ON HDR_LIGHT_PREPASS_ON+POINT HDR_LIGHT_PREPASS_ON+SPOT "
     "HDR_LIGHT_PREPASS_ON+DIRECTIONAL DIRECTIONAL+SHADOWS_SCREEN "
     "HDR_LIGHT_PREPASS_ON+DIRECTIONAL+SHADOWS_SCREEN",
     "POINT SPOT DIRECTIONAL SHADOWS_SCREEN"},
    // The halo and lens-flare materials the graphics settings name (position, colour and first UV): the
    // vertex colour times the falloff or flare texture's alpha, added.
    {"Internal-Halo", "Internal-Halo.shader", "halo", 0x0D},
    {"Internal-Flare", "Internal-Flare.shader", "flare", 0x0D},
    // A blob shadow for projectors: the projected cookie darkens what lies under it (position).
    {"Projector-Blob", "Projector-Blob.shader", "projector-blob", 0x01},
    // The deferred lights' volume marks: positions only, no colour (the loop sets the stencil).
    {"Internal-StencilWrite", "Internal-StencilWrite.shader", "unlit-color", 0x01},
    // The deferred shading material the graphics settings name (position and normal, the normal carrying
    // the viewport corner's camera-space ray): pass 0 adds a light from the G-buffer into the light buffer
    // per light type, its shadow mask and the buffer's kind (TORVO_HDR_ON, records 20 to 39); pass 1
    // (DEFERRED_FINAL, records 40 to 43) turns the LDR buffer into the image.
    {"Internal-DeferredShading", "Internal-DeferredShading.shader", "deferred-shading", 0x03,
     "POINT SPOT DIRECTIONAL DIRECTIONAL+SHADOWS_SCREEN TORVO_HDR_ON TORVO_HDR_ON+POINT TORVO_HDR_ON+SPOT "
     "TORVO_HDR_ON+DIRECTIONAL TORVO_HDR_ON+DIRECTIONAL+SHADOWS_SCREEN DEFERRED_FINAL",
     "POINT SPOT DIRECTIONAL SHADOWS_SCREEN TORVO_HDR_ON"},
    // The deferred reflections material the graphics settings name (position and normal, the normal
    // carrying the viewport corner's camera-space ray): pass 0 draws a probe's reflection from the G-buffer
    // into the reflections target, pass 1 (REFLECTIONS_ADD, records 4 to 7; with TORVO_HDR_ON 8 to 11)
    // brings them into the light buffer.
    {"Internal-DeferredReflections", "Internal-DeferredReflections.shader", "deferred-reflections", 0x03,
     "REFLECTIONS_ADD REFLECTIONS_ADD+TORVO_HDR_ON", "TORVO_HDR_ON"},
    // The realtime GI view of a surface (position and first UV): its rectangle of the GI atlas bound to
    // _MainTex (RGBM, range 8) decoded and times _Color; its meta pass (records 4 to 7) gives the GI its
    // albedo, _Color.
    {"GI-Atlas", "GI-Atlas.shader", "gi-atlas", 0x09, "META"},
    // The cross-promotion drawer's shaders, drawn over everything: atlas sprites and glyphs as the
    // texture times the tint (position and first UV), and the screen's dimming in its colour.
    {"Promo-Atlas", "Promo-Atlas.shader", "unlit-texture", 0x09},
    {"Promo-Dim", "Promo-Dim.shader", "unlit-color", 0x01},
    // The GI debug view's texture (position and first UV): the GI texture, RGBM ones decoded (and turned
    // linear when asked), drawn over everything in the screen's corner (the player's --gi-debug).
    {"GIDebug-TextureUV", "GIDebug-TextureUV.shader", "gidebug-texture", 0x09},
    // The GI debug view's charts over that texture: a renderer's triangles placed at their lightmap UVs
    // (position, second and third UV) in one colour. After the others, so that no other shader's path ID
    // moves.
    {"GIDebug-UV1sAsPositions", "GIDebug-UV1sAsPositions.shader", "gidebug-uvcharts", 0x31},
    // The textured shader's opaque form, for pictures with no transparent texel (a screen's backdrop):
    // drawn first, unblended, writing depth, so what lies behind it is not shaded at all. Last, as above.
    {"Unlit-Opaque", "Unlit-Opaque.shader", "unlit-texture", 0x09},
};
constexpr int64_t kFirstNamedShaderPathID = 10;
// The stored record of a baked shader, or empty (with a message) when a source file is missing.
std::vector<uint8_t> BakeShaderRecord(const BakedShaderSource& source, std::string* declaredName);
