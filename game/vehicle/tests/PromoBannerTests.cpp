// The promo banner and the menu option panel on the game's test engine: the banner's scale follows the
// image's aspect (300 x 100 at y scale 2 gives (6, 2, 0)); a banner whose image comes after its start is
// hidden, then shown and reported once through the ads service; a damaged image leaves it hidden; a
// press reaches the ads service only while the banner shows. The panel hides the optional entry and
// shifts two entries 3.74 left in the fixed language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/services/Ads.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/PromoBannerRegistry.h"
#include "game/ui/LocalizationManager.h"
#include "game/vehicle/screens/PromoBanner.h"
#include "platform/ads/TorvoAds.h"
#include "platform/runtime/ClassBuilder.h"

namespace promo_banner_tests
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// An empty vector gives an array of length 0, which is a different case from the null array that
// the damaged image test passes.
rt::Array<uint8_t>* Bytes(const std::vector<uint8_t>& bytes)
{
    auto* array = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        (*array)[static_cast<int32_t>(i)] = bytes[i];
    return array;
}

// The engine's decoder stands in here: bytes that begin with the PNG signature decode to 300 x 100.
const std::vector<uint8_t> kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
// Long enough for the length check, but its third byte is X in place of N, so the decoder below
// refuses it.
const std::vector<uint8_t> kDamaged = {0x89, 'P', 'X', 'G', 1, 2, 3};

class PromoBannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ReplaceBody<Id::Texture2D_Internal_Create>(
            [](TE::Texture2D*, int32_t, int32_t, int32_t, bool, bool, void*) {});
        gametest::ReplaceBody<Id::Texture2D_LoadImage>(
            [](TE::Texture2D*, rt::Array<uint8_t>* bytes, bool) -> bool
            {
                // The length comes first, so that an empty array is refused before a byte is read.
                return bytes->Length() >= 4 && (*bytes)[0] == 0x89 && (*bytes)[1] == 'P' &&
                       (*bytes)[2] == 'N' && (*bytes)[3] == 'G';
            });
        gametest::ReplaceBody<Id::Object_set_hideFlags>([](TE::Object*, TE::HideFlags) {});
        // Every texture reports 300 x 100, whatever its bytes.
        gametest::ReplaceBody<Id::Texture_Internal_GetWidth>([](TE::Texture*) -> int32_t { return 300; });
        gametest::ReplaceBody<Id::Texture_Internal_GetHeight>([](TE::Texture*) -> int32_t { return 100; });
        gametest::Engine().isPlaying = true;
        OnlineServicesManager::SetAds(&m_ads);
        // Sources and banners meet through these static slots, so a source left by an earlier test
        // would give a banner an image it should not have.
        PromoBannerRegistry::s_sources[0] = PromoBannerRegistry::s_sources[1] = nullptr;
    }
    void TearDown() override
    {
        // The service points at a member of this fixture, so it has to be taken out before the
        // fixture is destroyed.
        OnlineServicesManager::SetAds(nullptr);
        PromoBannerRegistry::s_sources[0] = PromoBannerRegistry::s_sources[1] = nullptr;
        Singleton<LocalizationManager>::s_instance = nullptr;
        Singleton<BuildConfig>::s_instance = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // The kind is set before Awake so that the source knows its placement when it wakes. Start is
    // left out: the test of the network's image calls it to register the placement.
    PromoBannerSource* Source(int32_t kind)
    {
        auto* source = gametest::Create<PromoBannerSource>();
        source->m_placementKind = kind;
        source->Awake();
        return source;
    }
    // The banner is not started here, because the tests depend on whether Start comes before or
    // after the image.
    PromoBanner* Banner(int32_t kind)
    {
        auto* banner = gametest::Create<PromoBanner>();
        banner->m_placementKind = kind;
        return banner;
    }
    // Counts the reports of shown banners alone, so that clicks recorded by the same service do
    // not change the number.
    int Tracks() const
    {
        int n = 0;
        for (const auto& call : m_ads.calls())
            n += call.kind == "track" ? 1 : 0;
        return n;
    }
    static bool Active(TE::Component* c) { return gametest::NativeOf(c->get_gameObject())->active; }

    // GoogleTest makes a new fixture for each test, so the record starts empty and the tests can
    // index its calls from 0.
    game::LocalAds m_ads;
};

// The width is the scale times width over height: 50 x 200 at 4 gives 4 x 0.25 = 1. A height of 0
// cannot be divided by, so that image keeps the plain scale on both axes.
TEST(PromoBannerScale, TheWidthFollowsTheImageAndTheHeightStays)
{
    const struct
    {
        int32_t w, h;
        float s;
        TE::Vector3 scale;
    } cases[] = {{300, 100, 2.0f, {6.0f, 2.0f, 0.0f}},
                 {100, 100, 1.5f, {1.5f, 1.5f, 0.0f}},
                 {50, 200, 4.0f, {1.0f, 4.0f, 0.0f}},
                 {300, 0, 2.0f, {2.0f, 2.0f, 0.0f}}};
    for (const auto& c : cases)
        EXPECT_EQ(PromoBanner::ScaleFor(c.w, c.h, c.s), c.scale) << c.w << " x " << c.h << " at " << c.s;
}

TEST_F(PromoBannerTest, ABannerWaitsHiddenForItsImageThenShowsAndReportsOnce)
{
    PromoBannerSource* source = Source(0);
    PromoBanner* banner = Banner(0);
    banner->Start();
    EXPECT_FALSE(Active(banner)) << "no image yet";
    EXPECT_EQ(Tracks(), 0);

    // The banner is not called again after this: loading the image into the source is enough to
    // show the banner that waits for it.
    EXPECT_TRUE(source->LoadImage(Bytes(kPng)));
    EXPECT_TRUE(Active(banner));
    ASSERT_EQ(Tracks(), 1);
    EXPECT_EQ(m_ads.calls()[0].placement, PromoBannerRegistry::PlacementName(0));
    EXPECT_EQ(m_ads.calls()[0].code, 0);
    EXPECT_EQ(m_ads.calls()[0].extra, "");
    banner->ShowImage(true);
    EXPECT_EQ(Tracks(), 1) << "a second image does not report again";

    // A banner that starts after its image shows at once.
    PromoBanner* later = Banner(0);
    later->Start();
    EXPECT_TRUE(Active(later));
    // The report is once for each banner, not for each placement: the first banner made one and
    // the later one adds its own.
    EXPECT_EQ(Tracks(), 2);
}

TEST_F(PromoBannerTest, ADamagedImageLeavesTheBannerHiddenAndAPressGoesNowhere)
{
    PromoBannerSource* source = Source(1);
    PromoBanner* banner = Banner(1);
    banner->Start();
    EXPECT_FALSE(source->LoadImage(Bytes(kDamaged)));
    // A null array is refused in the same way as bytes that do not decode, and neither leaves a
    // texture behind.
    EXPECT_FALSE(source->LoadImage(nullptr));
    EXPECT_EQ(source->get_Texture(), nullptr);
    EXPECT_FALSE(Active(banner));
    EXPECT_EQ(Tracks(), 0);
    banner->Press();
    EXPECT_TRUE(m_ads.calls().empty()) << "a hidden banner takes no press";

    // The earlier failures do not block the source: a good image still loads and shows the waiting
    // banner.
    EXPECT_TRUE(source->LoadImage(Bytes(kPng)));
    banner->Press();
    // The first call is the report made when the banner was shown and the second is the click. The
    // press made while it was hidden left no call.
    ASSERT_EQ(m_ads.calls().size(), 2u);
    EXPECT_EQ(m_ads.calls()[1].kind, "click");
    EXPECT_EQ(m_ads.calls()[1].placement, PromoBannerRegistry::PlacementName(1));

    OnlineServicesManager::SetAds(nullptr);
    EXPECT_FALSE(PromoBannerRegistry::Press(1)) << "without the ads service";
    // The registry slots used here are 0 and 1, so kind 5 has no source. Such a banner is left
    // active rather than hidden to wait for an image.
    PromoBanner* none = Banner(5);
    none->Start();
    EXPECT_TRUE(Active(none)) << "an unknown placement changes nothing";
}

// The ads network's image for the placement replaces the shipped one and shows a waiting banner; a
// delivery that is no image (or does not decode) is refused and the banner keeps what it has.
TEST_F(PromoBannerTest, TheNetworksImageReplacesTheShippedOneAndANonImageIsRefused)
{
    ::ads::torvoads::TorvoAds::ResetForTests();
    // The session is started before the source's Start, which registers the placement that the
    // deliveries below are addressed to.
    m_ads.startSession();
    PromoBannerSource* source = Source(0);
    source->Start(); // no resource: only the placement's registration
    ASSERT_TRUE(m_ads.isRegistered(PromoBannerRegistry::PlacementName(0)));
    PromoBanner* banner = Banner(0);
    banner->Start();
    ASSERT_FALSE(Active(banner));
    const std::string placement = PromoBannerRegistry::PlacementName(0);
    // The cases run in order on one source, so each starts from the texture the last one left.
    // Good bytes under the wrong type are refused, and so are damaged bytes under the right one;
    // the empty delivery at the end must leave the fourth case's image in place.
    const struct
    {
        const char* type;
        std::vector<uint8_t> bytes;
        bool replaced;
    } cases[] = {{"text/html", kPng, false},
                 {"image/png", kDamaged, false},
                 {"image/png", kPng, true},
                 {"image/png", kPng, true},
                 {"image/png", {}, false}};
    for (const auto& c : cases)
    {
        TE::Texture2D* before = source->get_Texture();
        ::ads::torvoads::TorvoAds::CreativeForTests(placement, c.type, c.bytes);
        // The fourth case sends the same bytes as the third, yet it must still give a new texture
        // object.
        EXPECT_EQ(source->get_Texture() != before, c.replaced) << c.type << " " << c.bytes.size();
        if (c.replaced)
        {
            // In the third case there was no earlier texture, and null also converts to false. The
            // fourth case is the one that shows an existing texture being freed.
            EXPECT_FALSE(TE::Object::op_Implicit(before)) << "the replaced image is freed";
        }
    }
    EXPECT_TRUE(Active(banner));
    // Two images were accepted, but the banner had already reported when the first one showed it.
    EXPECT_EQ(Tracks(), 1) << "reported once";
    ::ads::torvoads::TorvoAds::ResetForTests();
}

TEST_F(PromoBannerTest, TheFixedLanguageHidesTheOptionalEntryAndShiftsTwoEntriesLeft)
{
    auto* localization = gametest::Create<LocalizationManager>();
    Singleton<LocalizationManager>::s_instance = localization;
    const struct
    {
        const char* language;
        bool optionalShown;
        float shift;
    } cases[] = {{"en", true, 0.0f}, {"ja", false, -3.74f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        localization->m_currentLanguage = rt::StringNew(c.language);
        // Each language gets its own panel and entries, so a shift from one case cannot carry over
        // into the next.
        auto* panel = gametest::Create<MenuOptionPanel>();
        auto child = [&](const char* name, TE::Vector3 at)
        {
            // The entries only need to be components with a name under the panel. They are never
            // started, so a hidden one was hidden by the panel and not by waiting for an image.
            auto* entry = gametest::Create<PromoBanner>();
            gametest::Place(entry, name, panel);
            entry->get_transform()->set_position(at);
            return entry;
        };
        PromoBanner* a = child(MenuOptionPanel::kEntryA, {1.0f, 2.0f, 0.0f});
        PromoBanner* b = child(MenuOptionPanel::kEntryB, {4.0f, 2.0f, 0.0f});
        PromoBanner* optional = child(MenuOptionPanel::kOptionalEntry, {0.0f, 0.0f, 0.0f});
        // Local positions are mapped straight onto world positions, so the shift can be read from
        // get_position. This must be in place before the panel runs.
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>([](TE::Transform* t, TE::Vector3* v)
                                                                        { *v = t->get_position(); });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>([](TE::Transform* t, TE::Vector3* v)
                                                                        { t->set_position(*v); });
        panel->Awake();
        panel->Start();
        EXPECT_EQ(Active(optional), c.optionalShown);
        // In the fixed language the entries move from 1 to -2.74 and from 4 to 0.26; in the other
        // they stay where they were put.
        EXPECT_NEAR(a->get_transform()->get_position().x, 1.0f + c.shift, 1e-5f);
        EXPECT_NEAR(b->get_transform()->get_position().x, 4.0f + c.shift, 1e-5f);
    }
}
} // namespace promo_banner_tests
