/*
 * Shows a list of entries as spreads of two pages and slides from one spread to the next.
 * TurnForward and TurnBack only choose a direction and reset the clock; Update then moves the
 * pages container and, at the end of the turn, changes the index, stores it and has BuildPages lay
 * the pages out again. The index may be odd, so positions are worked out from FirstOfCurrentPair
 * and not from the index itself.
 */
#include "game/ui/LevelBook.h"

#include <algorithm>
#include <cstdlib>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// Passed when the pair is read and when it is written; the two have to agree for the stored pair
// to be found again.
constexpr int32_t kLocalStore = 1;

bool BookLive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}
} // namespace

void LevelBook::Ctor()
{
    GameBehaviour::Ctor();
    // Created here because Prepare and BuildPages use the list without a null test.
    m_entries = rt::NewObject<rt::List<TE::Object*>>();
    m_currentIndex = 0;
    m_forwardLimit = 0;
    m_built = false;
    // With these defaults the current pages stand at -2.5 and 2.5 and the next spread's at 7.5 and
    // 12.5, so neighbouring pages are evenly 5 apart.
    m_spreadWidth = 10.0f;
    m_pageOffset = 2.5f;
    m_turnSeconds = 0.4f;
    m_pageCount = 0;
}

void LevelBook::Start()
{
    // Has to come first, since the page build centres on the index chosen here.
    Prepare();
    BuildPages();
}

void LevelBook::Prepare()
{
    // With the limit at the count, it is the end of the list that stops a forward turn; a lower
    // limit would stop it earlier.
    m_forwardLimit = m_entries->get_Count();
    if (m_progressKey != nullptr && rt::StringLength(m_progressKey) > 0)
    {
        const int32_t stored = GameProgress::GetInt(m_progressKey, 0, kLocalStore, nullptr);
        // Rounds down to the start of a pair, then clamps to the list. With 4 entries a stored 7
        // becomes 6 and then 3, which FirstOfCurrentPair reads as the pair at 2. An empty list
        // gives 0.
        m_currentIndex = std::clamp(stored - stored % 2, 0, std::max(0, m_entries->get_Count() - 1));
    }
    m_built = true;
}

TE::GameObject* LevelBook::EntryObject(TE::Object* entry)
{
    if (!BookLive(entry))
        return nullptr;
    if (auto* object = rt::As<TE::GameObject>(entry))
        return object;
    if (auto* component = rt::As<TE::Component>(entry))
        return component->get_gameObject();
    return nullptr;
}

void LevelBook::BuildPages()
{
    // Reset before the early return, so a book without the pages child reports no pages.
    m_pageCount = 0;
    TE::Transform* pages = get_transform()->Find(rt::StringNew(kPagesChild));
    if (!BookLive(pages))
        return;
    // Undoes the slide of a finished turn. After a forward turn of width 10 the container is at
    // -10 and the new spread at 10 inside it; both become 0 here, so the picture does not jump.
    pages->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    const int32_t currentPair = FirstOfCurrentPair() / 2;
    int32_t lastPair = -1;
    for (int32_t i = 0; i < m_entries->get_Count(); ++i)
    {
        TE::GameObject* object = EntryObject(m_entries->get_Item(i));
        // A skipped entry still uses up its index, so the entries after it keep their side and
        // spread.
        if (object == nullptr)
            continue;
        const int32_t spread = i / 2 - currentPair;
        const bool shown = std::abs(spread) <= 1;
        object->SetActive(shown);
        if (!shown)
            continue;
        TE::Transform* page = object->get_transform();
        page->SetParent(pages, false);
        const float side = i % 2 == 0 ? -m_pageOffset : m_pageOffset;
        page->set_localPosition(TE::Vector3{float(spread) * m_spreadWidth + side, 0.0f, 0.0f});
        // Counts a pair once, at its first usable entry. A book of six usable entries opened at
        // the start shows pairs 0 and 1 and counts 2.
        if (i / 2 != lastPair)
        {
            lastPair = i / 2;
            ++m_pageCount;
        }
    }
    pages->get_gameObject()->SetActive(m_pageCount > 0);
}

bool LevelBook::TurnForward()
{
    // A last pair with one entry can still be reached: with 5 entries and the pair at 2, 2 + 2 is
    // below 5.
    if (m_turning != 0 || m_currentIndex >= m_forwardLimit ||
        FirstOfCurrentPair() + 2 >= m_entries->get_Count())
        return false;
    m_turning = 1;
    m_turnTime = 0.0f;
    return true;
}

bool LevelBook::TurnBack()
{
    if (m_turning != 0 || FirstOfCurrentPair() == 0)
        return false;
    m_turning = -1;
    m_turnTime = 0.0f;
    return true;
}

void LevelBook::Update()
{
    if (m_turning == 0)
        return;
    m_turnTime += TE::Time::get_unscaledDeltaTime();
    // A turn time of zero or less finishes on the first update and avoids the division.
    const float share = m_turnSeconds > 0.0f ? std::min(1.0f, m_turnTime / m_turnSeconds) : 1.0f;
    TE::Transform* pages = get_transform()->Find(rt::StringNew(kPagesChild));
    // The container moves against the direction of the turn, to the left when going forward.
    // Without the container the turn still runs to its end.
    if (BookLive(pages))
        pages->set_localPosition(TE::Vector3{-float(m_turning) * share * m_spreadWidth, 0.0f, 0.0f});
    if (share < 1.0f)
        return;
    if (m_turning > 0)
        OnPageTurned();
    else
        m_currentIndex = FirstOfCurrentPair() - 2;
    m_turning = 0;
    if (m_progressKey != nullptr && rt::StringLength(m_progressKey) > 0)
        GameProgress::SetInt(m_progressKey, m_currentIndex, kLocalStore);
    BuildPages();
}

void LevelBook::OnPageTurned()
{
    // Checks the limits again because this step is registered as a method of its own and can be
    // called without TurnForward.
    if (m_currentIndex >= m_forwardLimit)
        return;
    if (m_currentIndex + 2 < m_entries->get_Count())
        m_currentIndex += 2;
}

void LevelBook::RegisterClass(rt::Image* image)
{
    using B = LevelBook;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<B, GameBehaviour>(image, game::kGameNamespace, "LevelBook", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_entries, Pub)
        .TORVO_RT_FIELD(B, m_currentIndex, H)
        .TORVO_RT_FIELD(B, m_forwardLimit, H)
        .TORVO_RT_FIELD(B, m_built, H)
        .TORVO_RT_FIELD(B, m_spreadWidth, Pub)
        .TORVO_RT_FIELD(B, m_pageOffset, Pub)
        .TORVO_RT_FIELD(B, m_turnSeconds, Pub)
        .TORVO_RT_FIELD(B, m_progressKey, Pub)
        .TORVO_RT_FIELD(B, m_pageCount, H)
        .TORVO_RT_FIELD(B, m_turning, H)
        .TORVO_RT_FIELD(B, m_turnTime, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, BuildPages)
        .TORVO_RT_METHOD(B, TurnForward)
        .TORVO_RT_METHOD(B, TurnBack)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, OnPageTurned)
        .TORVO_RT_METHOD(B, get_IsTurning);
}
