#include "game/ui/LocalizationManager.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void LocalizationManager::Ctor()
{
    Singleton::Ctor();
    m_currentLanguage = rt::StringNew("en");
    m_entries = rt::NewObject<rt::Dictionary<rt::String*, LocalizationEntry*>>();
}

void LocalizationEntry::Ctor()
{
    m_text = rt::StringEmpty();
    m_sizeFactor = 1.0f;
    m_spacingFactor = 1.0f;
}

LocalizationEntry* LocalizationEntry::Make(rt::String* text, float sizeFactor, float spacingFactor)
{
    auto* entry = rt::New<LocalizationEntry>();
    entry->m_text = text != nullptr ? text : rt::StringEmpty();
    entry->m_sizeFactor = sizeFactor;
    entry->m_spacingFactor = spacingFactor;
    return entry;
}

LocalizationEntry* LocalizationManager::GetEntry(rt::String* key, rt::String* selector)
{
    if (key == nullptr)
        key = rt::StringEmpty();
    LocalizationEntry* found = nullptr;
    if (selector != nullptr &&
        m_entries->TryGetValue(rt::StringNew((rt::StringToUtf8(selector) + "/" + rt::StringToUtf8(key)).c_str()),
                               &found))
        return found;
    if (m_entries->TryGetValue(key, &found))
        return found;
    return LocalizationEntry::Make(key, 1.0f, 1.0f);
}

void LocalizationManager::SetEntry(rt::String* key, LocalizationEntry* entry)
{
    m_entries->set_Item(key, entry);
}

void LanguageEntry::Ctor(rt::String* language, rt::String* value)
{
    m_language = language;
    m_value = value;
}

bool LanguageEntry::Equals(rt::Object* other)
{
    auto* entry = rt::As<LanguageEntry>(other);
    return entry != nullptr && rt::StringEquals(m_language, entry->m_language);
}

void LocalizationManager::RegisterClass(rt::Image* image)
{
    using L = LocalizationManager;
    rt::ClassOf<Singleton<L>>();
    rt::ClassBuilder<L, Singleton<L>>(image, game::kGameNamespace, "LocalizationManager",
                                      rt::TypeAttr::Public)
        .field("m_currentLanguage", &L::m_currentLanguage, rt::FieldAttr::Public)
        .field("m_entries", &L::m_entries, rt::FieldAttr::Private)
        .constructor<&L::Ctor>()
        .method<&L::get_CurrentLanguage>("get_CurrentLanguage")
        .method<&L::GetEntry>("GetEntry")
        .method<&L::SetEntry>("SetEntry");
    rt::ClassBuilder<LocalizationEntry>(image, game::kGameNamespace, "LocalizationEntry",
                                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_text", &LocalizationEntry::m_text, rt::FieldAttr::Public)
        .field("m_sizeFactor", &LocalizationEntry::m_sizeFactor, rt::FieldAttr::Public)
        .field("m_spacingFactor", &LocalizationEntry::m_spacingFactor, rt::FieldAttr::Public)
        .constructor<&LocalizationEntry::Ctor>()
        .method<&LocalizationEntry::Make>("Make", rt::MethodAttr::Public | rt::MethodAttr::Static);
    rt::ClassBuilder<LanguageEntry>(image, game::kGameNamespace, "LanguageEntry",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_language", &LanguageEntry::m_language, rt::FieldAttr::Public)
        .field("m_value", &LanguageEntry::m_value, rt::FieldAttr::Public)
        .constructor<&LanguageEntry::Ctor>()
        .method<&LanguageEntry::Equals>("Equals", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}
