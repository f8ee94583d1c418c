#pragma once
// The screen-space GUI elements: GUIElement (class 133), what a camera's GUI layer asks to draw over the
// camera's pixel rectangle and hit-tests by its screen rectangle, and GUIText (class 132), a text at the
// viewport point of its game object's position, drawn from the cached generator mesh of its text either in
// whole screen pixels (pixel correct) or scaled with the object's scale.
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector2.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/PPtr.h"
#include "engine/text/TextMeshGenerator.h"

class Material;
class Mesh;

namespace TextRenderingPrivate
{
class Font;

class GUIElement : public Behaviour
{
    TORVO_DECLARE_CLASS(GUIElement, Behaviour, 133)

public:
    GUIElement(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    // Entering and leaving the managers queues the element for the GUI layers' next render.
    void AddToManager() override;
    void RemoveFromManager() override;
    // Draws over the camera's pixel rectangle.
    virtual void RenderGUIElement(const TextRect& /*camera*/) {}
    // The screen rectangle in pixels.
    virtual TextRect GetScreenRect() { return TextRect(); }
    // The screen rectangle in pixels over a camera's pixel rectangle (the GUI layer's hit test).
    virtual TextRect GetCameraScreenRect(const TextRect& /*camera*/) { return GetScreenRect(); }
    // x <= px < x + width and y <= py < y + height.
    bool HitTest(Vector2f point);
};

class GUIText : public GUIElement
{
    TORVO_DECLARE_CLASS(GUIText, GUIElement, 132)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    GUIText(MemoryLabel label, CreationRegistration mode) : GUIElement(label, mode) {}
    void Reset() override;

    void RenderGUIElement(const TextRect& camera) override;
    TextRect GetScreenRect() override;
    // Either is null when no usable font or material exists.
    void GetFontAndMaterial(Font*& font, Material*& material);
    // The matrices a draw over the camera rectangle uses; false when nothing would be drawn.
    bool GetDrawMatrices(const TextRect& camera, Matrix4x4f& view, Matrix4x4f& projection);

    // Script setters store the value; the next draw uses it.
    void SetText(const char* text, size_t length) { m_Text.assign(text, length); }
    void SetPixelOffset(Vector2f offset) { m_PixelOffset = offset; }
    void SetAlignment(int32_t alignment) { m_Alignment = (int16_t)alignment; }
    void SetAnchor(int32_t anchor) { m_Anchor = (int16_t)anchor; }
    void SetFont(int32_t fontInstanceID) { m_Font.SetInstanceID(fontInstanceID); }
    void SetPixelCorrect(bool on) { m_PixelCorrect = on; }
    const EngineString& GetText() const { return m_Text; }
    int32_t GetAnchor() const { return m_Anchor; }
    int32_t GetAlignment() const { return m_Alignment; }
    Vector2f GetPixelOffset() const { return m_PixelOffset; }
    ColorRGBA32 GetColor() const { return m_Color; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }

private:
    TextMeshGenerator* GetGenerator(Font& font);
    // The generator's block offset for the rectangle (0, 0, -w, 2h), with or without the alignment shift.
    Vector2f BlockOffset(const TextMeshGenerator& generator, bool withAlignment) const;

    EngineString m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset = Vector2f(0, 0);
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    bool m_PixelCorrect = true;
    bool m_RichText = true;
};

// Draws a generated text mesh (position, colour, first UV) through every pass of the material with the
// device's current matrices.
void DrawTextMeshPasses(Mesh& mesh, Material& material);
} // namespace TextRenderingPrivate
