// The drawer's content load on the engine, its downloads as local files through the shell's web
// transport: a good document installs its sprites (one per image use), atlas and font and keeps every
// file in the cache; the next run loads from the cache alone; a bad style, a failed download, a
// missing sprite each unload with their reason and keep the drawer busy; an empty delivery without a
// stored copy fails but leaves the drawer free; the renderer refuses other placements and no data.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/math/Vector4.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "game/flow/BuildConfig.h"
#include "game/services/Ads.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/CrossPromoContent.h"
#include "game/services/CrossPromoDrawer.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/tests/PromoFontBytes.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Text.h"
#include "tools/imagediff/ImageDiff.h"

namespace
{
namespace TE = TorvoEngine;
namespace fs = std::filesystem;
using namespace promo_test;

// The order matters: WriteAtlas lists a prefix of this array, so a count of 6 stops after "dot"
// and leaves out "dotOn", "icon", "grey" and "deco1".
const char* kFrames[] = {"panel", "tab", "badge", "new", "old", "dot", "dotOn", "icon", "grey", "deco1"};

// Owns the folder of source files that the content text points to. The constructor writes both
// images, the full atlas description and the font, and the destructor removes the folder, so every
// path handed out by Url is valid only while this object lives.
struct Sources
{
    fs::path folder;

    Sources()
    {
        folder =
            fs::path(rt::StringToUtf8(TE::Application::get_temporaryCachePath())) / "promo-drawer-sources";
        // Starting from an empty folder keeps files of an interrupted earlier run from satisfying
        // a download that should fail.
        fs::remove_all(folder);
        fs::create_directories(folder);
        imagediff::Image image;
        // One Image object serves both files. Its pixel buffer has to match width x height x 4
        // bytes: 128 x 64 x 4 = 32768 for the atlas, then 128 x 16 x 4 = 8192 for the font, which
        // keeps the width of 128.
        image.width = 128;
        image.height = 64;
        image.rgba.assign(128 * 64 * 4, 200);
        imagediff::WritePng((folder / "atlas.png").string(), image);
        image.height = 16;
        image.rgba.assign(128 * 16 * 4, 255);
        imagediff::WritePng((folder / "font.png").string(), image);
        WriteAtlas(std::size(kFrames));
        const Bytes font = FontFile({{"FONT", FontBody(1, "Digits", 1, DigitGlyphs())}});
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a load can read it. Binary mode keeps the font bytes from being
        // changed by newline translation.
        std::ofstream(folder / "font.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(font.data.data()),
                   static_cast<std::streamsize>(font.data.size()));
    }
    ~Sources() { fs::remove_all(folder); }
    // The atlas description with the first `count` frames.
    void WriteAtlas(size_t count)
    {
        // The panel 120 x 80 from its top-left corner, the tab 12 x 12 left of the panel's edge, the
        // rest 12 x 12 about their centres.
        std::string json = R"({"meta":{"format":"promo-pivot"},"frames":[)";
        for (size_t i = 0; i < count; ++i)
        {
            // A frame's x follows from its index, 12 pixels apiece: "icon" at index 7 starts at
            // 84, and "deco1" at index 9 covers 108 to 120, inside the 128 pixel width. Frames
            // overlap the panel's area, which makes no difference because the whole image has one
            // value.
            const std::string name = kFrames[i];
            const bool panel = name == "panel";
            // The tab's pivot is its right edge, so its quad runs from x = -12 to 0 and hangs
            // outside the panel's left edge. The press test relies on this when it taps at x = -6.
            const std::string pivot = panel           ? R"(,"pivot":{"x":0,"y":0})"
                                      : name == "tab" ? R"(,"pivot":{"x":12,"y":0})"
                                                      : "";
            json += std::string(i ? "," : "") + R"({"filename":")" + name + R"(","frame":{"x":)" +
                    std::to_string(panel ? 0 : i * 12) + R"(,"y":)" + (panel ? "0" : "0") + R"(,"w":)" +
                    (panel ? "120" : "12") + R"(,"h":)" + (panel ? "80" : "12") + "}" + pivot + "}";
        }
        // Opening the file truncates it, so a later call with another count replaces the earlier
        // description instead of adding to it.
        std::ofstream(folder / "atlas.json") << json << "]}";
    }
    std::string Url(const char* name) const { return "file://" + (folder / name).string(); }
    // Builds the content document. `columns` is spliced in as raw JSON, so "0" becomes the number
    // 0, and `image` replaces only the atlas image's file name, so a name that was never written
    // makes just that download fail.
    std::string Content(const std::string& columns = "3", const char* image = "atlas.png") const
    {
        // Each item names "icon" for both its installed and its outdated image, four mentions over
        // two items. The tests expect two sprites from them, "icon" and "icon#1", so both mentions
        // within an item share one. The "decoration" value "deco" is a stem: the atlas frame is
        // called "deco1".
        return R"({"style":{"columns":)" + columns +
               R"(,"rowGap":1,"rows":2,"slideTime":0.25,"bounce":0,"dim":"#00000080",)"
               R"("panelHeight":0.8,"placement":1,"background":"panel","decoration":"deco","tab":"tab",)"
               R"("badge":"badge","newOverlay":"new","oldOverlay":"old","frame":null,"dot":"dot",)"
               R"("activeDot":"dotOn","dotSpacing":2,"scrollEase":8,"lag":0},"items":[)"
               R"({"name":"A","installedImage":"icon","outdatedImage":"icon","notInstalledImage":"grey",)"
               R"("scheme":"appa","schemeSuffix":"","storeId":"1","linkId":"LA"},)"
               R"({"name":"B","installedImage":"icon","outdatedImage":"icon","notInstalledImage":"grey",)"
               R"("scheme":"appb","schemeSuffix":"v2","storeId":"2","linkId":"LB"}],)"
               R"("assets":{"atlases":[{"json":")" +
               Url("atlas.json") + R"(","image":")" + Url(image) + R"("}],"fonts":[{"font":")" +
               Url("font.bin") + R"(","image":")" + Url("font.png") + R"("}]}})";
    }
};

// The drawers a test made; each goes (its content records with it) when the test ends.
std::vector<TE::GameObject*> g_drawers;

// Creates a drawer on its own object and records that object for TearDown. A test that destroys
// such an object itself must also take it out of g_drawers, or it would be destroyed twice.
CrossPromoDrawer* NewDrawer()
{
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew("CrossPromoDrawer"));
    g_drawers.push_back(go);
    return go->AddComponent<CrossPromoDrawer>();
}

// Runs the load to its end frame by frame, the player loop's web step between frames.
void Load(CrossPromoDrawer* drawer, const std::string& content)
{
    // The coroutine is stepped by hand here instead of being started on the drawer, so the test
    // decides when each frame happens.
    rt::Iterator load = drawer->ProcessContent(rt::StringNew(content.c_str()));
    // The cap of 4000 frames at 2 ms or more each ends a stuck load after roughly eight seconds.
    // Reaching it reports nothing here; the caller's checks on the drawer's state reveal the
    // unfinished load.
    for (int32_t frame = 0; load.GetIterator()->MoveNext() && frame < 4000; ++frame)
    {
        // The pause gives the transfers real time to progress, since the loop would otherwise burn
        // through its frames before a file arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (GetPlayerLoopServices().completeWebRequests != nullptr)
            GetPlayerLoopServices().completeWebRequests();
    }
}

// Turns a null failure into an empty string, so comparing with "" means that no failure was
// recorded and a mismatch prints the actual reason.
std::string Failure(CrossPromoDrawer* d)
{
    return d->m_failure != nullptr ? rt::StringToUtf8(d->m_failure) : std::string();
}

// The sources are a member, so they are written before SetUp and removed after TearDown: the files
// exist for as long as a drawer of the test does. Cache and sources are separate folders, which
// lets a test delete one and keep the other.
class CrossPromoDrawerLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cacheFolder =
            fs::path(rt::StringToUtf8(TE::Application::get_temporaryCachePath())) / promo::kCacheFolder;
        // With an empty cache the first load of each test has to fetch its files, and an empty
        // delivery finds no stored copy.
        fs::remove_all(cacheFolder);
    }
    void TearDown() override
    {
        for (TE::GameObject* go : g_drawers)
            TE::Object::DestroyImmediate(go, false);
        // The list is global and outlives the fixture, so stale pointers left here would be
        // destroyed again by the next test's TearDown.
        g_drawers.clear();
        fs::remove_all(cacheFolder);
    }
    fs::path cacheFolder;
    Sources sources;
};

TEST_F(CrossPromoDrawerLoad, AGoodDocumentInstallsItsSpritesAtlasAndFontAndTheNextRunLoadsFromTheCache)
{
    CrossPromoDrawer* drawer = NewDrawer();
    Load(drawer, sources.Content());
    EXPECT_EQ(Failure(drawer), "");
    EXPECT_TRUE(drawer->get_ContentReady());
    EXPECT_FALSE(drawer->get_Busy());
    // Loading only stages the result: the atlas and font wait in the pending fields until a Step
    // performs the rebuild.
    EXPECT_TRUE(drawer->m_rebuildPending);
    EXPECT_EQ(drawer->get_ItemCount(), 2);
    for (const char* name : {"panel", "tab", "icon", "icon#1", "grey", "grey#1", "dotOn"})
        EXPECT_TRUE(drawer->m_sprites->ContainsKey(rt::StringNew(name))) << name;
    // Two items use the image, so the numbering ends at "icon#1"; a third sprite would mean that
    // mentions were counted instead of items.
    EXPECT_FALSE(drawer->m_sprites->ContainsKey(rt::StringNew("icon#2")));
    EXPECT_EQ(drawer->m_pendingAtlases->get_Count(), 1);
    ASSERT_NE(drawer->m_pendingFont, nullptr);
    EXPECT_EQ(drawer->m_pendingFont->get_GlyphCount(), 10);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(cacheFolder))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 5u) << "the content text and the four downloads";

    // The next run: the sources are gone, the cache holds everything.
    fs::remove(sources.folder / "atlas.png");
    // One file of the atlas pair and one of the font pair are gone, so a load that went back to
    // either source would end with the download failure. The content text is unchanged and
    // therefore names the same URLs as the first run.
    fs::remove(sources.folder / "font.bin");
    CrossPromoDrawer* later = NewDrawer();
    Load(later, sources.Content());
    EXPECT_EQ(Failure(later), "");
    EXPECT_TRUE(later->get_ContentReady());
    // An empty delivery shows the stored copy.
    CrossPromoDrawer* third = NewDrawer();
    // The empty text names no files at all, so both the document and its downloads have to come
    // from what the first load stored.
    Load(third, "");
    EXPECT_TRUE(third->get_ContentReady());
    EXPECT_EQ(third->get_ItemCount(), 2);
}

// Each row breaks one stage of the load: the style check, a download, the sprite lookup and the
// JSON parse. The expected reason tells a failed download apart from the other three, which all
// count as bad content.
TEST_F(CrossPromoDrawerLoad, DamageUnloadsWithItsReasonAndKeepsTheDrawerBusy)
{
    struct Case
    {
        const char* what;
        std::string content;
        // Six frames end the atlas at "dot", so the style's "dotOn" has no sprite although the
        // document and all its downloads are good.
        size_t atlasFrames; // frames the atlas description lists
        const char* failure;
    } cases[] = {
        {"a style without columns", sources.Content("0"), std::size(kFrames),
         CrossPromoDrawer::kContentFailure},
        {"an image that does not download", sources.Content("3", "missing.png"), std::size(kFrames),
         CrossPromoDrawer::kDownloadFailure},
        {"a sprite no atlas has (the active dot)", sources.Content(), 6, CrossPromoDrawer::kContentFailure},
        {"not JSON", "{style", std::size(kFrames), CrossPromoDrawer::kContentFailure},
    };
    for (const Case& c : cases)
    {
        // A cached atlas description from an earlier row would hide the shortened one that the
        // third row writes, so every row starts without a cache.
        fs::remove_all(cacheFolder);
        sources.WriteAtlas(c.atlasFrames);
        CrossPromoDrawer* drawer = NewDrawer();
        Load(drawer, c.content);
        EXPECT_EQ(Failure(drawer), c.failure) << c.what;
        EXPECT_FALSE(drawer->get_ContentReady()) << c.what;
        EXPECT_TRUE(drawer->get_Busy()) << c.what << ": no further delivery in this run";
        // Nothing half loaded may remain: in the missing sprite case the files had arrived, yet
        // both the sprites and the pending atlases must be empty again.
        EXPECT_EQ(drawer->m_sprites->get_Count(), 0) << c.what;
        EXPECT_EQ(drawer->m_pendingAtlases->get_Count(), 0) << c.what;
        const std::string content = sources.Content();
        // The placement and the data are both valid here, so the refusal can only come from the
        // drawer still being busy.
        EXPECT_FALSE(drawer->RenderPlacement(rt::StringNew(promo::kPlacement), nullptr,
                                             rt::ByteArray(content.data(), content.size())))
            << c.what;
    }
}

// Unlike damaged content, this failure must not use up the drawer: the same object loads a good
// document at the end, and that load also clears the recorded failure.
TEST_F(CrossPromoDrawerLoad, AnEmptyDeliveryWithoutAStoredCopyFailsButLeavesTheDrawerFree)
{
    CrossPromoDrawer* drawer = NewDrawer();
    Load(drawer, "");
    EXPECT_EQ(Failure(drawer), CrossPromoDrawer::kContentFailure);
    EXPECT_FALSE(drawer->get_Busy());
    // Deliveries for another placement or without data are refused whatever the state.
    const std::string content = sources.Content();
    EXPECT_FALSE(drawer->RenderPlacement(rt::StringNew("OtherPlacement"), nullptr,
                                         rt::ByteArray(content.data(), content.size())));
    EXPECT_FALSE(drawer->RenderPlacement(rt::StringNew(promo::kPlacement), nullptr, nullptr));
    Load(drawer, content);
    EXPECT_EQ(Failure(drawer), "");
    EXPECT_TRUE(drawer->get_ContentReady());
}

// An ads service that keeps the renderers it is given and the events it is told.
class RendererAds : public game::Ads
{
public:
    void startSession() override {}
    void addPlacement(const std::string&) override {}
    void addPlacementWithRenderer(const std::string& placement, Renderer renderer) override
    {
        // Keyed by placement, so a test can call the stored renderer itself in the role of the
        // service. Registering the same placement again replaces the earlier renderer.
        renderers[placement] = std::move(renderer);
    }
    void setPlacementRectNormalized(const std::string&, float, float, float, float) override {}
    int32_t getState(const std::string&) override { return kReady; }
    bool show(const std::string&) override { return false; }
    void hide(const std::string&) override {}
    void setHandler(StateHandler) override {}
    void setResultHandler(ResultHandler) override {}
    void handleClick(const std::string&) override {}
    void trackEvent(const std::string& placement, int32_t code, const std::string& id) override
    {
        // The three parts are joined by spaces even when the id is empty, so an impression reads
        // as the placement followed by " 0 " with a trailing space, and a click as the placement
        // followed by " 1 LA".
        events.push_back(placement + " " + std::to_string(code) + " " + id);
    }
    std::map<std::string, Renderer> renderers;
    std::vector<std::string> events;
};

TEST_F(CrossPromoDrawerLoad, TheAdsServiceDeliversThePlacementAndTheLoadStartsOnTheCoroutineRunner)
{
    RendererAds ads;
    game::Ads* const saved = OnlineServicesManager::get_Ads();
    // The recording service has to be in place before Start, because Start is where the drawer
    // registers its renderer.
    OnlineServicesManager::SetAds(&ads);
    CrossPromoDrawer* drawer = NewDrawer();
    drawer->Start();
    ASSERT_EQ(ads.renderers.count(promo::kPlacement), 1u);
    const std::string content = sources.Content();
    const std::vector<uint8_t> bytes(content.begin(), content.end());
    // The renderer is called as a service would call it, and true means the delivery was taken.
    // The load is not driven by Load here, so it stays unfinished and the second delivery meets a
    // busy drawer.
    EXPECT_TRUE(ads.renderers[promo::kPlacement](promo::kPlacement, "application/json", bytes));
    EXPECT_TRUE(drawer->get_Busy()) << "the load started at once";
    EXPECT_FALSE(ads.renderers[promo::kPlacement](promo::kPlacement, "application/json", bytes))
        << "a delivery while loading is refused";
    // A drawer that is gone takes nothing.
    TE::Object::DestroyImmediate(drawer->get_gameObject(), false);
    g_drawers.clear();
    EXPECT_FALSE(ads.renderers[promo::kPlacement](promo::kPlacement, "application/json", bytes));
    // The recording service is a local variable, so the previous one is put back before it goes
    // out of scope.
    OnlineServicesManager::SetAds(saved);
}

TEST_F(CrossPromoDrawerLoad, TheFirstRebuildLetsTheTabAppearWithAnImpressionAndHidingAndShowingAppearsAnew)
{
    RendererAds ads;
    game::Ads* const saved = OnlineServicesManager::get_Ads();
    OnlineServicesManager::SetAds(&ads);
    CrossPromoDrawer* drawer = NewDrawer();
    Load(drawer, sources.Content());
    ASSERT_TRUE(drawer->get_ContentReady());
    EXPECT_EQ(drawer->get_State(), 0) << "inactive until the first rebuild";
    // The first Step does the rebuild: it makes the pending atlas current, counts the new apps and
    // moves the state from 0 to 6, reporting the impression with code 0.
    drawer->Step(1.0f / 60.0f);
    EXPECT_FALSE(drawer->m_rebuildPending);
    EXPECT_EQ(drawer->get_State(), 6) << "appearing";
    EXPECT_EQ(ads.events, (std::vector<std::string>{std::string(promo::kPlacement) + " 0 "}));
    // Three columns by two rows give six places a page, so two items fit on page 0.
    EXPECT_EQ(drawer->get_MaxPage(), 0);
    EXPECT_EQ(drawer->get_NewCount(), 2) << "this machine knows no other app: both not installed";
    EXPECT_EQ(drawer->m_atlases->get_Count(), 1) << "the pending atlas is current";
    EXPECT_EQ(drawer->m_pendingAtlases->get_Count(), 0);
    // The 12-unit tab slides in at four tab widths a second.
    for (int32_t frame = 0; frame < 20 && drawer->get_State() == 6; ++frame)
        drawer->Step(1.0f / 60.0f);
    EXPECT_EQ(drawer->get_State(), 3) << "closed: only the tab shows";
    // Hidden, the drawer keeps its state; shown again, it appears anew; no second impression.
    drawer->set_WantedVisible(false);
    drawer->Step(1.0f / 60.0f);
    EXPECT_EQ(drawer->get_State(), 3);
    drawer->set_WantedVisible(true);
    // The setter itself restarts the appearing; no Step runs between the call and this check.
    EXPECT_EQ(drawer->get_State(), 6);
    EXPECT_EQ(ads.events.size(), 1u);
    // Back from the background the icons are laid out anew (new quads, the same count); pausing does not.
    TE::Mesh* before = drawer->m_shown->get_Item(0)->m_mesh;
    drawer->OnApplicationPause(true);
    EXPECT_EQ(drawer->m_shown->get_Item(0)->m_mesh, before);
    drawer->OnApplicationPause(false);
    EXPECT_NE(drawer->m_shown->get_Item(0)->m_mesh, before);
    EXPECT_EQ(drawer->get_NewCount(), 2);
    EXPECT_EQ(drawer->get_State(), 6);
    OnlineServicesManager::SetAds(saved);
}

TEST_F(CrossPromoDrawerLoad, PressesOnTheTabAndTheOpenPanelDragTapCloseAndActivateAnItem)
{
    RendererAds ads;
    game::Ads* const saved = OnlineServicesManager::get_Ads();
    OnlineServicesManager::SetAds(&ads);
    CrossPromoDrawer* drawer = NewDrawer();
    Load(drawer, sources.Content());
    ASSERT_TRUE(drawer->get_ContentReady());
    // This Step performs the rebuild before the screen values are set by hand, so the positions
    // below rest on the known 1334 x 750 screen and not on the machine's own.
    drawer->Step(1.0f / 60.0f);
    // A 1334 x 750 screen at a pixel a unit, the panel at the top.
    drawer->m_screenWidth = 1334, drawer->m_screenHeight = 750, drawer->m_scale = 1,
    drawer->m_verticalOffset = 0;
    // Pixels (origin bottom-left) of a drawer-local point of a panel at `shown`.
    auto pixel = [](float x, float y, float shown) {
        // The panel's origin sits at the right screen edge and `shown` moves it left, while y is
        // flipped. For example (27, 24) with shown = -120 becomes (1241, 726), and (-6, 6) with
        // shown = 0 becomes (1328, 744).
        return std::pair<float, float>{x + 1334 + shown, 750 - y};
    };

    // Closed once the tab has appeared: a tap on the tab (left of the panel's edge) opens.
    for (int32_t frame = 0; frame < 60 && drawer->get_State() != 3; ++frame)
        drawer->Step(1.0f / 60.0f);
    ASSERT_EQ(drawer->get_State(), 3);
    auto [tx, ty] = pixel(-6, 6, 0);
    // A press on the tab enters dragging at once, before any movement. The release 0.05 s later at
    // the same point counts as a tap, so the drawer goes on to open instead of settling where it
    // was dragged.
    drawer->HandlePointer(true, false, false, tx, ty, 1.0f, false);
    EXPECT_EQ(drawer->get_State(), 1) << "dragging";
    drawer->HandlePointer(false, false, true, tx, ty, 1.05f, false);
    EXPECT_EQ(drawer->get_State(), 4) << "opening";
    for (int32_t frame = 0; frame < 200 && drawer->get_State() != 5; ++frame)
        drawer->Step(1.0f / 60.0f);
    ASSERT_EQ(drawer->get_State(), 5) << "open";
    drawer->Step(1.0f / 60.0f);

    // Open: a tap on the first icon (its quad at (21, 18), 12 wide) gives a click with its link id and
    // opens its store page.
    auto [ix, iy] = pixel(27, 24, -120);
    // The icon covers x 21 to 33 and y 18 to 30, so (27, 24) is its centre.
    drawer->HandlePointer(true, false, false, ix, iy, 2.0f, false);
    TE::Mesh* pressed = drawer->m_shown->get_Item(0)->m_mesh;
    // The press is marked in the mesh's hide flags, so the pointer taken above lets the test check
    // the same mesh before and after the release.
    EXPECT_EQ(static_cast<int32_t>(pressed->get_hideFlags()), 52) << "pressed while the strip stands still";
    drawer->HandlePointer(false, false, true, ix, iy, 2.05f, false);
    EXPECT_EQ(static_cast<int32_t>(pressed->get_hideFlags()), 0) << "released";
    // The first event is the impression from the rebuild, the second the click, which carries the
    // item's "linkId". The store page is built from the same item's "storeId", "1".
    ASSERT_EQ(ads.events.size(), 2u);
    EXPECT_EQ(ads.events[1], std::string(promo::kPlacement) + " 1 LA");
    ASSERT_NE(drawer->m_lastOpened, nullptr);
    EXPECT_EQ(rt::StringToUtf8(drawer->m_lastOpened), std::string(promo::kStorePagePrefix) + "1");
    EXPECT_EQ(drawer->get_State(), 5) << "a tap on the panel leaves it open";

    // A tap outside the panel closes it.
    auto [ox, oy] = pixel(-300, 40, -120);
    // The point lands at pixel x = 914, left of both the open panel, which starts at 1214, and the
    // tab beside it, which starts at 1202.
    drawer->HandlePointer(true, false, false, ox, oy, 3.0f, false);
    drawer->HandlePointer(false, false, true, ox, oy, 3.05f, false);
    EXPECT_EQ(drawer->get_State(), 2) << "closing";
    EXPECT_EQ(ads.events.size(), 2u) << "no click";
    OnlineServicesManager::SetAds(saved);
}

// Puts a recording body in an internal call's slot while it lives.
template <TE::icall::Id I> struct SlotSwap
{
    // The slot's earlier content, put back by the destructor. Two swaps of the same slot must
    // therefore end in reverse order, which local variables do by themselves.
    const void* previous;
    explicit SlotSwap(TE::icall::FnPtr<I> body)
    {
        previous = TE::icall::g_slots[static_cast<int>(I)].load();
        TE::icall::g_slots[static_cast<int>(I)].store(reinterpret_cast<const void*>(body));
    }
    ~SlotSwap() { TE::icall::g_slots[static_cast<int>(I)].store(previous); }
};

// One recorded draw call. The matrix is copied because the call only lends a pointer to it; the
// mesh is not owned and serves to identify what was drawn.
struct Draw
{
    TE::Mesh* mesh;
    TE::Matrix4x4 matrix;
};
// The recorders are global because a lambda must capture nothing to convert to the plain function
// pointer that a slot holds. The test clears them before use.
std::vector<Draw> g_draws;
std::vector<TE::Rect> g_viewports;

TEST_F(CrossPromoDrawerLoad, TheFrameDrawsTheTabAlwaysAndThePanelWithItsIconsCutAtItsEdgeOnlyWhileOut)
{
    using TE::icall::Id;
    SlotSwap<Id::Graphics_INTERNAL_CALL_Internal_DrawMeshNow2> draw(
        [](TE::Mesh* mesh, TE::Matrix4x4* matrix, int32_t) {
            g_draws.push_back(Draw{mesh, *matrix});
        });
    SlotSwap<Id::GL_INTERNAL_CALL_Viewport> viewport([](TE::Rect* r) { g_viewports.push_back(*r); });
    SlotSwap<Id::Material_SetPass> pass([](TE::Material*, int32_t) { return true; });
    // A fixed version string keeps the answer the same on every machine the test runs on.
    SlotSwap<Id::SystemInfo_get_graphicsDeviceVersion> device([]()
                                                              { return rt::StringNew("OpenGL ES 3.2"); });
    g_draws.clear();
    g_viewports.clear();

    CrossPromoDrawer* drawer = NewDrawer();
    Load(drawer, sources.Content());
    drawer->OnRenderObject();
    EXPECT_TRUE(g_draws.empty()) << "nothing before the first rebuild (inactive)";
    drawer->Step(1.0f / 60.0f);
    drawer->m_screenWidth = 1334, drawer->m_screenHeight = 750, drawer->m_scale = 1,
    drawer->m_verticalOffset = 0;
    CrossPromoSprite* tab = nullptr;
    CrossPromoSprite* panel = nullptr;
    drawer->m_sprites->TryGetValue(rt::StringNew("tab"), &tab);
    drawer->m_sprites->TryGetValue(rt::StringNew("panel"), &panel);
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(panel, nullptr);

    CrossPromoSprite* deco = nullptr;
    CrossPromoSprite* badge = nullptr;
    drawer->m_sprites->TryGetValue(rt::StringNew("deco1"), &deco);
    drawer->m_sprites->TryGetValue(rt::StringNew("badge"), &badge);
    ASSERT_NE(deco, nullptr);
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(drawer->m_countText, nullptr) << "two apps not installed: the badge counts 2";

    ASSERT_NE(drawer->m_decorations, nullptr);
    EXPECT_EQ(drawer->m_decorations->get_Count(), 1);
    EXPECT_EQ(drawer->get_NewCount(), 2);
    EXPECT_NE(badge->m_mesh, nullptr);
    drawer->OnRenderObject(); // appearing: the tab with its decoration and the badge with its count
    std::vector<TE::Mesh*> meshes;
    for (const Draw& d : g_draws)
        meshes.push_back(d.mesh);
    // The whole sequence is compared, not just its members, because later draws cover earlier
    // ones: the decoration goes over the tab and the count over the badge.
    EXPECT_EQ(meshes,
              (std::vector<TE::Mesh*>{tab->m_mesh, deco->m_mesh, badge->m_mesh, drawer->m_countText}));
    EXPECT_TRUE(g_viewports.empty());

    drawer->SetState(5); // open, the panel fully out
    // Setting both positions to minus the panel's width of 120 puts it fully out at once, without
    // stepping through the slide.
    drawer->GetMotion().position = drawer->GetMotion().shownPosition = -120.0f;
    g_draws.clear();
    drawer->OnRenderObject();
    // Dimming, panel, two icons, their two overlays, then the tab batch and the badge; one page: no dots.
    ASSERT_EQ(g_draws.size(), 10u);
    EXPECT_EQ(g_draws[0].mesh, drawer->m_dimQuad);
    EXPECT_EQ(g_draws[1].mesh, panel->m_mesh);
    EXPECT_EQ(g_draws[4].mesh, drawer->m_overlays->get_Item(0)->m_mesh);
    EXPECT_EQ(g_draws[6].mesh, tab->m_mesh);
    EXPECT_EQ(g_draws[9].mesh, drawer->m_countText);
    ASSERT_EQ(g_viewports.size(), 2u);
    // The visible part begins at 1334 - 120 = 1214 and is 120 wide. The viewport spans the full
    // height, so it cuts the icons only at the sides.
    EXPECT_EQ(
        std::vector<float>({g_viewports[0].x, g_viewports[0].y, g_viewports[0].width, g_viewports[0].height}),
        std::vector<float>({1214, 0, 120, 750}))
        << "the visible panel";
    EXPECT_EQ(g_viewports[1].width, 1334.0f) << "the whole screen again";
    // The panel's top-left corner lands at the top-left of the visible panel in clip space.
    const TE::Vector4 corner = g_draws[1].matrix * TE::Vector4{0, 0, -0.1f, 1};
    EXPECT_NEAR(corner.x, 2.0f * 1214.0f / 1334.0f - 1.0f, 1e-4f);
    EXPECT_NEAR(corner.y, 1.0f, 1e-4f);
    // Each icon is drawn with the panel's clip: the panel's left edge maps to the viewport's left.
    const TE::Vector4 icon = g_draws[2].matrix * TE::Vector4{0, 0, -0.8f, 1};
    EXPECT_NEAR(icon.x, -1.0f, 1e-4f);

    drawer->set_WantedVisible(false);
    g_draws.clear();
    drawer->OnRenderObject();
    // The state is still 5 here: being unwanted alone suppresses the drawing, the tab included.
    EXPECT_TRUE(g_draws.empty()) << "hidden: nothing drawn";
}

// The analytics service of the run while it lives: a build with analytics on and recorded events.
struct AnalyticsOn
{
    // The SDK's analytics service exists (the drawer asks only whether it does).
    static inline int s_service = 0;
    TE::GameObject* configObject;
    BuildConfig* previous;
    hxn::Analytics* previousAnalytics;
    AnalyticsOn()
    {
        configObject = rt::NewObject<TE::GameObject>(rt::StringNew("BuildConfig"));
        auto* config = configObject->AddComponent<BuildConfig>();
        config->ApplyConfigText(rt::StringNew(R"({"appVersion":"1.0.0","analyticsEnabled":true})"));
        previous = Singleton<BuildConfig>::s_instance;
        Singleton<BuildConfig>::s_instance = config;
        previousAnalytics = OnlineServicesManager::get_Analytics();
        // The pointer only has to be non-null. It points to an int, so it must not be used as a
        // real service while this object lives.
        OnlineServicesManager::SetAnalytics(reinterpret_cast<hxn::Analytics*>(&s_service));
        AnalyticsEvents::s_events = nullptr;
    }
    ~AnalyticsOn()
    {
        OnlineServicesManager::SetAnalytics(previousAnalytics);
        // The earlier instance is restored before the object is destroyed, so the singleton does
        // not point to a destroyed component.
        Singleton<BuildConfig>::s_instance = previous;
        AnalyticsEvents::s_events = nullptr;
        TE::Object::DestroyImmediate(configObject);
    }
    // Renders each record as its name followed by those of the three listed parameters that it
    // has, in the order of the key list and not of the dictionary. A missing event list gives an
    // empty result, so a test may reset the list to null.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int32_t i = 0;
             AnalyticsEvents::s_events != nullptr && i < AnalyticsEvents::s_events->get_Count(); ++i)
        {
            AnalyticsRecord* r = AnalyticsEvents::s_events->get_Item(i);
            std::string line = rt::StringToUtf8(r->m_name);
            rt::String* value = nullptr;
            if (r->m_parameters != nullptr)
                for (const char* key : {"new", "storeId", "reason"})
                    if (r->m_parameters->TryGetValue(rt::StringNew(key), &value))
                        line += std::string(" ") + key + "=" + rt::StringToUtf8(value);
            names.push_back(line);
        }
        return names;
    }
};

TEST_F(CrossPromoDrawerLoad, TheDrawerReportsShownOpenedStorePageAndFailureToAnalytics)
{
    AnalyticsOn analytics;
    CrossPromoDrawer* drawer = NewDrawer();
    Load(drawer, sources.Content());
    drawer->Step(1.0f / 60.0f);
    drawer->Step(1.0f / 60.0f);
    drawer->m_screenWidth = 1334, drawer->m_screenHeight = 750, drawer->m_scale = 1,
    drawer->m_verticalOffset = 0;
    drawer->SetState(4); // opening
    for (int32_t frame = 0; frame < 200 && drawer->get_State() != 5; ++frame)
        drawer->Step(1.0f / 60.0f);
    // The index counts from zero, so 1 is item B and the event carries its store id 2.
    drawer->ActivateItem(1);
    EXPECT_EQ(AnalyticsOn::Names(), (std::vector<std::string>{"CrossPromoShown new=2", "CrossPromoOpened",
                                                              "CrossPromoStoreNew storeId=2"}));

    // Dropping the earlier records and the cache lets the damaged drawer be judged alone. Its load
    // fails before any Step, so the failure is the one event expected.
    AnalyticsEvents::s_events = nullptr;
    fs::remove_all(cacheFolder);
    CrossPromoDrawer* damaged = NewDrawer();
    Load(damaged, sources.Content("0"));
    EXPECT_EQ(AnalyticsOn::Names(), (std::vector<std::string>{"CrossPromoFailed reason=content"}));
}
} // namespace
