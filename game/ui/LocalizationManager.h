// The game's texts: the persistent localisation singleton (the device's language mapped to one of the
// game's language codes, that language's entries and font read from the language table, the default
// language's entries beside them, key lookups, a reload when the device language changed while the game
// was in the background), the object swap that puts a Chinese-made prefab in place while Chinese is the
// language, and the language-keyed pair that per-language settings list.
#pragma once

#include <string>

#include "game/core/Events.h"
#include "game/core/Singleton.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct Font;
struct GameObject;
} // namespace TorvoEngine
namespace rt
{
struct XmlDocument;
struct XmlElement;
} // namespace rt

// One localised text with the two scales its language applies to a text mesh's character size and line
// spacing.
struct LocalizationEntry : rt::Object
{
    rt::String* m_text;
    float m_sizeFactor;    // character-size scale
    float m_spacingFactor; // line-spacing scale

    void Ctor();
    static LocalizationEntry* Make(rt::String* text, float sizeFactor, float spacingFactor);
};

namespace game
{
// The eleven language codes of the game; the default is English.
inline constexpr const char* kLanguageDefault = "en";
inline constexpr const char* kLanguageArabic = "ar";
inline constexpr const char* kLanguageChinese = "zh";
inline constexpr const char* kLanguageFrench = "fr";
inline constexpr const char* kLanguageGerman = "de";
inline constexpr const char* kLanguageItalian = "it";
inline constexpr const char* kLanguageJapanese = "ja";
inline constexpr const char* kLanguagePolish = "pl";
inline constexpr const char* kLanguagePortuguese = "pt";
inline constexpr const char* kLanguageRussian = "ru";
inline constexpr const char* kLanguageSpanish = "es";

// The language table: one XML document in a text resource. Its root holds language lists (a child per
// language code with an optional font child naming the font resource below kFontPathPrefix, or
// kNoLanguageFont) and entries (a key child and a child per language code whose text is the entry's text,
// with the optional character-size and line-spacing scale attributes in the invariant number format):
//   <localization>
//     <languages><en><font>Sans</font></en><ja><font>CJK</font></ja></languages>
//     <entry><key>title</key><en>Hello</en><ja size="0.9">...</ja></entry>
//   </localization>
inline constexpr const char* kLanguageTablePath = "Localization/Texts";
inline constexpr const char* kFontPathPrefix = "Fonts/";
inline constexpr const char* kNoLanguageFont = "none";
inline constexpr const char* kTableRootElement = "localization";
inline constexpr const char* kLanguageListElement = "languages";
inline constexpr const char* kFontElement = "font";
inline constexpr const char* kEntryElement = "entry";
inline constexpr const char* kKeyElement = "key";
inline constexpr const char* kSizeScaleAttribute = "size";
inline constexpr const char* kSpacingScaleAttribute = "spacing";

// The game's code for an engine system-language value (Chinese, simplified and traditional all give the
// one Chinese code; a language the game has no code for gives the default).
const char* LanguageCodeForSystemLanguage(int32_t systemLanguage);
} // namespace game

struct LocalizationManager : Singleton<LocalizationManager>
{
    rt::Array<rt::String*>* m_supportedLanguages; // the codes this build offers; empty means all
    rt::Dictionary<rt::String*, LocalizationEntry*>* m_currentEntries;
    rt::Dictionary<rt::String*, LocalizationEntry*>* m_defaultEntries; // filled by the first load only
    TorvoEngine::Font* m_languageFont;
    TorvoEngine::Font* m_defaultFont;
    bool m_initialised;
    rt::String* m_currentLanguage;

    void Ctor();
    // Becomes the persistent instance, picks the device's language and loads it (no event).
    void Awake();
    // On resume with another device language: ReloadLanguage.
    void OnApplicationPause(bool paused);

    rt::String* get_CurrentLanguage() { return m_currentLanguage; }
    TorvoEngine::Font* get_LanguageFont() { return m_languageFont; }
    TorvoEngine::Font* get_DefaultFont() { return m_defaultFont; }
    // The code of the device's language, or the default code when this build does not offer it.
    rt::String* GetSystemLanguageCode();
    // The entry of the key: from the default table for the default code, else from the current one (a
    // null code too). A key without an entry, or whose text is empty, gives a new entry showing the key
    // itself at scale 1.
    LocalizationEntry* GetEntry(rt::String* key, rt::String* language);
    // The default language's font for the default code, else the current language's.
    static TorvoEngine::Font* GetFont(rt::String* language);
    // The language table's document; a missing table fails the check and raises.
    static rt::XmlDocument* LoadTextDocument();
    // Fills the current table (and, on the first load, the default table) and the fonts from the table.
    void LoadLanguage(rt::String* language);
    // The same from a language table already read.
    void LoadLanguageFrom(rt::XmlDocument* document, rt::String* language);
    // Loads the named font as the language font; true without loading for the no-font name.
    bool LoadLanguageFont(rt::String* fontName);
    // An entry from a language element: its text and its two scales.
    static LocalizationEntry* ReadEntry(rt::XmlElement* element);
    // Clears the current table and font, loads the device's language and sends LanguageChangedEvent.
    void ReloadLanguage();
    // The same for a chosen code (a language button's action): nothing for a null or empty code or the
    // current one. The device's language comes back at the next resume when it differs.
    void SwitchLanguage(rt::String* code);
    // Drops the loaded texts and font, loads the language of code and tells the bus.
    void LoadAndAnnounce(rt::String* code);
    // Adds an entry to the current table (the first entry of a key stays).
    void SetEntry(rt::String* key, LocalizationEntry* entry);

    static void RegisterClass(rt::Image* image);
};

// Replaces the scene object kSwapObjectName by a copy of the Chinese-made prefab while Chinese is the
// language, and back by the other prefab when the language leaves Chinese.
struct LanguageObjectSwap : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kSwapObjectName = "LanguageSwapTarget";

    TorvoEngine::GameObject* m_chinesePrefab;
    TorvoEngine::GameObject* m_otherPrefab;
    bool m_swapped;

    void Ctor() { MonoBehaviour::Ctor(); }
    void Awake() { m_swapped = false; }
    void Start();
    void OnDestroy();
    void OnLanguageChanged(LanguageChangedEvent event);
    // A copy of the prefab at the object's world position and rotation under its parent, named `name`; the
    // object is destroyed. Nothing without an object or a prefab.
    static void ReplaceObject(TorvoEngine::GameObject* object, TorvoEngine::GameObject* prefab,
                              rt::String* name);
};

// A language code and a value; two pairs are equal when their language codes are equal.
struct LanguageEntry : rt::Object
{
    rt::String* m_language;
    rt::String* m_value;

    void Ctor(rt::String* language, rt::String* value);
    bool Equals(rt::Object* other);
};
