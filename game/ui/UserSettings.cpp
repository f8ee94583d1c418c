#include "game/ui/UserSettings.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/liveops/DeviceInfo.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

SecureKeyValueStore* UserSettings::Open()
{
    auto* store = rt::NewObject<SecureKeyValueStore>(
        rt::StringConcat(DeviceInfo::get_PersistentDataPath(), rt::StringNew(kFileName)), false,
        rt::StringEmpty());
    store->Load();
    return store;
}

void UserSettings::Awake()
{
    s_store = Open();
    TorvoEngine::Object::DontDestroyOnLoad(get_gameObject());
}

SecureKeyValueStore* UserSettings::Store()
{
    if (s_store == nullptr)
        s_store = Open();
    return s_store;
}

// A failed save is the store's to report; the setters go on.
void UserSettings::SetInt(rt::String* key, int32_t value)
{
    Store()->SetInt(key, value);
    Save();
}

void UserSettings::SetFloat(rt::String* key, float value)
{
    Store()->SetFloat(key, value);
    Save();
}

void UserSettings::SetString(rt::String* key, rt::String* value)
{
    Store()->SetString(key, value);
    Save();
}

void UserSettings::SetBool(rt::String* key, bool value)
{
    Store()->SetBool(key, value);
    Save();
}

void UserSettings::RegisterClass(rt::Image* image)
{
    using U = UserSettings;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<U, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "UserSettings",
                                                    rt::TypeAttr::Public)
        .staticField("s_store", &U::s_store, rt::FieldAttr::Private)
        .constructor<&U::Ctor>()
        .method<&U::Awake>("Awake")
        .method<&U::SetInt>("SetInt", S)
        .method<&U::GetInt>("GetInt", S)
        .method<&U::SetFloat>("SetFloat", S)
        .method<&U::GetFloat>("GetFloat", S)
        .method<&U::SetString>("SetString", S)
        .method<&U::GetString>("GetString", S)
        .method<&U::SetBool>("SetBool", S)
        .method<&U::GetBool>("GetBool", S)
        .method<&U::HasKey>("HasKey", S)
        .method<&U::DeleteKey>("DeleteKey", S)
        .method<&U::DeleteAll>("DeleteAll", S)
        .method<&U::Save>("Save", S)
        .method<&U::Load>("Load", S)
        .method<&U::Reload>("Reload", S);
}
