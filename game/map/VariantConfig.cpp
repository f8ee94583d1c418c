/*
 * Keeps the current variant in a static value, readable without the instance, and mirrors it in
 * the progress store. Awake loads it, and CycleCurrent changes value and store together, so both
 * agree from then on.
 */
#include "game/map/VariantConfig.h"

#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "platform/runtime/ClassBuilder.h"

void VariantConfig::Awake()
{
    SetAsPersistentInstance();
    const int32_t stored = GameProgress::GetInt(rt::StringNew(kVariantKey), 0, GameProgress::kLocal, nullptr);
    // A stored number outside the range counts as 0, which keeps s_current a valid index into
    // kVariantNames.
    s_current = stored >= 0 && stored < kVariantCount ? stored : 0;
}

const char* VariantConfig::VariantName(int32_t variant)
{
    return variant >= 0 && variant < kVariantCount ? kVariantNames[variant] : nullptr;
}

void VariantConfig::CycleCurrent()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    const bool variants = TorvoEngine::Object::op_Implicit(config) && config->get_Option12();
    // From 4 the sum 5 wraps to 0. Without the config or its option, any variant drops to 0, and
    // that 0 is stored as well.
    s_current = variants ? (s_current + 1) % kVariantCount : 0;
    GameProgress::SetInt(rt::StringNew(kVariantKey), s_current, GameProgress::kLocal);
    m_changed = true;
}

// The pair goes straight to the store; no copy is held here and the values are not checked.
void VariantConfig::SetPair(int32_t a, int32_t b)
{
    GameProgress::SetInt(rt::StringNew(kPairKeys[0]), a, GameProgress::kLocal);
    GameProgress::SetInt(rt::StringNew(kPairKeys[1]), b, GameProgress::kLocal);
}

void VariantConfig::RegisterClass(rt::Image* image)
{
    using V = VariantConfig;
    rt::ClassOf<Singleton<VariantConfig>>();
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<V, Singleton<VariantConfig>>(image, game::kGameNamespace, "VariantConfig",
                                                  rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(V, m_changed, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, Awake)
        .TORVO_RT_METHOD(V, get_Current, St)
        .TORVO_RT_METHOD(V, CycleCurrent)
        .TORVO_RT_METHOD(V, SetPair, St);
}
