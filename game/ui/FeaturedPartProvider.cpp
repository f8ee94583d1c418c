/*
 * Keeps the featured custom part in step with the game's configuration. Awake subscribes Refresh
 * to the configuration's Ready event and also runs it at once, so it does not matter which of the
 * two comes first. Refresh reads type and variant, looks the part up in the game data and raises
 * the static change event only when the result differs.
 */
#include "game/ui/FeaturedPartProvider.h"

#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace featured_part
{
// The section's integer value, or -1 when it is missing (0 when it is no number).
int32_t Value(const char* key)
{
    rt::String* section = rt::StringNew(FeaturedPartProvider::kSection);
    rt::String* name = rt::StringNew(key);
    // The presence check tells a missing key from a stored 0, which is a valid part type.
    if (!GameConfiguration::HasValue(section, name))
        return -1;
    return GameConfiguration::GetValue<int32_t>(section, name);
}
} // namespace featured_part

void FeaturedPartProvider::Awake()
{
    // Set before Refresh, whose listeners may look the provider up.
    s_instance = this;
    // A configuration that arrives after the wake names the part then.
    m_configurationReady = rt::NewDelegate<GameAction, &FeaturedPartProvider::Refresh>(this);
    // The delegate is kept in a field so that OnDestroy can remove the same one.
    GameConfiguration::add_Ready(m_configurationReady);
    Refresh();
}

void FeaturedPartProvider::OnDestroy()
{
    if (m_configurationReady != nullptr)
        GameConfiguration::remove_Ready(m_configurationReady);
    m_configurationReady = nullptr;
}

void FeaturedPartProvider::Refresh()
{
    BasePart* part = nullptr;
    const int32_t type = featured_part::Value(kPartTypeKey);
    const int32_t variant = featured_part::Value(kVariantKey);
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    // Types count from 0 and variants from 1: type 0 with variant 1 is looked up, variant 0 is
    // not. A missing key reads as -1 and fails either test.
    if (type >= 0 && variant > 0 && data != nullptr)
        part = data->GetCustomPart(type, variant);
    // Compares pointers, so a first run that finds no part raises nothing.
    if (part == m_currentPart)
        return;
    // Stored before the event so listeners read the new part, which may be null when the featured
    // part went away.
    m_currentPart = part;
    if (s_partChanged != nullptr)
        s_partChanged->Invoke();
}

// The event is static and does not end with the provider; listeners have to remove themselves.
void FeaturedPartProvider::add_PartChanged(GameAction* handler)
{
    rt::EventAdd(s_partChanged, handler);
}

void FeaturedPartProvider::remove_PartChanged(GameAction* handler)
{
    rt::EventRemove(s_partChanged, handler);
}

void FeaturedPartProvider::RegisterClass(rt::Image* image)
{
    using P = FeaturedPartProvider;
    rt::ClassOf<Singleton<FeaturedPartProvider>>();
    rt::ClassBuilder<P, Singleton<P>>(image, game::kGameNamespace, "FeaturedPartProvider",
                                      rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_currentPart, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_configurationReady, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, Refresh)
        .TORVO_RT_METHOD(P, get_CurrentPart)
        .TORVO_RT_METHOD(P, add_PartChanged, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(P, remove_PartChanged,
                                        rt::MethodAttr::Public | rt::MethodAttr::Static);
}
