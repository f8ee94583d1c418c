/*
 * Writes product lists with cacheProducts, reads them back with getCachedProducts, and also looks
 * at the registry entries between the two. A list lives in one owner object under a key made of
 * bundle and provider, such as "game:Simulator". The tests check that keys stay apart, that an
 * empty provider name picks a default, and what reading and writing do when the stored JSON is
 * missing or malformed.
 */
#include "Nimbrel/source/payment/PaymentProviders.h"
#include "Nimbrel/source/payment/ProductCache.h"
#include "Nimbrel/source/payment/tests/PaymentTestSupport.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hxn::Payment;
using util::JSON;

namespace
{

// Adds two helpers to the scratch fixture: one reduces products to their ids for comparison, the
// other plants raw entries.
class ProductCacheTest : public roadtest::ScratchTest
{
protected:
    static std::vector<std::string> ids(const std::vector<Payment::Product>& products)
    {
        std::vector<std::string> out;
        for (const Payment::Product& p : products)
            out.push_back(p.getProductId());
        return out;
    }
    // Goes around cacheProducts, so a test can store shapes that it would not write itself. The
    // accessor ends with the call, before the cache functions are used again.
    static void setEntry(const std::string& key, JSON entry)
    {
        util::RegistryAccessor accessor;
        accessor.registry()["com.tazel.payment"][key] = std::move(entry);
    }
};

TEST_F(ProductCacheTest, StoresEachListUnderBundleAndProvider)
{
    Payment::Product priced = paymenttest::product("gems", "store.gems");
    priced.setProviderInfo("Gems", "0,99 EUR", "A bag of gems", "0.99", "EUR", "FR");
    // The three calls vary the bundle and the provider one at a time, so a key that ignored either
    // part would mix up or overwrite the lists.
    hxn::payment::cacheProducts("game", "Simulator", {priced, paymenttest::product("coins")});
    hxn::payment::cacheProducts("local", "Simulator", {paymenttest::product("local.only")});
    hxn::payment::cacheProducts("game", "iOSStore", {paymenttest::product("store.only")});

    const std::vector<Payment::Product> read = hxn::payment::getCachedProducts("game", "Simulator");
    EXPECT_EQ(ids(read), (std::vector<std::string>{"gems", "coins"}));
    // Stops the test before read[0] is used on a list that came back empty.
    ASSERT_EQ(read.size(), 2u);
    // Comparing the whole JSON shows that the price and texts set by setProviderInfo survive, not
    // just the id.
    EXPECT_EQ(read[0].toJson(), priced.toJson());
    EXPECT_EQ(ids(hxn::payment::getCachedProducts("local", "Simulator")),
              std::vector<std::string>{"local.only"});
    EXPECT_EQ(ids(hxn::payment::getCachedProducts("game", "iOSStore")), std::vector<std::string>{"store.only"});

    // A new list replaces the entry as a whole.
    hxn::payment::cacheProducts("game", "Simulator", {paymenttest::product("coins")});
    EXPECT_EQ(ids(hxn::payment::getCachedProducts("game", "Simulator")), std::vector<std::string>{"coins"});

    // Fixes the stored layout itself, which setEntry in the later tests depends on.
    util::RegistryAccessor accessor;
    const JSON& owner = accessor.registry().at("com.tazel.payment");
    EXPECT_TRUE(owner.tryGetObject("game:Simulator")->tryGetArray("products"));
    EXPECT_TRUE(owner.tryGetObject("local:Simulator"));
}

TEST_F(ProductCacheTest, EmptyProviderNameReadsTheFirstAvailableProvider)
{
    const std::string first = hxn::payment::getAvailableProviders().front();
    hxn::payment::cacheProducts("game", first, {paymenttest::product("first")});
    // A second provider under the same bundle, so that returning just any list for "game" would be
    // noticed.
    hxn::payment::cacheProducts("game", "Other", {paymenttest::product("other")});
    EXPECT_EQ(ids(hxn::payment::getCachedProducts("game")), std::vector<std::string>{"first"});
}

TEST_F(ProductCacheTest, MissingOrBrokenEntries)
{
    // The steps must stay in this order, as each gets one level further: no owner object, no
    // entry, no list. This one has to run before setEntry creates the owner.
    EXPECT_TRUE(hxn::payment::getCachedProducts("game", "Simulator").empty()) << "no owner object";
    setEntry("game:Other", JSON::parse(R"({"products":[{"productId":"x","productType":"CONSUMABLE"}]})"));
    EXPECT_TRUE(hxn::payment::getCachedProducts("game", "Simulator").empty()) << "no entry";
    setEntry("game:Simulator", JSON::parse(R"({"items":[]})"));
    EXPECT_TRUE(hxn::payment::getCachedProducts("game", "Simulator").empty()) << "no products";
    // A list that is absent reads as empty, but one of the wrong type raises.
    setEntry("game:Simulator", JSON::parse(R"({"products":{}})"));
    EXPECT_THROW(hxn::payment::getCachedProducts("game", "Simulator"), JSON::BadType);

    // Writing over a broken owner value starts it again.
    {
        util::RegistryAccessor accessor;
        accessor.registry()["com.tazel.payment"] = JSON("not an object");
    }
    hxn::payment::cacheProducts("game", "Simulator", {paymenttest::product("coins")});
    EXPECT_EQ(ids(hxn::payment::getCachedProducts("game", "Simulator")), std::vector<std::string>{"coins"});
}

} // namespace
