#include "game/audio/GameAudioSettings.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void GameAudioSettings::Ctor()
{
    m_defaultMusicA = rt::NewObject<BundleAssetReference>();
    m_defaultMusicB = rt::NewObject<BundleAssetReference>();
}

void GameAudioSettings::RegisterClass(rt::Image* image)
{
    using A = GameAudioSettings;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<A>(image, game::kGameNamespace, "GameAudioSettings",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_defaultMusicA", &A::m_defaultMusicA, Pub)
        .field("m_defaultMusicB", &A::m_defaultMusicB, Pub)
        .field("m_resolveCount", &A::m_resolveCount, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&A::Ctor>()
        .method<&A::ResolveReferences>("ResolveReferences")
        .method<&A::get_DefaultMusicA>("get_DefaultMusicA")
        .method<&A::get_DefaultMusicB>("get_DefaultMusicB");
}
