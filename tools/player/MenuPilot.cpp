/*
 * Plays through the home screen's menu by itself and prints what it shows, one phase at a time
 * from Update. The phase lives in a static, while the frame count belongs to the component and
 * restarts with each new one, so the steps after the scene reload wait on a small frame number
 * again. State and Tiles put their lines into a shared list that Flush prints; other results go
 * straight to the output, so Flush has to run before a direct line that should follow them.
 */
#include "tools/player/MenuPilot.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameProgress.h"
#include "game/ui/menus/MainMenu.h"
#include "game/ui/menus/PackSelectScreen.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/appkit/AlertView.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace TE = TorvoEngine;

// Seconds since startup, not frames, for the two late steps. The unlock can't overtake the back
// key even if a slow frame passes both times: phase 5, which tests kUnlockAt, is entered only by
// the step that tests kBackAt.
constexpr float kBackAt = 21.0f;
constexpr float kUnlockAt = 25.0f;

// An object that fails the engine's existence test counts as hidden, and that test must come first
// because get_activeSelf is called through the pointer. Only the object's own flag is read, so an
// active panel under an inactive parent still reads as shown.
const char* Shown(TE::GameObject* go)
{
    return TE::Object::op_Implicit(go) && go->get_activeSelf() ? "shown" : "hidden";
}

// The pilot's lines wait until the shop pilot of the same screen is through (its log is matched line by
// line), then come out together.
std::vector<std::string>& Pending()
{
    static std::vector<std::string> lines;
    return lines;
}

void Say(const std::string& line)
{
    Pending().push_back(line);
}

// Prints the lines in the order they were said and empties the list, so a second call prints only
// what came since.
void Flush()
{
    for (const std::string& line : Pending())
        std::printf("%s\n", line.c_str());
    Pending().clear();
}

struct MenuPilot : TE::MonoBehaviour
{
    // The pilot's phase survives the scene reload its unlock asks for.
    static inline int32_t s_phase = 0;
    int32_t m_frames;

    // m_frames has no initializer, so the count starts here. The component made after the reload
    // begins at 0 again, which is what lets phases 3 and 4 meet their frame numbers.
    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_frames = 0;
    }

    // Looked up anew on each call and never kept, because the scene reload replaces the menu
    // object. The result may be null, so Update tests it before use.
    static MainMenu* Menu()
    {
        TE::GameObject* go = TE::GameObject::Find(rt::StringNew("Title Menu"));
        return TE::Object::op_Implicit(go) ? go->GetComponent<MainMenu>() : nullptr;
    }

    static void State(MainMenu* menu, const char* step)
    {
        Say(std::string("MenuPilot: ") + step + ": news panel " + Shown(menu->m_newsPanel) +
            ", pack selection " + Shown(menu->m_secondPage) + ", main page " + Shown(menu->m_mainPage) +
            ", quit prompt " + Shown(menu->m_quitPrompt));
    }

    // Returns the index-th child that carries a PackButton, counting from 0 and skipping other
    // children: with a title, a tile and a second tile, index 1 gives the third child. Null when
    // the page is missing or has too few tiles.
    static PackButton* Tile(MainMenu* menu, int32_t index)
    {
        if (!TE::Object::op_Implicit(menu->m_secondPage))
            return nullptr;
        TE::Transform* page = menu->m_secondPage->get_transform();
        int32_t found = 0;
        for (int32_t i = 0; i < page->get_childCount(); ++i)
            if (PackButton* tile = page->GetChild(i)->GetComponent<PackButton>();
                TE::Object::op_Implicit(tile))
                if (found++ == index)
                    return tile;
        return nullptr;
    }

    // Describes a tile from its child objects, as the player would see it, rather than from the
    // saved progress.
    static std::string Look(PackButton* tile)
    {
        TE::Transform* t = tile->get_transform();
        int32_t stars = 0;
        std::string time = "none";
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            TE::GameObject* child = t->GetChild(i)->get_gameObject();
            const std::string name = rt::StringToUtf8(child->get_name());
            // rfind with position 0 is a prefix test: "Star1" counts, "BigStar" does not. Inactive
            // stars are left out, so the number is of stars lit on the tile.
            if (name.rfind("Star", 0) == 0 && child->get_activeSelf())
                ++stars;
            if (name == "Time" && child->get_activeSelf())
                if (TE::TextMesh* mesh = child->GetComponent<TE::TextMesh>(); TE::Object::op_Implicit(mesh))
                    time = rt::StringToUtf8(mesh->get_text());
        }
        std::string look = tile->get_IsOpen() ? "open" : "locked";
        if (tile->get_Offer() != nullptr)
            look += ", offered for " + std::to_string(tile->get_Offer()->m_offer->m_price);
        // Stars and time are reported for open tiles only; a locked tile's line ends after its
        // offer, if it has one.
        if (tile->get_IsOpen())
            look += ", " + std::to_string(stars) + " stars, best time " + time;
        return look;
    }

    static void Tiles(MainMenu* menu)
    {
        // Asks for six tiles; a missing one gives no line, so fewer lines mean fewer tiles.
        for (int32_t i = 0; i < 6; ++i)
            if (PackButton* tile = Tile(menu, i); tile != nullptr)
                Say("MenuPilot: tile " + rt::StringToUtf8(tile->m_packId) + ": " + Look(tile));
    }

    // Runs at most one phase per frame. The phases go 0, 1, 2, 5, 3, 4 and then 9, which no branch
    // matches, so the pilot rests there. Phases tied to an exact frame number get a single chance
    // per component.
    void Update()
    {
        // Counted before the menu is looked up, so frames without a menu count too.
        ++m_frames;
        MainMenu* menu = Menu();
        if (!TE::Object::op_Implicit(menu))
            return;
        if (s_phase == 0 && m_frames == 3)
        {
            // The rate prompt of this start-up (on screen a second after the start, before the title).
            const auto alerts = ak::AlertView::VisibleAlerts();
            // (Said at once: a run of a few seconds tells it.)
            if (alerts.empty())
                std::printf("MenuPilot: rate alert: none\n");
            else
                std::printf("MenuPilot: rate alert: \"%s\" with %zu buttons\n", alerts[0]->Title().c_str(),
                            alerts[0]->ButtonTitles().size());
            State(menu, "title");
            // The credits column scrolls by the wall clock: its camera goes off so that the menu's frames
            // are the same from run to run.
            if (TE::GameObject* credits = TE::GameObject::Find(rt::StringNew("Credits Camera"));
                TE::Object::op_Implicit(credits))
                credits->SetActive(false);
            menu->OpenSecondPage();
            menu->OnNews();
            State(menu, "news over the pack selection");
            for (int32_t press = 1; press <= 4; ++press)
            {
                InputListenerHub::RaiseEvent2(27);
                // The temporary string lives until the call returns, and State copies the text
                // into its own line, so passing c_str() is fine here.
                State(menu, ("back key " + std::to_string(press)).c_str());
            }
            // A pack's progress as an earlier run left it; the pack selection starts anew over it.
            PackProgress::SetPackUnlocked(rt::StringNew("dash"), true);
            PackProgress::SetStars(rt::StringNew("Dash"), 2);
            PackProgress::SetBestTime(rt::StringNew("Dash"), 75.5f);
            menu->RecreateSecondPage();
            menu->OpenSecondPage();
            // The tiles are read on the next frame, not in the one that recreated the page.
            s_phase = 1;
        }
        else if (s_phase == 1 && m_frames == 4)
        {
            Tiles(menu);
            s_phase = 2;
        }
        else if (s_phase == 2 && TE::Time::get_realtimeSinceStartup() >= kBackAt)
        {
            // The pack selection stays up a while (the menu frames show it), then the back key closes it.
            InputListenerHub::RaiseEvent2(27);
            State(menu, "back key");
            // Releases what phases 0 to 2 collected; from here to the reload the results are
            // printed directly.
            Flush();
            s_phase = 5;
        }
        else if (s_phase == 5 && TE::Time::get_realtimeSinceStartup() >= kUnlockAt)
        {
            menu->OpenSecondPage();
            PackButton* tile = Tile(menu, 2);
            // Without an offer there is nothing to confirm, so the run ends in phase 9. The return
            // keeps the lines below from going through a null pointer.
            if (tile == nullptr || tile->get_Offer() == nullptr)
            {
                std::printf("MenuPilot: no unlock offer on the third tile\n");
                s_phase = 9;
                return;
            }
            // Sets a known balance first, so the line printed below can name 150 as the starting
            // amount; a price of 100 would read "150 -> 50".
            GameProgress::SetBalance(150);
            const bool bought = tile->get_Offer()->OnConfirmed();
            std::printf("MenuPilot: unlock of %s confirmed: %s, balance 150 -> %d\n",
                        rt::StringToUtf8(tile->m_packId).c_str(), bought ? "bought" : "refused",
                        GameProgress::GetBalance());
            // This component's count passed 3 back in phase 0, so the next branch can't match
            // here. It waits for the component of the reloaded scene, which finds the phase in the
            // static.
            s_phase = 3;
        }
        else if (s_phase == 3 && m_frames == 3)
        {
            std::printf("MenuPilot: the scene reloaded\n");
            menu->OpenSecondPage();
            s_phase = 4;
        }
        else if (s_phase == 4 && m_frames == 5)
        {
            Tiles(menu);
            // The tile lines must come out before the direct lines of the second confirm.
            Flush();
            // A confirm of the bought pack closes without spending.
            auto* offer = rt::NewObject<PackUnlockOffer>();
            offer->m_packId = rt::StringNew("break");
            offer->m_price = PackSelectScreen::UnlockPrice();
            offer->m_canAfford = nullptr;
            auto* confirm = rt::NewObject<PackUnlockConfirm>();
            confirm->m_offer = offer;
            const int32_t before = GameProgress::GetBalance();
            const bool bought = confirm->OnConfirmed();
            // Positive when coins were taken; 0 is reported as nothing spent, whatever OnConfirmed
            // returned.
            const int32_t spent = before - GameProgress::GetBalance();
            std::printf("MenuPilot: a second confirm of break: %s, %s\n", bought ? "bought" : "refused",
                        spent == 0 ? "nothing spent" : ("spent " + std::to_string(spent)).c_str());
            std::printf("MenuPilot: done\n");
            s_phase = 9;
        }
    }
};
} // namespace

void RegisterMenuPilot(rt::Image* image)
{
    using P = MenuPilot;
    // Keeps the frame count out of serialization. The phase is a plain C++ static and is not
    // registered at all.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "MenuPilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_frames", &P::m_frames, H)
        .constructor<&P::Ctor>()
        .method<&P::Update>("Update");
}
