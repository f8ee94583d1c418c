// The store's app receipt: its signed text read back, damaged texts refused, and the store adding each
// approved payment to it.
#include "platform/appkit/Foundation.h"
#include "platform/store/Payments.h"
#include "platform/store/Receipt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

using store::receipt::Receipt;

Receipt sample()
{
    return Receipt{"com.torvo.player", {{"1000000001", "gems.small"}, {"1000000002", "coins.big"}}};
}

TEST(StoreReceiptTest, ReadsBackWhatItWrote)
{
    Receipt read;
    ASSERT_TRUE(store::receipt::Read(store::receipt::Write(sample()), read));
    EXPECT_EQ(read.bundleIdentifier, "com.torvo.player");
    ASSERT_EQ(read.purchases.size(), 2u);
    EXPECT_EQ(read.purchases[1].transactionIdentifier, "1000000002");
    EXPECT_EQ(read.purchases[1].productIdentifier, "coins.big");
    ASSERT_NE(store::receipt::Find(read, "1000000001"), nullptr);
    EXPECT_EQ(store::receipt::Find(read, "1000000001")->productIdentifier, "gems.small");
    EXPECT_EQ(store::receipt::Find(read, "1000000003"), nullptr);

    // A receipt of no purchase is a receipt too.
    ASSERT_TRUE(store::receipt::Read(store::receipt::Write(Receipt{"b", {}}), read));
    EXPECT_TRUE(read.purchases.empty());
}

TEST(StoreReceiptTest, RefusesTextsItDidNotSign)
{
    const std::string good = store::receipt::Write(sample());
    const auto replaced = [&](const std::string& from, const std::string& to)
    {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not a receipt", "receipt"},
        {"another product", replaced("coins.big", "coins.huge")},
        {"another transaction", replaced("1000000002", "1000000009")},
        {"another bundle", replaced("com.torvo.player", "com.other")},
        {"a purchase taken out", replaced("purchase\t1000000001\tgems.small\n", "")},
        {"another signature", replaced("signature\t", "signature\t0")},
        {"no signature", good.substr(0, good.find("signature"))},
        {"a line after the signature", good + "purchase\t1\tx\n"},
        {"the last line end cut", good.substr(0, good.size() - 1)},
        {"another first line", replaced("receipt 1", "receipt 2")},
        {"a purchase of three fields", replaced("\tgems.small", "\tgems.small\tx")},
        {"a purchase before the bundle",
         replaced("bundle\tcom.torvo.player\n", "purchase\t1\tx\nbundle\tcom.torvo.player\n")},
    };
    for (const auto& c : cases)
    {
        Receipt read{"kept", {}};
        EXPECT_FALSE(store::receipt::Read(c.text, read)) << c.what;
        EXPECT_EQ(read.bundleIdentifier, "kept") << c.what;
    }
}

class StoreReceiptOfPaymentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        store::StoreStandIn::SetStateFile(std::string(home ? home : ".") + "/receipt-test.transactions");
        store::StoreStandIn::ResetForTests();
        ak::RunLoop::Main().ResetForTests();
        store::StoreProduct product;
        product.productIdentifier = "gems";
        product.price = "0.99";
        product.priceLocale = "en_US";
        product.localizedTitle = product.localizedDescription = "Gems";
        store::StoreStandIn::SetProducts({product});
    }
    void TearDown() override
    {
        store::StoreStandIn::ResetForTests();
        ak::RunLoop::Main().ResetForTests();
    }
    static std::string receiptBytes()
    {
        const std::string path = store::AppReceiptPath();
        if (path.empty())
            return std::string();
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void pay(const char* product)
    {
        store::PaymentQueue::DefaultQueue().AddPayment(product);
        for (int i = 0; i < 4; ++i)
            ak::RunLoop::Main().RunOnce();
    }
};

TEST_F(StoreReceiptOfPaymentsTest, EachApprovedPaymentEntersTheSignedReceipt)
{
    EXPECT_EQ(store::AppReceiptPath(), "");
    pay("gems");
    pay("gems");
    store::StoreStandIn::SetPaymentOutcome(store::StoreStandIn::Outcome::Fail);
    pay("gems");
    pay("unknown"); // not sold: failed too

    Receipt read;
    ASSERT_TRUE(store::receipt::Read(receiptBytes(), read));
    ASSERT_EQ(read.purchases.size(), 2u);
    const auto transactions = store::PaymentQueue::DefaultQueue().Transactions();
    ASSERT_EQ(transactions.size(), 4u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(read.purchases[i].transactionIdentifier, transactions[i]->transactionIdentifier);
        EXPECT_EQ(read.purchases[i].productIdentifier, "gems");
    }
    EXPECT_EQ(store::receipt::Find(read, transactions[2]->transactionIdentifier), nullptr);

    // A restart keeps the receipt; a receipt set by hand is left as it is.
    store::StoreStandIn::Restart();
    EXPECT_TRUE(store::receipt::Read(receiptBytes(), read));
    store::StoreStandIn::SetReceipt("fixed");
    store::StoreStandIn::SetPaymentOutcome(store::StoreStandIn::Outcome::Approve);
    pay("gems");
    EXPECT_EQ(receiptBytes(), "fixed");
}

} // namespace
