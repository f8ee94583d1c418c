/*
 * Hands out either the full entry list or a single entry chosen by a repeatable draw.
 */
#include "game/liveops/SeededPick.h"

#include "engine/scripting/api/math/Random.h"
#include "game/core/GameConstants.h"
#include "game/ui/SeedBase.h"
#include "platform/runtime/ClassBuilder.h"

rt::List<rt::Object*>* SeededPick::GetEntries(int32_t seed)
{
    // This is the stored list itself, not a copy, so a caller that changes it changes the entries
    // for everyone.
    if (m_useAll)
        return m_entries;
    TorvoEngine::Random::set_seed(SeedBase::Seed(seed));
    const int32_t count = m_entries != nullptr ? m_entries->get_Count() : 0;
    if (count == 0)
        return nullptr;
    // The upper bound is excluded: 3 entries give index 0, 1 or 2. The same seed repeats its pick
    // only while the list keeps its length and order.
    const int32_t index = TorvoEngine::Random::Range(0, count);
    auto* picked = rt::NewObject<rt::List<rt::Object*>>();
    picked->Add(m_entries->get_Item(index));
    return picked;
}

void SeededPick::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<SeededPick>(image, game::kGameNamespace, "SeededPick", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(SeededPick, m_useAll, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(SeededPick, m_entries, rt::FieldAttr::Public)
        .constructor<&SeededPick::Ctor>()
        .TORVO_RT_METHOD(SeededPick, GetEntries);
}
