// The localised text of one text mesh: the mesh's text is a key, replaced by its translation (with
// an optional suffix) and the language's size factors; and the text operations that screens use on
// one mesh or on a whole array of meshes. Which languages use the special font sizes is answered by
// TextLocalization.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "platform/runtime/Runtime.h"

#include <string>

namespace TorvoEngine
{
struct TextMesh;
}
struct LocalizationEntry;

struct TextMeshHelper : TorvoEngine::MonoBehaviour
{
    TorvoEngine::TextMesh* m_textMesh;
    rt::String* m_key;
    float m_baseCharacterSize;
    float m_baseLineSpacing;
    rt::String* m_suffix;
    LocalizationEntry* m_entry;
    bool m_initialized;

    // The message sent upwards from the object after each relocalisation, for layouts that follow
    // their text.
    static constexpr const char* kTextChangedMessage = "OnLocalizedTextChanged";

    void Ctor();
    void Start() { Initialize(); }
    void OnDestroy();

    // Once: caches the text mesh with its character size and line spacing, takes its text as the key
    // and starts following language changes.
    void Initialize();
    // The key's entry (through the selector's table) with the suffix, and the base sizes times the
    // entry's factors.
    void Relocalize(rt::String* selector);
    void OnLanguageChanged(LanguageChangedEvent) { Relocalize(nullptr); }

    // The mesh's current text becomes the key and is replaced by its localised form.
    void SetText(rt::String* selector);
    // The text shown is the current entry's text followed by the suffix; without an entry this raises
    // the null-reference error.
    void SetSuffix(rt::String* suffix);
    // Writes the text (the empty text for null or empty) into every existing mesh, in order; with
    // `relocalize` each mesh's helper, when it has one, then treats the text as its key. With
    // `relocalize` every element must exist.
    static void SetTextOnAll(rt::Array<TorvoEngine::TextMesh*>* meshes, rt::String* text, bool relocalize);

    static void RegisterClass(rt::Image* image);
};

struct TextLocalization : rt::Object
{
    // Whether the current language uses the special font sizes (the languages of wide glyphs).
    static bool IsCurrentLanguageSpecial();
    // Inserts line breaks into the mesh's text so that no line holds more than `charactersPerLine`
    // visible characters (markup between angle brackets does not count): at the last space that
    // fits, or inside a word longer than a line. Nothing for a count of 0 or less or no mesh.
    static void WrapText(TorvoEngine::TextMesh* mesh, int32_t charactersPerLine);
    // The same on a text.
    static std::string Wrap(const std::string& text, int32_t charactersPerLine);
    static void RegisterClass(rt::Image* image);
};
