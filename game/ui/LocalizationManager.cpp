#include "game/ui/LocalizationManager.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void LocalizationManager::Ctor()
{
    Singleton::Ctor();
    m_currentLanguage = rt::StringNew("en");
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
        .constructor<&L::Ctor>()
        .method<&L::get_CurrentLanguage>("get_CurrentLanguage");
    rt::ClassBuilder<LanguageEntry>(image, game::kGameNamespace, "LanguageEntry",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_language", &LanguageEntry::m_language, rt::FieldAttr::Public)
        .field("m_value", &LanguageEntry::m_value, rt::FieldAttr::Public)
        .constructor<&LanguageEntry::Ctor>()
        .method<&LanguageEntry::Equals>("Equals", rt::MethodAttr::Public | rt::MethodAttr::Virtual);
}
