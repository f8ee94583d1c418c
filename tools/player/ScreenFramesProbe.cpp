#include "tools/player/ScreenFramesProbe.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "game/level/cakerace/CakeRaceResultScreen.h"
#include "game/level/results/LevelCompleteScreen.h"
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
        // Screens that move by the wall clock in a person's run (a level's opening camera tour) are left
        // out there: TORVO_SCREEN_FRAMES_SKIP names them, separated by commas.
        if (const char* skip = std::getenv("TORVO_SCREEN_FRAMES_SKIP");
            skip != nullptr && ("," + std::string(skip) + ",").find("," + screen + ",") != std::string::npos)
            return;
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

void SetScreenFramesCapture(void (*capture)(const std::string& path))
{
    s_capture = capture;
}

void RegisterScreenFramesProbe(rt::Image* image)
{
    rt::ClassBuilder<ScreenFramesProbe, TE::MonoBehaviour>(image, "Demo", "ScreenFramesProbe", rt::TypeAttr::Public)
        .constructor<&ScreenFramesProbe::Ctor>()
        .method<&ScreenFramesProbe::Awake>("Awake")
        .method<&ScreenFramesProbe::Update>("Update");
}
