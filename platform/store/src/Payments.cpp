#include "platform/store/Payments.h"

#include "platform/appkit/Facts.h"
#include "platform/appkit/Foundation.h"
#include "platform/store/Receipt.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace store
{

namespace
{

// All state of the store apart from its two files. The initial values are those of a fresh store,
// and ResetForTests relies on that by assigning a new one.
struct Store
{
    bool enabled = true;
    bool reachable = true;
    bool canMakePayments = true;
    std::vector<StoreProduct> products;
    StoreStandIn::Outcome outcome = StoreStandIn::Outcome::Approve;
    int32_t errorCode = ErrorUnknown;
    std::set<std::string> restorable;
    bool restoreFails = false;
    // SetReceipt fixed the app receipt: approved payments leave it as it is.
    bool receiptFixed = false;
    std::string stateFile;
    // Unfinished transactions, oldest first, and the products bought so far (restore finds them).
    std::vector<TransactionPtr> transactions;
    std::vector<std::string> purchased;
    uint64_t nextIdentifier = 1000000001;
    std::vector<std::weak_ptr<PaymentTransactionObserver>> observers;
    // Answers queued before a restart are dropped.
    uint64_t generation = 0;
};

Store& store()
{
    static Store s;
    return s;
}

std::string defaultStateFile()
{
    const std::string library = ak::SearchPathForDirectory(ak::SearchPathDirectory::Library);
    return (library.empty() ? std::string(".") : library) + "/torvo.store.transactions";
}

// One line per unfinished transaction: state, identifier, product, error code (-1 for none); then one
// "bought" line per purchased product and the "next" identifier.
void saveState()
{
    Store& s = store();
    // The text goes to a temporary file that is then renamed over the real one, so a reader never
    // meets a half-written state. The inner block closes the stream before the rename; without it,
    // buffered text could still be unwritten. If the file can't be opened, the old state stays.
    const std::string path = StoreStandIn::StateFile();
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out)
            return;
        out << "next\t" << s.nextIdentifier << "\n";
        for (const std::string& product : s.purchased)
            out << "bought\t" << product << "\n";
        for (const TransactionPtr& t : s.transactions)
            out << "tx\t" << int(t->state) << "\t" << t->transactionIdentifier << "\t" << t->productIdentifier
                << "\t" << (t->errorCode ? *t->errorCode : -1) << "\n";
    }
    std::rename(temp.c_str(), path.c_str());
}

void loadState()
{
    Store& s = store();
    s.transactions.clear();
    s.purchased.clear();
    // A file that can't be opened yields no lines: both lists end up empty and the next identifier
    // keeps its value.
    std::ifstream in(StoreStandIn::StateFile());
    std::string line;
    while (std::getline(in, line))
    {
        std::vector<std::string> fields;
        std::stringstream split(line);
        // Empty fields in the middle are kept, so a purchasing line "tx, 0, (empty), coin, -1"
        // still gives five. An empty last field would be lost, but the error code at the end is
        // always written.
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() == 2 && fields[0] == "next")
            s.nextIdentifier = std::strtoull(fields[1].c_str(), nullptr, 10);
        else if (fields.size() == 2 && fields[0] == "bought")
            s.purchased.push_back(fields[1]);
        else if (fields.size() == 5 && fields[0] == "tx")
        {
            auto t = std::make_shared<PaymentTransaction>();
            const int state = std::atoi(fields[1].c_str());
            // Keeps a damaged number inside the enum: 9 reads as 4, deferred, and text that is no
            // number as 0, purchasing.
            t->state = TransactionState(std::clamp(state, 0, 4));
            t->transactionIdentifier = fields[2];
            t->productIdentifier = fields[3];
            const int code = std::atoi(fields[4].c_str());
            // The -1 written for no error leaves the code unset, while 0 is a real code,
            // ErrorUnknown.
            if (code >= 0)
                t->errorCode = code;
            s.transactions.push_back(t);
        }
    }
}

// Calls each live observer on a later turn of the main run loop.
void tellObservers(std::function<void(PaymentTransactionObserver&)> call)
{
    // Taken when the notice is queued and compared when it runs, so a notice from before a restart
    // never reaches the observers added after it.
    const uint64_t generation = store().generation;
    ak::RunLoop::Main().PerformAfter(0,
                                     [generation, call = std::move(call)]
                                     {
                                         Store& s = store();
                                         if (s.generation != generation)
                                             return;
                                         // A copy, because an observer may add or remove observers
                                         // during its call, which would invalidate a loop over the
                                         // store's own list. Locking the weak pointer keeps the
                                         // observer alive until its call returns.
                                         const auto observers = s.observers;
                                         for (const auto& weak : observers)
                                             if (const auto observer = weak.lock())
                                                 call(*observer);
                                     });
}

void tellUpdated(const TransactionPtr& t)
{
    // The observers see the transaction as it is when they are told.
    tellObservers([t](PaymentTransactionObserver& o)
                  { o.UpdatedTransactions(PaymentQueue::DefaultQueue(), {t}); });
}

// Hands out the next number, the first being 1000000001. Callers must save the state afterwards,
// or a restart could give the same number again.
std::string newIdentifier()
{
    return std::to_string(store().nextIdentifier++);
}

// The app receipt's file: beside the store's state file, so that it belongs to this machine's store (a
// bundle is shared by every run that plays it).
std::string receiptFile()
{
    return StoreStandIn::StateFile() + ".receipt";
}

void writeReceipt(const std::string& bytes)
{
    const std::string path = receiptFile();
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return;
        out << bytes;
    }
    std::rename(temp.c_str(), path.c_str());
}

// An approved payment enters the app receipt, signed anew. A receipt this store did not sign (absent,
// set by hand, damaged) is started afresh with the bundle's identifier.
void addToReceipt(const PaymentTransaction& t)
{
    if (store().receiptFixed)
        return;
    std::ifstream in(receiptFile(), std::ios::binary);
    // The whole file is read and written again, not appended to, because the signature at its end
    // covers all the lines before it.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    receipt::Receipt kept;
    if (!receipt::Read(bytes, kept))
        kept = receipt::Receipt{ak::MainBundleIdentifier(), {}};
    kept.purchases.push_back({t.transactionIdentifier, t.productIdentifier});
    writeReceipt(receipt::Write(kept));
}

// Ends a payment either way. The identifier comes first because the receipt records it, and the
// save comes before the notice so that the file already holds what observers are told. Failed
// payments use up an identifier too. The transaction is not removed here; that is left to
// FinishTransaction.
void complete(const TransactionPtr& t, bool approve, int32_t errorCode)
{
    Store& s = store();
    t->transactionIdentifier = newIdentifier();
    if (approve)
    {
        t->state = TransactionPurchased;
        // One entry per approved payment: a product bought twice is listed twice, and a restore
        // delivers it twice.
        s.purchased.push_back(t->productIdentifier);
        addToReceipt(*t);
    }
    else
    {
        t->state = TransactionFailed;
        t->errorCode = errorCode;
    }
    saveState();
    tellUpdated(t);
}

} // namespace

std::shared_ptr<ProductsRequest> ProductsRequest::Create(std::set<std::string> productIdentifiers)
{
    // The constructor is private, which std::make_shared could not reach.
    return std::shared_ptr<ProductsRequest>(new ProductsRequest(std::move(productIdentifiers)));
}

void ProductsRequest::Start()
{
    // The closure owns the request until it has run, so the caller may let go of it after Start.
    // This needs a request held by a shared pointer, which Create ensures.
    auto self = shared_from_this();
    ak::RunLoop::Main().PerformAfter(
        0,
        [self]
        {
            // Cancellation, the delegate and the store's reachability are all looked at when the
            // answer is due, so a change made after Start still counts.
            if (self->m_Cancelled)
                return;
            const auto delegate = self->m_Delegate.lock();
            if (!delegate)
                return;
            const Store& s = store();
            if (!s.reachable)
            {
                delegate->ProductsRequestDidFail(*self, "Cannot connect to the store");
                return;
            }
            ProductsResponse response;
            // Collects the ids that were found, so that the rest can be reported as invalid. With
            // a and b on sale and a and x asked for, the answer holds product a and the invalid id
            // x.
            std::set<std::string> known;
            for (const StoreProduct& p : s.products)
            {
                const std::string id = p.productIdentifier.value_or(std::string());
                // A product without an identifier is delivered as it is: the store sent it corrupt.
                if (!p.productIdentifier || self->m_Ids.count(id))
                {
                    response.products.push_back(p);
                    known.insert(id);
                }
            }
            for (const std::string& id : self->m_Ids)
                if (!known.count(id))
                    response.invalidProductIdentifiers.push_back(id);
            delegate->ProductsRequestDidReceiveResponse(*self, response);
        });
}

PaymentQueue& PaymentQueue::DefaultQueue()
{
    static PaymentQueue queue;
    return queue;
}

bool PaymentQueue::CanMakePayments()
{
    return store().canMakePayments;
}

void PaymentQueue::AddPayment(const std::string& productIdentifier)
{
    Store& s = store();
    auto t = std::make_shared<PaymentTransaction>();
    t->productIdentifier = productIdentifier;
    s.transactions.push_back(t);
    saveState();
    // Queued before the outcome below, so that observers are told of the payment first.
    tellUpdated(t);
    // The outcome follows on a later turn, after the observers have seen the payment purchasing.
    const uint64_t generation = s.generation;
    // Outcome and error code are fixed when the payment starts; a later SetPaymentOutcome affects
    // only payments added after it. The products on sale are looked up when the outcome is due.
    const StoreStandIn::Outcome outcome = s.outcome;
    const int32_t errorCode = s.errorCode;
    ak::RunLoop::Main().PerformAfter(
        0,
        [t, generation, outcome, errorCode]
        {
            Store& now = store();
            // After a restart a payment read back as purchasing has no outcome pending, and
            // CompletePayment is what ends it.
            if (now.generation != generation)
                return;
            const bool sold =
                std::any_of(now.products.begin(), now.products.end(),
                            [&](const StoreProduct& p)
                            { return p.productIdentifier && *p.productIdentifier == t->productIdentifier; });
            // A product not on sale fails with its own code, even when the outcome is set to
            // approve or wait.
            if (!sold)
            {
                complete(t, false, ErrorStoreProductNotAvailable);
                return;
            }
            switch (outcome)
            {
            case StoreStandIn::Outcome::Approve:
                complete(t, true, 0);
                break;
            case StoreStandIn::Outcome::Fail:
                complete(t, false, errorCode);
                break;
            case StoreStandIn::Outcome::Defer:
                // No identifier yet: the payment gets one when CompletePayment ends it.
                t->state = TransactionDeferred;
                saveState();
                tellUpdated(t);
                break;
            case StoreStandIn::Outcome::Wait:
                break;
            }
        });
}

void PaymentQueue::FinishTransaction(const TransactionPtr& transaction)
{
    Store& s = store();
    if (!transaction || transaction->state == TransactionPurchasing)
        return;
    // Compared by pointer, not by identifier. A restart builds new objects, so a transaction held
    // from before it is not found and nothing happens.
    const auto found = std::find(s.transactions.begin(), s.transactions.end(), transaction);
    if (found == s.transactions.end())
        return;
    s.transactions.erase(found);
    saveState();
}

void PaymentQueue::RestoreCompletedTransactions()
{
    Store& s = store();
    for (const std::string& product : s.purchased)
        if (s.restorable.count(product))
        {
            // Each restored purchase is a new transaction with its own identifier, entered in the
            // receipt under that identifier. Like a payment, it stays in the list until it is
            // finished.
            auto t = std::make_shared<PaymentTransaction>();
            t->productIdentifier = product;
            t->transactionIdentifier = newIdentifier();
            t->state = TransactionRestored;
            addToReceipt(*t);
            s.transactions.push_back(t);
            tellUpdated(t);
        }
    // One save after the loop covers all the restored transactions and the identifiers they used.
    saveState();
    // The closing notice is queued after those of the transactions. A failing restore has
    // therefore still added and announced all it found.
    if (s.restoreFails)
        tellObservers(
            [](PaymentTransactionObserver& o) {
                o.RestoreCompletedTransactionsFailed(PaymentQueue::DefaultQueue(),
                                                     "Cannot connect to the store");
            });
    else
        tellObservers([](PaymentTransactionObserver& o)
                      { o.RestoreCompletedTransactionsFinished(PaymentQueue::DefaultQueue()); });
}

void PaymentQueue::AddTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer)
{
    // Removing first keeps an observer from being listed, and told, twice; adding it again moves
    // it to the end.
    RemoveTransactionObserver(observer);
    store().observers.push_back(observer);
}

void PaymentQueue::RemoveTransactionObserver(const std::shared_ptr<PaymentTransactionObserver>& observer)
{
    auto& observers = store().observers;
    observers.erase(std::remove_if(observers.begin(), observers.end(),
                                   [&](const std::weak_ptr<PaymentTransactionObserver>& w)
                                   {
                                       const auto o = w.lock();
                                       // Entries whose observer is gone are swept out along the
                                       // way.
                                       return !o || o == observer;
                                   }),
                    observers.end());
}

std::vector<TransactionPtr> PaymentQueue::Transactions() const
{
    // The list is a copy but the transactions are shared, so later state changes show in them,
    // while payments added later do not appear.
    return store().transactions;
}

std::string AppReceiptPath()
{
    const std::string path = receiptFile();
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? path : std::string();
}

bool StoreStandIn::IsEnabled()
{
    return store().enabled;
}
void StoreStandIn::SetEnabled(bool enabled)
{
    store().enabled = enabled;
}
void StoreStandIn::SetProducts(std::vector<StoreProduct> products)
{
    store().products = std::move(products);
}
void StoreStandIn::SetReachable(bool reachable)
{
    store().reachable = reachable;
}
void StoreStandIn::SetCanMakePayments(bool can)
{
    store().canMakePayments = can;
}

void StoreStandIn::SetPaymentOutcome(Outcome outcome, int32_t errorCode)
{
    store().outcome = outcome;
    store().errorCode = errorCode;
}

bool StoreStandIn::CompletePayment(const std::string& productIdentifier, bool approve, int32_t errorCode)
{
    // The list runs from oldest to newest, so of two waiting payments for one product the first
    // added is completed. Finished outcomes are passed over, and false means that nothing was
    // waiting.
    for (const TransactionPtr& t : store().transactions)
        if (t->productIdentifier == productIdentifier &&
            (t->state == TransactionPurchasing || t->state == TransactionDeferred))
        {
            complete(t, approve, errorCode);
            return true;
        }
    return false;
}

void StoreStandIn::SetRestorableProducts(std::set<std::string> productIdentifiers)
{
    store().restorable = std::move(productIdentifiers);
}

void StoreStandIn::SetRestoreFails(bool fails)
{
    store().restoreFails = fails;
}

void StoreStandIn::SetReceipt(const std::string& bytes)
{
    // Set for empty bytes as well: the receipt is then gone and stays gone, whatever is approved
    // afterwards.
    store().receiptFixed = true;
    if (bytes.empty())
    {
        std::remove(receiptFile().c_str());
        return;
    }
    writeReceipt(bytes);
}

void StoreStandIn::SetStateFile(const std::string& path)
{
    // Only changes the path, and with it the receipt's, which is derived from it. Nothing is read
    // until Restart.
    store().stateFile = path;
}

std::string StoreStandIn::StateFile()
{
    return store().stateFile.empty() ? defaultStateFile() : store().stateFile;
}

void StoreStandIn::Restart()
{
    Store& s = store();
    // Must change before new observers arrive, since pending notices are checked against it.
    // Settings such as the products and the outcome stay as they are; observers have to be added
    // again.
    ++s.generation;
    s.observers.clear();
    loadState();
}

void StoreStandIn::ResetForTests()
{
    Store& s = store();
    // Both files are removed while the store still knows its path, from which their names come.
    const std::string file = StateFile();
    std::remove(file.c_str());
    std::remove(receiptFile().c_str());
    const std::string stateFile = s.stateFile;
    // Carried on instead of starting at 0 again: a callback queued under generation 0 would
    // otherwise match the fresh store and run in the next test. The chosen state file path is kept
    // too.
    const uint64_t generation = s.generation + 1;
    s = Store();
    s.stateFile = stateFile;
    s.generation = generation;
}

} // namespace store
