#pragma once
// hxn::Payment::Voucher: an entitlement the wallet service holds for the player (bought, rewarded,
// donated or obtained through a code), which the game turns into goods by consuming it.
#include "Nimbrel/source/payment/Payment.h"

#include <map>
#include <memory>
#include <string>

namespace util
{
class JSON;
}

namespace hxn
{

class Payment::Voucher
{
public:
    enum SourceType : int
    {
        Purchase = 0,
        Reward = 1,
        Donation = 2,
        Codes = 3,
        Other = 4
    };
    using ClientData = std::map<std::string, std::string>;

    // A clientData text that is not empty is parsed: a malformed text lets util::JSON's error through.
    // An object's members with a key enter the map, strings as they are, other values as their JSON text.
    Voucher(const std::string& id, const std::string& productId, bool consumable,
            const std::string& clientDataJson, int sourceType, const std::string& sourceId);
    // From an answer's clientData object (nullptr: none): its text written with util::JSON, and the map
    // as reading that text gives it (for an object of scalar members made when first asked for).
    Voucher(const std::string& id, const std::string& productId, bool consumable, const util::JSON* clientData,
            int sourceType, const std::string& sourceId);
    // New contents as the constructor from an answer's clientData object gives them, in the voucher's own
    // storage: a wallet answer read again over its list allocates nothing for the vouchers it refills.
    void assign(const std::string& id, const std::string& productId, bool consumable, const util::JSON* clientData,
                int sourceType, const std::string& sourceId);
    // The copy rebuilds its map from the stored text.
    Voucher(const Voucher& other);
    Voucher(Voucher&& other) noexcept;
    Voucher& operator=(Voucher other) noexcept;
    ~Voucher();
    void swap(Voucher& other) noexcept;

    const std::string& getId() const;
    const std::string& getProductId() const;
    bool isConsumable() const;
    const ClientData& getClientData() const;
    const std::string& getClientDataJson() const;
    int getSourceType() const;
    const std::string& getSourceId() const;

    // The wire word of a source type: "purchase", "reward", "donation", "codes", "other" for any other.
    static std::string sourceTypeToString(int type);
    // Any case; a word outside the four is Other.
    static SourceType sourceTypeFromString(const std::string& word);

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
