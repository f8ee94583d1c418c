/*
 * Tracks which document controller was presented last and reports the end of a presentation to its
 * delegate. A Present method records the state in m_Presented (1 for the options menu, 2 for a
 * preview) and makes the controller current; the ending methods then call the delegate.
 */
#include "platform/appkit/DocumentInteraction.h"

namespace ak
{

namespace
{
// Weak, so being current does not keep a controller alive.
std::weak_ptr<DocumentInteractionController> g_CurrentInteraction;
}

std::shared_ptr<DocumentInteractionController> DocumentInteractionController::Create(const std::string& url)
{
    if (url.rfind("file://", 0) != 0 || url.size() <= 7)
        return nullptr;
    return std::shared_ptr<DocumentInteractionController>(new DocumentInteractionController(url));
}

bool DocumentInteractionController::PresentOptionsMenuFromRect(Rect rect, View&, bool)
{
    m_Presented = 1;
    m_Rect = rect;
    g_CurrentInteraction = shared_from_this();
    return true;
}

bool DocumentInteractionController::PresentPreview(bool)
{
    std::shared_ptr<DocumentInteractionDelegate> d = m_Delegate.lock();
    // A preview needs a live delegate that supplies a view controller; otherwise nothing changes,
    // and the previous controller stays current.
    if (!d || !d->ViewControllerForPreview(*this))
        return false;
    m_Presented = 2;
    g_CurrentInteraction = shared_from_this();
    return true;
}

DocumentInteractionController* DocumentInteractionController::Current()
{
    // The temporary reference ends here, so the caller gets a plain pointer that is valid only
    // while someone else owns the controller.
    return g_CurrentInteraction.lock().get();
}

void DocumentInteractionController::EndPreview()
{
    // The delegate may drop the last outside reference during its callback; this one keeps the
    // controller alive until the method returns.
    auto keep = shared_from_this();
    m_Presented = 0;
    if (auto d = m_Delegate.lock())
        d->DidEndPreview(*this);
}

void DocumentInteractionController::DismissOptionsMenu()
{
    auto keep = shared_from_this();
    // Cleared before the delegate is told, so the callback already sees the menu as gone.
    m_Presented = 0;
    if (auto d = m_Delegate.lock())
        d->DidDismissOptionsMenu(*this);
}

void DocumentInteractionController::DismissOpenInMenu()
{
    auto keep = shared_from_this();
    if (auto d = m_Delegate.lock())
        d->DidDismissOpenInMenu(*this);
}

} // namespace ak
