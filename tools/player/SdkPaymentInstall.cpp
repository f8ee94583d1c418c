// The player's installation of the SDK's payment service: the factory over the bundle's catalog text
// assets, the store of this machine stocked from the catalog, and the SDK's folders.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "Nimbrel/source/payment/Payment.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/util/Json.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Resources.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/appkit/Facts.h"
#include "platform/runtime/lib/Text.h"
#include "platform/store/Payments.h"
#include "tools/player/SdkPayment.h"

namespace sdk_payment_install
{
// The file of the vouchers not consumed yet, in the player's documents folder.
constexpr const char* kWalletFileName = "torvo.payment.wallet";
constexpr const char* kStoreLocale = "en_US";

// The catalog's products as the store on this machine sells them: the store's identifier, the reference
// price and the reference name. A text that is not a catalog stocks nothing.
std::vector<store::StoreProduct> StoreStock(const std::string& catalogJson)
{
    std::vector<store::StoreProduct> stock;
    try
    {
        const util::JSON root = util::JSON::parse(catalogJson);
        const util::JSON* list = root.tryGetArray("products");
        if (list == nullptr)
            return stock;
        for (const util::JSON& entry : list->getArray())
        {
            const util::JSON* id = entry.tryGetString("storeProductId");
            if (id == nullptr)
                id = entry.tryGetString("productId");
            if (id == nullptr)
                continue;
            store::StoreProduct product;
            product.productIdentifier = id->getString();
            char price[32];
            const util::JSON* reference = entry.tryGet<util::JSON::Type::Number>("referencePrice");
            std::snprintf(price, sizeof price, "%.2f", reference != nullptr ? reference->getDouble() : 0.0);
            product.price = price;
            product.priceLocale = kStoreLocale;
            const util::JSON* name = entry.tryGetString("referenceName");
            product.localizedTitle = name != nullptr ? name->getString() : id->getString();
            product.localizedDescription = product.localizedTitle;
            stock.push_back(std::move(product));
        }
    }
    catch (const std::exception&)
    {
        stock.clear();
    }
    return stock;
}

std::string DocumentsFolder()
{
    return ak::SearchPathForDirectory(ak::SearchPathDirectory::Documents);
}

// The catalogs already reported missing (each once).
std::set<std::string>& ReportedMissing()
{
    static std::set<std::string> reported;
    return reported;
}

// Starts the SDK's online payment service (the code service) once there is a session; the services
// manager keeps it (asked again at each pump until then, which costs a check of the session).
void StartCodeService(const std::string& provider, const std::string& catalog)
{
    // Offline (no services server named) the code service has no server to answer it: codes are not
    // available, as without a session.
    if (OnlineServicesManager::get_SdkPayment() != nullptr || OnlineServicesManager::get_IsOffline())
        return;
    const int32_t started = OnlineServicesManager::InitializePayment(
        provider, catalog, [](const std::string&) { std::printf("payment: code service ready\n"); },
        [](int32_t code, const std::string& message)
        { std::printf("payment: the code service did not start: %d %s\n", code, message.c_str()); },
        // Its purchases are the local service's: the code service's status changes are not followed.
        [](const std::string&) {});
    if (started == hxn::Payment::kStarted)
        std::printf("payment: code service starting\n");
    else if (started != OnlineServicesManager::kPaymentNoSession)
        std::printf("payment: the code service did not start: %d\n", started);
}

game::Payment* MakePayment(const std::string& provider, const std::string& catalog)
{
    auto* asset = TorvoEngine::Resources::Load<TorvoEngine::TextAsset>(rt::StringNew(catalog.c_str()));
    if (!TorvoEngine::Object::op_Implicit(asset))
    {
        if (ReportedMissing().insert(catalog).second)
            std::printf("payment: no catalog %s\n", catalog.c_str());
        return nullptr;
    }
    const std::string text = rt::StringToUtf8(asset->get_text());
    try
    {
        store::StoreStandIn::SetProducts(StoreStock(text));
        const std::string folder = DocumentsFolder();
        auto* payment =
            new SdkPayment(text, provider, folder.empty() ? std::string() : folder + "/" + kWalletFileName);
        // Reward codes go to the SDK's online payment service of the services' session, started once there
        // is a session (the services may open it after this payment object is made); without one codes are
        // not available.
        payment->setPumpHook([provider, catalog] { StartCodeService(provider, catalog); });
        payment->setCodeService([] { return OnlineServicesManager::get_SdkPayment(); });
        payment->setOffline([] { return OnlineServicesManager::get_IsOffline(); });
        return payment;
    }
    catch (const std::exception& e)
    {
        std::printf("payment: catalog %s refused: %s\n", catalog.c_str(), e.what());
        return nullptr;
    }
}
} // namespace sdk_payment_install

using namespace sdk_payment_install;

void InstallPayment()
{
    // The SDK's records (the payment queue's unfinished purchases, the product cache) go to the player's
    // documents folder, not to the folder the player was started in.
    const std::string documents = DocumentsFolder();
    if (!documents.empty())
    {
        std::error_code code;
        std::filesystem::create_directories(documents, code);
        io::setAppDataRoot(documents);
    }
    // The store on this machine keeps its unfinished transactions in the library folder.
    const std::string library = ak::SearchPathForDirectory(ak::SearchPathDirectory::Library);
    if (!library.empty())
    {
        std::error_code code;
        std::filesystem::create_directories(library, code);
    }
    game::SetPaymentFactory(&MakePayment);
}

void UninstallPayment()
{
    OnlineServicesManager::DropPayment();
    game::SetPaymentFactory(nullptr);
}
