/*
 * Connects the generator cache to the engine through an interface object and a set of callbacks.
 * Registration only queues the start-up and clean-up functions; start-up then creates the object,
 * publishes it and installs the frame, scene-unload and graphics-device hooks. Calls through the
 * interface are forwarded to the cache, a generator or a font, so the object itself holds no
 * state. The global module pointer doubles as the initialised flag that start-up, clean-up and the
 * unload handler test.
 */
#include "engine/text/TextRenderingModule.h"

#include "engine/core/memory/LabeledNew.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/text/Font.h"
#include "engine/text/TextMeshGenerator.h"

namespace
{
class TextRenderingModule : public TextRendering::ITextRendering
{
public:
    TextRenderingPrivate::TextMeshGenerator&
    GetTextMeshGenerator(const uint16_t* text, int32_t length, TextRenderingPrivate::Font* font,
                         int32_t anchor, int32_t alignment, bool richText, bool pixelCorrect,
                         ColorRGBA32 color, int32_t fontSize, float wrapWidth, float tabSize,
                         float lineSpacing, float pixelScale, int32_t fontStyle) override
    {
        // The qualification is needed: inside the class the plain name finds this member, which
        // would call itself without end.
        return TextRenderingPrivate::GetTextMeshGenerator(text, length, font, anchor, alignment, richText,
                                                          pixelCorrect, color, fontSize, wrapWidth, tabSize,
                                                          lineSpacing, pixelScale, fontStyle);
    }
    Vector2f GetCursorPosition(const TextRenderingPrivate::TextMeshGenerator& generator,
                               const TextRenderingPrivate::TextRect& rect, int32_t index) override
    {
        return generator.GetCursorPosition(rect, index);
    }
    int32_t GetCursorIndex(const TextRenderingPrivate::TextMeshGenerator& generator,
                           const TextRenderingPrivate::TextRect& rect, Vector2f point) override
    {
        return generator.GetCursorIndex(rect, point);
    }
    void DestroyAllTextMeshGenerators() override { TextRenderingPrivate::DestroyAllTextMeshGenerators(); }
    int32_t GetCharacterIndexAtWidth(TextRenderingPrivate::Font& font, const uint16_t* text, int32_t length,
                                     int32_t size, int32_t style, float width) override
    {
        return font.GetCharacterIndexAtWidth(text, length, size, style, width);
    }
};

TextRenderingModule* g_Module = nullptr;

// Does nothing; it fills this module's place in the graphics initialisation array.
void NoGraphicsStepText() {}

void DestroyGeneratedText()
{
    // The callbacks are not unregistered at clean-up, so this can run when no module exists.
    if (g_Module != nullptr)
        g_Module->DestroyAllTextMeshGenerators();
}

// Device created: every dynamic font re-creates its texture and packs its glyphs again; device shut down:
// generated text goes.
void OnGfxDeviceEvent(int32_t event)
{
    // Events other than 0 and 1 are ignored.
    if (event == 0)
        TextRenderingPrivate::RebuildAllDynamicFontTextures();
    else if (event == 1)
        DestroyGeneratedText();
}
} // namespace

void InitializeTextRenderingModule()
{
    // A repeated call changes nothing while the module exists.
    if (g_Module != nullptr)
        return;
    g_Module = LabeledNew<TextRenderingModule>(kMemFont);
    SetTextRenderingModule(g_Module);
    SetPlayerLoopHook(kTextRenderingPlayerLoopSlot, &GarbageCollectTextMeshGenerators);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The check matters when the module starts again after a clean-up: the earlier registration is
    // still there, and a second would run the handler twice.
    if (!callbacks.afterSceneObjectsUnloaded.IsRegistered(&DestroyGeneratedText))
        callbacks.afterSceneObjectsUnloaded.Register(&DestroyGeneratedText);
    if (!callbacks.gfxDeviceEvent.IsRegistered(&OnGfxDeviceEvent))
        callbacks.gfxDeviceEvent.Register(&OnGfxDeviceEvent);
}

void CleanupTextRenderingModule()
{
    if (g_Module == nullptr)
        return;
    LabeledDelete(g_Module, kMemFont);
    g_Module = nullptr;
    SetTextRenderingModule(nullptr);
    // Calls the cache directly because the module pointer is already null, and
    // DestroyGeneratedText would return without doing anything. The frame hook stays installed and
    // then finds an empty list.
    TextRenderingPrivate::DestroyAllTextMeshGenerators();
}

void RegisterTextRenderingModule()
{
    EngineInitCallbacks& callbacks = GetEngineInitCallbacks();
    // This one check stands for all three registrations below, which are made together.
    if (callbacks.initialize.IsRegistered(&InitializeTextRenderingModule))
        return;
    callbacks.initialize.Register(&InitializeTextRenderingModule);
    callbacks.initializeGraphics.Register(&NoGraphicsStepText);
    callbacks.cleanup.Register(&CleanupTextRenderingModule);
}
