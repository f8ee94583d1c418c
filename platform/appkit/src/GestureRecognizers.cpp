/*
 * Links tap recognizers to views and fires their actions. The link has two sides that must agree:
 * the view's list shares ownership of the recognizer, and the recognizer holds a plain pointer
 * back to the view, cleared when it leaves the list.
 */
#include "platform/appkit/GestureRecognizers.h"

namespace ak
{

std::shared_ptr<TapGestureRecognizer>
TapGestureRecognizer::Create(std::function<void(TapGestureRecognizer&)> action)
{
    return std::shared_ptr<TapGestureRecognizer>(new TapGestureRecognizer(std::move(action)));
}

void TapGestureRecognizer::Attach(const std::shared_ptr<TapGestureRecognizer>& recognizer, View& view)
{
    // A recognizer belongs to one view at a time. Attaching it again to the same view moves it to
    // the end of the list, so it fires last.
    Detach(*recognizer);
    recognizer->m_View = &view;
    view.m_TapRecognizers.push_back(recognizer);
}

void TapGestureRecognizer::Detach(const TapGestureRecognizer& recognizer)
{
    View* view = recognizer.m_View;
    if (view == nullptr)
        return;
    // The view's list may hold the last reference: the recognizer is released once it is unlinked.
    std::shared_ptr<TapGestureRecognizer> keep;
    auto& all = view->m_TapRecognizers;
    for (auto it = all.begin(); it != all.end(); ++it)
        if (it->get() == &recognizer)
        {
            keep = std::move(*it);
            all.erase(it);
            break;
        }
    if (keep)
        keep->m_View = nullptr;
}

std::vector<std::shared_ptr<TapGestureRecognizer>> TapGestureRecognizer::RecognizersOf(const View& view)
{
    return view.m_TapRecognizers;
}

void TapGestureRecognizer::RemoveAllFrom(View& view)
{
    // Taken out first: releasing a recognizer may run its action's destructors, which may touch the view.
    std::vector<std::shared_ptr<TapGestureRecognizer>> removed;
    removed.swap(view.m_TapRecognizers);
    for (const auto& r : removed)
        r->m_View = nullptr;
}

int TapGestureRecognizer::Tap(View& view, int tapCount, int touches)
{
    int fired = 0;
    // Walks a copy of the list, so an action may attach or detach recognizers. One detached by an
    // earlier action still gets its turn in this tap.
    for (const auto& r : RecognizersOf(view))
    {
        if (!r->Matches(tapCount, touches))
            continue;
        // The other recognizer blocks this one only while it is alive, attached to some view and
        // matches the same tap.
        if (auto other = r->m_MustFail.lock(); other && other->m_View && other->Matches(tapCount, touches))
            continue;
        ++fired;
        if (r->m_Action)
            r->m_Action(*r);
    }
    return fired;
}

} // namespace ak
