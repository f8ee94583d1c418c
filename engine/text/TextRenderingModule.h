#pragma once
// The text rendering module: the one interface through which subsystems without text components (the
// immediate-mode GUI) reach text rendering, and the module's hooks into the frame, scene loads and the
// graphics device.
#include <cstdint>

#include "engine/core/math/Color.h"
#include "engine/core/math/Vector2.h"

namespace TextRenderingPrivate
{
class Font;
class TextMeshGenerator;
struct TextRect;
} // namespace TextRenderingPrivate

namespace TextRendering
{
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    // The cached generator of a text laid out with these settings (GetTextMeshGenerator).
    virtual TextRenderingPrivate::TextMeshGenerator&
    GetTextMeshGenerator(const uint16_t* text, int32_t length, TextRenderingPrivate::Font* font,
                         int32_t anchor, int32_t alignment, bool richText, bool pixelCorrect,
                         ColorRGBA32 color, int32_t fontSize, float wrapWidth, float tabSize,
                         float lineSpacing, float pixelScale, int32_t fontStyle) = 0;
    // Where the cursor before a character sits, and the character whose cursor is nearest a point, for a
    // text placed in a rectangle.
    virtual Vector2f GetCursorPosition(const TextRenderingPrivate::TextMeshGenerator& generator,
                                       const TextRenderingPrivate::TextRect& rect, int32_t index) = 0;
    virtual int32_t GetCursorIndex(const TextRenderingPrivate::TextMeshGenerator& generator,
                                   const TextRenderingPrivate::TextRect& rect, Vector2f point) = 0;
    // Forgets every generated text.
    virtual void DestroyAllTextMeshGenerators() = 0;
    // The index of the first character that no longer fits in the width (Font::GetCharacterIndexAtWidth).
    virtual int32_t GetCharacterIndexAtWidth(TextRenderingPrivate::Font& font, const uint16_t* text,
                                             int32_t length, int32_t size, int32_t style, float width) = 0;
};
} // namespace TextRendering

// The player loop slot of the text hook: right after the release of stale temporary render textures.
constexpr int32_t kTextRenderingPlayerLoopSlot = 48;

// Adds the module's start-up and clean-up to the engine's initialisation arrays (a module registrar).
void RegisterTextRenderingModule();
void InitializeTextRenderingModule();
void CleanupTextRenderingModule();
// The per-frame text hook: destroys the cached text mesh generators unused for more than 5 frames.
void GarbageCollectTextMeshGenerators();
