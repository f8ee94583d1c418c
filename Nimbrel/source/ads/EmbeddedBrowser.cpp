#include "Nimbrel/source/ads/EmbeddedBrowser.h"

#include "Nimbrel/source/ads/platform/BrowserController.h"

namespace hxn::ads
{

EmbeddedBrowser::EmbeddedBrowser(std::function<void()> onHidden)
    : m_controller(CRVBrowserController::initWithCallback(std::move(onHidden)))
{
}

EmbeddedBrowser::~EmbeddedBrowser()
{
    m_controller->release();
}

void EmbeddedBrowser::load(const std::string& address)
{
    m_controller->load(address);
}

void EmbeddedBrowser::present()
{
    m_controller->present();
}

const std::string& EmbeddedBrowser::getUrl() const
{
    return m_controller->url();
}

} // namespace hxn::ads
