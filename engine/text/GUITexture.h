#pragma once
// GUITexture (class 131): a screen-space GUI element that draws a texture over a camera's image, placed
// by its transform in viewport units and moved and resized by a pixel inset, optionally nine-sliced by
// pixel borders that are never stretched; and DrawGUITexture, the textured screen quad the immediate-mode
// GUI and the texture drawing calls use.
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/camera/DeviceMatrices.h"
#include "engine/objects/PPtr.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/text/GUIText.h"

class Material;
class Texture;

class GUITexture : public TextRenderingPrivate::GUIElement
{
    TORVO_DECLARE_CLASS(GUITexture, TextRenderingPrivate::GUIElement, 131)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    GUITexture(MemoryLabel label, CreationRegistration mode) : GUIElement(label, mode) {}
    void Reset() override;
    void AfterLoad(int32_t mode) override;

    // Draws the nine-slice over the camera's pixel rectangle; nothing without a texture.
    void RenderGUIElement(const TextRenderingPrivate::TextRect& camera) override;
    // x = (P.x - S.x/2) W + inset.x, y likewise with H; the far edges add the inset's size.
    TextRenderingPrivate::TextRect GetCameraScreenRect(const TextRenderingPrivate::TextRect& camera) override;

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom);
    int32_t GetLeftBorder() const { return m_LeftBorder; }
    int32_t GetRightBorder() const { return m_RightBorder; }
    int32_t GetTopBorder() const { return m_TopBorder; }
    int32_t GetBottomBorder() const { return m_BottomBorder; }

    // The element's "_MainTex" for the texture's current size and mip limit.
    void BuildPropertySheet();
    const ShaderPropertySheet& GetPropertySheet() const { return m_Sheet; }

    // The GUI material ("Hidden/Internal-GUITexture", hide flags 61), made on first use; null while the
    // shader is missing. The class clean-up forgets it.
    static Material* GetGUIMaterial();
    static void ForgetGUIMaterial();

private:
    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    Rectf m_PixelInset = Rectf{0, 0, 0, 0};
    ShaderPropertySheet m_Sheet;
    int32_t m_CachedWidth = -1;
    int32_t m_CachedHeight = -1;
    int32_t m_CachedMipLimit = -1;
};

// Draws the texture's source rectangle (UV units) over a screen rectangle in pixels (y grows downwards),
// nine-sliced when a border is set (borders in texels, scaled by `borderScale` in UV), in the colour,
// through every pass of the material (the GUI material when null). A null texture logs
// "DrawGUITexture: texture is null".
void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int32_t left, int32_t right,
                    int32_t top, int32_t bottom, ColorRGBA32 color, float borderScale, Material* material);
void DrawGUITexture(const Rectf& screen, Texture* texture, ColorRGBA32 color, Material* material = nullptr);
void DrawGUITexture(const Rectf& screen, Texture* texture, int32_t left, int32_t right, int32_t top,
                    int32_t bottom, ColorRGBA32 color, Material* material = nullptr);
