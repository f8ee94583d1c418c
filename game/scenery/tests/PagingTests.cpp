// The paged item strip's layout rule and per-page count as tables (the spread page, the paged rows,
// the forced paging, one item, a view too narrow for a spacing) and the page swiper's page rules: the
// swipe threshold, the clamp at the ends, the count setter and its events.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/liveops/LiveEventPopup.h"
#include "game/scenery/PageSwiper.h"
#include "game/scenery/PagedItemStrip.h"
#include "game/scenery/PrizeRevealIcon.h"
#include "game/scenery/PrizeSets.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/ClassBuilder.h"

namespace paging_tests
{
TEST(PagedItemStripLayout, ItemsSpreadOnOnePageOrFillPagesOfAtLeastOneItem)
{
    struct Case
    {
        const char* name;
        int32_t count;
        float view;
        int32_t maxPerPage;
        int32_t perPage, pages;
        float margin;
        // The centre expected for each item. The first page is centred on 0 and each further page
        // lies one view width to the right: the second page of the ten items is centred on 30,
        // with its four at 21 to 39, and the two left over are centred on 60, at 57 and 63.
        std::vector<float> x;
    } cases[] = {
        {"three spread, held to the largest spacing", 3, 30.0f, 0, 3, 1, 0.65f, {-6.0f, 0.0f, 6.0f}},
        {"ten cut into pages of four",
         10,
         30.0f,
         0,
         4,
         3,
         2.5f,
         {-9.0f, -3.0f, 3.0f, 9.0f, 21.0f, 27.0f, 33.0f, 39.0f, 57.0f, 63.0f}},
        {"a page limit forces paging", 3, 30.0f, 2, 2, 2, 2.5f, {-3.0f, 3.0f, 30.0f}},
        {"one item stands in the middle", 1, 30.0f, 0, 1, 1, 0.65f, {0.0f}},
        {"one item with a page limit", 1, 30.0f, 2, 2, 1, 2.5f, {0.0f}},
        {"a narrow view shows one item a page", 3, 1.0f, 0, 1, 3, 2.5f, {0.0f, 1.0f, 2.0f}},
        {"no items", 0, 30.0f, 0, 0, 1, 0.65f, {}},
    };
    for (const Case& c : cases)
    {
        // The margin tells which rule was used: 0.65 when the items spread over one page, 2.5 once
        // the strip is paged. A page limit selects paging even where one page is enough, as for
        // the single item with a limit of 2. Without items there is still one page, but perPage is
        // 0 and must not be divided by.
        const StripLayout layout =
            PagedItemStrip::ComputeLayout(c.count, c.view, 6.0f, 6.0f, 0.65f, 0.5f, 1.0f, c.maxPerPage);
        EXPECT_EQ(layout.perPage, c.perPage) << c.name;
        EXPECT_EQ(layout.pageCount, c.pages) << c.name;
        EXPECT_FLOAT_EQ(layout.margin, c.margin) << c.name;
        ASSERT_EQ(layout.x.size(), c.x.size()) << c.name;
        for (size_t i = 0; i < c.x.size(); ++i)
            EXPECT_NEAR(layout.x[i], c.x[i], 1e-4f) << c.name << " item " << i;
    }
}

TEST(PagedItemStripLayout, ThePageOfAnItemCountsAtLeastOneItemAPage)
{
    // A limit can only lower what the view holds: 2 cuts the four to 2, while 9 leaves them at 4.
    // The margin of 2.5 costs one item against 0.65 in the same view. Even a view of 0 gives 1, so
    // an item index can be divided by the result.
    struct Case
    {
        float view, margin;
        int32_t maxPerPage, per;
    } cases[] = {{30.0f, 2.5f, 0, 4},  {30.0f, 2.5f, 2, 2}, {30.0f, 2.5f, 9, 4},
                 {30.0f, 0.65f, 0, 5}, {1.0f, 2.5f, 0, 1},  {0.0f, 2.5f, 3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PagedItemStrip::ItemsPerPage(c.view, 6.0f, c.margin, 0.5f, 1.0f, c.maxPerPage), c.per)
            << c.view << " " << c.margin << " " << c.maxPerPage;
}

// Lets the probe's handler reach the list of the running fixture. It is set in SetUp and null
// again after TearDown, so the handler may run only while a fixture is alive.
std::vector<std::pair<int32_t, int32_t>>* g_changes = nullptr;

// Any script component: its transform is the swiper's content.
struct PageProbeHost : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
};

struct PageProbe : rt::Object
{
    void OnChanged(int32_t previous, int32_t page) { g_changes->push_back({previous, page}); }
};

class PageSwiperTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // The classes are registered for the process and not for one test; the static flag keeps
        // later fixtures from registering them again.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            rt::ClassBuilder<PageProbe>(rt::ImageGetOrCreate("PagingTests.dll"), "PagingTests", "PageProbe",
                                        rt::TypeAttr::Public)
                .TORVO_RT_METHOD(PageProbe, OnChanged);
            rt::ClassBuilder<PageProbeHost, TorvoEngine::MonoBehaviour>(
                rt::ImageGetOrCreate("PagingTests.dll"), "PagingTests", "PageProbeHost", rt::TypeAttr::Public)
                .constructor<&PageProbeHost::Ctor>();
        }
        g_changes = &m_changes;
        m_swiper = gametest::Create<PageSwiper>();
        m_swiper->Ctor();
        m_swiper->add_PageChanged(
            rt::NewDelegate<PageChangedHandler, &PageProbe::OnChanged>(rt::NewObject<PageProbe>()));
    }
    void TearDown() override
    {
        g_changes = nullptr;
        gametest::ResetEngine();
    }

    std::vector<std::pair<int32_t, int32_t>> m_changes;
    PageSwiper* m_swiper = nullptr;
};

TEST_F(PageSwiperTest, ASwipeTurnsAPageOnlyPastASixteenthOfTheScreenAndStopsAtTheEnds)
{
    // The threshold is a sixteenth of the width and has to be passed, not just met: it is 64 on
    // 1024, so 64 stays and 65 turns; on 1000 it is 62.5, so 62 stays and 63 turns. A negative
    // swipe, to the left, leads to the next page. On the last page, or on page 0, a swipe outwards
    // changes nothing.
    struct Case
    {
        int32_t current, count;
        float swipe;
        int32_t width, page;
    } cases[] = {{1, 3, -64.0f, 1024, 1},  {1, 3, -65.0f, 1024, 2},  {1, 3, 64.0f, 1024, 1},
                 {1, 3, 65.0f, 1024, 0},   {2, 3, -300.0f, 1024, 2}, {0, 3, 300.0f, 1024, 0},
                 {0, 1, -500.0f, 1000, 0}, {0, 2, -63.0f, 1000, 1},  {0, 2, -62.0f, 1000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(PageSwiper::PageAfterSwipe(c.current, c.count, c.swipe, c.width), c.page)
            << c.current << " of " << c.count << ", swipe " << c.swipe << " on " << c.width;
}

TEST_F(PageSwiperTest, AModalDialogOrTheLiveEventPopupHoldsTheStripAndItsSwipe)
{
    struct Case
    {
        const char* name;
        bool modal, popup;
        bool moves;
    } cases[] = {{"nothing open", false, false, true},
                 {"a modal dialog", true, false, false},
                 {"the live-event popup", false, true, false}};
    // The content's local position is its object's position.
    gametest::ReplaceBody<TorvoEngine::icall::Id::Transform_INTERNAL_set_localPosition>(
        [](TorvoEngine::Transform* t, TorvoEngine::Vector3* v)
        { gametest::NativeOf(t->get_gameObject())->position = *v; });
    gametest::ReplaceBody<TorvoEngine::icall::Id::Transform_INTERNAL_get_localPosition>(
        [](TorvoEngine::Transform* t, TorvoEngine::Vector3* v)
        { *v = gametest::NativeOf(t->get_gameObject())->position; });
    for (const Case& c : cases)
        try
        {
            // The reset gives up the swiper made by SetUp, so each case builds its own objects and
            // subscribes again; the changes still land in m_changes through g_changes.
            gametest::ResetEngine();
            m_changes.clear();
            auto* input = gametest::Create<InputLockRegistry>();
            Singleton<InputLockRegistry>::s_instance = input;
            m_swiper = gametest::Create<PageSwiper>();
            m_swiper->add_PageChanged(
                rt::NewDelegate<PageChangedHandler, &PageProbe::OnChanged>(rt::NewObject<PageProbe>()));
            m_swiper->m_content = gametest::Create<PageProbeHost>()->get_transform();
            m_swiper->m_camera = gametest::Create<TorvoEngine::Camera>();
            m_swiper->set_PageCount(3);
            DialogWindow::s_modalOpen = c.modal;
            LiveEventPopup::s_isShown = c.popup;
            // The swiper takes its input from the registry singleton, so writing to the first
            // pointer record plays the part of a finger.
            PointerRecord* pointer = input->m_targets->get_Item(0);
            auto frame = [&](bool down, bool held, bool up, float x)
            {
                // All three flags are rewritten before each Update, so no press or release is
                // carried over from the frame before.
                pointer->wentDown = down;
                pointer->held = held;
                pointer->released = up;
                pointer->position = TorvoEngine::Vector2{x, 300.0f};
                m_swiper->Update();
            };
            const float before = m_swiper->m_content->get_localPosition().x;
            // A press at 600 and a held move to 400 drag the strip 200 to the left; the release at
            // the same spot then asks for the page turn. The position is read before the release,
            // so that only the drag itself is measured.
            frame(true, false, false, 600.0f);
            frame(false, true, false, 400.0f);
            const float during = m_swiper->m_content->get_localPosition().x;
            frame(false, false, true, 400.0f);
            EXPECT_EQ(during != before, c.moves) << c.name;
            // The release turns the page by the pointer positions the strip took: none while it was held.
            EXPECT_EQ(m_swiper->get_CurrentPage(), c.moves ? 1 : 0) << c.name;
            EXPECT_EQ(m_changes.size(), c.moves ? 1u : 0u) << c.name;
            DialogWindow::s_modalOpen = false;
            LiveEventPopup::s_isShown = false;
            Singleton<InputLockRegistry>::s_instance = nullptr;
        }
        catch (const rt::ManagedException& e)
        {
            // Turns a managed exception into a failure named after its case, so the remaining
            // cases still run and the replaced bodies are put back after the loop.
            ADD_FAILURE() << c.name << ": " << e.Message();
        }
    gametest::PutBackBodies();
}

TEST_F(PageSwiperTest, AShorterCountMovesTheCurrentPageInWithOneEventAndBadCountsAreRefused)
{
    m_swiper->set_PageCount(5);
    // In spite of its name this setter raises the event: the first call gives {0, 3}. Repeating 3
    // changes nothing, and 5 and -1 lie outside 0 to 4 and are ignored rather than clamped, so
    // those calls raise nothing.
    m_swiper->SetPageQuiet(3);
    m_swiper->SetPageQuiet(3);
    m_swiper->SetPageQuiet(5);
    m_swiper->SetPageQuiet(-1);
    // With 2 pages the last index is 1, so the current page moves from 3 to 1 and the event
    // reports {3, 1}.
    m_swiper->set_PageCount(2);
    EXPECT_EQ(m_swiper->get_CurrentPage(), 1);
    EXPECT_EQ(m_changes, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {3, 1}}));
    EXPECT_THROW(m_swiper->set_PageCount(0), rt::ManagedException);
    EXPECT_THROW(m_swiper->set_PageCount(-4), rt::ManagedException);
    EXPECT_EQ(m_swiper->get_PageCount(), 2);
}
TEST(PrizeRevealIconTime, RemainingTimesShowMinutesAndSecondsAndSaturate)
{
    // Hours are dropped and not folded into the minutes: 3725.5 s is 1 h 2 min 5.5 s and reads
    // 2:05. Fractions are cut, so 59.99 stays at 0:59. NaN reads as 0:00, and the huge values are
    // held at one largest time, whose minutes and seconds are 48:05.
    struct Case
    {
        float seconds;
        const char* text;
    } cases[] = {{3725.5f, "2:05"},
                 {59.99f, "0:59"},
                 {60.0f, "1:00"},
                 {0.0f, "0:00"},
                 {std::numeric_limits<float>::quiet_NaN(), "0:00"},
                 {3.0e38f, "48:05"},
                 {std::numeric_limits<float>::infinity(), "48:05"}};
    for (const Case& c : cases)
        EXPECT_EQ(PrizeRevealIcon::FormatRemaining(c.seconds), c.text) << c.seconds;
}

class PrizeRevealIconTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        using gametest::NativeOf;
        using TorvoEngine::icall::Id;
        // The bodies capture nothing, hence the static maps. Looking up with [] adds a missing
        // object with a default vector, so a scale that was not set does not read as 1; SetUp
        // therefore stores 1 for the icon.
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
            [](TorvoEngine::Transform* t, TorvoEngine::Vector3* v)
            { *v = s_scales[NativeOf(t->get_gameObject())]; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
            [](TorvoEngine::Transform* t, TorvoEngine::Vector3* v)
            { s_scales[NativeOf(t->get_gameObject())] = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TorvoEngine::Transform* t, TorvoEngine::Vector3* v)
            { *v = s_positions[NativeOf(t->get_gameObject())]; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TorvoEngine::Transform* t, TorvoEngine::Vector3* v)
            { s_positions[NativeOf(t->get_gameObject())] = *v; });
        gametest::RecordTexts(s_texts, gametest::TextKey::Mesh, "");
    }
    static void TearDownTestSuite() { gametest::PutBackBodies(); }
    void SetUp() override
    {
        gametest::ResetEngine();
        // The maps are keyed by native addresses, which a new object may receive again after the
        // reset; without clearing, it could inherit the scale or text of an old one.
        s_scales.clear();
        s_positions.clear();
        s_texts.clear();
        m_icon = gametest::Create<PrizeRevealIcon>();
        s_scales[gametest::NativeOf(m_icon->get_gameObject())] = TorvoEngine::Vector3{1.0f, 1.0f, 1.0f};
        gametest::Engine().deltaTime = 0.02f;
    }
    void TearDown() override { gametest::ResetEngine(); }
    float Scale() { return s_scales[gametest::NativeOf(m_icon->get_gameObject())].x; }

    static inline std::map<gametest::NativeObject*, TorvoEngine::Vector3> s_scales;
    static inline std::map<gametest::NativeObject*, TorvoEngine::Vector3> s_positions;
    static inline std::map<gametest::NativeObject*, std::string> s_texts;
    PrizeRevealIcon* m_icon = nullptr;
};

TEST_F(PrizeRevealIconTest, APopPeaksNearOnePointTwoAndNeverShrinksBelowOne)
{
    m_icon->Pop();
    float peak = 0.0f;
    // 40 frames of 0.02 s make 0.8 s, long enough for the pop to grow, shrink back and clear both
    // flags.
    for (int frame = 0; frame < 40; ++frame)
    {
        m_icon->Update();
        peak = std::max(peak, Scale());
        EXPECT_GE(Scale(), 1.0f - 1e-5f) << "frame " << frame;
    }
    // The scale moves in frame-sized steps and need not meet 1.2 exactly. The tolerance is just
    // over one frame's share of the rise: 0.2 over the 0.2 s timer is 0.02 for a frame of 0.02 s.
    EXPECT_NEAR(peak, 1.2f, 0.021f);
    EXPECT_FALSE(m_icon->m_popping);
    EXPECT_FALSE(m_icon->m_shrinking);
    EXPECT_NEAR(Scale(), 1.0f, 0.021f);
    m_icon->Pop();
    // Five frames are 0.1 s, half of the 0.2 s timer, so the second Pop comes while the first is
    // still under way.
    for (int frame = 0; frame < 5; ++frame)
        m_icon->Update();
    const float grown = Scale();
    m_icon->Pop();
    EXPECT_FLOAT_EQ(m_icon->m_timer, 0.2f) << "a pop during a pop restarts the timer";
    EXPECT_FLOAT_EQ(Scale(), grown) << "and keeps the scale";
}
// The prizes of a set go under the icon in order, each at its entry's local position scaled (s, s, 1); a
// timed set also writes its remaining time to the icon's texts; a holder places its one entry.
TEST_F(PrizeRevealIconTest, APrizeSetPlacesItsEntriesInOrderAndATimedSetShowsItsTimeLeft)
{
    auto* text =
        static_cast<TorvoEngine::TextMesh*>(gametest::CreateComponent(rt::ClassOf<TorvoEngine::TextMesh>()));
    gametest::Place(text, "Time", m_icon);
    auto* prefab = rt::NewObject<TorvoEngine::GameObject>(rt::StringNew("Gem"));
    auto* set = gametest::Create<TimedPrizeSet>();
    set->m_entries = rt::NewObject<rt::List<PrizeEntry*>>();
    set->m_entries->Add(PrizeEntry::Make(TorvoEngine::Vector3{-1.0f, 0.5f, 0.0f}, 0.5f, prefab));
    set->m_entries->Add(PrizeEntry::Make(TorvoEngine::Vector3{1.0f, 0.5f, -0.1f}, 2.0f, prefab));
    set->m_secondsLeft = 3725.5f;
    TorvoEngine::Transform* own = m_icon->get_transform();
    // Counted after the text was placed under the icon, so the copies of the prizes start at this
    // index.
    const int32_t before = own->get_childCount();
    m_icon->ShowPrizeSet(set);
    ASSERT_EQ(own->get_childCount(), before + 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        TorvoEngine::Transform* copy = own->GetChild(before + i);
        PrizeEntry* entry = set->m_entries->get_Item(i);
        const TorvoEngine::Vector3 at = copy->get_localPosition();
        EXPECT_EQ(at.x, entry->m_x);
        EXPECT_EQ(at.z, entry->m_z);
        const TorvoEngine::Vector3 scale = s_scales[gametest::NativeOf(copy->get_gameObject())];
        EXPECT_EQ(scale.x, entry->m_scale);
        EXPECT_EQ(scale.z, 1.0f);
    }
    EXPECT_EQ(rt::StringToUtf8(text->get_text()), "2:05");

    // An untimed set writes no time; a holder places its single entry.
    text->set_text(rt::StringNew("-"));
    auto* plain = gametest::Create<PrizeSet>();
    // Shares the timed set's list: showing a set leaves its entries in place, so the same list can
    // be shown again.
    plain->m_entries = set->m_entries;
    m_icon->ShowPrizeSet(plain);
    EXPECT_EQ(rt::StringToUtf8(text->get_text()), "-");
    auto* holder = gametest::Create<SinglePrizeHolder>();
    holder->m_entry = PrizeEntry::Make(TorvoEngine::Vector3{0.0f, 2.0f, 0.0f}, 1.5f, prefab);
    m_icon->ShowPrize(holder);
    // Showing adds to the icon's children and removes none: 2 copies from the timed set, 2 from
    // the plain set and 1 from the holder give before + 5, with the holder's copy last, at before
    // + 4.
    EXPECT_EQ(own->get_childCount(), before + 5);
    EXPECT_EQ(own->GetChild(before + 4)->get_localPosition().y, 2.0f);
}
} // namespace paging_tests
