// Payment engine and wallet benchmarks; see payment.cmake for the pairs and their goals.
#include "Nimbrel/source/catalog/Catalogs.h"
#include "Nimbrel/source/payment/PaymentTransaction.h"
#include "Nimbrel/source/wallet/Wallet.h"
#include "Vortel/modules/util/Json.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace hxn::payment;

// A multiple of 4, so each of the four transactions is resumed 250,000 times in one iteration.
constexpr int kTransitions = 1000000;

// Counts what a transaction asks for; the switch below makes the same calls.
class CountingListener final : public PaymentTransactionListener
{
public:
    void onTransactionSave(const PaymentTransactionPtr&) override { ++calls; }
    void onTransactionClose(const PaymentTransactionPtr&) override { ++calls; }
    void onTransactionConfirm(const PaymentTransactionPtr&) override { ++calls; }
    void onTransactionPending(const PaymentTransactionPtr&) override { ++calls; }
    void onTransactionClosePending(const PaymentTransactionPtr&) override { ++calls; }
    void onTransactionStatusChanged(const PaymentTransactionPtr&) override { ++calls; }
    // One counter for every transaction given this listener. It is 64 bits wide because it keeps
    // growing over all iterations: the switch version adds 2,000,000 per iteration, two calls for
    // each resume.
    int64_t calls = 0;
};

const hxn::Payment::Product& gem()
{
    // Parsed on the first call and then shared, so later transactions are created from the same
    // object.
    static const hxn::Payment::Product product(R"({"productId":"gem","productType":"CONSUMABLE"})");
    return product;
}

// Transactions in the four states whose resume runs a full transition (exit, actions, entry).
std::vector<PaymentTransactionPtr> resumable(CountingListener& listener)
{
    std::vector<PaymentTransactionPtr> out;
    // The benchmarks pick a transaction with `i & 3`, so this list must keep exactly four states.
    // Its order also decides which state sits at which index.
    for (int state : {STATE_PENDING, STATE_WAITING_ACCEPT, STATE_CLOSING_PENDING, STATE_CONFIRMING})
    {
        // This transaction exists just to produce a saved record in the right form, and the
        // temporary is gone at the end of the statement.
        util::JSON saved = PaymentTransaction::create(&listener, "Simulator", gem())->toJson();
        // Overwriting the saved state lets restore start directly in the wanted state, without
        // driving a transaction there step by step.
        saved["fsm"]["state"] = state;
        out.push_back(PaymentTransaction::restore(&listener, "t" + std::to_string(state), saved));
    }
    return out;
}

void StateMachine_Runtime(benchmark::State& state)
{
    // Declared before the transactions and so destroyed after them, because they were created with
    // its address.
    CountingListener listener;
    const std::vector<PaymentTransactionPtr> transactions = resumable(listener);
    for (auto _ : state)
    {
        // `i & 3` is i modulo 4, so the states take turns: indices 0, 1, 2, 3, then 0 again for i
        // = 4.
        for (int i = 0; i < kTransitions; ++i)
            transactions[size_t(i) & 3]->resume();
        // Makes the count observable in each iteration, so the compiler can't drop the counting as
        // unused work.
        benchmark::DoNotOptimize(listener.calls);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTransitions);
}
BENCHMARK(StateMachine_Runtime)->Unit(benchmark::kMillisecond);

// The same resume rows as a switch over a state number: the same exit, action and entry calls, each
// handing the listener the transaction's shared pointer as the runtime's transactions do.
struct SwitchTransaction : std::enable_shared_from_this<SwitchTransaction>
{
    // Compared with the STATE_ constants and never changed by resume, so an object repeats the
    // same row on every call.
    int state = 0;
    PaymentTransactionPtr subject; // the record the listener is told about
    bool timerRunning = false;
    void resume(PaymentTransactionListener& l)
    {
        // Needs an object already owned by a shared_ptr, otherwise shared_from_this throws
        // std::bad_weak_ptr. That is why the benchmark creates these with make_shared.
        const auto self = shared_from_this(); // as the runtime takes its own
        switch (state)
        {
        case STATE_PENDING:
            l.onTransactionSave(subject);
            l.onTransactionPending(subject);
            break;
        // The order differs from STATE_PENDING: here the pending call comes before the save.
        case STATE_WAITING_ACCEPT:
            timerRunning = false;
            l.onTransactionPending(subject);
            l.onTransactionSave(subject);
            break;
        // Both closing states clear the timer flag and save first. They differ just in the last
        // call, which the inner test chooses.
        case STATE_CLOSING_PENDING:
        case STATE_CONFIRMING:
            timerRunning = false;
            l.onTransactionSave(subject);
            if (state == STATE_CONFIRMING)
                l.onTransactionConfirm(subject);
            else
                l.onTransactionClosePending(subject);
            break;
        default:
            break;
        }
        // Every case ends in a break and so arrives here. Using the pointer keeps the shared_ptr
        // copy above from being removed as dead code.
        benchmark::DoNotOptimize(self.get());
    }
};

void StateMachine_Switch(benchmark::State& state)
{
    CountingListener counting;
    PaymentTransactionListener* listener = &counting;
    // The compiler must assume the pointer may have been changed here, so it can't resolve the
    // virtual calls to CountingListener and inline them.
    benchmark::DoNotOptimize(listener); // called through the interface, as the runtime calls it
    // These are not resumed here. They supply the state numbers and the subjects passed to the
    // listener.
    const std::vector<PaymentTransactionPtr> owners = resumable(counting);
    std::vector<std::shared_ptr<SwitchTransaction>> transactions;
    for (const PaymentTransactionPtr& t : owners)
    {
        transactions.push_back(std::make_shared<SwitchTransaction>());
        // Taken from the restored transaction, so index k stands for the same state in both state
        // machine benchmarks.
        transactions.back()->state = t->getStateId();
        transactions.back()->subject = t;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kTransitions; ++i)
            transactions[size_t(i) & 3]->resume(*listener);
        benchmark::DoNotOptimize(counting.calls);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTransitions);
}
BENCHMARK(StateMachine_Switch)->Unit(benchmark::kMillisecond);

// A catalog answer of 500 products of the size the provider catalog serves.
const std::string& catalogText()
{
    // The lambda is called at once and its result kept, so the text is built on the first call and
    // later calls return the same string.
    static const std::string text = []
    {
        util::JSON answer;
        for (int i = 0; i < 500; ++i)
        {
            util::JSON& p = answer["products"][size_t(i)];
            p["productId"] = "product." + std::to_string(i);
            p["storeProductId"] = "com.example.game.product." + std::to_string(i);
            // Multiples of 3 are the non-consumable ones: 167 of the 500 products, starting with
            // product 0.
            p["productType"] = i % 3 ? "CONSUMABLE" : "NONCONSUMABLE";
            p["referenceName"] = "Product number " + std::to_string(i);
            p["referencePrice"] = 0.99 + i;
            // Gives distinct tokens of varying length, from "token-0" to "token-3951581" for i =
            // 499.
            p["productToken"] = "token-" + std::to_string(i * 7919);
            p["providerData"]["tier"] = std::to_string(i % 10);
            p["clientData"]["icon"] = "icon_" + std::to_string(i) + ".png";
        }
        answer["sendUpdate"] = true;
        return answer.toString();
    }();
    return text;
}

void Catalog_Products(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Times the JSON parse and the conversion together. Subtracting Catalog_JsonParseOnly,
        // which parses the same text, leaves the cost of the conversion.
        const auto products = hxn::catalog::parseProducts(util::JSON::parse(catalogText()));
        benchmark::DoNotOptimize(products.data());
    }
    // Counts the length of the text once per iteration, so the rate reads as bytes of JSON per
    // second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(catalogText().size()));
}
BENCHMARK(Catalog_Products)->Unit(benchmark::kMicrosecond);

void Catalog_JsonParseOnly(benchmark::State& state)
{
    for (auto _ : state)
    {
        const util::JSON root = util::JSON::parse(catalogText());
        benchmark::DoNotOptimize(&root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(catalogText().size()));
}
BENCHMARK(Catalog_JsonParseOnly)->Unit(benchmark::kMicrosecond);

// A wallet state of 10,000 vouchers, each with clientData and a source.
const std::string& walletText()
{
    static const std::string text = []
    {
        util::JSON answer;
        for (int i = 0; i < 10000; ++i)
        {
            util::JSON& v = answer["vouchers"][size_t(i)];
            // The largest product, 9999 * 104729 = 1047185271, still fits a 32-bit int. A much
            // larger voucher count would need a wider type.
            v["id"] = "voucher-" + std::to_string(i * 104729);
            // Cycles through the 500 ids of the catalog text, so each product id occurs on 20
            // vouchers.
            v["productId"] = "product." + std::to_string(i % 500);
            v["consumable"] = i % 4 != 0;
            v["clientData"]["tier"] = std::to_string(i % 10);
            v["clientData"]["amount"] = i % 100;
            v["sourceType"] = i % 2 ? "PURCHASE" : "reward";
            v["sourceId"] = "source-" + std::to_string(i);
        }
        return answer.toString();
    }();
    return text;
}

void Wallet_Vouchers(benchmark::State& state)
{
    // Lives outside the loop, so every iteration passes the same list to readAnswer.
    hxn::Wallet::VoucherList vouchers;
    for (auto _ : state)
    {
        // The callback returns one id, which matches the first voucher of the text (i = 0).
        hxn::wallet::readAnswer(walletText(), [] { return std::vector<std::string>{"voucher-0"}; }, vouchers);
        benchmark::DoNotOptimize(vouchers.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(walletText().size()));
}
BENCHMARK(Wallet_Vouchers)->Unit(benchmark::kMillisecond);

void Wallet_JsonParseOnly(benchmark::State& state)
{
    // The same text as Wallet_Vouchers but without building a voucher list, so the difference
    // between the two is the work readAnswer adds to parsing.
    for (auto _ : state)
    {
        const util::JSON root = util::JSON::parse(walletText());
        benchmark::DoNotOptimize(&root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(walletText().size()));
}
BENCHMARK(Wallet_JsonParseOnly)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
