// The player's editable data and its limits, and the reading of the service's player object.
#include "Nimbrel/source/session/Player.h"
#include "Vortel/modules/util/Json.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{

// Each key is its index filled up with 'k' to exactly keyBytes, as "7kk" for index 7 and length 3.
// keyBytes must hold the digits of the largest index, since resize() would also cut a longer
// number and let keys collide.
std::map<std::string, std::string> entries(int count, size_t keyBytes, size_t valueBytes)
{
    std::map<std::string, std::string> map;
    for (int i = 0; i < count; ++i)
    {
        std::string key = std::to_string(i);
        key.resize(keyBytes, 'k');
        map[key] = std::string(valueBytes, 'v');
    }
    return map;
}

TEST(PlayerData, MapAndValueLimits)
{
    hxn::PlayerData data;
    ASSERT_TRUE(data.setPublicData({{"old", "1"}}));
    // Refused as a whole: 21 entries are one too many, and the map set before stays as it was, not
    // emptied or partly filled.
    EXPECT_FALSE(data.setPublicData(entries(21, 3, 1)));
    EXPECT_EQ(data.getPublicData(), (std::map<std::string, std::string>{{"old", "1"}}));
    // Exactly on all three limits at once: 20 entries, keys of 20 bytes and values of 100 bytes.
    // The two calls below each go one byte over a single limit.
    EXPECT_TRUE(data.setPublicData(entries(20, 20, 100)));
    EXPECT_FALSE(data.setPublicData(entries(1, 21, 1)));
    EXPECT_FALSE(data.setPublicData(entries(1, 3, 101)));
    EXPECT_EQ(data.getPublicData().size(), 20u);
    // One value more through the single setter: the map may pass twenty entries that way.
    EXPECT_TRUE(data.setPublicValue("twenty-first", "x"));
    EXPECT_EQ(data.getPublicData().size(), 21u);
    EXPECT_FALSE(data.setPublicValue(std::string(21, 'k'), "x"));
    EXPECT_FALSE(data.setPublicValue("k", std::string(101, 'v')));

    // The private map limits only its number of entries; its single setter limits the lengths too.
    auto privateMap = entries(19, 3, 1);
    privateMap["long"] = std::string(150, 'p');
    EXPECT_TRUE(data.setPrivateData(privateMap));
    EXPECT_EQ(data.getPrivateData().at("long").size(), 150u);
    EXPECT_FALSE(data.setPrivateData(entries(21, 3, 1)));
    EXPECT_FALSE(data.setPrivateValue("other", std::string(150, 'p')));
    // The refused single value must not leave an empty entry behind.
    EXPECT_EQ(data.getPrivateData().count("other"), 0u);
}

TEST(PlayerObject, MembersReadAsTheServiceWritesThem)
{
    // The second public key has 25 characters, over the limit of 20, and "other" is no gender the
    // client knows. Neither makes the object unreadable.
    const util::JSON object = util::JSON::parse(
        R"({"id":"p1","customerId":42,"gender":"other","birthday":"2000-01-01","dummyNetworkId":"d",)"
        R"("googleNetworkId":"g","migrated":2,"data":{"public":{"ok":"1","0123456789012345678901234":"x"},)"
        R"("private":{"secret":"s"}}})");
    const hxn::PlayerImpl player(object, {});
    EXPECT_EQ(player.id, "p1");
    // The id is kept as JSON text: the number 42 gives 42, a string keeps its quotes as in the
    // second object below, and a missing member gives an empty string.
    EXPECT_EQ(player.customerId, "42");
    EXPECT_EQ(player.data.getGender(), hxn::PlayerData::UNSPECIFIED);
    EXPECT_EQ(player.data.getBirthday(), "2000-01-01");
    EXPECT_EQ(player.networks, (std::map<hxn::NetworkProvider, std::string>{
                                   {hxn::NetworkProvider::DUMMY, "d"}, {hxn::NetworkProvider::GOOGLE, "g"}}));
    // The member is a number and not a boolean: 2 counts as true, 0 as false.
    EXPECT_TRUE(player.migrated);
    // Only the entry with the overlong key is dropped; the valid one beside it stays.
    EXPECT_EQ(player.data.getPublicData(), (std::map<std::string, std::string>{{"ok", "1"}}));
    EXPECT_EQ(player.data.getPrivateData(), (std::map<std::string, std::string>{{"secret", "s"}}));

    const hxn::PlayerImpl plain(util::JSON::parse(R"({"id":"p2","customerId":"c","migrated":0})"), {});
    EXPECT_EQ(plain.customerId, "\"c\"");
    EXPECT_FALSE(plain.migrated);
    EXPECT_TRUE(plain.networks.empty());

    const hxn::PlayerImpl male(util::JSON::parse(R"({"id":"p3","gender":"male"})"), {});
    EXPECT_EQ(male.data.getGender(), hxn::PlayerData::MALE);
    EXPECT_TRUE(male.customerId.empty());
}

// A player object the session cannot take: no "id", or a member of another kind than the service writes.
TEST(PlayerObject, AMissingIdOrAMemberOfAnotherKindIsRefused)
{
    // Each text has a single fault, so a member whose kind is no longer checked shows up by
    // itself. "migrated":true is refused because a number is expected there.
    for (const char* text :
         {R"({"gender":"male"})", R"({"id":5})", R"({"id":"p","gender":1})", R"({"id":"p","birthday":null})",
          R"({"id":"p","dummyNetworkId":7})", R"({"id":"p","migrated":true})", R"({"id":"p","data":[]})",
          R"({"id":"p","data":{"public":"x"}})", R"({"id":"p","data":{"private":{"k":1}}})"})
        EXPECT_THROW(hxn::PlayerImpl(util::JSON::parse(text), {}), util::JSON::JSONException) << text;
}

} // namespace
