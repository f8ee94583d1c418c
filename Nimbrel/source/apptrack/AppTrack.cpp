/*
 * Passes game events, sales and store purchases on to an attribution adapter made from a
 * mutex-guarded table of factories. An AppTrack owns an AppTrackSdk, which makes its adapter the
 * first time load or isEnabledByDefault finds a class; until then events and sales are dropped.
 * The constructor either loads at once or waits for an answer from a Configuration that living
 * bridges share. Purchases take another path: a single listener hands them to the SDKs in a
 * process-wide set, which setSaleToken enters and the destructor leaves.
 */
#include "Nimbrel/source/apptrack/AppTrack.h"

#include "Nimbrel/source/core/Configuration.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"

#include <mutex>
#include <set>

namespace hxn
{

namespace
{
const char* const kTag = "AppTrack";

struct AdapterClasses
{
    std::mutex mutex;
    std::map<std::string, AppTrackAdapterFactory> factories;
};
AdapterClasses& adapterClasses()
{
    // Made on first use, so a class can be registered from another file's static initialiser
    // whatever the order of initialisation.
    static AdapterClasses classes;
    return classes;
}

// Held weakly: the configuration lives as long as some bridge owns it, and the next bridge after
// that makes a new one.
std::weak_ptr<Configuration>& sharedConfiguration()
{
    static std::weak_ptr<Configuration> configuration;
    return configuration;
}
} // namespace

AppTrackAdapter::~AppTrackAdapter() = default;

// A second registration under the same name replaces the first. SDKs that already made their
// adapter keep it.
void registerAppTrackAdapterClass(const std::string& className, AppTrackAdapterFactory factory)
{
    AdapterClasses& c = adapterClasses();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.factories[className] = std::move(factory);
}

void unregisterAppTrackAdapterClass(const std::string& className)
{
    AdapterClasses& c = adapterClasses();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.factories.erase(className);
}

std::shared_ptr<AppTrackAdapter> makeAppTrackAdapter(const std::string& className)
{
    // The factory is copied under the lock and called after it is released, so a factory may use
    // this registry itself without deadlocking on the mutex.
    AppTrackAdapterFactory factory;
    {
        AdapterClasses& c = adapterClasses();
        std::lock_guard<std::mutex> lock(c.mutex);
        auto found = c.factories.find(className);
        if (found == c.factories.end())
            return nullptr;
        factory = found->second;
    }
    return factory ? factory() : nullptr;
}

const lang::event::Event<PurchaseTrackingSignature>& purchaseTrackingEvent()
{
    static const lang::event::Event<PurchaseTrackingSignature> event;
    return event;
}

// ---- AppTrackSdk

struct AppTrackSdk::Impl
{
    std::shared_ptr<AppTrackAdapter> adapter;
    std::optional<std::string> saleToken;

    // The name "Rec" looks up the class "RecSdk". A failed lookup is not remembered, so a class
    // registered later is still found; once an adapter exists, the name is no longer looked at.
    bool ensureAdapter(const std::string& name)
    {
        if (!adapter)
            adapter = makeAppTrackAdapter(name + "Sdk");
        return adapter != nullptr;
    }
};

namespace
{
// Plain pointers that own nothing. They stay valid because the SDK's destructor takes its own out.
std::set<AppTrackSdk::Impl*>& purchaseTracking()
{
    static std::set<AppTrackSdk::Impl*> set;
    return set;
}

void onPurchase(std::string amount, std::string currency, long, std::vector<uint8_t> receipt,
                std::string transactionId)
{
    // A copy of the set: an adapter may end its own bridge.
    const std::set<AppTrackSdk::Impl*> enrolled = purchaseTracking();
    // An adapter call may destroy another SDK of the copied set. The live set is therefore asked
    // first, and only then is the pointer followed.
    for (AppTrackSdk::Impl* impl : enrolled)
        if (purchaseTracking().count(impl) && impl->adapter)
            impl->adapter->saleWithReceipt(impl->saleToken.value_or(std::string()), amount, currency, receipt,
                                           transactionId);
}

// The local static is set up once, so however many SDKs are constructed, a purchase is heard by
// one listener.
void installPurchaseListener()
{
    // Made after the default processor, so it goes before the processor at exit; kept until then.
    static const lang::Ptr<lang::event::Link> link = lang::event::EventProcessor::getDefault().doListen(
        purchaseTrackingEvent(), std::function<PurchaseTrackingSignature>(&onPurchase), true);
    (void)link;
}
} // namespace

AppTrackSdk::AppTrackSdk() : m_impl(std::make_unique<Impl>())
{
    installPurchaseListener();
}

AppTrackSdk::~AppTrackSdk()
{
    // Leaves the set while m_impl still exists, so the listener cannot meet a freed pointer.
    purchaseTracking().erase(m_impl.get());
}

bool AppTrackSdk::isEnabledByDefault(const std::string& name)
{
    if (!m_impl->ensureAdapter(name))
        return false;
    return m_impl->adapter->isEnabledByDefault();
}

void AppTrackSdk::load(const std::string& name, const std::string& appToken, const std::string& publisherId,
                       bool debug)
{
    if (!m_impl->ensureAdapter(name))
        return;
    m_impl->adapter->load(appToken, publisherId, debug);
}

void AppTrackSdk::event(const std::string& token)
{
    if (m_impl->adapter)
        m_impl->adapter->event(token);
}

void AppTrackSdk::sale(const std::string& amount, const std::string& currency)
{
    if (m_impl->adapter)
        m_impl->adapter->sale(m_impl->saleToken.value_or(std::string()), amount, currency);
}

void AppTrackSdk::setSaleToken(const std::string& token)
{
    // A repeated call replaces the token, while the set keeps the SDK enrolled just once.
    m_impl->saleToken = token;
    purchaseTracking().insert(m_impl.get());
}

size_t AppTrackSdk::purchaseTrackingCount()
{
    return purchaseTracking().size();
}

// ---- AppTrack

struct AppTrack::Impl
{
    AppTrackSdk sdk;
    EventTokens tokens;
    std::shared_ptr<Configuration> configuration;
    // The configuration's answers reach the bridge only while it lives.
    std::shared_ptr<Impl*> liveness = std::make_shared<Impl*>(this);
};

AppTrack::AppTrack(std::shared_ptr<IdentitySessionBase> session, const Params& params, bool debug)
    : m_impl(std::make_unique<Impl>())
{
    if (params.name == "Adjust")
    {
        m_impl->sdk.load(params.name, params.appToken, params.publisherId, debug);
        return;
    }
    if (!m_impl->configuration)
    {
        // While another bridge keeps the shared configuration alive, this one joins it and its own
        // session goes unused.
        m_impl->configuration = sharedConfiguration().lock();
        if (!m_impl->configuration)
        {
            m_impl->configuration = std::make_shared<Configuration>(std::move(session));
            sharedConfiguration() = m_impl->configuration;
        }
    }
    // The answer may come after the bridge is gone. The callback holds only this weak pointer, so
    // lock() then gives null and nothing of the bridge is touched.
    const std::weak_ptr<Impl*> bridge = m_impl->liveness;
    m_impl->configuration->fetch(
        params.name + "Enabled",
        [bridge, params, debug](const std::string&, const std::string& value)
        {
            const std::shared_ptr<Impl*> live = bridge.lock();
            if (!live)
                return;
            Impl* impl = *live;
            // Only the exact word that contradicts the adapter's default changes the outcome. An
            // adapter that is on by default stays on for "yes" and goes off for "false"; one that
            // is off stays off for "TRUE" and goes on for "true". Without an adapter the default
            // is false.
            const bool enabled =
                impl->sdk.isEnabledByDefault(params.name) ? value != "false" : value == "true";
            if (enabled)
                impl->sdk.load(params.name, params.appToken, params.publisherId, debug);
            else
                LANG_LOG(kTag, lang::log::ERROR, "Ignoring %s SDK as configured by session configuration",
                         params.name.c_str());
        },
        [params](const std::string& message)
        {
            LANG_LOG(kTag, lang::log::ERROR, "Fetching configuration failed for %s. Error Message: %s ",
                     params.name.c_str(), message.c_str());
        });
}

AppTrack::~AppTrack()
{
    m_impl->configuration.reset();
    m_impl->tokens.clear();
}

void AppTrack::trackEvent(Event event)
{
    auto found = m_impl->tokens.find(event);
    if (found != m_impl->tokens.end())
        m_impl->sdk.event(found->second);
}

void AppTrack::trackEventToken(const std::string& token)
{
    m_impl->sdk.event(token);
}

void AppTrack::trackSale(const std::string& amount, const std::string& currency)
{
    m_impl->sdk.sale(amount, currency);
}

void AppTrack::setEventTokens(const EventTokens& tokens)
{
    m_impl->tokens = tokens;
    // A token for event 0 also enrols the bridge for purchases. A later map without event 0 leaves
    // the earlier sale token and the enrolment in place.
    auto sale = m_impl->tokens.find(0);
    if (sale != m_impl->tokens.end())
        m_impl->sdk.setSaleToken(sale->second);
}

} // namespace hxn
