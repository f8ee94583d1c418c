// The localisation singleton (its current language code) and the language-keyed pair that per-language
// settings list.
#pragma once

#include "game/core/Singleton.h"
#include "platform/runtime/lib/Collections.h"

// One localised text with the two factors its language applies to a text mesh's character size and
// line spacing.
struct LocalizationEntry : rt::Object
{
    rt::String* m_text;
    float m_sizeFactor;
    float m_spacingFactor;

    void Ctor();
    static LocalizationEntry* Make(rt::String* text, float sizeFactor, float spacingFactor);
};

struct LocalizationManager : Singleton<LocalizationManager>
{
    rt::String* m_currentLanguage;
    // The texts of the current language by key; a table selector names a table whose keys are
    // written "selector/key".
    rt::Dictionary<rt::String*, LocalizationEntry*>* m_entries;

    void Ctor();
    rt::String* get_CurrentLanguage() { return m_currentLanguage; }
    // The entry of the key: the selector's table first, then the plain key; a key without an entry
    // shows as itself with both factors 1, so an untranslated text stays readable.
    LocalizationEntry* GetEntry(rt::String* key, rt::String* selector);
    void SetEntry(rt::String* key, LocalizationEntry* entry);

    static void RegisterClass(rt::Image* image);
};

// A language code and a value; two pairs are equal when their language codes are equal.
struct LanguageEntry : rt::Object
{
    rt::String* m_language;
    rt::String* m_value;

    void Ctor(rt::String* language, rt::String* value);
    bool Equals(rt::Object* other);
};
