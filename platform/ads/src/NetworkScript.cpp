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

} // namespace ads
