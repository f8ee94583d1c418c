// Scrolls a row of pages, each one screen wide, by dragging with the primary pointer: the content
// follows the drag, a release past a sixteenth of the screen width turns one page, and otherwise the
// content eases to the current page in unscaled time. Listeners hear (previous page, new page).
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct Camera;
struct Transform;
} // namespace TorvoEngine

struct PageChangedHandler : rt::TypedDelegate<void(int32_t, int32_t)>
{
};

struct PageSwiper : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Transform* m_content;
    TorvoEngine::Vector3 m_lastPointer;
    TorvoEngine::Vector3 m_pressPointer;
    TorvoEngine::Camera* m_camera;
    int32_t m_currentPage;
    int32_t m_pageCount;
    PageChangedHandler* m_pageChanged;

    // A drag farther than this (world units) from the press cancels the pending presses.
    static constexpr float kClickCancelDistance = 1.0f;
    static constexpr float kEaseRate = 4.0f;

    void Ctor();
    void add_PageChanged(PageChangedHandler* handler) { rt::EventAdd(m_pageChanged, handler); }
    void remove_PageChanged(PageChangedHandler* handler) { rt::EventRemove(m_pageChanged, handler); }
    int32_t get_PageCount() { return m_pageCount; }
    // A count of zero or less raises the argument error; a smaller count moves the current page in.
    void set_PageCount(int32_t count);
    int32_t get_CurrentPage() { return m_currentPage; }
    // Out-of-range or current pages are ignored; otherwise PageChanged, then the page is current.
    void SetPageQuiet(int32_t page);
    // As SetPageQuiet, then the content jumps to the page.
    void SetPage(int32_t page);
    TorvoEngine::Vector3 PagePosition(int32_t page);
    // The page a release turns to: the swipe in pixels against a sixteenth of the screen width.
    static int32_t PageAfterSwipe(int32_t current, int32_t pageCount, float swipe, int32_t screenWidth);
    void Start() { CacheCamera(); }
    void OnEnable() { CacheCamera(); }
    void Update();

    static void RegisterClass(rt::Image* image);

private:
    void CacheCamera();
    TorvoEngine::Camera* ViewCamera();
};
