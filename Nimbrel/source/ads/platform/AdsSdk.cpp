/*
 * Loads an ad-network adapter by key and relays calls to it and reports from it. Each load
 * discards the current adapter, asks the registry for a factory, attaches the delegate and passes
 * on the parsed configuration. Calls made while there is no adapter do nothing, apart from load,
 * which reports not ready. Because a report may make the listener drop the handle, calls into the
 * adapter run on a local shared pointer.
 */
#include "Nimbrel/source/ads/platform/AdsSdk.h"

#include "Nimbrel/source/ads/platform/AdsSdkRegistry.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/Json.h"

#include <exception>
#include <stdexcept>

namespace hxn::ads
{

// Turns the adapter's reports into listener calls with the handle as first argument; drops them while
// no listener is set.
class AdsSdkDelegate : public AdsSdkInterfaceDelegate
{
public:
    explicit AdsSdkDelegate(AdsSdk* iface) : m_iface(iface) {}
    void setListener(AdsSdk::Listener* listener) { m_listener = listener; }

    void onAdReady(bool ready) override
    {
        if (m_listener)
            m_listener->onAdReady(m_iface, ready);
    }
    void onAdShown() override
    {
        if (m_listener)
            m_listener->onAdShown(m_iface);
    }
    void onAdHidden(bool completed) override
    {
        if (m_listener)
            m_listener->onAdHidden(m_iface, completed);
    }
    void onClick() override
    {
        if (m_listener)
            m_listener->onClick(m_iface);
    }
    void onAdSizeChanged(int width, int height) override
    {
        if (m_listener)
            m_listener->onAdSizeChanged(m_iface, width, height);
    }
    void onCachingRequest(const std::string& url, const std::string& extension) override
    {
        if (m_listener)
            m_listener->onCachingRequest(m_iface, url, extension);
    }
    void onUrlOpenRequest(const std::string& url) override
    {
        if (m_listener)
            m_listener->onUrlOpenRequest(m_iface, url);
    }

private:
    AdsSdk* m_iface;
    AdsSdk::Listener* m_listener = nullptr;
};

class AdsSdk::Impl : public lang::Object
{
public:
    Impl(AdsSdk* iface, AdType type) : delegate(iface), adType(type) {}
    // Members are destroyed in reverse order, the delegate before the adapter, so the adapter has
    // to be detached here while the delegate still exists.
    ~Impl() override { releaseAdapter(); }

    void releaseAdapter()
    {
        if (!adapter)
            return;
        // Detached first, so that nothing the adapter does while it goes reaches the listener.
        std::shared_ptr<AdsSdkInterface> old = std::move(adapter);
        // The member is emptied before the outside call, so a call back into the handle finds no
        // adapter, while the local pointer keeps the object alive until it is detached.
        adapter.reset();
        old->setDelegate(nullptr);
    }

    // Replaces the adapter by the registry's for the key, which may be none.
    void createSdk(const std::string& sdkName)
    {
        // The old adapter goes even when the new key finds nothing. A key "Abc" is looked up as
        // "AbcSdk", and a factory may still return none for the ad type; load treats both cases
        // alike.
        releaseAdapter();
        if (AdsSdkFactory factory = AdsSdkRegistry::find(sdkName + "Sdk"))
            adapter = factory(adType);
    }

    std::shared_ptr<AdsSdkInterface> adapter;
    AdsSdkDelegate delegate;
    AdType adType;
};

AdsSdk::AdsSdk(AdType type) : m_impl(new Impl(this, type)) {}

AdsSdk::~AdsSdk() = default;

void AdsSdk::setListener(Listener* listener)
{
    // Null is accepted and silences all reports.
    m_impl->delegate.setListener(listener);
}

void AdsSdk::load(const std::string& sdkName, const std::string& configText)
{
    m_impl->createSdk(sdkName);
    if (!m_impl->adapter)
    {
        // Sent through the delegate, which copes with a missing listener. Nothing may touch the
        // handle after this report, as the listener may have dropped it.
        m_impl->delegate.onAdReady(false);
        return;
    }
    // The adapter may report inside its load and the listener may drop this handle: keep the adapter.
    std::shared_ptr<AdsSdkInterface> adapter = m_impl->adapter;
    // Attached before load, or a report made inside load would be lost.
    adapter->setDelegate(&m_impl->delegate);
    // A configuration that fails to parse does not stop the load; the adapter then gets whatever
    // entries were built, possibly none.
    adapter->load(jsonToDictionary(configText));
}

void AdsSdk::poke()
{
    // The copy keeps the adapter alive if the call leads back to a new load or to the end of this
    // handle.
    if (std::shared_ptr<AdsSdkInterface> adapter = m_impl->adapter)
        adapter->poke();
}

void AdsSdk::present()
{
    if (std::shared_ptr<AdsSdkInterface> adapter = m_impl->adapter)
        adapter->present();
}

void AdsSdk::dismiss()
{
    if (std::shared_ptr<AdsSdkInterface> adapter = m_impl->adapter)
        adapter->dismiss();
}

void AdsSdk::setCachingResult(const std::string& path, bool success)
{
    std::shared_ptr<AdsSdkInterface> adapter = m_impl->adapter;
    if (adapter && adapter->implementsSetCachingResult())
        adapter->setCachingResult(path, success);
}

bool AdsSdk::hasAdapter() const
{
    return m_impl->adapter != nullptr;
}

AdsSdkDictionary AdsSdk::jsonToDictionary(const std::string& configText)
{
    AdsSdkDictionary dictionary;
    try
    {
        // Checked before parsing, so oversized text costs no parse: 65536 bytes pass, 65537 give
        // an empty dictionary.
        if (configText.size() > kConfigLimit)
            throw std::length_error("configuration above " + std::to_string(kConfigLimit) + " bytes");
        const util::JSON config = util::JSON::parse(configText);
        // For example, {"zone":"a","test":true} gives zone the text a, without quotes, and test
        // the text true.
        for (const auto& [key, value] : config.getObject())
            dictionary[key] =
                value.type() == util::JSON::Type::String ? value.getString() : value.toString(false);
    }
    catch (const std::exception& e)
    {
        LANG_LOG("Ads/AdsSdk", lang::log::ERROR, "Failed to parse SDK config: %s", e.what());
    }
    return dictionary;
}

} // namespace hxn::ads
