/*
 * Queues scripted load answers on the main run loop and drops those whose owner has expired when
 * the delay ends.
 */
#include "platform/ads/NetworkScript.h"

#include "platform/appkit/Foundation.h"

namespace ads
{

void DeliverLater(double delaySeconds, std::weak_ptr<void> owner, std::function<void()> fn)
{
    ak::RunLoop::Main().PerformAfter(delaySeconds,
                                     [owner = std::move(owner), fn = std::move(fn)]
                                     {
                                         if (owner.lock())
                                             fn();
                                     });
}

void AnswerAsScripted(const LoadOutcome& outcome, std::weak_ptr<void> owner,
                      std::function<void(bool, int)> answer)
{
    if (outcome.kind == LoadOutcome::Never)
        return;
    // The outcome is captured by copy because callers pass the temporary returned by Next(), which
    // is gone long before the answer runs.
    DeliverLater(outcome.delaySeconds, std::move(owner),
                 [outcome, answer = std::move(answer)]
                 { answer(outcome.kind == LoadOutcome::Fill, outcome.code); });
}

} // namespace ads
