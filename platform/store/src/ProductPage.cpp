#include "platform/store/ProductPage.h"
#include "platform/appkit/Foundation.h"

#include <atomic>

namespace store
{

namespace
{
std::atomic<bool> g_Reachable{true};
}

std::shared_ptr<ProductViewController> ProductViewController::Create()
{
    return std::shared_ptr<ProductViewController>(new ProductViewController());
}

void ProductViewController::SetStoreReachable(bool reachable)
{
    g_Reachable = reachable;
}

void ProductViewController::LoadProduct(const std::string& productId, std::function<void(bool)> completion)
{
    m_ProductId = productId;
    const bool ok = g_Reachable.load() && !productId.empty();
    ak::RunLoop::Main().PerformAfter(0,
                                     [completion = std::move(completion), ok]
                                     {
                                         if (completion)
                                             completion(ok);
                                     });
}

void ProductViewController::Finish()
{
    auto keep = shared_from_this();
    if (auto d = m_Delegate.lock())
        d->ProductViewControllerDidFinish(*this);
}

} // namespace store
