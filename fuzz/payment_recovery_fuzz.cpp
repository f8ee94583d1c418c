// Reads arbitrary bytes as the payment queue's recovery record: the readable transactions load and
// resume, the others are dropped; nothing escapes and nothing crashes.
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/payment/PaymentQueue.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

using namespace hxn::payment;

// Concrete service that the payment queue gets as its owner. Engine holds it by value, so it has
// to outlive the queue that keeps its address.
class Owner : public hxn::core::AsyncServiceBase
{
public:
    Owner() : AsyncServiceBase(false) {}
    // The thread stops here, while the object is still a whole Owner; once the base destructor
    // runs, this class's part is already gone.
    ~Owner() override { stopThread(); }
};

// Store whose purchase and finish calls do nothing, so whatever a resumed transaction asks of its
// provider ends here and no real store is reached.
class QuietProvider : public PaymentProvider
{
public:
    QuietProvider() : PaymentProvider(nullptr) {}
    std::string getName() const override { return "iOSStore"; }
    std::string startPurchase(const std::shared_ptr<PaymentTransaction>&) override { return {}; }
    void finishTransaction(const PaymentTransaction&) override {}
    bool isRestoreSupported() override { return false; }
    void initializeProducts() override {}
};

class Listener : public PaymentQueueListener
{
public:
    void onPaymentQueueStarted() override {}
    void onPaymentTransactionUpdated(const Purchase&) override {}
};

// The queue is built from the addresses of listener and owner, so both are declared before it:
// members are destroyed in reverse order.
struct Engine
{
    Engine()
    {
        char folder[] = "/tmp/fuzz-payment-recovery-XXXXXX";
        // mkdtemp replaces the X characters in place, hence the writable array. If it fails,
        // m_folder stays empty, the data root is left as it was and the destructor removes
        // nothing.
        if (::mkdtemp(folder))
        {
            m_folder = folder;
            io::setAppDataRoot(m_folder);
        }
        queue = std::make_shared<PaymentQueue>(&listener, std::make_shared<QuietProvider>(), &owner);
    }
    ~Engine()
    {
        // Members are destroyed only after this body ends, so without the reset the engine's
        // reference to the queue would outlast the folder.
        queue.reset();
        if (!m_folder.empty())
            std::filesystem::remove_all(m_folder);
    }
    std::string m_folder;
    Owner owner;
    Listener listener;
    std::shared_ptr<PaymentQueue> queue;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // Built by the first input that passes the size check and kept until exit, so later inputs
    // share its queue and folder.
    static Engine engine;
    util::JSON record;
    try
    {
        record = util::JSON::parse(std::string(reinterpret_cast<const char*>(data), size));
    }
    catch (const util::JSON::JSONException&)
    {
        // Text that is not JSON ends the run before the registry is touched. An exception of
        // another type is not caught and counts as a failure.
        return 0;
    }
    {
        // The block destroys the accessor before loadTransactions runs.
        util::RegistryAccessor accessor;
        accessor.registry()["com.tazel.payment"]["recovery"] = record;
    }
    engine.queue->loadTransactions();
    // Checked before the resume, on the states as loaded: 0 to 6 pass, while -1 or 7 aborts.
    for (const PaymentTransactionPtr& t : engine.queue->getTransactions())
        if (t->getStateId() < 0 || t->getStateId() > 6 || t->toJson().type() != util::JSON::Type::Object)
            std::abort();
    engine.queue->resumeTransactions();
    for (int i = 0; i < 3; ++i)
        lang::event::EventProcessor::updateDefault(0.0f);
    return 0;
}
