#include "tools/player/ScreenFramesProbe.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/cakerace/CakeRaceResultScreen.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/menus/MainMenu.h"
#include "game/ui/menus/PackSelectScreen.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "game/vehicle/screens/CreditsScreen.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;

// Frames a screen stands before its frame is taken: its opening moves are over by then.
constexpr int kSettleFrames = 24;
void (*s_capture)(const std::string& path) = nullptr;

// A screen laid over the scene is up while an active, enabled component of its type is.
template <class T> bool Up()
{
    T* found = TE::Object::FindObjectOfType<T>();
    return TE::Object::op_Implicit(found) && found->get_isActiveAndEnabled();
}

// Reward icons flying into a counter, or a counter still walking to its number: the coins a level's
// stars pay fly into the results' balance after the screen takes touches.
bool RewardsMoving()
{
    if (rt::Array<FlyingRewardCollector*>* collectors = TE::Object::FindObjectsOfType<FlyingRewardCollector>())
        for (int32_t i = 0; i < collectors->Length(); ++i)
            if (FlyingRewardCollector* c = (*collectors)[i];
                TE::Object::op_Implicit(c) && c->get_isActiveAndEnabled() && c->get_InFlight() > 0)
                return true;
    if (rt::Array<AnimatedCounter*>* counters = TE::Object::FindObjectsOfType<AnimatedCounter>())
        for (int32_t i = 0; i < counters->Length(); ++i)
            if (AnimatedCounter* c = (*counters)[i]; TE::Object::op_Implicit(c) && c->get_isActiveAndEnabled() &&
                                                          c->m_texts != nullptr && c->m_shownValue != c->m_value)
                return true;
    return false;
}

// The results screens slide in and reveal their stars, coins and buttons over a few seconds: their frame
// waits until they take touches (the level's) or have shown their reward (the race's), and the reward's
// coins have landed.
bool Revealing()
{
    if (auto* results = TE::Object::FindObjectOfType<LevelCompleteScreen>();
        TE::Object::op_Implicit(results) && results->get_isActiveAndEnabled() &&
        (!results->m_pressable || RewardsMoving()))
        return true;
    auto* race = TE::Object::FindObjectOfType<CakeRaceResultScreen>();
    return TE::Object::op_Implicit(race) && race->get_isActiveAndEnabled() && !race->m_finished;
}

// The screens laid over a scene, front-most first, with their names in the frames' file names.
std::string ScreenOnShow()
{
    std::string name = rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name());
    const struct
    {
        bool up;
        const char* screen;
    } overlays[] = {
        {Up<ShopSubPanel>(), "currency-page"},
        {Up<ItemListScreen>(), "shop"},
        {Up<PurchaseDialog>(), "purchase-dialog"},
        {Up<InGameMenu>(), "pause"},
        {Up<LevelCompleteScreen>(), "results"},
        {Up<CakeRaceResultScreen>(), "result"},
        {Up<InfoPanel>(), "credits"},
        {Up<PackSelectScreen>(), "pack-selection"},
    };
    for (const auto& overlay : overlays)
        if (overlay.up)
            return name + "-" + overlay.screen;
    // A level shows three screens by its state: the opening camera tour, the building grid with the parts
    // bar, and the run.
    if (auto* level = TE::Object::FindObjectOfType<LevelManager>(); TE::Object::op_Implicit(level))
        switch (level->get_GameState())
        {
        case LevelState::PreviewStart:
        case LevelState::PreviewFlight:
            return name + "-preview";
        case LevelState::Running:
            return name + "-run";
        default:
            break;
        }
    return name;
}

struct ScreenFramesProbe : TE::MonoBehaviour
{
    static inline std::set<std::string> s_stored;
    static inline std::string s_showing;
    static inline int s_standing = 0;

    void Ctor() { MonoBehaviour::Ctor(); }

    void Awake()
    {
        rt::Frame frame;
        TE::Object::DontDestroyOnLoad(get_gameObject());
    }

    void Update()
    {
        const char* folder = std::getenv("TORVO_SCREEN_FRAMES");
        if (folder == nullptr || *folder == '\0' || s_capture == nullptr)
            return;
        rt::Frame frame;
        const std::string screen = ScreenOnShow();
        // The credits column scrolls by the wall clock (and again after every touch): it stands at its
        // start while its frame waits.
        if (auto* credits = TE::Object::FindObjectOfType<CreditsScroller>();
            TE::Object::op_Implicit(credits) && screen.find("-credits") != std::string::npos &&
            s_stored.count(screen) == 0)
        {
            credits->ResetToStart();
            credits->m_autoScroll = false;
        }
        if (screen != s_showing)
        {
            s_showing = screen;
            s_standing = 0;
            return;
        }
        if (Revealing())
        {
            s_standing = 0;
            return;
        }
        if (++s_standing != kSettleFrames || s_stored.count(screen) != 0)
            return;
        s_stored.insert(screen);
        char number[8];
        std::snprintf(number, sizeof number, "%02zu", s_stored.size());
        const std::string file = std::string(number) + "-" + screen + ".png";
        s_capture(std::string(folder) + "/" + file);
        std::printf("ScreenFrames: %s stored\n", file.c_str());
        std::fflush(stdout);
    }
};
} // namespace

bool ScreenFrameAwaited()
{
    const char* folder = std::getenv("TORVO_SCREEN_FRAMES");
    if (folder == nullptr || *folder == '\0' || s_capture == nullptr)
        return false;
    rt::Frame frame;
    return ScreenFramesProbe::s_stored.count(ScreenOnShow()) == 0;
}

void SetScreenFramesCapture(void (*capture)(const std::string& path))
{
    s_capture = capture;
}

void RegisterScreenFramesProbe(rt::Image* image)
{
    rt::ClassBuilder<ScreenFramesProbe, TE::MonoBehaviour>(image, "Demo", "ScreenFramesProbe",
                                                           rt::TypeAttr::Public)
        .constructor<&ScreenFramesProbe::Ctor>()
        .TORVO_RT_METHOD(ScreenFramesProbe, Awake)
        .TORVO_RT_METHOD(ScreenFramesProbe, Update);
}
