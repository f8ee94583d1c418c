#include "game/ui/GameConfiguration.h"

#include "game/core/GameConstants.h"
#include "game/core/JsonParser.h"
#include "game/flow/FlowConstants.h"
#include "game/ui/StreamingDataLoader.h"
#include "platform/runtime/ClassBuilder.h"

ConfigData* GameConfiguration::GetSection(rt::String* section)
{
    ConfigData* data = nullptr;
    if (s_sections == nullptr || section == nullptr || !s_sections->TryGetValue(section, &data))
        return nullptr;
    return data;
}

bool GameConfiguration::HasValue(rt::String* section, rt::String* key)
{
    ConfigData* data = GetSection(section);
    return data != nullptr && key != nullptr && data->HasKey(key);
}

int32_t GameConfiguration::GetThreshold(rt::String* name)
{
    rt::String* section = rt::StringNew(game::kThresholdsSection);
    if (!HasValue(section, name))
        return -1;
    return GetValue<int32_t>(section, name);
}

int32_t GameConfiguration::GetDailyWindowSeconds()
{
    rt::String* section = rt::StringNew(kDailySection);
    rt::String* key = rt::StringNew(kDailyWindowKey);
    if (!HasValue(section, key))
        return kDefaultDailyWindow;
    const int32_t seconds = GetValue<int32_t>(section, key);
    return seconds > 0 ? seconds : kDefaultDailyWindow;
}

int32_t GameConfiguration::GetDailyPromptLimit()
{
    rt::String* section = rt::StringNew(kDailySection);
    rt::String* key = rt::StringNew(kDailyPromptLimitKey);
    if (!HasValue(section, key))
        return kDefaultDailyPromptLimit;
    const int32_t limit = GetValue<int32_t>(section, key);
    return limit >= 0 ? limit : kDefaultDailyPromptLimit;
}

void GameConfiguration::Awake()
{
    SetAsPersistentInstance();
    m_loader = rt::NewObject<StreamingDataLoader>(rt::StringNew(kFileName), rt::StringNew(kPassPhrase));
    m_loader->Load(rt::NewDelegate<StreamingTextCallback, &GameConfiguration::OnDataFileLoaded>(this),
                   rt::NewDelegate<StreamingFailedCallback, &GameConfiguration::OnDataFileFailed>(this));
}

void GameConfiguration::OnDataFileLoaded(rt::String* text)
{
    s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    rt::Hashtable* root = rt::As<rt::Hashtable>(JsonParser::Decode(text));
    if (root == nullptr)
        return;
    rt::ArrayList* names = root->get_Keys();
    for (int32_t i = 0; i < names->get_Count(); ++i)
    {
        // A member of the wrong kind drops that section only.
        auto* name = rt::As<rt::String>(names->get_Item(i));
        auto* entries = rt::As<rt::Hashtable>(root->get_Item(names->get_Item(i)));
        if (name == nullptr || entries == nullptr || s_sections->ContainsKey(name))
            continue;
        try
        {
            s_sections->Add(name, rt::NewObject<ConfigData>(name, entries));
        }
        catch (const rt::ManagedException&)
        {
        }
    }
    SetReady();
}

rt::Hashtable* GameConfiguration::GetSectionTable(rt::String* section)
{
    ConfigData* data = GetSection(section);
    return data != nullptr ? data->ToTable() : nullptr;
}

void GameConfiguration::OnDestroy()
{
    // A late arrival reaches nobody.
    if (m_loader != nullptr)
        m_loader->CancelCallbacks();
    m_loader = nullptr;
    if (s_instance != this)
        return;
    s_sections = nullptr;
    s_isReady = false;
}

void GameConfiguration::SetReady()
{
    s_isReady = true;
    if (GameAction* handlers = s_ready)
        handlers->Invoke();
}

void GameConfiguration::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassOf<Singleton<GameConfiguration>>();
    rt::ClassBuilder<GameConfiguration, Singleton<GameConfiguration>>(
        image, game::kGameNamespace, "GameConfiguration", rt::TypeAttr::Public)
        .field("m_loader", &GameConfiguration::m_loader,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&GameConfiguration::Ctor>()
        .method<&GameConfiguration::Awake>("Awake")
        .method<&GameConfiguration::OnDataFileLoaded>("OnDataFileLoaded")
        .method<&GameConfiguration::OnDataFileFailed>("OnDataFileFailed")
        .method<&GameConfiguration::OnDestroy>("OnDestroy")
        .staticField("s_sections", &GameConfiguration::s_sections, rt::FieldAttr::Private)
        .staticField("s_isReady", &GameConfiguration::s_isReady, rt::FieldAttr::Private)
        .staticField("s_ready", &GameConfiguration::s_ready, rt::FieldAttr::Private)
        .method<&GameConfiguration::get_IsReady>("get_IsReady", S)
        .method<&GameConfiguration::add_Ready>("add_Ready", S)
        .method<&GameConfiguration::remove_Ready>("remove_Ready", S)
        .method<&GameConfiguration::SetReady>("SetReady", S)
        .method<&GameConfiguration::GetSection>("GetSection", S)
        .method<&GameConfiguration::HasSection>("HasSection", S)
        .method<&GameConfiguration::GetSectionTable>("GetSectionTable", S)
        .method<&GameConfiguration::get_IsLoaded>("get_IsLoaded", S)
        .method<&GameConfiguration::HasValue>("HasValue", S)
        .method<&GameConfiguration::GetValue<int32_t>>("GetValueInt", S)
        .method<&GameConfiguration::GetValue<float>>("GetValueFloat", S)
        .method<&GameConfiguration::GetValue<bool>>("GetValueBool", S)
        .method<&GameConfiguration::GetValue<rt::String*>>("GetValueString", S)
        .method<&GameConfiguration::GetThreshold>("GetThreshold", S)
        .method<&GameConfiguration::GetDailyWindowSeconds>("GetDailyWindowSeconds", S)
        .method<&GameConfiguration::GetDailyPromptLimit>("GetDailyPromptLimit", S);
}
