/*
 * Registers the prize data classes with the runtime and builds single entries. The classes hold
 * data only: the icon reads a set or holder, copies the prefabs and asks a timed set for its
 * seconds.
 */
#include "game/scenery/PrizeSets.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

// Stores the prefab reference without instantiating it, so one entry can be placed several times.
// The scale is taken as given, replacing the constructor's default of 1.
PrizeEntry* PrizeEntry::Make(TorvoEngine::Vector3 at, float scale, TorvoEngine::GameObject* prefab)
{
    auto* entry = rt::NewObject<PrizeEntry>();
    entry->m_x = at.x;
    entry->m_y = at.y;
    entry->m_z = at.z;
    entry->m_scale = scale;
    entry->m_prefab = prefab;
    return entry;
}

void PrizeEntry::RegisterClass(rt::Image* image)
{
    using E = PrizeEntry;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<E>(image, game::kGameNamespace, "PrizeEntry",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(E, m_x, F)
        .TORVO_RT_FIELD(E, m_y, F)
        .TORVO_RT_FIELD(E, m_z, F)
        .TORVO_RT_FIELD(E, m_scale, F)
        .TORVO_RT_FIELD(E, m_prefab, F)
        .constructor<&E::Ctor>();
}

void PrizeSet::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<PrizeSet, GameBehaviour>(image, game::kGameNamespace, "PrizeSet", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(PrizeSet, m_entries, rt::FieldAttr::Public)
        .constructor<&PrizeSet::Ctor>();
}

void TimedPrizeSet::RegisterClass(rt::Image* image)
{
    using T = TimedPrizeSet;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<T, PrizeSet>(image, game::kGameNamespace, "TimedPrizeSet", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_secondsLeft, rt::FieldAttr::Public)
        .constructor<&T::Ctor>()
        .method<&T::GetRemainingSecondsBody>("GetRemainingSeconds", V);
}

void SinglePrizeHolder::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<SinglePrizeHolder, GameBehaviour>(image, game::kGameNamespace, "SinglePrizeHolder",
                                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(SinglePrizeHolder, m_entry, rt::FieldAttr::Public)
        .constructor<&SinglePrizeHolder::Ctor>();
}

// PrizeSet comes before TimedPrizeSet, which names it as its base class; keep a base ahead of its
// derived classes when adding more.
void RegisterPrizeSetClasses(rt::Image* image)
{
    PrizeEntry::RegisterClass(image);
    PrizeSet::RegisterClass(image);
    TimedPrizeSet::RegisterClass(image);
    SinglePrizeHolder::RegisterClass(image);
}
