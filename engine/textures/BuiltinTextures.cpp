/*
 * Makes small procedural textures once per run, keeps them in one shared state object, and fills
 * the pictures of named resource textures on request. InitializeBuiltinTextures, registered as a
 * graphics start-up callback, resets the state, builds each texture through the Make helpers and a
 * per-pixel fill rule, then derives the per-dimension defaults, the device slots and the instance
 * ID list from the results. The getters just read that state, so they return null or empty IDs
 * until it has run. GenerateBuiltinResourceTexture stands apart: it uses none of the shared state
 * and writes into a texture its caller supplies.
 */
#include "engine/textures/BuiltinTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/ShaderPropertyLookup.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "engine/textures/TextureVolume.h"

namespace
{
constexpr uint32_t kBuiltinHideFlags = 61;
constexpr float kTwoPi = 6.28318530717958647692f;

struct BuiltinTextureState
{
    Texture2D* normalMap = nullptr;
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Texture2D* randomRotation = nullptr;
    Texture2D* red = nullptr;
    Texture2D* grey = nullptr;
    Texture2D* grayscaleRamp = nullptr;
    Texture2D* halo = nullptr;
    Texture2D* attenuation = nullptr;
    Cubemap* blackCube = nullptr;
    Texture2D* default2D = nullptr;
    Texture3D* default3D = nullptr;
    Texture2DArray* default2DArray = nullptr;
    Cubemap* defaultCube = nullptr;
    Texture2D* ditherMask2D = nullptr;
    Texture3D* ditherMask3D = nullptr;
    Texture2D* nhxRoughness = nullptr;
    // Indexed by texture dimension. Entries 2 to 6 are assigned during initialisation; 0 and 1
    // keep an empty TextureID.
    TextureID defaultIDs[7];
    BuiltinTexEnv envs[7];
    // State of NextRandom. It must not become all zero, or the generator would return zero for
    // ever. Resetting the whole struct restores these seeds, so the random rotation texture comes
    // out the same on every run.
    uint32_t random[4] = {0, 1, 0x6C078966u, 0x714ACB3Fu};
    bool initialized = false;
    // Instance ID rather than pointer, so that AreBuiltinTexturesInitialized can ask whether the
    // object still exists without touching freed memory.
    int32_t whiteInstanceID = 0;
    // Every texture made, by instance ID (the objects may be destroyed with all others at shut-down).
    int32_t instanceIDs[17] = {};
};
BuiltinTextureState g_Builtins;

uint8_t ClampedByte(float v)
{
    if (v < 0.0f)
        return 0;
    if (v > 1.0f)
        return 255;
    return (uint8_t)(int32_t)(v * 255.0f + 0.5f);
}

// Rounds v * scale to the nearest integer, halves upwards. The cast truncates towards zero, which
// equals floor only for non-negative numbers, hence the separate branch below zero. Nothing is
// clamped: callers must pass v in 0..1 for the result to fit the byte or 16-bit value they store.
int32_t ScaledValue(float v, float scale)
{
    const float s = v * scale + 0.5f;
    return s < 0.0f ? (int32_t)std::floor(s) : (int32_t)s;
}

// A xorshift generator with 128 bits of state: the oldest word is mixed into the newest, and the
// other words move down one place. The result depends on how many calls came before, so the order
// in which pixels are filled is part of the texture's content.
uint32_t NextRandom()
{
    uint32_t* s = g_Builtins.random;
    uint32_t t = s[0] ^ (s[0] << 11);
    t ^= t >> 8;
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = t ^ s[3] ^ (s[3] >> 19);
    return s[3];
}

// A factor one float step above 2^-23, given by its bit pattern so that no decimal rounding can
// change it. It scales a 23-bit integer to 0..1 with both ends included: 0x7FFFFF times this
// rounds to exactly 1.
float RandomAngleFactor()
{
    const uint32_t bits = 0x34000001u;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A one-channel value stored as Alpha16 (little-endian) or Alpha8.
void StoreAlphaValue(uint8_t* p, float v, int32_t format)
{
    if (format == kTexFormatAlpha16)
    {
        const uint16_t value = (uint16_t)ScaledValue(v, 65535.0f);
        p[0] = (uint8_t)(value & 0xFF);
        p[1] = (uint8_t)(value >> 8);
    }
    else
        p[0] = (uint8_t)ScaledValue(v, 255.0f);
}

// Light falloff over t in 0..1: 1 / (1 + 25t), with a linear fade beyond the knee that brings it
// to zero at t = 1 instead of stopping at 1/26. At t = 0.82 the fade is 0.18 / -0.36 + 1 = 0.5, so
// the result is half of 1/21.5, about 0.023.
float Attenuation(float t)
{
    const float knee = 0.64000005f;
    if (t > 1.0f)
        return 0.0f;
    const float a = 1.0f / (1.0f + 25.0f * t);
    if (t < knee)
        return a;
    return a * ((t - knee) / -0.35999995f + 1.0f);
}

// The standard sRGB transfer curve: a linear piece near black, then a power of 1/2.4. Input
// outside 0..1 is clamped by the first and last returns, which also keeps pow away from negative
// numbers.
float LinearToSRGB(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    return 1.0f;
}

// One texel of a 256 x 64 specular table. The column holds the fourth power of the cosine-like
// term n, which spends more columns on the narrow peak near 1; the row sets the exponent e, from
// about 3 million in row 0 down to about 1.1 in row 63.
float SpecularLookup(int32_t x, int32_t y)
{
    const float n = std::pow((float)x / 255.0f, 0.25f);
    const float r = (float)y / 63.5f;
    // The argument of the logarithm stays between about 0.038 and 0.998 for rows 0 to 63, so k is
    // always negative and never zero, and the divisions by k below are defined.
    const float k = std::log2((1.0f - r) * 0.968f + 0.03f);
    const float e = (10.0f / k) * (10.0f / k) * 0.25f;
    float v = (e + 2.0f) / kTwoPi * std::pow(n, e) / 445.72195f;
    // Clamping is needed before storage: in row 0 the last column reaches about 1071 ahead of this
    // line, and StoreAlphaValue does not saturate.
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    v = LinearToSRGB(v);
    // Fades the peak column of the sharpest rows, which would otherwise be fully bright. It
    // affects rows 0 to 3: row 0 becomes 0, and row 1 is scaled by (1 / 63.5) / 0.05, about 0.31.
    if (x == 255 && r <= 0.05f)
        v *= r / 0.05f;
    return v;
}

// Thresholds of a 4 x 4 cell, row by row. The values 0 to 7 occur once each and 9 fills the other
// eight places, so 9 is never lit in the darker half of the cells.
constexpr uint8_t kDitherTable[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};

// Lights pixel j of a cell, where cell runs from 0 (none lit) to 15 (all lit). Cells c and 15 - c
// are exact complements: cell 7 lights the seven thresholds 0 to 6, and cell 8 lights the other
// nine pixels. No cell therefore has exactly eight lit.
uint8_t DitherPixel(int32_t cell, int32_t j)
{
    if (cell < 8)
        return kDitherTable[j] < cell ? 255 : 0;
    return kDitherTable[j] >= 15 - cell ? 255 : 0;
}

// A plain function pointer, so a lambda given as a fill rule cannot capture anything; whatever it
// needs must be a constant, an argument or the shared state.
typedef void (*FillRule)(uint8_t* pixel, int32_t x, int32_t y, int32_t width, int32_t height);

// Calls the rule for each pixel, row by row, taking rows to be tightly packed at width * bpp
// bytes. The caller must make sure that the buffer holds the whole level.
void FillView(uint8_t* data, int32_t width, int32_t height, int32_t format, FillRule fill)
{
    const int32_t bpp = GetBytesFromTextureFormat(format);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            fill(data + ((size_t)y * width + x) * bpp, x, y, width, height);
}

template <uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void FillColor(uint8_t* p, int32_t, int32_t, int32_t, int32_t)
{
    p[0] = R;
    p[1] = G;
    p[2] = B;
    p[3] = A;
}

// Creates, fills and uploads one 2D texture. Null means that no object could be made; if only
// InitTexture fails, the object is still returned, without name or pixels, so a non-null result
// does not prove that the texture has content.
Texture2D* Make2D(const char* name, int32_t width, int32_t height, int32_t format, int32_t colorSpace,
                  FillRule fill, bool mipMaps = false, bool clamp = false)
{
    Texture2D* t = CreateObjectOfClass<Texture2D>();
    if (t == nullptr)
        return nullptr;
    t->Reset();
    t->SetHideFlags(kBuiltinHideFlags);
    if (!t->InitTexture(width, height, format, mipMaps ? kTextureCreateMipMaps : 0, 1, -1))
        return t;
    t->SetStoredColorSpaceNoApply(colorSpace);
    t->SetName(name);
    t->GetSettings().m_Aniso = 0;
    // Level 0 of the one image starts the buffer (Alpha16 has no image view, so the bytes are filled
    // directly).
    t->UnshareTextureData();
    SharedTextureData* data = t->GetSharedData();
    // The pixels are written straight into the buffer, so its size is checked against level 0
    // first; a shorter buffer is left unfilled.
    if (data != nullptr && data->GetBuffer().size() >=
                               (size_t)width * (size_t)height * (size_t)GetBytesFromTextureFormat(format))
        FillView(data->GetBuffer().data(), width, height, format, fill);
    // With mip maps, UpdateImageData is used after level 0 has been filled; the other call is for
    // textures that have only the level just written.
    if (mipMaps)
        t->UpdateImageData();
    else
        t->UpdateImageDataKeepMipmaps();
    if (clamp)
    {
        t->GetSettings().m_WrapMode = 1;
        t->ApplySettings();
    }
    return t;
}

// The cube counterpart of Make2D: six faces of one pixel each, filled by the same rule and always
// given wrap mode 1. A face whose view cannot be had is skipped, and the others are still written.
Cubemap* MakeCube(const char* name, int32_t colorSpace, FillRule fill)
{
    Cubemap* c = CreateObjectOfClass<Cubemap>();
    if (c == nullptr)
        return nullptr;
    c->Reset();
    c->SetHideFlags(kBuiltinHideFlags);
    if (!c->InitTexture(1, 1, kTexFormatRGBA32, 0, 6, -1))
        return c;
    c->SetStoredColorSpaceNoApply(colorSpace);
    c->SetName(name);
    c->GetSettings().m_Aniso = 0;
    for (int32_t face = 0; face < 6; ++face)
    {
        ImageView view;
        if (c->GetWritableImageView(face, 0, &view))
            FillView(ViewData(view), 1, 1, kTexFormatRGBA32, fill);
    }
    c->UpdateImageDataKeepMipmaps();
    c->GetSettings().m_WrapMode = 1;
    c->ApplySettings();
    return c;
}

// Shared by Texture3D and Texture2DArray. Unlike Make2D it takes finished bytes instead of a fill
// rule, and it sets name and filter settings before Create, so they are in place even if Create
// fails.
template <class T>
T* MakeVolume(const char* name, int32_t width, int32_t height, int32_t depth, int32_t format,
              int32_t colorSpace, const uint8_t* bytes, bool point)
{
    T* t = CreateObjectOfClass<T>();
    if (t == nullptr)
        return nullptr;
    t->Reset();
    t->SetHideFlags(kBuiltinHideFlags);
    t->SetStoredColorSpaceNoApply(colorSpace);
    t->SetName(name);
    if (point)
    {
        t->GetSettings().m_FilterMode = 0;
        t->GetSettings().m_Aniso = 0;
    }
    if (!t->Create(width, height, depth, format, false))
        return t;
    // The length comes from the texture, not from the caller, so bytes must hold at least that
    // much: 4 bytes for a 1 x 1 x 1 RGBA32 volume, 4 * 4 * 16 = 256 for the Alpha8 dither volume.
    std::memcpy(t->GetImageData(), bytes, t->GetImageDataSize());
    t->Apply(false);
    return t;
}

// Accepts null, because optional textures stay null on devices without support for them; they then
// yield an empty ID.
TextureID IDOf(const Texture* t)
{
    return t != nullptr ? t->GetTextureID() : TextureID();
}

int32_t DimensionOf(const Texture* t)
{
    return t != nullptr ? t->GetDimension() : 0;
}
} // namespace

// The flag alone is not enough: when the objects are destroyed at shut-down, the state still says
// initialised. The white texture stands for the whole set, and if its ID no longer resolves, the
// next initialisation builds everything again.
bool AreBuiltinTexturesInitialized()
{
    return g_Builtins.initialized && Object::IDToPointer(g_Builtins.whiteInstanceID) != nullptr;
}

void InitializeBuiltinTextures()
{
    if (AreBuiltinTexturesInitialized())
        return;
    // Objects of an earlier run (destroyed with every object at shut-down) are forgotten.
    g_Builtins = BuiltinTextureState();
    BuiltinTextureState& b = g_Builtins;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Chosen once for both lookup tables. Alpha16 keeps the faint tail of the attenuation that
    // Alpha8 rounds away: the last texel, about 0.0001, is stored as 7 of 65535 but as 0 of 255.
    const int32_t oneChannel = caps.hasAlpha16Texture ? kTexFormatAlpha16 : kTexFormatAlpha8;

    // Among the Make2D calls, the textures that hold data (normals, rotations, ramps, lookups)
    // pass 0 as the colour space, and the plain colours pass 1.
    b.normalMap = Make2D("TorvoNormalMap", 4, 4, kTexFormatRGBA32, 0, FillColor<127, 127, 255, 127>);
    b.white = Make2D("TorvoWhite", 4, 4, kTexFormatRGBA32, 1, FillColor<255, 255, 255, 255>);
    b.black = Make2D("TorvoBlack", 4, 4, kTexFormatRGBA32, 1, FillColor<0, 0, 0, 0>);
    b.randomRotation = Make2D("TorvoRandomRotation", 16, 16, kTexFormatRGBA32, 0,
                              [](uint8_t* p, int32_t, int32_t, int32_t, int32_t)
                              {
                                  // The low 23 random bits become an angle from 0 to a full turn.
                                  const float a =
                                      (float)(NextRandom() & 0x7FFFFFu) * RandomAngleFactor() * kTwoPi;
                                  const float c = std::cos(a), s = std::sin(a);
                                  // The four channels hold the rotation matrix cos, -sin, sin,
                                  // cos, each moved from -1..1 to 0..1. An angle of 0 gives the
                                  // bytes 255, 128, 128, 255.
                                  p[0] = ClampedByte(c * 0.5f + 0.5f);
                                  p[1] = ClampedByte(0.5f - s * 0.5f);
                                  p[2] = ClampedByte(s * 0.5f + 0.5f);
                                  p[3] = ClampedByte(c * 0.5f + 0.5f);
                              });
    b.red = Make2D("TorvoRed", 4, 4, kTexFormatRGBA32, 1, FillColor<255, 0, 0, 0>, true);
    b.grey = Make2D("TorvoGrey", 4, 4, kTexFormatRGBA32, 1, FillColor<127, 127, 127, 127>);
    b.grayscaleRamp = Make2D(
        "TorvoGrayscaleRamp", 256, 2, kTexFormatRGBA32, 0,
        [](uint8_t* p, int32_t x, int32_t, int32_t, int32_t) { p[0] = p[1] = p[2] = p[3] = (uint8_t)x; },
        false, true);
    b.halo = Make2D(
        "TorvoHalo", 64, 64, kTexFormatAlpha8, 0,
        [](uint8_t* p, int32_t x, int32_t y, int32_t, int32_t)
        {
            // Offsets are measured at pixel centres, so the picture is symmetric: x = 31 and x =
            // 32 give -1/64 and +1/64.
            const float dx = ((float)x - 32.0f + 0.5f) / 32.0f;
            const float dy = ((float)y - 32.0f + 0.5f) / 32.0f;
            const float d = dx * dx + dy * dy;
            // The brightness is one minus the squared distance. Beyond the unit circle that would
            // be negative, and converting it to an unsigned byte would wrap, so the corners are
            // set to 0 explicitly.
            p[0] = d > 1.0f ? 0 : (uint8_t)(int32_t)((1.0f - d) * 255.0f + 0.5f);
        },
        false, true);
    // The two branches differ only in the format. It is repeated inside each lambda because a fill
    // rule cannot capture oneChannel.
    if (oneChannel == kTexFormatAlpha16)
        b.attenuation = Make2D(
            "TorvoAttenuation", 1024, 1, kTexFormatAlpha16, 0,
            [](uint8_t* p, int32_t x, int32_t, int32_t, int32_t)
            { StoreAlphaValue(p, Attenuation((float)x / 1024.0f), kTexFormatAlpha16); },
            false, true);
    else
        b.attenuation = Make2D(
            "TorvoAttenuation", 1024, 1, kTexFormatAlpha8, 0,
            [](uint8_t* p, int32_t x, int32_t, int32_t, int32_t)
            { StoreAlphaValue(p, Attenuation((float)x / 1024.0f), kTexFormatAlpha8); },
            false, true);
    b.blackCube = MakeCube("TorvoBlackCube", 1, FillColor<0, 0, 0, 0>);
    b.default2D = Make2D("TorvoDefault2D", 16, 16, kTexFormatRGBA32, 1, FillColor<128, 128, 128, 128>);
    const uint8_t grey4[4] = {128, 128, 128, 128};
    // Without device support the pointer stays null, and the IDs derived from it further down are
    // empty.
    if (caps.has3DTextures)
        b.default3D = MakeVolume<Texture3D>("TorvoDefault3D", 1, 1, 1, kTexFormatRGBA32, 1, grey4, false);
    if (caps.has2DArrayTextures)
        b.default2DArray =
            MakeVolume<Texture2DArray>("TorvoDefault2DArray", 1, 1, 1, kTexFormatRGBA32, 1, grey4, false);
    b.defaultCube = MakeCube("TorvoDefaultCube", 1, FillColor<128, 128, 128, 128>);

    // Per-dimension defaults and their environments.
    b.defaultIDs[2] = IDOf(b.default2D);
    // Stays empty when the device has no 3D textures. The last entry, 6, stands for any dimension
    // and shares the 2D default.
    b.defaultIDs[3] = IDOf(b.default3D);
    b.defaultIDs[4] = IDOf(b.defaultCube);
    b.defaultIDs[5] = IDOf(b.default2DArray);
    b.defaultIDs[6] = IDOf(b.default2D);
    // The environments are assigned under one ordinary property name of their own.
    const FastPropertyName envName("default TexEnvs");
    for (int32_t d = 0; d < 7; ++d)
    {
        b.envs[d].texture = b.defaultIDs[d];
        b.envs[d].dimension = d;
        b.envs[d].propertyNameIndex = envName.index;
    }

    // Sixteen 4 x 4 cells stacked into a strip 4 wide and 64 high: y / 4 selects the cell, and (y
    // % 4) * 4 + x the pixel in it. Row 6, column 1 is pixel 9 of cell 1. Each cell is 16
    // consecutive bytes, so the same array also serves as the 16 slices of the 3D mask.
    uint8_t dither[256];
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 4; ++x)
            dither[y * 4 + x] = DitherPixel(y / 4, (y % 4) * 4 + x);
    // Follows the steps of Make2D, but copies the finished bytes and sets filter mode 0 before the
    // upload, so that neighbouring dither pixels are not blended.
    b.ditherMask2D = CreateObjectOfClass<Texture2D>();
    if (b.ditherMask2D != nullptr)
    {
        Texture2D* t = b.ditherMask2D;
        t->Reset();
        t->SetHideFlags(kBuiltinHideFlags);
        if (t->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1))
        {
            t->SetName("TorvoDitherMask2D");
            t->GetSettings().m_FilterMode = 0;
            t->GetSettings().m_Aniso = 0;
            ImageView view;
            if (t->GetWritableImageView(0, 0, &view))
                std::memcpy(ViewData(view), dither, sizeof(dither));
            t->UpdateImageDataKeepMipmaps();
        }
    }
    if (caps.has3DTextures)
        b.ditherMask3D =
            MakeVolume<Texture3D>("TorvoDitherMask3D", 4, 4, 16, kTexFormatAlpha8, 0, dither, true);
    if (oneChannel == kTexFormatAlpha16)
        b.nhxRoughness = Make2D(
            "TorvoNHxRoughness", 256, 64, kTexFormatAlpha16, 0,
            [](uint8_t* p, int32_t x, int32_t y, int32_t, int32_t)
            { StoreAlphaValue(p, SpecularLookup(x, y), kTexFormatAlpha16); },
            false, true);
    else
        b.nhxRoughness = Make2D(
            "TorvoNHxRoughness", 256, 64, kTexFormatAlpha8, 0,
            [](uint8_t* p, int32_t x, int32_t y, int32_t, int32_t)
            { StoreAlphaValue(p, SpecularLookup(x, y), kTexFormatAlpha8); },
            false, true);

    // The device's built-in texture slots, by property index.
    if (IsGfxDevice())
    {
        // The position in this array is the device's slot index, so entries must not be reordered,
        // and the repeated textures are intentional fillers for their slots. The 3D mask may be
        // null, which gives its slot an empty ID and dimension 0.
        const Texture* slots[20] = {b.white,        b.black,          b.red,           b.grey,
                                    b.grey,         b.grayscaleRamp,  b.grayscaleRamp, b.normalMap,
                                    b.blackCube,    b.black,          b.black,         b.black,
                                    b.black,        b.black,          b.black,         b.ditherMask3D,
                                    b.ditherMask2D, b.randomRotation, b.nhxRoughness,  b.blackCube};
        BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
        for (int32_t k = 0; k < 20; ++k)
        {
            values.textures[k].texture = IDOf(slots[k]);
            values.textures[k].dimension = DimensionOf(slots[k]);
        }
    }
    // The length must match instanceIDs and the loop below. A texture left out here could not be
    // found by FindBuiltinTexture.
    const Texture* all[17] = {
        b.normalMap,      b.white,       b.black,        b.randomRotation, b.red,         b.grey,
        b.grayscaleRamp,  b.halo,        b.attenuation,  b.blackCube,      b.default2D,   b.default3D,
        b.default2DArray, b.defaultCube, b.ditherMask2D, b.ditherMask3D,   b.nhxRoughness};
    for (int32_t i = 0; i < 17; ++i)
        b.instanceIDs[i] = all[i] != nullptr ? all[i]->GetInstanceID() : 0;
    // Set last, after the textures and tables are complete.
    b.initialized = true;
    b.whiteInstanceID = b.white != nullptr ? b.white->GetInstanceID() : 0;
}

// Can run before any texture exists: the lookup reads the defaults each time it is called, and the
// textures themselves are made later by the callback. The registration test keeps a second call
// from adding the callback twice.
void InstallBuiltinTexturesStartup()
{
    // Texture values without a texture bind the default texture of their dimension.
    Tintwork::SetDefaultTextureIDLookup([](int32_t dimension) { return GetDefaultTextureID(dimension).m_ID; });
    CallbackArray<>& callbacks = GetGlobalCallbacks().afterEngineGraphicsCoreInit;
    if (!callbacks.IsRegistered(&InitializeBuiltinTextures))
        callbacks.Register(&InitializeBuiltinTextures);
}

// This getter and the ones below never create anything; they return what the last initialisation
// stored, which may be null.
Texture2D* GetWhiteTexture()
{
    return g_Builtins.white;
}
Texture2D* GetBlackTexture()
{
    return g_Builtins.black;
}
Texture2D* GetAttenuationTexture()
{
    return g_Builtins.attenuation;
}
Texture2D* GetHaloTexture()
{
    return g_Builtins.halo;
}
Cubemap* GetBlackCubeTexture()
{
    return g_Builtins.blackCube;
}
TextureID GetBlackTextureID()
{
    return IDOf(g_Builtins.black);
}
TextureID GetBlackCubeTextureID()
{
    return IDOf(g_Builtins.blackCube);
}
TextureID GetDefaultTextureID(int32_t dimension)
{
    return dimension >= 0 && dimension < 7 ? g_Builtins.defaultIDs[dimension] : TextureID();
}
// Returns a reference into the shared state, so a later initialisation changes what it shows. For
// a dimension outside 0..6 it refers to a static empty environment, which keeps the reference
// valid after the return.
const BuiltinTexEnv& GetDefaultTexEnv(int32_t dimension)
{
    static const BuiltinTexEnv s_None;
    return dimension >= 0 && dimension < 7 ? g_Builtins.envs[dimension] : s_None;
}

// Resolves instance IDs instead of using the stored pointers, so a texture that has been destroyed
// is skipped rather than read. The name must not be null, since strcmp reads it.
Texture* FindBuiltinTexture(const char* name)
{
    for (int32_t id : g_Builtins.instanceIDs)
    {
        Object* object = id != 0 ? Object::IDToPointer(id) : nullptr;
        if (object != nullptr && std::strcmp(object->GetName(), name) == 0)
            return static_cast<Texture*>(object);
    }
    return nullptr;
}

// ---- pictures of the default resource file ----

namespace
{
// Alpha comes first in memory, matching the ARGB32 format that GenerateBuiltinResourceTexture asks
// for.
void PutARGB(uint8_t* p, float a, float r, float g, float b)
{
    p[0] = ClampedByte(a);
    p[1] = ClampedByte(r);
    p[2] = ClampedByte(g);
    p[3] = ClampedByte(b);
}

// Inside the triangle with its tip at the top centre and its base along the bottom (rows bottom first).
bool InsideWarningTriangle(float x, float y, float size)
{
    const float top = size - 2.0f, bottom = 2.0f;
    if (y < bottom || y > top)
        return false;
    // The half width shrinks linearly from the base to nothing at the tip. For size 32 it is 14.5
    // at y = 2, 7.25 at y = 16 and 0 at y = 30.
    const float halfWidth = (top - y) / (top - bottom) * (size * 0.5f - 1.5f);
    return std::fabs(x - size * 0.5f) <= halfWidth;
}

// The skin box shade of a GUI image by its state words.
float SkinShade(const std::string& name)
{
    float shade = 0.35f;
    if (name.find("hover") != std::string::npos)
        shade += 0.1f;
    if (name.find("active") != std::string::npos)
        shade -= 0.1f;
    // The leading space matters: without it the "on" inside "button" would count as this state.
    if (name.find(" on") != std::string::npos)
        shade += 0.2f;
    if (name.find("thumb") != std::string::npos)
        shade += 0.15f;
    // Assigns instead of adding, and comes last, so a text field has the same dark shade in all
    // its states.
    if (name.find("textfield") != std::string::npos)
        shade = 0.15f;
    return shade;
}
} // namespace

// Picks size and drawing rule from the name; a null name is treated as empty and gives the plain 4
// x 4 square. Only level 0 is written: no name, hide flags or upload call is applied here. If the
// view cannot be had, the result is false although the texture has already been initialised anew.
bool GenerateBuiltinResourceTexture(const char* name, Texture2D& texture)
{
    const std::string n = name != nullptr ? name : "";
    int32_t size = 4;
    if (n == "Soft.psd")
        size = 64;
    else if (n == "WarningSign.psd")
        size = 32;
    else if (n.rfind("GameSkin/", 0) == 0)
        size = 12;
    if (!texture.InitTexture(size, size, kTexFormatARGB32, 0, 1, -1))
        return false;
    ImageView view;
    if (!texture.GetWritableImageView(0, 0, &view))
        return false;
    const float shade = SkinShade(n);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
        {
            // Steps by the view's own row size, which need not equal size * 4.
            uint8_t* p = ViewData(view) + (size_t)y * view.rowBytes + (size_t)x * 4;
            const float fx = (float)x + 0.5f, fy = (float)y + 0.5f;
            if (n == "Soft.psd")
            {
                const float dx = (fx - 32.0f) / 32.0f, dy = (fy - 32.0f) / 32.0f;
                // Zero from the inscribed circle outwards; without the max, squaring would make
                // the corners visible again. The shape lives in alpha alone over pure white: the
                // four central pixels get 0.978 squared, which is 244.
                const float falloff = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
                PutARGB(p, falloff * falloff, 1.0f, 1.0f, 1.0f);
            }
            else if (n == "WarningSign.psd")
            {
                const bool inside = InsideWarningTriangle(fx, fy, 32.0f);
                // An exclamation mark four pixels wide (x from 14 to 17). Rows run upwards, so the
                // stroke is rows 11 to 21 and the dot below it rows 5 to 7.
                const bool bar = std::fabs(fx - 16.0f) <= 1.5f &&
                                 ((fy >= 11.0f && fy <= 22.0f) || (fy >= 5.0f && fy <= 8.0f));
                if (!inside)
                    PutARGB(p, 0.0f, 0.0f, 0.0f, 0.0f);
                else if (bar)
                    PutARGB(p, 1.0f, 0.1f, 0.1f, 0.1f);
                else
                    PutARGB(p, 1.0f, 1.0f, 0.8f, 0.0f);
            }
            else if (n.rfind("GameSkin/", 0) == 0)
            {
                // A box with a lighter one-pixel frame and transparent corner pixels, which makes
                // it look slightly rounded. The brightest frame, 0.8 + 0.2, just reaches white.
                const bool corner = (x == 0 || x == size - 1) && (y == 0 || y == size - 1);
                const bool border = x == 0 || y == 0 || x == size - 1 || y == size - 1;
                const float v = border ? shade + 0.2f : shade;
                PutARGB(p, corner ? 0.0f : 1.0f, v, v, v);
            }
            else
                PutARGB(p, 1.0f, 0.9f, 0.9f, 0.9f);
        }
    return true;
}
