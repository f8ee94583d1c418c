#include "game/ui/NewItemMarker.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/ui/TransformUtil.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace new_item_marker
{
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace new_item_marker

void HighlightHost::Ctor()
{
    GameBehaviour::Ctor();
    m_showSeconds = 1.0f;
}

void HighlightHost::Awake()
{
    s_shared = this;
    if (new_item_marker::Alive(m_highlightFigure))
        m_highlightFigure->SetActive(false);
}

void HighlightHost::OnDestroy()
{
    if (s_shared == this)
        s_shared = nullptr;
}

void HighlightHost::Highlight(TE::Transform* target)
{
    m_lastTarget = target;
    ++m_highlightCount;
    if (!new_item_marker::Alive(m_highlightFigure) || !new_item_marker::Alive(target))
        return;
    m_busy = true;
    m_shownFor = 0.0f;
    m_highlightFigure->SetActive(true);
    Update();
}

void HighlightHost::Update()
{
    if (!m_busy || !new_item_marker::Alive(m_highlightFigure))
        return;
    if (m_shownFor >= m_showSeconds || !new_item_marker::Alive(m_lastTarget))
    {
        m_highlightFigure->SetActive(false);
        m_busy = false;
        return;
    }
    const TE::Vector3 at = m_lastTarget->get_position();
    m_highlightFigure->get_transform()->set_position(TE::Vector3{at.x, at.y, at.z - kFrontOffset});
    m_shownFor += TE::Time::get_unscaledDeltaTime();
}

void NewItemMarker::Ctor()
{
    GameBehaviour::Ctor();
    m_itemKey = rt::StringNew("");
}

int32_t NewItemMarker::get_Counter()
{
    return GameProgress::GetInt(rt::StringConcat(rt::StringNew(kCounterPrefix), m_itemKey), 0, GameProgress::kLocal,
                                nullptr);
}

void NewItemMarker::set_Counter(int32_t value)
{
    GameProgress::SetInt(rt::StringConcat(rt::StringNew(kCounterPrefix), m_itemKey), value, GameProgress::kLocal);
}

void NewItemMarker::Start()
{
    m_host = new_item_marker::Alive(HighlightHost::s_shared) ? HighlightHost::s_shared : nullptr;
    if (!new_item_marker::Alive(m_target))
        m_target = get_gameObject()->GetComponentInChildren<HighlightCompletion>(true);
    rt::String* key = nullptr;
    bool badged = false;
    if (auto* item = get_gameObject()->GetComponent<MarkedItem>(); new_item_marker::Alive(item))
        key = item->m_itemKey;
    else if (auto* badge = get_gameObject()->GetComponent<BadgedItem>(); new_item_marker::Alive(badge))
    {
        key = badge->m_itemKey;
        badged = true;
    }
    if (key == nullptr)
        return;
    if (!GameProgress::GetPrefixedFlag(key))
        GameProgress::SetPrefixedFlag(key, true);
    m_itemKey = rt::StringFormat(rt::StringNew(kKeyFormat), {key});
    const int32_t counter = get_Counter();
    if (counter != 0)
    {
        if (badged)
        {
            set_Counter(0);
            if (TE::Transform* child = TransformUtil::FindChildRecursive(get_transform(), rt::StringNew(kBadgeName));
                new_item_marker::Alive(child))
                child->get_gameObject()->SetActive(false);
        }
        return;
    }
    if (m_host != nullptr)
        m_host->StartCoroutine(Highlight());
}

rt::Iterator NewItemMarker::Highlight()
{
    while (new_item_marker::Alive(m_host) && !m_host->get_IsReady())
        co_yield nullptr;
    if (!new_item_marker::Alive(m_host))
        co_return;
    TE::Transform* target = get_transform();
    if (!new_item_marker::Alive(get_gameObject()->GetComponent<HighlightMarker>()) && new_item_marker::Alive(target->get_parent()))
        target = target->get_parent();
    m_host->Highlight(target);
    co_yield rt::NewObject<TE::WaitForSeconds>(kHighlightSeconds);
    while (new_item_marker::Alive(m_host) && !m_host->get_IsReady())
        co_yield nullptr;
    if (get_Counter() == 0)
        set_Counter(kShown);
    if (new_item_marker::Alive(m_target))
        m_target->Complete();
}

void HighlightHost::RegisterClass(rt::Image* image)
{
    using H = HighlightHost;
    rt::ClassBuilder<H, GameBehaviour>(image, game::kGameNamespace, "HighlightHost",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .staticField("s_shared", &H::s_shared, rt::FieldAttr::Public)
        .field("m_busy", &H::m_busy, rt::FieldAttr::Public)
        .field("m_highlightCount", &H::m_highlightCount, rt::FieldAttr::Private)
        .field("m_lastTarget", &H::m_lastTarget, rt::FieldAttr::Private)
        .field("m_highlightFigure", &H::m_highlightFigure, rt::FieldAttr::Public)
        .field("m_showSeconds", &H::m_showSeconds, rt::FieldAttr::Public)
        .field("m_shownFor", &H::m_shownFor, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&H::Ctor>()
        .method<&H::Awake>("Awake")
        .method<&H::OnDestroy>("OnDestroy")
        .method<&H::get_IsReady>("get_IsReady")
        .method<&H::Highlight>("Highlight")
        .method<&H::Update>("Update");
}

void HighlightMarker::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<HighlightMarker, GameBehaviour>(image, game::kGameNamespace, "HighlightMarker",
                                                     rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&HighlightMarker::Ctor>();
}

void HighlightCompletion::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<HighlightCompletion, GameBehaviour>(image, game::kGameNamespace, "HighlightCompletion",
                                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_completions", &HighlightCompletion::m_completions, rt::FieldAttr::Private)
        .constructor<&HighlightCompletion::Ctor>()
        .method<&HighlightCompletion::Complete>("Complete");
}

void MarkedItem::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<MarkedItem, GameBehaviour>(image, game::kGameNamespace, "MarkedItem",
                                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_itemKey", &MarkedItem::m_itemKey, rt::FieldAttr::Public)
        .constructor<&MarkedItem::Ctor>();
}

void BadgedItem::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<BadgedItem, GameBehaviour>(image, game::kGameNamespace, "BadgedItem",
                                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_itemKey", &BadgedItem::m_itemKey, rt::FieldAttr::Public)
        .constructor<&BadgedItem::Ctor>();
}

void NewItemMarker::RegisterClass(rt::Image* image)
{
    using M = NewItemMarker;
    rt::ClassBuilder<M, GameBehaviour>(image, game::kGameNamespace, "NewItemMarker",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_host", &M::m_host, rt::FieldAttr::Private)
        .field("m_target", &M::m_target, rt::FieldAttr::Public)
        .field("m_itemKey", &M::m_itemKey, rt::FieldAttr::Private)
        .constructor<&M::Ctor>()
        .method<&M::Start>("Start")
        .method<&M::Highlight>("Highlight");
}

void RegisterNewItemMarkerClasses(rt::Image* image)
{
    HighlightHost::RegisterClass(image);
    HighlightMarker::RegisterClass(image);
    HighlightCompletion::RegisterClass(image);
    MarkedItem::RegisterClass(image);
    BadgedItem::RegisterClass(image);
    NewItemMarker::RegisterClass(image);
}
