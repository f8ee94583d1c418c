// Writes the game's binary level file: groups, prefab instances, terrain records with an encoded
// control image, and component-data text. It can also damage the file on request (a truncation, a
// huge or negative count, a bad index, an over-long length, deep nesting), so tests, fuzz seeds and the
// samples share one writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace levelwriter
{
struct Vec2
{
    float x = 0.0f, y = 0.0f;
};
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Mesh
{
    std::vector<Vec2> positions;
    std::vector<int16_t> indices;
};

struct EdgeStyle
{
    int32_t textureIndex = 0;
    float tileLength = 1.0f;
    float width = 1.0f;
    bool flag = false;
    float extra = 0.3f;
};

struct Terrain
{
    Vec2 fillOffset;
    Mesh fill;
    uint32_t fillColor = 0xFFFFFFFFu; // R in bits 31-24 down to A in bits 7-0
    int32_t fillTextureIndex = 0;
    Mesh edge;
    std::vector<EdgeStyle> styles;
    std::vector<uint8_t> controlImage; // written with a marker of 1 when not empty
    bool hasCollider = true;
};

struct Object
{
    enum Kind
    {
        kGroup,
        kPrefab
    };
    Kind kind = kPrefab;
    std::string name;
    Vec3 position;
    // Groups: the children; childCount overrides their number when set (a negative count reads none).
    std::vector<Object> children;
    bool overrideChildCount = false;
    int16_t childCount = 0;
    // Prefab instances.
    int16_t prefabIndex = 0;
    Vec3 euler;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    uint8_t extraKind = 0; // 1 terrain, 2 component data, others nothing
    Terrain terrain;
    std::string componentText;
};

struct Damage
{
    size_t truncateAt = SIZE_MAX; // keep only this many bytes
    bool hugeObjectCount = false; // the object count becomes 0x7FFFFFFF
    bool negativeObjectCount = false;
    bool overlongFirstName = false; // the first name's length takes six bytes
    int32_t nestGroups = 0;         // wrap the objects in this many nested groups
};

std::vector<uint8_t> Write(const std::vector<Object>& objects, const Damage& damage = {});

// A PNG (8-bit RGBA) of the given pixels, in memory.
std::vector<uint8_t> EncodePng(int32_t width, int32_t height, const std::vector<uint8_t>& rgba);

// The terrain record of an open ground line over a box of the given size: its fill (the line and the
// box's bottom, fanned), an edge strip of two vertices per node, one style and a 4 x 1 control image.
Terrain GroundTerrain(const std::vector<Vec2>& line, float bottom);

// The sample level: a group with two instances (one with component data), a terrain instance and a
// nested group. Prefab 0 is the terrain prefab, prefab 1 a plain prop.
std::vector<Object> SampleLevel();
} // namespace levelwriter
