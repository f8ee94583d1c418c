#pragma once
// hxn::Payment: the payment service the game buys through. Its records are declared inside it and
// defined beside their owners: the product in catalog/Product.h, the purchase info in
// payment/PaymentInfo.h, the voucher in wallet/Voucher.h.
namespace hxn
{

class Payment
{
public:
    class Product;
    class Info;
    class Voucher;
};

} // namespace hxn
