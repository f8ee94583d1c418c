#pragma once
// The app receipt of the store on this machine: the bundle it was made for and every purchase the store
// approved, signed by the store. The store writes it after each approved payment; the project's services
// server reads it to check a purchase a game reports (the same reader on both sides, so they agree on
// the text). The text, one line each, fields separated by tabs:
//   "torvo store receipt 1"
//   "bundle" <bundle identifier>
//   "purchase" <store transaction identifier> <store product identifier>   (one per approved payment)
//   "signature" <HMAC-SHA256 of the lines above, each with its line end, as lower-case hex>
#include <string>
#include <vector>

namespace store::receipt
{

struct Purchase
{
    std::string transactionIdentifier;
    std::string productIdentifier;
};

struct Receipt
{
    std::string bundleIdentifier;
    std::vector<Purchase> purchases;
};

// The signed text. Identifiers holding a tab or a line end are written as they are and make a text that
// Read refuses.
std::string Write(const Receipt& receipt);
// Reads a receipt; false (out untouched) when the bytes are not a receipt of this store: another first
// line, a line of another shape, no signature, a signature that differs or anything after it.
bool Read(const std::string& bytes, Receipt& out);
// The purchase of the transaction, or null.
const Purchase* Find(const Receipt& receipt, const std::string& transactionIdentifier);

} // namespace store::receipt
