/*
 * Turns the game's payment calls into calls on the SDK's payment object and keeps the list of
 * vouchers that the game later consumes. Purchases from a buy, a restore or the store itself, and
 * redeemed codes, all end in AddVoucher, which writes the list to disk as soon as it changes.
 * Answers made here wait in a queue that pump empties after it has run the SDK's own update, so
 * the game must keep calling pump to hear anything from that queue. Callbacks given to the SDK
 * that use this object first test a weak token, which the destructor clears.
 */
#include "tools/player/SdkPayment.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "Nimbrel/source/catalog/Product.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/payment/Payment.h"
#include "Nimbrel/source/payment/PaymentInfo.h"
#include "Nimbrel/source/payment/TransactionStatus.h"
#include "Vortel/modules/util/Json.h"

namespace sdk_payment
{
// The first product with the id wins; null means the catalog has none. The pointer leads into the
// service's product list, so callers use it at once and don't store it.
const hxn::Payment::Product* FindProduct(const hxn::Payment& service, const std::string& productId)
{
    for (const hxn::Payment::Product& product : service.getProducts())
        if (product.getProductId() == productId)
            return &product;
    return nullptr;
}

// The store's own price comes first, and the catalog's reference price stands in when that text is
// empty or doesn't begin with a number.
double PriceOf(const hxn::Payment::Product& product)
{
    const std::string& text = product.getUnformattedPrice();
    if (!text.empty())
    {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // strtod leaves end at the start of the text when it reads no number, which tells a failed
        // read from a real price of 0. "0.99" moves end and gives 0.99; "n/a" doesn't, so the
        // reference price is returned.
        if (end != text.c_str())
            return value;
    }
    return product.getReferencePrice();
}

} // namespace sdk_payment

using namespace sdk_payment;

// The saved vouchers are loaded and the receipt check is set before initialize can be called, so a
// purchase the store resumes meets both. A resumed purchase whose voucher is already in the file
// is then recognised by its id.
SdkPayment::SdkPayment(const std::string& catalogJson, const std::string& provider, std::string walletFile)
    : m_service(std::make_unique<hxn::Payment>(catalogJson, provider)), m_walletFile(std::move(walletFile))
{
    LoadWallet();
    std::weak_ptr<int> alive = m_alive;
    m_service->setReceiptCheck(
        [alive, this](const std::string& receipt, const std::string& storeProductId,
                      const std::string& storeTransactionId, hxn::Payment::ReceiptCallback done)
        {
            if (alive.expired())
                return;
            // The verdict travels as a plain int because the header only forward-declares
            // hxn::Payment and can't name its nested enum; it's cast back here for the SDK.
            CheckReceipt(receipt, storeProductId, storeTransactionId,
                         [done](int verdict) { done(hxn::Payment::ReceiptVerdict(verdict), std::string()); });
        });
}

void SdkPayment::CheckReceipt(const std::string& receipt, const std::string& storeProductId,
                              const std::string& storeTransactionId, std::function<void(int verdict)> done)
{
    // Offline, and online while there is no session or the services cannot be reached, the game plays
    // offline: the store's purchase is taken as the store reported it. A services server that answers
    // decides; one that answers with a fault (a 5xx) leaves the purchase waiting, checked again.
    hxn::Payment* online = m_offline && !m_offline() && m_codeService ? m_codeService() : nullptr;
    // Takes copies and not this, so it needs no token test of its own. Only the unreachable
    // verdict is changed on the way; a refusal or an unfinished check is logged and passed on as
    // it is.
    const auto answered = [done, storeTransactionId](hxn::Payment::ReceiptVerdict verdict, const std::string& reason)
    {
        if (verdict == hxn::Payment::RECEIPT_UNREACHABLE)
        {
            std::printf("payment: the services are out of reach: the store purchase %s is taken as reported\n",
                        storeTransactionId.c_str());
            verdict = hxn::Payment::RECEIPT_VERIFIED;
        }
        else if (verdict != hxn::Payment::RECEIPT_VERIFIED)
            std::printf("payment: the store purchase %s was %s: %s\n", storeTransactionId.c_str(),
                        verdict == hxn::Payment::RECEIPT_REFUSED ? "refused" : "not checked", reason.c_str());
        done(verdict);
    };
    // done must be called here when no check was started, since answered won't be there to call
    // it.
    if (online == nullptr ||
        online->verifyReceipt(receipt, storeProductId, storeTransactionId, answered) != hxn::Payment::kStarted)
        done(hxn::Payment::RECEIPT_VERIFIED);
}

// The token goes first, so a callback the service makes while it's being destroyed finds it
// expired and leaves the object alone. The destructor is defined in this file because deleting
// hxn::Payment needs its full type.
SdkPayment::~SdkPayment()
{
    m_alive.reset();
    m_service.reset();
}

int32_t SdkPayment::initialize(TextCallback success, ErrorCallback error, TextCallback purchaseListener)
{
    // Stored before the service starts, so a purchase reported during initialize already has its
    // listener.
    m_purchaseListener = std::move(purchaseListener);
    std::weak_ptr<int> alive = m_alive;
    return m_service->initialize(
        [alive, success](const std::string& provider)
        {
            if (!alive.expired() && success)
                success(provider);
        },
        [alive, error](hxn::Payment::ErrorCode code, const std::string& message)
        {
            if (!alive.expired() && error)
                error(static_cast<int32_t>(code), message);
        },
        // Purchases the store completes outside a buy (resumed after a restart, restored).
        [alive, this](const hxn::Payment::Info& info)
        {
            if (alive.expired())
                return;
            // Other states, such as a purchase still under way or failed, must not produce a
            // voucher.
            const int32_t status = info.getStatus();
            if (status != hxn::payment::PURCHASE_SUCCEEDED && status != hxn::payment::PURCHASE_RESTORED)
                return;
            // The voucher is added before the listener runs, so a listener that reads the vouchers
            // finds the new one.
            AddVoucher(info.getTransactionId(), info.getProductId());
            if (m_purchaseListener)
                m_purchaseListener(info.getProductId());
        });
}

int32_t SdkPayment::getStatus() const
{
    return m_service->getStatus();
}

std::string SdkPayment::getProviderName() const
{
    return m_service->getProviderName();
}

// The first product answers for the whole catalog; an empty catalog means nothing can be bought.
bool SdkPayment::canBuy() const
{
    const hxn::Payment::ProductList& products = m_service->getProducts();
    return !products.empty() && m_service->canBuy(products.front());
}

std::vector<game::PaymentProduct> SdkPayment::getProducts() const
{
    std::vector<game::PaymentProduct> products;
    for (const hxn::Payment::Product& product : m_service->getProducts())
    {
        game::PaymentProduct record;
        record.id = product.getProductId();
        record.name = product.getName().empty() ? product.getReferenceName() : product.getName();
        record.localizedPrice = product.getLocalizedPrice();
        record.price = PriceOf(product);
        record.providerData = product.getProviderData();
        // 1 marks a product that is bought once and kept; every other type becomes 0.
        record.type = product.getProductType() == hxn::Payment::Product::NONCONSUMABLE ? 1 : 0;
        products.push_back(std::move(record));
    }
    return products;
}

// Nothing is requested, since the vouchers are already in memory: success simply comes at the next
// pump. Before initialization only the returned code tells the caller, and neither callback is
// called.
int32_t SdkPayment::fetchWallet(DoneCallback success, ErrorCallback)
{
    if (!m_service->isInitialized())
        return hxn::Payment::kNotInitialized;
    Later([success] {
        if (success)
            success();
    });
    return kStarted;
}

int32_t SdkPayment::buy(const std::string& productId, TextCallback success, ErrorCallback error,
                        FlagCallback finished)
{
    const hxn::Payment::Product* product = FindProduct(*m_service, productId);
    // This value stays when the product id is unknown, so that case takes the same path below as a
    // buy the service didn't start.
    int32_t result = hxn::Payment::kFailed;
    if (product != nullptr)
    {
        std::weak_ptr<int> alive = m_alive;
        result = m_service->buy(
            *product,
            [alive, this, success, finished](const hxn::Payment::Info& info)
            {
                if (alive.expired())
                    return;
                // The order matters to the caller: the voucher exists and is saved before success
                // is called, and finished comes last.
                AddVoucher(info.getTransactionId(), info.getProductId());
                if (success)
                    success(info.getProductId());
                if (finished)
                    finished(true);
            },
            [alive, error, finished](hxn::Payment::ErrorCode code, const hxn::Payment::Info& info)
            {
                if (alive.expired())
                    return;
                if (error)
                    error(static_cast<int32_t>(code), hxn::Payment::Info::statusName(info.getStatus()));
                if (finished)
                    finished(false);
            },
            // The purchase's own status changes stay with it: the purchase listener hears only the
            // purchases no buy is waiting for.
            [](const hxn::Payment::Info&) {});
    }
    // The caller gets the failure twice: as the returned code now, and through its callbacks at
    // the next pump. An unknown id "x" returns kFailed, then gives error(6, "no such product: x")
    // and finished(false).
    if (result != kStarted)
    {
        // Nothing started: the caller still hears the end of its purchase.
        const std::string message = product == nullptr ? "no such product: " + productId : "the store refused";
        Later([error, finished, message] {
            if (error)
                error(kRefused, message);
            if (finished)
                finished(false);
        });
    }
    return result;
}

// An unknown id still returns kStarted, and its error comes through the callback. Consuming the
// same voucher twice therefore gives success first and error 6 the second time.
int32_t SdkPayment::consumeVoucher(const std::string& voucherId, DoneCallback success, ErrorCallback error)
{
    for (auto it = m_vouchers.begin(); it != m_vouchers.end(); ++it)
    {
        if (it->id != voucherId)
            continue;
        m_vouchers.erase(it);
        // Saved before success is queued, so a voucher the game was told is consumed isn't loaded
        // again at the next start. The iterator is invalid after the erase, which is why the loop
        // is left here.
        SaveWallet();
        Later([success] {
            if (success)
                success();
        });
        return kStarted;
    }
    Later([error, voucherId] {
        if (error)
            error(kRefused, "no such voucher: " + voucherId);
    });
    return kStarted;
}

// Restored purchases arrive one by one through the last callback; success only reports the end and
// carries no products.
int32_t SdkPayment::restore(DoneCallback success, ErrorCallback error)
{
    std::weak_ptr<int> alive = m_alive;
    return m_service->restore(
        [alive, success](const std::string&)
        {
            if (!alive.expired() && success)
                success();
        },
        [alive, error](hxn::Payment::ErrorCode code, const std::string& message)
        {
            if (!alive.expired() && error)
                error(static_cast<int32_t>(code), message);
        },
        [alive, this](const hxn::Payment::Info& info)
        {
            if (alive.expired())
                return;
            const int32_t status = info.getStatus();
            if (status != hxn::payment::PURCHASE_SUCCEEDED && status != hxn::payment::PURCHASE_RESTORED)
                return;
            AddVoucher(info.getTransactionId(), info.getProductId());
            // The listener is called even when AddVoucher found the voucher already held.
            if (m_purchaseListener)
                m_purchaseListener(info.getProductId());
        });
}

// An empty result means the code has no recorded product, which redeemCode takes as not checked
// yet.
std::string SdkPayment::ProductOfCode(const std::string& code) const
{
    for (const auto& [known, product] : m_codeProducts)
        if (known == code)
            return product;
    return std::string();
}

int32_t SdkPayment::verifyCode(const std::string& code, DoneCallback success, ErrorCallback error)
{
    hxn::Payment* online = m_codeService ? m_codeService() : nullptr;
    // Without a service the returned code is the only answer; neither callback is called.
    if (online == nullptr)
        return hxn::Payment::kNotAvailable;
    std::weak_ptr<int> alive = m_alive;
    return online->verifyCode(
        code,
        [alive, this, code, success](const std::string& productId)
        {
            if (alive.expired())
                return;
            // A code checked again keeps its first entry, so the list doesn't grow with repeated
            // checks. The entry is made before success runs, because redeemCode relies on it
            // there.
            if (ProductOfCode(code).empty())
                m_codeProducts.emplace_back(code, productId);
            if (success)
                success();
        },
        [alive, error](hxn::Payment::ErrorCode failure, const std::string& message)
        {
            if (!alive.expired() && error)
                error(static_cast<int32_t>(failure), message);
        });
}

int32_t SdkPayment::redeemCode(const std::string& code, DoneCallback success, ErrorCallback error)
{
    hxn::Payment* online = m_codeService ? m_codeService() : nullptr;
    if (online == nullptr)
        return hxn::Payment::kNotAvailable;
    // The voucher is of the product the code grants: a code not checked yet is checked first.
    if (ProductOfCode(code).empty())
    {
        std::weak_ptr<int> alive = m_alive;
        return verifyCode(
            code,
            [alive, this, code, success, error]
            {
                if (alive.expired())
                    return;
                // The caller already has the return value of the check, so a redemption that can't
                // start now can only be reported through error.
                const int32_t started = redeemCode(code, success, error);
                if (started != kStarted && error)
                    error(started, code);
            },
            error);
    }
    std::weak_ptr<int> alive = m_alive;
    return online->redeemCode(
        code,
        [alive, this, code, success](const std::string&, const std::string& voucherId)
        {
            if (alive.expired())
                return;
            // The service's voucher id takes the place of a transaction id, and the product comes
            // from the earlier check.
            AddVoucher(voucherId, ProductOfCode(code));
            if (success)
                success();
        },
        [alive, error](hxn::Payment::ErrorCode failure, const std::string& message)
        {
            if (!alive.expired() && error)
                error(static_cast<int32_t>(failure), message);
        });
}

void SdkPayment::pump()
{
    // Any answer may drop this payment object (its owner goes): nothing of it is touched after that.
    std::weak_ptr<int> alive = m_alive;
    // The hook runs ahead of the SDK's update, so a service it starts is already there for this
    // same pump.
    if (m_pumpHook)
        m_pumpHook();
    hxn::Services::update();
    if (alive.expired())
        return;
    std::vector<std::function<void()>> due;
    // The answers move to a local list, so one that calls Later can't disturb the loop. If an
    // answer consumes another voucher, that result goes into the emptied m_due and waits for the
    // next pump.
    due.swap(m_due);
    for (std::function<void()>& answer : due)
    {
        // Tested before each answer, since the one before may have destroyed this object; the
        // remaining answers are then dropped.
        if (alive.expired())
            return;
        answer();
    }
}

// The queued functions hold the caller's callbacks but not this, and the queue dies with the
// object, so they carry no token.
void SdkPayment::Later(std::function<void()> answer)
{
    m_due.push_back(std::move(answer));
}

// Without a transaction id the product id serves as the voucher's id, so such a product has at
// most one voucher held at a time.
void SdkPayment::AddVoucher(const std::string& transactionId, const std::string& productId)
{
    // A restore brings a purchase again under the same transaction: one voucher per transaction.
    const std::string id = transactionId.empty() ? productId : transactionId;
    // Only vouchers still held are compared. If "t1" comes from a buy and again from a restore,
    // the second is ignored; once "t1" has been consumed, a restore adds it anew.
    for (const game::PaymentVoucher& voucher : m_vouchers)
        if (voucher.id == id)
            return;
    const hxn::Payment::Product* product = FindProduct(*m_service, productId);
    game::PaymentVoucher voucher;
    voucher.id = id;
    voucher.productId = productId;
    // A product missing from the catalog counts as consumable, the same default LoadWallet uses
    // for an entry without the flag.
    voucher.consumable = product == nullptr || product->getProductType() != hxn::Payment::Product::NONCONSUMABLE;
    m_vouchers.push_back(std::move(voucher));
    SaveWallet();
}

void SdkPayment::LoadWallet()
{
    if (m_walletFile.empty())
        return;
    std::ifstream in(m_walletFile);
    // No file yet, as on a first start, means an empty wallet and isn't an error.
    if (!in)
        return;
    std::stringstream text;
    text << in.rdbuf();
    try
    {
        const util::JSON root = util::JSON::parse(text.str());
        const util::JSON* list = root.tryGetArray("vouchers");
        for (size_t i = 0; list != nullptr && i < list->getArray().size(); ++i)
        {
            const util::JSON& entry = list->getArray()[i];
            const util::JSON* id = entry.tryGetString("id");
            const util::JSON* product = entry.tryGetString("productId");
            const util::JSON* consumable = entry.tryGet<util::JSON::Type::Bool>("consumable");
            // An entry without an id or a product can't be delivered or consumed, so it's skipped
            // and the rest still load.
            if (id == nullptr || product == nullptr)
                continue;
            m_vouchers.push_back({id->getString(), product->getString(), consumable == nullptr || consumable->getBool()});
        }
    }
    catch (const std::exception& e)
    {
        // A damaged file is kept aside rather than overwritten by the next purchase.
        std::printf("payment: wallet file %s unreadable (%s): kept as %s.damaged\n", m_walletFile.c_str(), e.what(),
                    m_walletFile.c_str());
        // With an error_code, a rename that fails doesn't throw out of the constructor.
        std::error_code code;
        std::filesystem::rename(m_walletFile, m_walletFile + ".damaged", code);
    }
}

void SdkPayment::SaveWallet() const
{
    if (m_walletFile.empty())
        return;
    util::JSON root;
    util::JSON& list = root["vouchers"];
    // Made an array explicitly, so a wallet whose last voucher was consumed is written as an empty
    // list.
    list = util::JSON(util::JSON::Type::Array);
    for (const game::PaymentVoucher& voucher : m_vouchers)
    {
        util::JSON entry;
        entry["id"] = voucher.id;
        entry["productId"] = voucher.productId;
        entry["consumable"] = voucher.consumable;
        list.append(std::move(entry));
    }
    // The text goes to a second file that then replaces the wallet, so a stop in the middle of
    // writing leaves the previous wallet whole.
    const std::string temp = m_walletFile + ".tmp";
    {
        // The stream lives in its own block so that it's flushed and closed before the rename.
        std::ofstream out(temp, std::ios::trunc);
        out << root.toString();
        if (!out)
        {
            std::printf("payment: could not write %s\n", temp.c_str());
            // Leaving here keeps the previous wallet file; the vouchers in memory stay and are
            // written with the next change.
            return;
        }
    }
    std::error_code code;
    std::filesystem::rename(temp, m_walletFile, code);
    if (code)
        std::printf("payment: could not write %s: %s\n", m_walletFile.c_str(), code.message().c_str());
}
