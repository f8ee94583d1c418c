/*
 * Turns pointer drags into page changes and moves the content to match. Update reads one pointer
 * record a frame: a press stores the start, a held pointer moves the content by the world distance
 * travelled, and a release picks the page. With the pointer up, the same method eases the content
 * towards PagePosition of the current page, so code that changes only the page index still gets
 * the movement. SetPage is the exception that places the content at once. The camera is cached and
 * looked up again when it is no longer valid.
 */
#include "game/scenery/PageSwiper.h"

#include <cmath>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/liveops/LiveEventPopup.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void PageSwiper::Ctor()
{
    MonoBehaviour::Ctor();
    // One page is the least set_PageCount accepts, so the current page always has a valid range to
    // lie in.
    m_pageCount = 1;
}

void PageSwiper::set_PageCount(int32_t count)
{
    if (count <= 0)
        rt::RaiseArgumentException("value", "A page swiper needs at least one page.");
    // The count must be stored before SetPageQuiet, which checks against it. Cutting five pages to
    // three while page 4 is current selects page 2 and reports (4, 2); the content then eases
    // there in Update.
    m_pageCount = count;
    if (m_currentPage >= count)
        SetPageQuiet(count - 1);
}

void PageSwiper::SetPageQuiet(int32_t page)
{
    if (page < 0 || page >= m_pageCount || page == m_currentPage)
        return;
    // Listeners run while get_CurrentPage still returns the old page. A release in Update does it
    // the other way round and stores the new page first.
    if (m_pageChanged != nullptr)
        m_pageChanged->Invoke(m_currentPage, page);
    m_currentPage = page;
}

void PageSwiper::SetPage(int32_t page)
{
    // SetPageQuiet makes the same test but returns nothing, so it is repeated here to keep a
    // rejected page from moving the content.
    if (page < 0 || page >= m_pageCount || page == m_currentPage)
        return;
    SetPageQuiet(page);
    TE::Deref(m_content)->set_localPosition(PagePosition(page));
}

void PageSwiper::CacheCamera()
{
    m_camera = GameBehaviour::get_MainCamera();
}

TE::Camera* PageSwiper::ViewCamera()
{
    if (!TE::Object::op_Implicit(m_camera))
        CacheCamera();
    return TE::Deref(m_camera);
}

TE::Vector3 PageSwiper::PagePosition(int32_t page)
{
    TE::Camera* camera = ViewCamera();
    const int32_t width = TE::Screen::get_width();
    // The page's centre in pixels, as if the pages lay side by side from the left screen edge: on
    // a 1080 pixel screen page 2 is at 2160 + 540 = 2700. The content must shift left by the world
    // distance from the camera to that point, so page 0 gives about 0 and page 1 minus one screen
    // width.
    const float pageX =
        camera->ScreenToWorldPoint(TE::Vector3{static_cast<float>(page * width + width / 2), 0.0f, 0.0f}).x;
    const TE::Vector3 local = TE::Deref(m_content)->get_localPosition();
    return TE::Vector3{camera->get_transform()->get_position().x - pageX, local.y, local.z};
}

int32_t PageSwiper::PageAfterSwipe(int32_t current, int32_t pageCount, float swipe, int32_t screenWidth)
{
    // The threshold uses integer division: 1080 / 16 is 67, so a swipe of exactly 67 pixels stays
    // and -80 goes to the next page. The negated test also keeps the page for a NaN swipe.
    if (!(std::fabs(swipe) > static_cast<float>(screenWidth / 16)))
        return current;
    int32_t page = swipe < 0.0f ? current + 1 : current - 1;
    if (page < 0)
        page = 0;
    if (page > pageCount - 1)
        page = pageCount - 1;
    return page;
}

void PageSwiper::Update()
{
    InputLockRegistry* input = TE::Deref(Singleton<InputLockRegistry>::get_Instance());
    PointerRecord* pointer = input->GetActiveTarget();
    const TE::Vector3 at{pointer->position.x, pointer->position.y, 0.0f};
    // Both points start equal, so the first held frame adds no jump and a tap gives a swipe of
    // zero.
    if (pointer->wentDown)
        m_lastPointer = m_pressPointer = at;
    // A modal dialog or the live-event popup holds the strip still (a release still turns the page by
    // the positions taken before it opened).
    if (pointer->held && !DialogWindow::get_IsModalOpen() && !LiveEventPopup::get_IsShown())
    {
        TE::Camera* camera = ViewCamera();
        // Both points go through the camera as it is now, so a camera that moved between frames
        // does not shift the content.
        const TE::Vector3 a = camera->ScreenToWorldPoint(m_lastPointer);
        const TE::Vector3 b = camera->ScreenToWorldPoint(at);
        m_lastPointer = at;
        TE::Transform* content = TE::Deref(m_content);
        TE::Vector3 local = content->get_localPosition();
        local.x += b.x - a.x;
        content->set_localPosition(local);
        // A real swipe: the button under the finger must not take it as a click.
        if (std::fabs(b.x - camera->ScreenToWorldPoint(m_pressPointer).x) > kClickCancelDistance)
            input->CancelPointerTargets();
    }
    if (pointer->released)
    {
        // The swipe ends at the last position taken while held; the position in the release record
        // itself is not used unless held is also set.
        const int32_t old = m_currentPage;
        const int32_t page =
            PageAfterSwipe(old, m_pageCount, m_lastPointer.x - m_pressPointer.x, TE::Screen::get_width());
        m_currentPage = page;
        if (page != old && m_pageChanged != nullptr)
            m_pageChanged->Invoke(old, page);
    }
    // Easing waits until the pointer is up, or it would pull against the drag.
    if (pointer->wentDown || pointer->held)
        return;
    TE::Transform* content = TE::Deref(m_content);
    const TE::Vector3 local = content->get_localPosition();
    // PagePosition keeps the content's y and z, so the difference is in x alone. Each frame covers
    // dt * 4 of what is left, about a fifteenth at 60 frames a second, and stops within roughly
    // 0.003 units.
    const TE::Vector3 toTarget = PagePosition(m_currentPage) - local;
    if (toTarget.get_sqrMagnitude() > 1e-5f)
        content->set_localPosition(local + toTarget * (TE::Time::get_unscaledDeltaTime() * kEaseRate));
}

void PageSwiper::RegisterClass(rt::Image* image)
{
    using S = PageSwiper;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<PageChangedHandler, rt::MulticastDelegate>(
        image, game::kGameNamespace, "PageChangedHandler", rt::TypeAttr::Public | rt::TypeAttr::Sealed)
        .delegateClass()
        .TORVO_RT_METHOD(PageChangedHandler, Invoke, rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    // The event's delegate is registered under the explicit name PageChanged, not its member name.
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "PageSwiper", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_content, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(S, m_lastPointer, P)
        .TORVO_RT_FIELD(S, m_pressPointer, P)
        .TORVO_RT_FIELD(S, m_camera, P)
        .TORVO_RT_FIELD(S, m_currentPage, P)
        .TORVO_RT_FIELD(S, m_pageCount, P)
        .field("PageChanged", &S::m_pageChanged, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, add_PageChanged)
        .TORVO_RT_METHOD(S, remove_PageChanged)
        .TORVO_RT_METHOD(S, get_PageCount)
        .TORVO_RT_METHOD(S, set_PageCount)
        .TORVO_RT_METHOD(S, get_CurrentPage)
        .TORVO_RT_METHOD(S, SetPageQuiet)
        .TORVO_RT_METHOD(S, SetPage)
        .TORVO_RT_METHOD(S, PagePosition)
        .TORVO_RT_METHOD(S, PageAfterSwipe, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, OnEnable)
        .TORVO_RT_METHOD(S, Update);
}
