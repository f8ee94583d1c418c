#pragma once
// Tap recognizers attached to views. Headless: a test taps a view with a tap count; the view's recognizers
// of that many taps fire, and a recognizer that must wait for another to fail fires only when that other
// one does not match the tap.
#include "platform/appkit/UIKit.h"

#include <functional>
#include <memory>
#include <vector>

namespace ak
{

class TapGestureRecognizer : public std::enable_shared_from_this<TapGestureRecognizer>
{
public:
    static std::shared_ptr<TapGestureRecognizer> Create(std::function<void(TapGestureRecognizer&)> action);

    int numberOfTapsRequired = 1;
    int numberOfTouchesRequired = 1;
    // Fires only when the other recognizer does not recognise the same tap.
    void RequireToFail(const std::shared_ptr<TapGestureRecognizer>& other) { m_MustFail = other; }
    View* AttachedView() const { return m_View; }

    // Attaches to a view, which keeps the recognizer until it is detached, the view's recognizers are
    // removed or the view is destroyed; a recognizer is attached to one view at a time.
    static void Attach(const std::shared_ptr<TapGestureRecognizer>& recognizer, View& view);
    static void Detach(const TapGestureRecognizer& recognizer);
    static std::vector<std::shared_ptr<TapGestureRecognizer>> RecognizersOf(const View& view);
    static void RemoveAllFrom(View& view);

    // Test hook: the user taps the view; answers the number of recognizers that fired.
    static int Tap(View& view, int tapCount, int touches = 1);

private:
    explicit TapGestureRecognizer(std::function<void(TapGestureRecognizer&)> action)
        : m_Action(std::move(action))
    {
    }
    bool Matches(int taps, int touches) const
    {
        return taps == numberOfTapsRequired && touches == numberOfTouchesRequired;
    }

    std::function<void(TapGestureRecognizer&)> m_Action;
    std::weak_ptr<TapGestureRecognizer> m_MustFail;
    View* m_View = nullptr;
};

} // namespace ak
