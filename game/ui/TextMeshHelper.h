// The localised text of text meshes: a mesh's authored text is a localisation key, shown in the player's
// language with that language's font and size scales, re-applied when the language changes. Beside it the
// text operations screens use (wrapping by words or, in the languages written without spaces, by
// characters; breaks every n characters; one text on many meshes), a label that fills a format with a value
// and a localised text, a small per-language text table, and the key and mesh pair dialogs list.
#pragma once

#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
struct TextMesh;
struct GameObject;
} // namespace TorvoEngine
struct LocalizationEntry;

namespace game
{
// The inline icon tags InlineIconText writes and WrapText recognises: "<quad material=1 size=30 x=0.25
// y=0.5 width=0.125 height=0.125>" (the text mesh's inline quad). The tag holds spaces, so a word wrap
// meets it as several words: the one with the opening marker, then those up to the closing marker.
inline constexpr const char16_t* kIconTagOpen = u"<quad";
inline constexpr const char16_t* kIconTagClose = u">";
// Two tags side by side (no space between them), and the same pair with a line break between them.
inline constexpr const char16_t* kIconTagPair = u"><quad";
inline constexpr const char16_t* kIconTagPairBroken = u">\n<quad";
} // namespace game

// A localisation key and the text mesh that shows it.
struct TextKeyPair : rt::Object
{
    rt::String* key;
    TorvoEngine::TextMesh* textMesh;

    void Ctor() {}
};

struct TextMeshHelper : TorvoEngine::MonoBehaviour
{
    TorvoEngine::TextMesh* m_textMesh;
    rt::String* m_key;
    float m_baseCharacterSize;
    float m_baseLineSpacing;
    rt::String* m_suffix;
    LocalizationEntry* m_entry;
    bool m_initialized;

    // Sent upwards from the object after each application, with the object as argument.
    static constexpr const char* kTextChangedMessage = "OnTextChanged";

    void Ctor();
    void Awake() { Initialize(); }
    void Start() { Apply(nullptr); }
    void OnDestroy();

    // Once: caches the text mesh with its character size and line spacing, takes its text as the key
    // and starts following language changes. A missing mesh fails the check and raises.
    void Initialize();
    // The key's entry in the language (null: the current one) with the suffix, that language's font
    // (keeping the text's colour) and the authored sizes times the entry's scales.
    void Apply(rt::String* language);
    void Relocalize(rt::String* language) { Apply(language); }
    // The language's font (null: the current one) on the mesh, its renderer taking the font's material
    // in the text's colour; nothing when the language has no font of its own.
    static void ApplyLanguageFont(TorvoEngine::TextMesh* mesh, rt::String* language);
    void OnLanguageChanged(LanguageChangedEvent) { Apply(nullptr); }

    // The mesh's current text becomes the key and is shown in the language.
    void SetText(rt::String* language);
    // The text shown is the current entry's text followed by the suffix; without an entry this raises
    // the null-reference error.
    void SetSuffix(rt::String* suffix);
    // Writes the text (the empty text for null or empty) into every existing mesh, in order; with
    // `relocalize` each mesh's helper, when it has one, then treats the text as its key.
    static void SetTextOnAll(rt::Array<TorvoEngine::TextMesh*>* meshes, rt::String* text, bool relocalize);

    static void RegisterClass(rt::Image* image);
};

struct TextLocalization : TorvoEngine::MonoBehaviour
{
    int32_t m_lineLength;
    int32_t m_lineLengthSpecial;
    bool m_splitOnHyphen;

    void Ctor();
    // Wraps its own object's text after it changed (another object's message is ignored).
    void OnTextChanged(TorvoEngine::GameObject* changed);

    // Whether the current language is written without spaces (Chinese, Japanese): wrapped by characters.
    static bool IsCurrentLanguageSpecial();
    // Re-wraps the mesh's text in place to lines of `lineLength` (see Wrap). Nothing for a length of 0 or
    // less or no mesh.
    static void WrapText(TorvoEngine::TextMesh* mesh, int32_t lineLength, bool splitOnHyphen = false);
    static void WrapTextOnAll(rt::Array<TorvoEngine::TextMesh*>* meshes, int32_t lineLength);
    // The text with a line break before every character whose index is a positive multiple of n (n = 0:
    // none; n = -1: before every character but the first), set on every mesh. An icon tag counts as one
    // character. Every element must be a mesh.
    static void SetTextWithBreaks(rt::Array<TorvoEngine::TextMesh*>* meshes, rt::String* text, int32_t n);
    static void SetTextOnAll(rt::Array<TorvoEngine::TextMesh*>* meshes, rt::String* text, bool relocalize)
    {
        TextMeshHelper::SetTextOnAll(meshes, text, relocalize);
    }

    // The wrapping itself: earlier breaks become spaces; by characters (markup between '<' and '>' not
    // counted) when `byCharacters`, else by words, an icon tag counting as one character.
    static std::u16string Wrap(const std::u16string& text, int32_t lineLength, bool splitOnHyphen,
                               bool byCharacters);
    // The same on UTF-8 text, by characters when the current language is special (as WrapText).
    static std::string Wrap(const std::string& text, int32_t lineLength);
    static std::u16string WithBreaks(const std::u16string& text, int32_t n);

    static void RegisterClass(rt::Image* image);
};

// A format filled with a value and a localised text: {0} is the first argument, {1} the key's text.
struct FormattedTextLabel : TorvoEngine::MonoBehaviour
{
    TorvoEngine::TextMesh* m_textMesh;
    TextMeshHelper* m_localisedText;
    rt::String* m_key;
    rt::String* m_format;
    rt::Array<rt::Object*>* m_arguments;

    void Ctor();
    void Awake();
    void SetFormatted(rt::String* format, rt::String* key, rt::Array<rt::Object*>* arguments);
    void Apply();
};

// One text of a small per-language table kept in a prefab.
struct LanguageText : rt::Object
{
    rt::String* m_text;
    rt::String* m_language;

    void Ctor() {}
    // The text of the language; else of the default language; else the first record's; "" for none.
    static rt::String* GetText(rt::Array<LanguageText*>* texts, rt::String* language);
};
