#pragma once
// The lens flare asset: a texture holding the flare's images in one of its layouts, a fog flag and the
// elements drawn along the line from the light through the screen centre.
#include <cstdint>
#include <vector>

#include "engine/core/math/Color.h"
#include "engine/objects/NamedObject.h"

struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f; // along the axis from the light (0) through the screen centre (1)
    float m_Size = 10.0f;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    bool m_UseLightColor = true; // tint with the flare's colour
    bool m_Rotate = false;       // align with the axis
    bool m_Zoom = true;          // scale with brightness
    bool m_Fade = true;          // dim with brightness
};

// The texture layouts: one large image over four small ones, one large, two medium and eight small, and
// grids of (L - 1) x (L - 1) equal cells for L of 2 or more.
enum FlareTextureLayout : int32_t
{
    kFlareLayoutLargeRestSmall = 0,
    kFlareLayoutMixed = 1,
    kFlareLayoutFirstGrid = 2,
    kFlareLayoutLastGrid = 257, // a grid of 256 x 256 cells at most
};

class Flare : public NamedObject
{
    TORVO_DECLARE_CLASS(Flare, NamedObject, 121)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Flare(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}
    ~Flare() override {}

    int32_t GetTexture() const { return m_FlareTexture; }
    void SetTexture(int32_t textureInstanceID) { m_FlareTexture = textureInstanceID; }
    int32_t GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int32_t layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool fog) { m_UseFog = fog; }
    const std::vector<FlareElement>& GetElements() const { return m_Elements; }
    std::vector<FlareElement>& GetElements() { return m_Elements; }

private:
    int32_t m_FlareTexture = 0;
    int32_t m_TextureLayout = 0;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog = true;
};

// The texture rectangle (u0, v0, u1, v1) of image `index` in `layout`, inset by half a texel (hx, hy);
// false for a layout or index with no image (it draws nothing).
bool FlareImageRect(int32_t layout, uint32_t index, float hx, float hy, float rect[4]);

void RegisterFlareClassCallbacks();
