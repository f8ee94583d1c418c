#pragma once
// The text mesh (class 102): a component that shows a text as geometry in its game object's local space.
// It fills its own hidden Mesh from the cached generator of its text, scaled by the character size and
// placed by anchor and offset, and hands that mesh to the game object's MeshRenderer.
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/objects/Component.h"
#include "engine/objects/PPtr.h"

class Mesh;

namespace TextRenderingPrivate
{
class Font;

class TextMesh : public Torvo::Component
{
    TORVO_DECLARE_CLASS(TextMesh, Torvo::Component, 102)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    TextMesh(MemoryLabel label, CreationRegistration mode);
    ~TextMesh() override;

    void CleanupBeforeDestroy() override;
    void AfterLoad(int32_t awakeMode) override;
    void Reset() override;

    // Setters store and rebuild only when the value changes.
    void SetText(const char* text, size_t length);
    void SetFont(int32_t fontInstanceID);
    void SetAlignment(int32_t alignment);
    void SetOffsetZ(float offset);
    void SetAnchor(int32_t anchor);
    void SetCharacterSize(float size);
    void SetLineSpacing(float spacing);
    void SetColor(ColorRGBA32 color);

    const EngineString& GetText() const { return m_Text; }
    int32_t GetFontInstanceID() const { return m_Font.GetInstanceID(); }
    int32_t GetAlignment() const { return m_Alignment; }
    float GetOffsetZ() const { return m_OffsetZ; }
    int32_t GetAnchor() const { return m_Anchor; }
    float GetCharacterSize() const { return m_CharacterSize; }
    float GetLineSpacing() const { return m_LineSpacing; }
    float GetTabSize() const { return m_TabSize; }
    int32_t GetFontSize() const { return m_FontSize; }
    int32_t GetFontStyle() const { return m_FontStyle; }
    bool GetRichText() const { return m_RichText; }
    ColorRGBA32 GetColor() const { return m_Color; }

    // m_Font when it resolves, else the built-in font.
    Font* GetFont() const;
    // The own mesh, created on first use (null when the mesh class is not registered).
    Mesh* GetMesh();
    // Rebuilds the own mesh from the text's generator.
    void ApplyToMesh();
    // Gives the game object's MeshRenderer the own mesh, and the font's material when its first slot is
    // empty.
    void SetupRenderer();
    // The number of rebuilds so far.
    int32_t GetRebuildCount() const { return m_RebuildCount; }

    // The "OnDidAddComponent" handler.
    static void PostInitializeClass();

private:
    EngineString m_Text;
    float m_OffsetZ = 0;
    float m_CharacterSize = 1;
    float m_LineSpacing = 1;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    float m_TabSize = 4;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_RichText = true;
    PPtr<Font> m_Font;
    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    Mesh* m_Mesh = nullptr;
    int32_t m_RebuildCount = 0;
};

// Rebuilds every live text mesh (after a font texture was rebuilt).
void ApplyAllTextMeshes();
} // namespace TextRenderingPrivate
