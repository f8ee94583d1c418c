/*
 * Narrows the level book to the levels of the season's tracks and then lets the ordinary book code
 * run on the shorter list. Start calls PrepareFromSeason, which replaces m_entries and sets the
 * current index and the forward limit, and only then builds the pages. The m_built flag links the
 * steps: while it is false, Update switches the object off instead of driving the book.
 */
#include "game/level/cakerace/CakeRaceLevelSelector.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/level/cakerace/CakeRaceInfo.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/cakerace/CakeRaceTable.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void CakeRaceLevelSelector::Start()
{
    // The list has to be replaced before BuildPages, which would otherwise lay out the book's full
    // list.
    PrepareFromSeason();
    if (m_built)
        BuildPages();
}

void CakeRaceLevelSelector::Update()
{
    if (!m_built)
        return get_gameObject()->SetActive(false);
    LevelBook::Update();
}

void CakeRaceLevelSelector::PrepareFromSeason()
{
    rt::List<rt::String*>* tracks = CakeRaceHub::CurrentSeasonTracks();
    if (tracks == nullptr)
        return;
    CakeRaceTable* table = CakeRaceMode::GetRaceTable();
    CakeRaceInfo* current = CakeRaceMode::HasTrackInfo() ? CakeRaceMode::GetTrackInfo() : nullptr;
    // Stays null when no race is selected; m_currentIndex then keeps the value it had.
    rt::String* currentId = current != nullptr ? current->get_Identifier() : nullptr;
    auto* list = rt::NewObject<rt::List<TE::Object*>>();
    for (int32_t i = 0; table != nullptr && i < tracks->get_Count(); ++i)
    {
        CakeRaceInfo* info = nullptr;
        if (!table->FindByIdentifier(tracks->get_Item(i), &info) || info == nullptr ||
            !TE::Object::op_Implicit(info->m_levelEntry))
            continue;
        // The companion is the entry after the level's in the book's full list; a level the book does not
        // list (or its last entry, without a companion) has no pair to show.
        const int32_t at = m_entries->IndexOf(info->m_levelEntry);
        if (at < 0 || at + 1 >= m_entries->get_Count())
            continue;
        TE::Object* companion = m_entries->get_Item(at + 1);
        // Several tracks may share a level. Its pair is added once, and later tracks find the same
        // position through IndexOf below.
        if (list->IndexOf(info->m_levelEntry) < 0 && list->IndexOf(companion) < 0)
        {
            list->Add(info->m_levelEntry);
            list->Add(companion);
        }
        const int32_t index = list->IndexOf(info->m_levelEntry);
        if (index < 0)
            continue;
        if (i >= CakeRaceHub::s_winCount)
            m_forwardLimit = std::max(m_forwardLimit, index);
        if (currentId != nullptr && rt::StringEquals(currentId, tracks->get_Item(i)))
            m_currentIndex = index;
    }
    // Entries are added two at a time, so the list holds either nothing or at least one pair. When
    // no track gave a pair, the full list stays and the limit opens all of it.
    if (list->get_Count() > 1)
        m_entries = list;
    else
        m_forwardLimit = m_entries->get_Count();
    m_built = true;
}

void CakeRaceLevelSelector::RegisterClass(rt::Image* image)
{
    using S = CakeRaceLevelSelector;
    rt::ClassBuilder<S, LevelBook>(image, game::kGameNamespace, "CakeRaceLevelSelector", rt::TypeAttr::Public)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, PrepareFromSeason);
}
