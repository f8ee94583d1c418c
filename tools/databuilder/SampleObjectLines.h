#pragma once
// Reading the sample's object lines: rendered, text, scripted objects, text assets, light probe grids,
// layer masks, options, joint constraints and combine modes.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/camera/LightProbes.h"
#include "engine/objects/TagManager.h"

// The floats of a space-separated value ("0.5 1 2"); false unless exactly `count` of them.
bool ParseFloats(const std::string& text, float* out, int count);
std::vector<std::string> SplitFields(const std::string& text, char separator);

// One rendered object of the sample's first scene.
struct SampleObject
{
    std::string name;
    std::string mesh;   // a built-in mesh row ("Cube.fbx", ...)
    std::string shader; // a named shader of the bundle
    float colour[4] = {1, 1, 1, 1};
    float position[3] = {0, 0, 0};
    float yaw = 0;
    float scale[3] = {1, 1, 1};
    std::string sortingLayer;
    int32_t sortingOrder = 0;
    std::string texture; // the material's _MainTex, a texture of the sample (empty: none)
    bool probes = false; // lit by the scene's light probes
    bool volume = false; // lit by the probes sampled across its own light-probe proxy volume
    float reflect[3] = {0, 0, 0}; // the material's _ReflectColor (black: no reflection)
    bool reflects = false;
    int32_t lightmap = -1; // the baked lightmap slot it draws (-1: none)
    std::string procedural; // the "procedural.N" row its material is generated from (empty: none)
    bool gi = false; // a surface of the scene's realtime GI system (a Plane.fbx or Quad.fbx)
    // A "material.N" row the renderer shares with every renderer naming it (empty: a material of its own
    // from the shader, colour and texture): renderers of one material batch into one draw.
    std::string material;
};
// Reads "name | mesh | shader | r g b a | x y z | yaw | sx sy sz | sorting layer | order"; the error text,
// empty when read.
std::string ParseSampleObject(const std::string& text, SampleObject& out);

// The sample's light-probe grid: n x n x n probes from one corner to the other, each lit by an ambient
// colour (the harmonics' constant term) that changes evenly along the grid's diagonal.
struct LightProbeGrid
{
    float first[3] = {0, 0, 0};
    float last[3] = {1, 1, 1};
    int32_t n = 2;
    float firstColour[3] = {1, 1, 1};
    float lastColour[3] = {1, 1, 1};
};
// Reads "x0 y0 z0 x1 y1 z1 n" and "r0 g0 b0 r1 g1 b1"; the error text, empty when read.
std::string ParseLightProbeGrid(const std::string& grid, const std::string& colours, LightProbeGrid& out);
// The probes of the grid with their harmonics, and the cells: each grid cube in six tetrahedra around its
// diagonal (the same six in every cube, so faces match), each with the inverse of its corner offsets and
// its neighbours across shared faces. Outside the grid no cell holds a point (no outer shell).
void BuildLightProbeGrid(const LightProbeGrid& g, LightProbes& probes);

// One text mesh of the first scene.
struct TextObject
{
    std::string name;
    std::string text;
    float position[3] = {0, 0, 0};
    float characterSize = 1;
    float anchor = 0;
    float colour[4] = {1, 1, 1, 1};
};
// Reads "name | text | x y z | character size | anchor | r g b a"; the error text, empty when read.
std::string ParseTextObject(const std::string& text, TextObject& out);

// One scripted game object: its name and its script classes, each (namespace, class).
struct ScriptedObject
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> classes;
};
// Reads "name | Class Class ..."; the error text, empty when read.
std::string ParseScriptedObject(const std::string& text, ScriptedObject& out);

// One text asset: its resource path and its bytes.
struct TextAssetSource
{
    std::string path;
    std::string bytes;
};
// Reads "path | text | contents", "path | file | name" or "path | drawing | file.svg W H" (the drawing
// rasterised to W x H pixels and kept as PNG bytes); the error text, empty when read.
std::string ParseTextAsset(const std::string& text, TextAssetSource& out);
std::string LowerAscii(std::string text);
// The layer mask of "Name Name ...", each a built-in or a "layers" name; the problem, or empty.
std::string ParseLayerMask(TagManager& tags, const std::string& names, uint32_t* mask);
// The words of a component line's optional fields, "name value..." each ("mass 2", "axis 0 0 1",
// "trigger"): the name and the rest.
std::pair<std::string, std::string> SplitOption(const std::string& field);
// The rigid-body constraints of "constraints ...": a whole number of the flags, or the frozen axes by
// name (positionX ... rotationZ, position, rotation). -1 when a word is not one of them.
int32_t ParseConstraints(const std::string& text);
// A physic material's combine mode by name (average, minimum, multiply, maximum), or -1.
int32_t ParseCombineMode(const std::string& text);
