#include "platform/appkit/GestureRecognizers.h"

#include <algorithm>

namespace ak
{

namespace
{
// Never destroyed: views and recognizers kept in static storage detach theirs at exit, possibly after
// the registry's own destructor would have run.
std::vector<std::shared_ptr<TapGestureRecognizer>>& AttachedTapRecognizers()
{
    static auto* recognizers = new std::vector<std::shared_ptr<TapGestureRecognizer>>();
    return *recognizers;
}
} // namespace

std::shared_ptr<TapGestureRecognizer>
TapGestureRecognizer::Create(std::function<void(TapGestureRecognizer&)> action)
{
    return std::shared_ptr<TapGestureRecognizer>(new TapGestureRecognizer(std::move(action)));
}

void TapGestureRecognizer::Attach(const std::shared_ptr<TapGestureRecognizer>& recognizer, View& view)
{
    Detach(*recognizer);
    recognizer->m_View = &view;
    AttachedTapRecognizers().push_back(recognizer);
}

void TapGestureRecognizer::Detach(const TapGestureRecognizer& recognizer)
{
    auto& all = AttachedTapRecognizers();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& r) { return r.get() == &recognizer; }),
              all.end());
}

std::vector<std::shared_ptr<TapGestureRecognizer>> TapGestureRecognizer::RecognizersOf(const View& view)
{
    std::vector<std::shared_ptr<TapGestureRecognizer>> out;
    for (const auto& r : AttachedTapRecognizers())
        if (r->m_View == &view)
            out.push_back(r);
    return out;
}

void TapGestureRecognizer::RemoveAllFrom(const View& view)
{
    auto& all = AttachedTapRecognizers();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& r) { return r->m_View == &view; }),
              all.end());
}

int TapGestureRecognizer::Tap(View& view, int tapCount, int touches)
{
    int fired = 0;
    for (const auto& r : RecognizersOf(view))
    {
        if (!r->Matches(tapCount, touches))
            continue;
        if (auto other = r->m_MustFail.lock(); other && other->m_View && other->Matches(tapCount, touches))
            continue;
        ++fired;
        if (r->m_Action)
            r->m_Action(*r);
    }
    return fired;
}

} // namespace ak
