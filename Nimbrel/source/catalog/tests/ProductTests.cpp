#include "Nimbrel/source/catalog/Product.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{

using Product = hxn::Payment::Product;

struct ErrorLog : lang::log::Listener
{
    ErrorLog() { lang::log::addListener(this); }
    ~ErrorLog() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& r) override
    {
        if (r.tag == "Payment::Product")
            lines.push_back(r.message);
    }
    std::vector<std::string> lines;
};

TEST(Product, ReadingMembers)
{
    struct Case
    {
        const char* json;
        std::function<void(const Product&)> check;
    };
    const Case cases[] = {
        {R"({"productId":"a","productType":"CONSUMABLE"})",
         [](const Product& p)
         {
             EXPECT_EQ(p.getProductId(), "a");
             EXPECT_EQ(p.getProviderProductId(), "a");
             EXPECT_EQ(p.getProductType(), Product::CONSUMABLE);
             EXPECT_EQ(p.getName() + p.getReferenceName() + p.getLocalizedPrice() + p.getProductToken() +
                           p.getDescription() + p.getCurrencyCode() + p.getProviderDataJson(),
                       "");
             EXPECT_TRUE(p.getProviderData().empty());
             EXPECT_EQ(p.getReferencePrice(), 0.0f);
         }},
        {R"({"clientProductId":"c","storeProductId":"s","consumable":false})",
         [](const Product& p)
         {
             EXPECT_EQ(p.getProductId(), "c");
             EXPECT_EQ(p.getProviderProductId(), "s");
             EXPECT_EQ(p.getProductType(), Product::NONCONSUMABLE);
         }},
        {R"({"productId":"a","productType":"nonconsumable"})",
         [](const Product& p) { EXPECT_EQ(p.getProductType(), Product::CONSUMABLE); }},
        {R"({"productId":"a","productType":"NONCONSUMABLE","referencePrice":"1"})",
         [](const Product& p)
         {
             EXPECT_EQ(p.getProductType(), Product::NONCONSUMABLE);
             EXPECT_EQ(p.getReferencePrice(), 0.0f);
         }},
        {R"({"productId":"a","productType":"X","referencePrice":0.99})",
         [](const Product& p) { EXPECT_EQ(p.getReferencePrice(), 0.99f); }},
        {R"({"productId":"a","productType":"X","localizedPrice":"1,99","providerInfo":{"price":"2,49"}})",
         [](const Product& p) { EXPECT_EQ(p.getLocalizedPrice(), "2,49"); }},
        {R"({"productId":"a","productType":"X","localizedPrice":"1,99","providerInfo":"x"})",
         [](const Product& p) { EXPECT_EQ(p.getLocalizedPrice(), "1,99"); }},
        {R"({"productId":"a","productType":"X","providerData":{"a":1,"b":"x","c":{"d":true}}})",
         [](const Product& p)
         {
             EXPECT_EQ(p.getProviderData(),
                       (std::map<std::string, std::string>{{"a", "1"}, {"b", "x"}, {"c", R"({"d":true})"}}));
             EXPECT_EQ(p.getProviderDataJson(), R"({"a":1,"b":"x","c":{"d":true}})");
         }},
        {R"({"productId":"a","productType":"X","referenceName":"R","name":"N"})",
         [](const Product& p) { EXPECT_EQ(p.getReferenceName(), "R"); }},
        {R"({"productId":"a","productType":"X","name":"N","providerProductId":"pp"})",
         [](const Product& p)
         {
             EXPECT_EQ(p.getReferenceName(), "N");
             EXPECT_EQ(p.getProviderProductId(), "pp");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        c.check(Product(c.json));
    }
}

TEST(Product, RefusedInput)
{
    const char* const raising[] = {
        R"({"productType":"CONSUMABLE"})",                  // no product id
        R"({"productId":1,"productType":"CONSUMABLE"})",    // id of another kind
        R"({"productId":"a","consumable":"yes"})",          // a text "consumable" is ignored: type required
        R"([{"productId":"a","productType":"CONSUMABLE"}])" // root not an object
    };
    for (const char* json : raising)
        EXPECT_THROW(Product{json}, util::JSON::JSONException) << json;

    ErrorLog log;
    const Product notJson("not json");
    EXPECT_EQ(notJson.getProductId(), "");
    EXPECT_EQ(notJson.getProductType(), Product::CONSUMABLE);
    EXPECT_EQ(notJson.getReferencePrice(), 0.0f);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].rfind("not json failed to parse: ", 0), 0u);
}

TEST(Product, JsonRoundTripAndCopies)
{
    Product p(
        R"({"clientProductId":"gem","storeProductId":"com.x.gem","consumable":false,"productToken":"tok",
        "referenceName":"Gem","referencePrice":0.99,"providerData":{"price":"1.49"},"clientData":{"n":2},
        "currencyCode":"EUR","countryCode":"DE","unformattedPrice":"0.99"})");
    p.setProviderInfo("Store gem", "0,99 €", "A gem", "0.99", "EUR");
    const std::string json = p.toJson();
    const Product back(json);
    EXPECT_EQ(back.toJson(), json);
    EXPECT_EQ(back.getProductId(), "gem");
    EXPECT_EQ(back.getProviderProductId(), "com.x.gem");
    EXPECT_EQ(back.getProductType(), Product::NONCONSUMABLE);
    EXPECT_EQ(back.getProductToken(), "tok");
    EXPECT_EQ(back.getReferenceName(), "Gem");
    EXPECT_EQ(back.getReferencePrice(), 0.99f);
    EXPECT_EQ(back.getName(), "Store gem");
    EXPECT_EQ(back.getDescription(), "A gem");
    EXPECT_EQ(back.getLocalizedPrice(), "0,99 €");
    EXPECT_EQ(back.getUnformattedPrice(), "0.99");
    EXPECT_EQ(back.getCurrencyCode(), "EUR");
    EXPECT_EQ(back.getCountryCode(), "");
    EXPECT_EQ(back.getProviderData(), p.getProviderData());
    EXPECT_EQ(back.getClientDataJson(), R"({"n":2})");

    // Keys in byte order; the token always, empty fields never.
    EXPECT_EQ(Product(R"({"productId":"a","productType":"CONSUMABLE"})").toJson(),
              R"({"productId":"a","productToken":"","productType":"CONSUMABLE","providerProductId":"a"})");

    // A parsed value reads as its text does; a moved product's value goes with it.
    EXPECT_EQ(Product::fromValue(util::JSON::parse(json)).toJson(), json);
    Product source(json);
    const Product moved(std::move(source));
    EXPECT_EQ(moved.toJson(), json);
    source = moved; // a product moved from takes a new value
    EXPECT_EQ(source.toJson(), json);

    Product assigned(R"({"productId":"b","productType":"CONSUMABLE"})");
    assigned = p;
    EXPECT_EQ(assigned.toJson(), json);
    EXPECT_EQ(Product(p).getCurrencyCode(), "EUR");
    EXPECT_EQ(Product::productTypeToString(Product::ProductType(7)), "CONSUMABLE");
    EXPECT_EQ(Product::productTypeToString(Product::NONCONSUMABLE), "NONCONSUMABLE");
}

} // namespace
