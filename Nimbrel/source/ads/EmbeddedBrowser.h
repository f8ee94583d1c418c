#pragma once
// The in-app browser that embeddable ad links open in. Here it keeps the address it was asked to load;
// the hidden callback runs when the browser has gone from the screen.
#include "Vortel/modules/lang/Object.h"

#include <functional>
#include <string>

namespace hxn::ads
{

class EmbeddedBrowser : public lang::Object
{
public:
    explicit EmbeddedBrowser(std::function<void()> onHidden);
    ~EmbeddedBrowser() override;

    void load(const std::string& address);
    const std::string& getUrl() const { return m_url; }
    // The browser has gone from the screen: runs the hidden callback.
    void notifyHidden();

private:
    std::function<void()> m_onHidden;
    std::string m_url;
};

} // namespace hxn::ads
