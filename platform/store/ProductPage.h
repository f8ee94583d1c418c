#pragma once
// platform/store: the store's product page, headless. A page loads a product by id (tests make the store
// unreachable), is presented modally, and tells its delegate when the user closes it.
#include "platform/appkit/UIKit.h"

#include <functional>
#include <memory>
#include <string>

namespace store
{

class ProductViewController;

class ProductViewControllerDelegate
{
public:
    virtual ~ProductViewControllerDelegate() = default;
    virtual void ProductViewControllerDidFinish(ProductViewController& controller) = 0;
};

class ProductViewController : public ak::ViewController
{
public:
    static std::shared_ptr<ProductViewController> Create();
    // Not retained.
    void SetDelegate(const std::shared_ptr<ProductViewControllerDelegate>& d) { m_Delegate = d; }
    // Loads the product page on a later turn of the main run loop; the completion tells whether the store
    // answered.
    void LoadProduct(const std::string& productId, std::function<void(bool loaded)> completion);
    const std::string& ProductId() const { return m_ProductId; }

    // Test hooks: the store cannot be reached (every later load fails); the user closes the page.
    static void SetStoreReachable(bool reachable);
    void Finish();

private:
    ProductViewController() = default;
    std::weak_ptr<ProductViewControllerDelegate> m_Delegate;
    std::string m_ProductId;
};

} // namespace store
