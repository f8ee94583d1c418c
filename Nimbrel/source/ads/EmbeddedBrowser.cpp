#include "Nimbrel/source/ads/EmbeddedBrowser.h"

namespace hxn::ads
{

EmbeddedBrowser::EmbeddedBrowser(std::function<void()> onHidden) : m_onHidden(std::move(onHidden)) {}

EmbeddedBrowser::~EmbeddedBrowser() = default;

void EmbeddedBrowser::load(const std::string& address)
{
    m_url = address;
}

void EmbeddedBrowser::notifyHidden()
{
    const std::function<void()> onHidden = m_onHidden;
    if (onHidden)
        onHidden();
}

} // namespace hxn::ads
