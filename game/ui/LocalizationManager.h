// The localisation singleton (its current language code) and the language-keyed pair that per-language
// settings list.
#pragma once

#include "game/core/Singleton.h"

struct LocalizationManager : Singleton<LocalizationManager>
{
    rt::String* m_currentLanguage;

    void Ctor();
    rt::String* get_CurrentLanguage() { return m_currentLanguage; }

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
