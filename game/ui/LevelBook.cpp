#include "game/ui/LevelBook.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void LevelBook::Ctor()
{
    GameBehaviour::Ctor();
    m_entries = rt::NewObject<rt::List<TE::Object*>>();
    m_currentIndex = 0;
    m_forwardLimit = 0;
    m_built = false;
    m_pageCount = 0;
}

void LevelBook::Start()
{
    Prepare();
    BuildPages();
}

void LevelBook::Prepare()
{
    m_forwardLimit = m_entries->get_Count();
    m_built = true;
}

void LevelBook::BuildPages()
{
    // Whole pairs from the current pair on.
    const int32_t first = m_currentIndex - m_currentIndex % 2;
    const int32_t remaining = m_entries->get_Count() - (first < 0 ? 0 : first);
    m_pageCount = remaining > 0 ? remaining / 2 : 0;
    TE::Transform* pages = get_transform()->Find(rt::StringNew(kPagesChild));
    if (TE::Object::op_Implicit(pages))
        pages->get_gameObject()->SetActive(m_pageCount > 0);
}

void LevelBook::OnPageTurned()
{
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
        .field("m_entries", &B::m_entries, Pub)
        .field("m_currentIndex", &B::m_currentIndex, H)
        .field("m_forwardLimit", &B::m_forwardLimit, H)
        .field("m_built", &B::m_built, H)
        .field("m_pageCount", &B::m_pageCount, H)
        .constructor<&B::Ctor>()
        .method<&B::Start>("Start")
        .method<&B::BuildPages>("BuildPages")
        .method<&B::OnPageTurned>("OnPageTurned");
}
