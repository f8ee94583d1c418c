/*
 * Drives the cross-promotion drawer, or with TORVO_PROMO_PILOT=unlock the purchase of the roll
 * level, and prints what it observes at each stage. Update runs one step of a state machine per
 * frame: a step waits for its condition, prints, acts through injected touches or a button's
 * binding, and calls Next, while Fail or a finished flow parks the machine at step 100. For two
 * steps the engine's draw and viewport slots are swapped for recorders that count one camera
 * render. The recorder state and the unlock step are file globals, so they do not depend on a
 * pilot instance.
 */
#include "tools/player/PromoPilot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/math/Matrix4x4.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "game/core/GameProgress.h"
#include "game/flow/PressButton.h"
#include "game/level/AdPlacements.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/CrossPromoButton.h"
#include "game/services/CrossPromoContent.h"
#include "game/services/CrossPromoDrawer.h"
#include "game/services/CrossPromoSprite.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/RemoteFileCache.h"
#include "game/services/UnlockableLevelButton.h"
#include "game/ui/ScreenServices.h"
#include "platform/ads/TorvoAds.h"
#include "platform/appkit/Backend.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"
#include "tools/player/PilotPoints.h"

namespace
{
namespace TE = TorvoEngine;
namespace fs = std::filesystem;
using TE::icall::Id;

// The draws and viewports of one recorded frame; the recording passes each call on to the engine.
struct FrameRecord
{
    int32_t draws = 0;
    std::vector<TE::Rect> viewports;
};
FrameRecord g_record;
// The engine functions taken out of the two slots. The recorders call them and StopRecording puts
// them back, so they must be loaded before a recorder is stored.
const void* g_drawBody = nullptr;
const void* g_viewportBody = nullptr;

int32_t g_renders = -1; // camera pre-renders seen since the recording started; -1 not recording

void RecordDraw(TE::Mesh* mesh, TE::Matrix4x4* matrix, int32_t pass)
{
    // Counts only between the first and second pre-render. Draws made after StartRecording but
    // before the next camera render still go to the engine, uncounted.
    if (g_renders == 1)
        ++g_record.draws;
    reinterpret_cast<TE::icall::FnPtr<Id::Graphics_INTERNAL_CALL_Internal_DrawMeshNow2>>(
        const_cast<void*>(g_drawBody))(mesh, matrix, pass);
}
void RecordViewport(TE::Rect* rect)
{
    if (g_renders == 1)
        g_record.viewports.push_back(*rect);
    reinterpret_cast<TE::icall::FnPtr<Id::GL_INTERNAL_CALL_Viewport>>(const_cast<void*>(g_viewportBody))(rect);
}
// The recording covers one camera render: from the next camera's pre-render to the one after it.
TE::CameraCallback* PreRenderHandler();
// Ends the recording and gives the engine its slots back. The early return matters: without a
// recording the saved bodies may still be null, and storing them would break every later draw.
void StopRecording()
{
    if (g_renders < 0)
        return;
    g_renders = -1;
    rt::EventRemove(TE::Camera::onPreRender, PreRenderHandler());
    TE::icall::g_slots[static_cast<int>(Id::Graphics_INTERNAL_CALL_Internal_DrawMeshNow2)].store(g_drawBody);
    TE::icall::g_slots[static_cast<int>(Id::GL_INTERNAL_CALL_Viewport)].store(g_viewportBody);
}
// From 0, the first camera raises the count to 1, which opens the window, and the second raises it
// to 2, which closes it. Whatever that second camera draws is therefore not in the record.
void OnPreRender(TE::Camera*)
{
    if (g_renders >= 0 && ++g_renders == 2)
        StopRecording();
}
// Both the add and the remove take their delegate from here, so they name the same function
// without a delegate being kept between them.
TE::CameraCallback* PreRenderHandler()
{
    return rt::NewDelegate<TE::CameraCallback, &OnPreRender>();
}
// Must not run while a recording is active: the slots would then already hold the recorders, the
// saved bodies would become the recorders themselves, and the next draw would recurse without end.
// The steps keep to this by leaving a recording step only once Recording() is false.
void StartRecording()
{
    g_record = FrameRecord{};
    g_renders = 0;
    rt::EventAdd(TE::Camera::onPreRender, PreRenderHandler());
    auto& draw = TE::icall::g_slots[static_cast<int>(Id::Graphics_INTERNAL_CALL_Internal_DrawMeshNow2)];
    auto& viewport = TE::icall::g_slots[static_cast<int>(Id::GL_INTERNAL_CALL_Viewport)];
    g_drawBody = draw.load();
    g_viewportBody = viewport.load();
    draw.store(reinterpret_cast<const void*>(&RecordDraw));
    viewport.store(reinterpret_cast<const void*>(&RecordViewport));
}
// Gives, for example, "3 draws, viewports (0 0 640 960)" for three draws and one viewport, or "0
// draws, viewports none" for an empty record.
std::string RecordText()
{
    std::string text = std::to_string(g_record.draws) + " draws, viewports";
    if (g_record.viewports.empty())
        text += " none";
    for (const TE::Rect& r : g_record.viewports)
    {
        char one[96];
        std::snprintf(one, sizeof one, " (%.0f %.0f %.0f %.0f)", static_cast<double>(r.x), static_cast<double>(r.y),
                      static_cast<double>(r.width), static_cast<double>(r.height));
        text += one;
    }
    return text;
}

ak::HeadlessBackend* Headless()
{
    return ak::CurrentHeadlessBackend();
}

using pilot::PointsPerPixel;

// Counts the direct entries of the folder, subfolders included but not entered. A folder that is
// missing or can't be read gives 0, since the error overloads report instead of throwing.
int32_t FilesIn(const std::string& folder)
{
    std::error_code error;
    int32_t count = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

// The unlock flow's step survives the screen's reload after the purchase (the pilot comes back with it).
int32_t g_unlockStep = 0;
int32_t g_boughtOn = 0; // the instance of the roll button the purchase was made on

// A found object that op_Implicit turns down is treated as no button, so callers need only a null
// check.
UnlockableLevelButton* RollButton()
{
    auto* button = TE::Object::FindObjectOfType<UnlockableLevelButton>();
    return button != nullptr && TE::Object::op_Implicit(button) ? button : nullptr;
}

// The drawer flow keeps its progress in the instance's m_step; the unlock flow uses only m_frames
// of these fields and keeps its step in a global.
struct PromoPilot : TE::MonoBehaviour
{
    // 0 to 18 are the steps of the drawer flow; 100 means finished or failed, and Update then does
    // nothing more.
    int32_t m_step;
    int32_t m_wait;  // frames left before the next step
    int32_t m_frames; // frames in the current step
    int32_t m_touch; // the touch the pilot holds, -1 none
    // Holds the page before the swipe at first, and from step 13 on the index of the tapped item.
    int32_t m_page;

    static constexpr int32_t kStepLimit = 600; // frames a step may wait for the drawer
    static constexpr int32_t kPerPage = 6;     // the sample's style: three columns, two rows
    // The sample's second document (the data builder's promo files): its style has no columns.
    static constexpr const char* kBadStyleDocument = "content-badstyle.json";

    // The touch must start at -1 because Move and Lift take 0 and up for a touch that is held.
    void Ctor()
    {
        m_touch = -1;
        MonoBehaviour::Ctor();
    }

    static CrossPromoDrawer* Drawer()
    {
        GameStateAccess* holder = GameStateAccess::get_Instance();
        return holder != nullptr && holder->HasDrawer() ? holder->m_drawer : nullptr;
    }
    // Asks the player to quit and parks the machine, so that frames still running before the quit
    // takes effect neither go on with the flow nor report a second failure.
    void Fail(const char* what)
    {
        std::printf("PromoPilot: failed: %s\n", what);
        TE::Application::Quit();
        m_step = 100;
    }
    // Leaves `wait` updates idle before the next step runs. After Next(20), twenty updates only
    // count down and the twenty-first runs the step with m_frames at 1, so the wait does not count
    // towards kStepLimit.
    void Next(int32_t wait = 1)
    {
        ++m_step;
        m_wait = wait;
        m_frames = 0;
    }

    // The content document of the sample with its files' addresses put in front of their names.
    static std::vector<uint8_t> Document(const char* name, std::string* base)
    {
        const std::string folder = rt::StringToUtf8(TE::Application::get_streamingAssetsPath()) + "/promo/";
        // The address is put directly in front of the file names, so a TORVO_PROMO_URL has to end
        // in a slash, as the local folder does. Unset or empty falls back to that folder.
        const char* url = std::getenv("TORVO_PROMO_URL");
        *base = url != nullptr && *url != '\0' ? std::string(url) : "file://" + folder;
        std::ifstream in(folder + name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t at = 0; (at = text.find("\"./", at)) != std::string::npos; at += base->size() + 1)
            text.replace(at, 3, "\"" + *base);
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    // Hands the document straight to the ads layer as the placement's creative, so no ad request
    // is needed. The drawer takes it up over later frames, which is why the callers move on to a
    // step that waits.
    static void Deliver(const char* name)
    {
        std::string base;
        const std::vector<uint8_t> bytes = Document(name, &base);
        std::printf("PromoPilot: %s handed to the placement (%zu bytes, files from %s)\n", name, bytes.size(),
                    base.rfind("http", 0) == 0 ? "the test server" : "file://");
        ::ads::torvoads::TorvoAds::CreativeForTests(promo::kPlacement, "application/json", bytes);
    }

    // The view point (key-window points, y down) of a point of the drawer's panel (drawer units).
    static ak::Point PanelPoint(CrossPromoDrawer* d, float px, float py)
    {
        // Panel x counts from the screen's right edge, moved by the drawer's current position.
        // With a screen width of 1000, scale 2 and position -300, px 100 gives (100 + 500 - 300) *
        // 2 = 600 pixels; at half a point per pixel that is 300 points. The position changes while
        // the drawer moves, so a point is good only for the frame it was computed in.
        const promo::DrawerMotion& m = d->GetMotion();
        const float x = (px + d->m_screenWidth / d->m_scale + m.shownPosition) * d->m_scale;
        const float y = py * d->m_scale + d->m_verticalOffset;
        const double scale = PointsPerPixel();
        return ak::Point{x * scale, y * scale};
    }
    // The centre of the named sprite, or (0, 0) when the drawer has no sprite of that name.
    static ak::Point SpritePoint(CrossPromoDrawer* d, rt::String* name, float scroll = 0.0f)
    {
        CrossPromoSprite* s = nullptr;
        d->m_sprites->TryGetValue(name, &s);
        if (s == nullptr)
            return ak::Point{0, 0};
        return PanelPoint(d, s->m_x + s->m_width * 0.5f + scroll, s->m_y + s->m_height * 0.5f);
    }
    // Without the headless back end no touch begins and m_touch stays as it was; at -1, Move and
    // Lift then do nothing.
    void Touch(ak::Point p)
    {
        if (ak::HeadlessBackend* backend = Headless())
            m_touch = backend->TouchBegan(p);
    }
    void Move(ak::Point p)
    {
        if (ak::HeadlessBackend* backend = Headless(); backend != nullptr && m_touch >= 0)
            backend->TouchMoved(m_touch, p);
    }
    void Lift()
    {
        if (ak::HeadlessBackend* backend = Headless(); backend != nullptr && m_touch >= 0)
            backend->TouchEnded(m_touch);
        // Cleared in either case, so a later Move can't reach a touch that has ended.
        m_touch = -1;
    }
    static int32_t State(CrossPromoDrawer* d) { return d->get_State(); }
    // A recording still waiting for its render (a run without rendering gives up after a few frames).
    bool Recording()
    {
        if (g_renders < 0)
            return false;
        // Relies on m_frames, which Next reset on entering the step: updates 1 to 9 keep waiting
        // and the tenth restores the engine's slots and accepts whatever was recorded, even
        // nothing.
        if (m_frames < 10)
            return true;
        StopRecording();
        return false;
    }
    // Printed beside the lock count; -1 says that there is no lock registry yet, as opposed to
    // input being off (0).
    static int32_t InputEnabled()
    {
        return InputLockRegistry::IsInstantiated() ? Singleton<InputLockRegistry>::get_Instance()->get_InputEnabled()
                                                   : -1;
    }
    static CrossPromoSprite* Panel(CrossPromoDrawer* d)
    {
        CrossPromoSprite* panel = nullptr;
        d->m_sprites->TryGetValue(rt::StringNew("panel"), &panel);
        return panel;
    }
    // Both sizes are 0 when the panel sprite is missing, which puts the touches computed from them
    // at the panel's origin.
    static float PanelWidth(CrossPromoDrawer* d) { return Panel(d) != nullptr ? Panel(d)->m_width : 0.0f; }
    static float PanelHeight(CrossPromoDrawer* d) { return Panel(d) != nullptr ? Panel(d)->m_height : 0.0f; }

    // The roll level bought through its button: short of the price, then with enough coins.
    void Unlock()
    {
        UnlockableLevelButton* roll = RollButton();
        // Update returns before its own increment in this flow, so the frames are counted here.
        ++m_frames;
        if (roll == nullptr || roll->m_button == nullptr || roll->m_button->get_Target() == nullptr)
        {
            // Compared for equality, so the message and the quit come once, on the 600th frame,
            // and not on each frame after it.
            if (m_frames == kStepLimit)
                std::printf("PromoPilot: failed: no roll tile to press (button %d, press %d)\n",
                            roll != nullptr ? 1 : 0, roll != nullptr && roll->m_button != nullptr ? 1 : 0);
            if (m_frames == kStepLimit)
                TE::Application::Quit();
            return;
        }
        // Updates 1 to 4 are passed over; the fifth is the first that may press.
        if (m_frames < 5)
            return; // the screen settles
        const int32_t price = roll->get_Purchase() != nullptr ? roll->get_Purchase()->m_price : -1;
        switch (g_unlockStep)
        {
        case 0:
            // The flow needs a locked level to show both the refused and the accepted press. Step
            // 2 ends it, as the switch ignores that value.
            if (roll->get_IsShownUnlocked())
            {
                std::printf("PromoPilot: failed: the roll level was bought before\n");
                TE::Application::Quit();
                g_unlockStep = 2;
                return;
            }
            std::printf("PromoPilot: the roll level is %s, price %d\n",
                        roll->get_IsShownUnlocked() ? "unlocked" : "locked", price);
            // With a price of 500 the first press is made with 450 coins and the second with 550,
            // so a purchase at exactly that price leaves 50. The printed balances and flags show
            // whether each press bought the level.
            GameProgress::SetBalance(price - 50);
            std::printf("PromoPilot: balance %d: pressing the roll tile\n", GameProgress::GetBalance());
            PressButton::InvokeBinding(roll->m_button->get_Target()); // the tile's press action
            std::printf("PromoPilot: short of the price: balance %d, roll bought %d\n", GameProgress::GetBalance(),
                        GameProgress::GetPrefixedFlag(rt::StringNew("roll")) ? 1 : 0);
            GameProgress::SetBalance(price + 50);
            std::printf("PromoPilot: balance %d: pressing the roll tile\n", GameProgress::GetBalance());
            // The step and the instance are stored before the press, because the purchase reloads
            // the screen: a pilot that wakes after it must already find step 1 and the old
            // button's id.
            g_unlockStep = 1;
            g_boughtOn = roll->GetInstanceID();
            PressButton::InvokeBinding(roll->m_button->get_Target());
            {
                rt::List<AnalyticsRecord*>* events = AnalyticsEvents::Events();
                // The loop does not stop at a match, so the last ResourceSpent record wins. "none"
                // means that there was no such record, "?" that the record lacks the parameter.
                std::string spent = "none";
                for (int32_t i = 0; events != nullptr && i < events->get_Count(); ++i)
                    if (AnalyticsRecord* r = events->get_Item(i);
                        r->m_name != nullptr && rt::StringToUtf8(r->m_name) == "ResourceSpent")
                    {
                        rt::String* item = nullptr;
                        rt::String* amount = nullptr;
                        if (r->m_parameters != nullptr)
                        {
                            r->m_parameters->TryGetValue(rt::StringNew("item"), &item);
                            r->m_parameters->TryGetValue(rt::StringNew("amount"), &amount);
                        }
                        spent = "ResourceSpent item " + (item != nullptr ? rt::StringToUtf8(item) : "?") + " amount " +
                                (amount != nullptr ? rt::StringToUtf8(amount) : "?");
                    }
                std::printf("PromoPilot: bought: balance %d, roll bought %d, analytics %s, unlock sound %d\n",
                            GameProgress::GetBalance(), GameProgress::GetPrefixedFlag(rt::StringNew("roll")) ? 1 : 0,
                            spent.c_str(),
                            TE::Object::op_Implicit(TE::GameObject::Find(rt::StringNew("OneShot_UnlockSound"))) ? 1 : 0);
            }
            return;
        case 1: // the screen came back (a new button)
            // The same id means that the old screen is still up; its button would not show what
            // the reloaded screen makes of the purchase.
            if (roll->GetInstanceID() == g_boughtOn)
                return;
            std::printf("PromoPilot: after the reload the roll level is %s\n",
                        roll->get_IsShownUnlocked() ? "unlocked" : "locked");
            std::printf("PromoPilot: done\n");
            g_unlockStep = 2;
            TE::Application::Quit();
            return;
        default:
            return;
        }
    }

    void Update()
    {
        // Any other value, or none, runs the drawer flow.
        if (const char* flow = std::getenv("TORVO_PROMO_PILOT"); flow != nullptr && std::string(flow) == "unlock")
            return Unlock();
        if (m_step >= 100)
            return;
        // The wait comes before the frame count and the step, so idle updates use up none of the
        // step's limit.
        if (m_wait > 0)
        {
            --m_wait;
            return;
        }
        ++m_frames;
        CrossPromoDrawer* d = Drawer();
        GameStateAccess* holder = GameStateAccess::get_Instance();
        const bool headless = Headless() != nullptr;
        switch (m_step)
        {
        case 0: // the drawer from the scene load, and the ads session it is a placement of
            // Both are needed: the drawer receives the content, and the ads session must be up
            // before a creative can be handed to its placement.
            if (d != nullptr && AdPlacements::get_IsInitialised())
            {
                std::printf("PromoPilot: the home scene's load made the drawer (wanted %d, pending %d)\n",
                            holder->IsDrawerWanted() ? 1 : 0, holder->IsDrawerPending() ? 1 : 0);
                // Compared with the count printed after the load, this tells a run that filled the
                // cache from one that found its files there.
                const std::string cache = rt::StringToUtf8(d->m_cache->get_Folder());
                std::printf("PromoPilot: the cache holds %d files before the delivery\n", FilesIn(cache));
                Deliver(promo::kContentFileName);
                Next();
            }
            else if (m_frames > kStepLimit)
            {
                std::printf("PromoPilot: scene %s, holder %d, drawer %d, ads session %d\n",
                            rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name()).c_str(),
                            holder != nullptr ? 1 : 0, d != nullptr ? 1 : 0,
                            AdPlacements::get_IsInitialised() ? 1 : 0);
                Fail("no drawer on the home scene");
            }
            return;
        case 1: // the load: downloads (or the cache) and the rebuild
            // Success is tested first, then a failure reported by the drawer, and the time limit
            // last, so a known reason is printed in preference to the general message.
            if (d != nullptr && d->get_ContentReady() && !d->get_Busy())
            {
                std::printf("PromoPilot: content delivered: %d items, the cache holds %d files\n",
                            d->get_ItemCount(), FilesIn(rt::StringToUtf8(d->m_cache->get_Folder())));
                // The screen's button shows the drawer, as a person's press would.
                auto* button = TE::Object::FindObjectOfType<CrossPromoButton>();
                if (button == nullptr || !TE::Object::op_Implicit(button) || button->m_button == nullptr ||
                    button->m_button->m_pressed == nullptr)
                    return Fail("no drawer button");
                button->m_button->m_pressed->Invoke(0, nullptr);
                std::printf("PromoPilot: the drawer button pressed: wanted %d\n", holder->IsDrawerWanted() ? 1 : 0);
                Next();
            }
            else if (d != nullptr && d->m_failure != nullptr)
                Fail(("the load failed: " + rt::StringToUtf8(d->m_failure)).c_str());
            else if (m_frames > kStepLimit)
                Fail("the content did not load");
            return;
        case 2: // the tab appears and rests closed
            if (State(d) == static_cast<int32_t>(promo::DrawerState::Closed))
            {
                // The highest page is counted from 0, so a value of 1 is printed as 2 pages.
                std::printf("PromoPilot: the tab is in: state closed, %d pages, badge %d\n", d->get_MaxPage() + 1,
                            d->get_NewCount());
                // Touches can be injected only through the headless back end. In a window the
                // pilot stops here without quitting and leaves the drawer to the person at the
                // screen.
                if (!headless)
                {
                    std::printf("PromoPilot: open the drawer by its tab, swipe the pages and tap an item\n");
                    m_step = 100;
                    return;
                }
                // Started at the end of this step, so that the next camera render is the one
                // recorded; step 3 waits for it.
                StartRecording();
                Next();
            }
            else if (m_frames > kStepLimit)
                Fail("the tab did not come in");
            return;
        case 3: // one closed frame recorded: the tab only
            if (Recording())
                return;
            std::printf("PromoPilot: closed frame: %s\n", RecordText().c_str());
            // The touch is held over two idle updates before step 4 lifts it, so press and release
            // reach the drawer in different frames.
            Touch(SpritePoint(d, rt::StringNew("tab")));
            Next(2);
            return;
        case 4:
            Lift();
            Next();
            return;
        case 5: // the tab's tap opens the drawer
            if (State(d) == static_cast<int32_t>(promo::DrawerState::Open))
            {
                std::printf("PromoPilot: the tab's tap opened the drawer: locks %d, input %d\n",
                            InputLockRegistry::s_lockCount, InputEnabled());
                Next(20); // the eased panel settles
            }
            else if (m_frames > kStepLimit)
                Fail("the drawer did not open");
            return;
        case 6:
            // Recorded only after the twenty idle updates, so that the frame shows the panel at
            // rest and not on its way in.
            StartRecording();
            Next();
            return;
        case 7: // one open frame recorded, then the swipe from the panel's right part to the left
        {
            if (Recording())
                return;
            std::printf("PromoPilot: open frame: %s\n", RecordText().c_str());
            // Ends the run with the drawer still open, after the open frame has been printed and
            // before any swipe.
            if (const char* stop = std::getenv("TORVO_PROMO_STOP"); stop != nullptr && std::string(stop) == "open")
            {
                std::printf("PromoPilot: stopping with the drawer open\n");
                TE::Application::Quit();
                m_step = 100;
                return;
            }
            // Kept for step 13, which compares it with the target page after the swipe.
            m_page = d->GetMotion().targetPage;
            Touch(PanelPoint(d, PanelWidth(d) * 0.75f, PanelHeight(d) * 0.5f));
            Next();
            return;
        }
        case 8:
        case 9:
        case 10:
        case 11:
            // Steps 8 to 11 share this move: m_step - 7 runs from 1 to 4, so from its start at 75%
            // of the panel's width the finger goes to 60, 45, 30 and 15%. A step added before
            // these would shift the numbers and with them the path.
            Move(PanelPoint(d, PanelWidth(d) * (0.75f - 0.15f * static_cast<float>(m_step - 7)),
                            PanelHeight(d) * 0.5f));
            Next();
            return;
        case 12:
            Lift();
            // Forty idle updates let the page finish its scroll, as the tap in the next step uses
            // the scroll position of its own frame.
            Next(40);
            return;
        case 13: // the page turned; a tap on the first icon of the new page
        {
            const promo::DrawerMotion& m = d->GetMotion();
            std::printf("PromoPilot: the swipe turned the page %d -> %d\n", m_page, m.targetPage);
            if (m.targetPage == m_page)
                return Fail("the swipe did not turn the page");
            // Six items fill a page, so page 1 begins at index 6, which step 15 prints as item 7.
            const int32_t index = kPerPage * m.targetPage;
            CrossPromoSprite* icon = d->m_shown->get_Item(index);
            // The icon's x is its place across all pages, and the scroll brings it to where it is
            // shown: an icon at 1020, 60 wide, under a scroll of -1000 is tapped at 50.
            Touch(PanelPoint(d, icon->m_x + icon->m_width * 0.5f + m.shownScroll, icon->m_y + icon->m_height * 0.5f));
            m_page = index;
            Next(2);
            return;
        }
        case 14:
            Lift();
            Next(2);
            return;
        case 15: // the item's store page; then a tap beside the panel closes the drawer
            std::printf("PromoPilot: the tap on item %d opened %s\n", m_page + 1,
                        d->m_lastOpened != nullptr ? rt::StringToUtf8(d->m_lastOpened).c_str() : "nothing");
            // The negative x lies 100 drawer units to the left of the panel's origin, so the touch
            // misses the panel.
            Touch(PanelPoint(d, -100.0f, 20.0f));
            Next(2);
            return;
        case 16:
            Lift();
            Next();
            return;
        case 17:
            if (State(d) == static_cast<int32_t>(promo::DrawerState::Closed))
            {
                std::printf("PromoPilot: a tap beside the panel closed the drawer: locks %d, input %d\n",
                            InputLockRegistry::s_lockCount, InputEnabled());
                // Delivered only after the drawer has closed, so the result of the close is
                // printed before the second document changes the drawer's state.
                Deliver(kBadStyleDocument);
                Next();
            }
            else if (m_frames > kStepLimit)
                Fail("the drawer did not close");
            return;
        case 18: // the damaged style: the drawer fails and stays busy
            // Here a failure is the expected result, so it ends the run with "done"; only running
            // out of frames counts as failed.
            if (d != nullptr && d->m_failure != nullptr)
            {
                std::printf("PromoPilot: the damaged style failed the drawer: reason %s, busy %d, content ready %d\n",
                            rt::StringToUtf8(d->m_failure).c_str(), d->get_Busy() ? 1 : 0,
                            d->get_ContentReady() ? 1 : 0);
                std::printf("PromoPilot: done\n");
                TE::Application::Quit();
                m_step = 100;
            }
            else if (m_frames > kStepLimit)
                Fail("the damaged style did not fail the drawer");
            return;
        default:
            return;
        }
    }
};
} // namespace

// Makes the pilot known to the runtime as Demo.PromoPilot. Update is the one method registered for
// the engine to call; the others are reached from it as plain C++ calls.
void RegisterPromoPilot(rt::Image* image)
{
    // Keeps the step state out of serialized data, so a scene can't bring in a pilot that is
    // already part of the way through its flow.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<PromoPilot, TE::MonoBehaviour>(image, "Demo", "PromoPilot",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(PromoPilot, m_step, P)
        .TORVO_RT_FIELD(PromoPilot, m_wait, P)
        .TORVO_RT_FIELD(PromoPilot, m_frames, P)
        .TORVO_RT_FIELD(PromoPilot, m_touch, P)
        .TORVO_RT_FIELD(PromoPilot, m_page, P)
        .constructor<&PromoPilot::Ctor>()
        .TORVO_RT_METHOD(PromoPilot, Update);
}
