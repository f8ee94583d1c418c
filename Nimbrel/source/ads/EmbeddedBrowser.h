#pragma once
// The in-app browser that embeddable ad links open in: the portable handle of the platform's browser
// controller. The hidden callback runs when the browser has gone from the screen.
#include "Vortel/modules/lang/Object.h"

#include <functional>
#include <memory>
#include <string>

namespace hxn::ads
{

class CRVBrowserController;

class EmbeddedBrowser : public lang::Object
{
public:
    explicit EmbeddedBrowser(std::function<void()> onHidden);
    ~EmbeddedBrowser() override;

    void load(const std::string& address);
    void present();
    const std::string& getUrl() const;
    CRVBrowserController& controller() const { return *m_controller; }

private:
    std::shared_ptr<CRVBrowserController> m_controller;
};

} // namespace hxn::ads
