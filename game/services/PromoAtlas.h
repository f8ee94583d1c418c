// One downloaded texture of the cross-promotion drawer with the named rectangles (frames) its sprites
// are cut from, read from a JSON description downloaded beside the image. `PromoFrame` is shared with
// the drawer's bitmap font, whose glyphs are frames too.
//
// The description: {"meta": {"format": F}, "frames": [{"filename": N, "frame": {"x", "y", "w", "h"}
// ...}, ...]}. Format "promo-sheet" (the flat layout): the frame name is the file name without its
// folder and extension, the frame object has a fifth member "rotated" (a boolean, not used) and the
// pivot is the centre. A format containing "promo-pivot" or "promo-tree": the name as it stands and an
// optional "pivot" {"x", "y"} (whole or real numbers; reals rounded half up), else the centre. Any
// other format gives an atlas without frames.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime/Corlib.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct Texture2D;
struct Material;
} // namespace TorvoEngine

namespace promo
{
inline constexpr const char* kAtlasShader = "Promo/Atlas";
inline constexpr const char* kFlatFormat = "promo-sheet";
inline constexpr const char* kPivotFormats[2] = {"promo-pivot", "promo-tree"};

// One frame of a description as read, before it meets its texture.
struct AtlasFrameRecord
{
    std::string name;
    int32_t x, y, width, height, pivotX, pivotY;
};
// Reads a description into its frames (none for an unknown format). False with the reason in `error`
// when it is not JSON, a member is missing or of the wrong kind, or a frame name repeats.
bool ReadAtlasDescription(rt::String* text, std::vector<AtlasFrameRecord>* frames, std::string* error);
} // namespace promo

// A frame: its uv edges (v from the top of the image), its pixel rectangle (y from the top) and its
// pivot in pixels from the frame's top-left corner.
struct PromoFrame
{
    float uMin, vMin, uMax, vMax;
    float x, y, width, height;
    float pivotX, pivotY;

    static void RegisterClass(rt::Image* image);
};
static_assert(sizeof(PromoFrame) == 40);

struct PromoAtlas : rt::Object
{
    rt::Dictionary<rt::String*, PromoFrame>* m_frames;
    TorvoEngine::Texture2D* m_texture;
    TorvoEngine::Material* m_material;

    void Ctor();
    // Keeps the texture, makes the material and reads the description. False (with the texture and
    // the material destroyed) when it is not JSON, a member is missing or of the wrong kind, or a
    // frame name repeats.
    bool Load(rt::String* description, TorvoEngine::Texture2D* texture);
    // Adds MakeFrame of the numbers with the texture's size; a name already present is an argument
    // error.
    void AddFrame(rt::String* name, int32_t x, int32_t y, int32_t width, int32_t height, int32_t pivotX,
                  int32_t pivotY);
    // The all-zero frame for an unknown name.
    PromoFrame GetFrame(rt::String* name);
    rt::Dictionary<rt::String*, PromoFrame>* get_Frames() { return m_frames; }
    TorvoEngine::Material* get_Material() { return m_material; }
    void set_Material(TorvoEngine::Material* value) { m_material = value; }
    // Destroys the texture and the material.
    void Destroy();

    static PromoFrame MakeFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pivotX,
                                int32_t pivotY, int32_t textureWidth, int32_t textureHeight);
    // A material on the atlas shader with the texture as its main texture.
    static TorvoEngine::Material* MakeMaterial(TorvoEngine::Texture2D* texture);

    static void RegisterClass(rt::Image* image);
};
