/*
 * Walks the shop's screens the way a player does, by scripted touches and one back key, and prints
 * what it finds after them. Update runs a state machine held in m_step: a step waits until the
 * screen shows the answer to the previous input, prints it, sends the next input and moves on. The
 * order is 0, 1, 20, 21, then 2 to 10; a value of 100 or more means the run is over. Objects are
 * looked up anew in each Update, so between frames only the step, its frame count and one
 * remembered balance are kept. A wait that lasts too long ends in Fail, which prints the step and
 * quits.
 */
#include "tools/player/ShopScreenPilot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameProgress.h"
#include "game/level/shop/ShopManager.h"
#include "game/ui/RewardVideoDialog.h"
#include "game/ui/menus/MainMenu.h"
#include "game/ui/shop/ItemListScreen.h"
#include "platform/appkit/Backend.h"
#include "platform/runtime/ClassBuilder.h"
#include "tools/player/PilotPoints.h"
#include "tools/player/ShopPilot.h"

namespace
{
namespace TE = TorvoEngine;

// Uses the engine's own object-to-bool conversion instead of a compare with nullptr. Callers pass
// null here on purpose, for example a menu that was not found, so this test has to come before any
// call on the object.
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// Active in the hierarchy, not just by its own flag: an object under a hidden parent counts as not
// shown. Null gives false, so !Shown(x) is also true for an object that does not exist.
bool Shown(TE::GameObject* object)
{
    return Alive(object) && object->get_activeInHierarchy();
}

// The frames a step waits for its answer.
constexpr int32_t kBound = 900;

// m_frames counts the Updates spent in the current step, and m_balance holds the coins from just
// before a purchase or a video, for the step after it to compare or print.
struct ShopScreenPilot : TE::MonoBehaviour
{
    int32_t m_step;
    int32_t m_frames;
    int32_t m_balance;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_step = 0;
        m_frames = 0;
        m_balance = 0;
    }

    // Static, so the delegate made in step 0 needs no pilot instance. Only these four commands are
    // printed; other UI events pass silently.
    static void UiEvent(UICommandEvent event)
    {
        if (event.command == 19 || event.command == 20 || event.command == 47 || event.command == 48)
            std::printf("ShopScreenPilot: UI event %d\n", event.command);
    }

    // Asks IsInstantiated first, so get_Instance is not called before the shop exists; until then
    // the result is null.
    static ShopManager* Shop()
    {
        return ShopManager::IsInstantiated() ? ShopManager::get_Instance() : nullptr;
    }
    // Null until the shop and its panel exist. Update fetches it once a frame and step 0 does not
    // pass while it is null, so a step placed before step 0's test would need a test of its own.
    static ItemListScreen* Screen()
    {
        ShopManager* shop = Shop();
        return shop == nullptr || !Alive(shop->m_shopPanel)
                   ? nullptr
                   : shop->m_shopPanel->GetComponent<ItemListScreen>();
    }
    // The path is relative to root, with slashes between levels, as in "Pages/Offers/CoinPack1". A
    // missing root or child gives null, which Tap turns into a failure.
    static TE::GameObject* Child(TE::Component* root, const char* path)
    {
        if (!Alive(root))
            return nullptr;
        TE::Transform* found = root->get_transform()->Find(rt::StringNew(path));
        return Alive(found) ? found->get_gameObject() : nullptr;
    }
    // A missing mesh and a mesh with null text both read as the empty string, so the result can go
    // straight into printf.
    static std::string MeshText(TE::TextMesh* mesh)
    {
        return Alive(mesh) && mesh->get_text() != nullptr ? rt::StringToUtf8(mesh->get_text()) : std::string();
    }
    static RewardVideoDialog* Dialog(ItemListScreen* screen)
    {
        TE::GameObject* dialog =
            Alive(screen) && Alive(screen->m_subPanel) ? Child(screen->m_subPanel, "RewardDialog") : nullptr;
        return Alive(dialog) ? dialog->GetComponent<RewardVideoDialog>() : nullptr;
    }

    // Turns the object's position into a view point and scripts a touch there, lifted four
    // refreshes later: with k = 500 the script reads "500:touch 2 <point>;504:lift 2". The effect
    // is not checked here; the next step waits for it. An object that is missing or has no view
    // point fails the run, with `what` naming it in the message.
    void Tap(TE::GameObject* object, const char* what)
    {
        ak::Point point{};
        if (!Alive(object) || !pilot::ViewPointOf(object->get_transform()->get_position(), &point))
        {
            Fail(std::string("no ") + what + " to tap");
            return;
        }
        const uint64_t k = pilot::NextPilotRefresh();
        pilot::AddPilotScript("ShopScreenPilot", std::to_string(k) + ":touch 2 " + pilot::PointText(point) +
                                                     ";" + std::to_string(k + 4) + ":lift 2");
        std::printf("ShopScreenPilot: %s tapped\n", what);
    }
    // TORVO_SHOP_SCREEN_STOP names a moment ("shop", "coins", "dialog") at which the run ends, its frame
    // the last one.
    bool StopsAt(const char* moment)
    {
        const char* stop = std::getenv("TORVO_SHOP_SCREEN_STOP");
        if (stop == nullptr || std::strcmp(stop, moment) != 0)
            return false;
        std::printf("ShopScreenPilot: stopping at the %s frame\n", moment);
        std::fflush(stdout);
        m_step = 100;
        TE::Application::Quit();
        return true;
    }
    void Next() { Go(m_step + 1); }
    // Resetting m_frames here makes the minimum waits and the time limit count from the step's
    // start, so steps are changed through Go or Next.
    void Go(int32_t step)
    {
        m_step = step;
        m_frames = 0;
    }
    // The steps of the back key, between the shop's first opening and its coin packs tab.
    static constexpr int32_t kBackKeyClosed = 20;
    static constexpr int32_t kOpenAfterBackKey = 21;
    // m_step is printed before it is overwritten, so the message names the step that failed.
    // Setting 100 keeps later Updates idle while the application quits.
    void Fail(const std::string& why)
    {
        std::printf("ShopScreenPilot: failed: step %d: %s\n", m_step, why.c_str());
        std::fflush(stdout);
        m_step = 100;
        TE::Application::Quit();
    }

    void Update()
    {
        // The test is >= and not ==, because a Next() after a failed Tap moves 100 on to 101,
        // which must still count as finished. Without a pilot backend nothing runs and no frames
        // are counted.
        if (ak::CurrentPilotBackend() == nullptr || m_step >= 100)
            return;
        ++m_frames;
        ItemListScreen* screen = Screen();
        ShopManager* shop = Shop();
        switch (m_step)
        {
        case 0:
        {
            // The title with its menu, and the shop's screen made, once the store's list has come (a run
            // without a store goes on after ten seconds: its prices stay loading).
            TE::GameObject* menuObject = TE::GameObject::Find(rt::StringNew("Title Menu"));
            auto* menu = Alive(menuObject) ? menuObject->GetComponent<MainMenu>() : nullptr;
            // The order matters: shop is used only after screen is known to be alive, and a live
            // screen implies a shop. At least 60 frames pass even when everything is ready;
            // without a ready store the step goes on at frame 601.
            if (!Alive(menu) || !Shown(menu->m_mainPage) || !Alive(screen) ||
                !(shop->IsReady() || m_frames > 600) || m_frames < 60)
            {
                // This step has its own limit, 3 * 900 = 2700 frames, and returns before the
                // general one at the end of Update.
                if (m_frames > 3 * kBound)
                    Fail("the title or the shop never came");
                return;
            }
            // Added before the first tap, so that the events this tap causes are printed too, and
            // added once, since step 0 is left right after.
            EventManager::AddListener<UICommandEvent>(
                rt::NewDelegate<EventManager::EventHandler<UICommandEvent>, &ShopScreenPilot::UiEvent>());
            Tap(TE::GameObject::Find(rt::StringNew("Shop Button")), "the title's shop button");
            Next();
            break;
        }
        case 1:
            // The ten frames are a minimum counted from the tap, so the page is not read in the
            // first frame it appears.
            if (!Shown(screen->get_gameObject()) || m_frames < 10)
                break;
            std::printf("ShopScreenPilot: the shop open on page %d (%s)\n", screen->m_currentPage,
                        rt::StringToUtf8((*screen->m_pages)[screen->m_currentPage]->get_name()).c_str());
            std::printf("ShopScreenPilot: power-ups: %s\n", ShopPageStates((*screen->m_pages)[0]).c_str());
            std::printf("ShopScreenPilot: coin packs: %s\n", ShopPageStates((*screen->m_pages)[1]).c_str());
            if (StopsAt("shop"))
                return;
            // The device's back key closes the shop as its close button does; the player opens it again.
            pilot::AddPilotScript("ShopScreenPilot", std::to_string(pilot::NextPilotRefresh()) + ":key escape");
            std::printf("ShopScreenPilot: the back key pressed\n");
            // Step 2 is not next: the shop is closed by the back key, opened again and switched to
            // its coin packs first.
            Go(kBackKeyClosed);
            break;
        case 2:
            if (screen->m_currentPage != 1 || m_frames < 30)
                break;
            std::printf("ShopScreenPilot: on page %d (%s)\n", screen->m_currentPage,
                        rt::StringToUtf8((*screen->m_pages)[1]->get_name()).c_str());
            // Must be read before the tap: step 3 recognises the purchase only by the balance
            // differing from this value.
            m_balance = GameProgress::GetBalance();
            Tap(Child(screen, "Pages/Offers/CoinPack1"), "the store's coin pack of 250");
            Next();
            break;
        case 3:
        {
            // The goods are in: the shop's panel closes and the title's main page is back; the player opens
            // the shop again from the title.
            TE::GameObject* menuObject = TE::GameObject::Find(rt::StringNew("Title Menu"));
            auto* menu = Alive(menuObject) ? menuObject->GetComponent<MainMenu>() : nullptr;
            // All the signs are needed together: coins arrived, shop hidden, title page back. Any
            // change of balance counts, whatever its size; if none comes, the limit at the end of
            // Update ends the run.
            if (GameProgress::GetBalance() == m_balance || Shown(screen->get_gameObject()) || !Alive(menu) ||
                !Shown(menu->m_mainPage) || m_frames < 10)
                break;
            std::printf("ShopScreenPilot: bought from the store: balance %d -> %d, the shop closed\n", m_balance,
                        GameProgress::GetBalance());
            Tap(TE::GameObject::Find(rt::StringNew("Shop Button")), "the title's shop button");
            Next();
            break;
        }
        case 4:
            if (!Shown(screen->get_gameObject()) || m_frames < 10)
                break;
            std::printf("ShopScreenPilot: the shop open again on page %d\n", screen->m_currentPage);
            Tap(Child(screen, "CoinsButton"), "get coins");
            Next();
            break;
        case kBackKeyClosed:
        {
            TE::GameObject* menuObject = TE::GameObject::Find(rt::StringNew("Title Menu"));
            auto* menu = Alive(menuObject) ? menuObject->GetComponent<MainMenu>() : nullptr;
            if (Shown(screen->get_gameObject()) || !Alive(menu) || !Shown(menu->m_mainPage) || m_frames < 10)
            {
                // A shorter limit than the general 900 frames, with a message that names the
                // cause.
                if (m_frames > 120)
                    Fail("the back key did not close the shop");
                break;
            }
            std::printf("ShopScreenPilot: the back key closed the shop, the title's main page shown\n");
            Tap(TE::GameObject::Find(rt::StringNew("Shop Button")), "the title's shop button");
            Go(kOpenAfterBackKey);
            break;
        }
        case kOpenAfterBackKey:
            if (!Shown(screen->get_gameObject()) || m_frames < 10)
                break;
            Tap(Child(screen, "TabBar/Tabs/Offers"), "the coin packs tab");
            Go(2);
            break;
        case 5:
            // The panel is tested for life before its game object is asked for. Whether the shop
            // behind it stays visible is only printed, not required.
            if (!Alive(screen->m_subPanel) || !Shown(screen->m_subPanel->get_gameObject()) || m_frames < 10)
                break;
            std::printf("ShopScreenPilot: the currency page open, the shop %s: %s\n",
                        Shown(screen->get_gameObject()) ? "shown" : "hidden",
                        ShopPageStates(screen->m_subPanel->get_gameObject()).c_str());
            if (StopsAt("coins"))
                return;
            Tap(Child(screen->m_subPanel, "FreeCoins"), "free coins");
            Next();
            break;
        case 6:
        {
            RewardVideoDialog* dialog = Dialog(screen);
            // State 2 is the one in which the pilot takes a video as ready; until the dialog
            // reaches it, the step waits without tapping.
            if (!Alive(dialog) || !Shown(dialog->get_gameObject()) || dialog->m_state != 2)
                break;
            std::printf("ShopScreenPilot: the reward video dialog: a video is ready, %d coins offered\n",
                        dialog->m_rewardAmount);
            if (StopsAt("dialog"))
                return;
            // Taken before the video starts, so that step 7 can print the balance on both sides of
            // the reward.
            m_balance = GameProgress::GetBalance();
            Tap(Child(dialog, "Ready/Watch"), "watch");
            Next();
            break;
        }
        case 7:
        {
            // The dialog stays open on its result: what the view paid and the balance after it.
            RewardVideoDialog* dialog = Dialog(screen);
            // Waits for the result panel alone. The two balances are printed for the reader and
            // not compared, so an unchanged balance does not stop the run here.
            if (!Alive(dialog->m_resultPanel) || !Shown(dialog->m_resultPanel))
                break;
            std::printf("ShopScreenPilot: the video watched: balance %d -> %d, the dialog says \"%s\", \"%s\"\n",
                        m_balance, GameProgress::GetBalance(), MeshText(dialog->m_resultText).c_str(),
                        MeshText(dialog->m_balanceText).c_str());
            Tap(Child(dialog, "Result/OK"), "the dialog's OK");
            Next();
            break;
        }
        case 8:
        {
            // Closed, and the currency page's balance has counted the coins in.
            RewardVideoDialog* dialog = Dialog(screen);
            TE::GameObject* balance = Child(screen->m_subPanel, "Balance");
            const std::string shown =
                Alive(balance) ? MeshText(balance->GetComponent<TE::TextMesh>()) : std::string("(none)");
            // The text has to equal the plain decimal balance: for 1250 only "1250" passes, so the
            // step waits while the display is still counting. A balance object that is missing
            // reads "(none)", which never matches and ends in the time limit.
            if (Shown(dialog->get_gameObject()) || shown != std::to_string(GameProgress::GetBalance()))
                break;
            std::printf("ShopScreenPilot: the dialog closed, the currency page's balance shows %s\n", shown.c_str());
            Tap(Child(screen->m_subPanel, "Close"), "the currency page's close button");
            Next();
            break;
        }
        case 9:
            if (!Shown(screen->get_gameObject()) || m_frames < 10)
                break;
            std::printf("ShopScreenPilot: the shop shown again on page %d\n", screen->m_currentPage);
            Tap(Child(screen, "Close"), "the shop's close button");
            Next();
            break;
        case 10:
        {
            TE::GameObject* menuObject = TE::GameObject::Find(rt::StringNew("Title Menu"));
            auto* menu = Alive(menuObject) ? menuObject->GetComponent<MainMenu>() : nullptr;
            // The end of a successful run: it quits like Fail does, but without a "failed" line.
            if (Shown(screen->get_gameObject()) || !Alive(menu) || !Shown(menu->m_mainPage))
                break;
            std::printf("ShopScreenPilot: the shop closed, the title's main page shown\n");
            std::fflush(stdout);
            m_step = 100;
            TE::Application::Quit();
            return;
        }
        default:
            break;
        }
        // Reached by the steps that break. After a step change m_frames is 0, so only a step still
        // waiting can exceed the limit, at its 901st Update.
        if (m_step > 0 && m_frames > kBound)
            Fail("no answer within " + std::to_string(kBound) + " frames");
    }
};
} // namespace

// Makes the pilot known to the runtime as Demo.ShopScreenPilot. The constructor and Update are
// registered by name; the helpers are not, since only this C++ code calls them.
void RegisterShopScreenPilot(rt::Image* image)
{
    using P = ShopScreenPilot;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "ShopScreenPilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_step, H)
        .TORVO_RT_FIELD(P, m_frames, H)
        .TORVO_RT_FIELD(P, m_balance, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Update);
}
