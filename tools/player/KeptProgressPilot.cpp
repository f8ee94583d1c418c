/*
 * Drives a returning player's visit with a small state machine that Update advances: step 0 waits
 * for the title and prints the stored progress, step 1 waits for the race hub's text, and step 100
 * means finished. Tap is the only way from step 0 to step 1, and Finish ends the run for success
 * and failure alike. The waits are counted in updates by m_frames, which starts again when the
 * step changes.
 */
#include "tools/player/KeptProgressPilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/cakerace/CakeRaceHub.h"
#include "game/ui/menus/MainMenu.h"
#include "platform/appkit/Backend.h"
#include "platform/runtime/ClassBuilder.h"
#include "tools/player/PilotPoints.h"

namespace
{
namespace TE = TorvoEngine;

// Callers pass the results of Find and GetComponent straight in and use the pointer only after a
// true answer.
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

bool Shown(TE::GameObject* object)
{
    return Alive(object) && object->get_activeInHierarchy();
}

// The text of the named object's text mesh ("" when there is none).
std::string TextOf(const char* name)
{
    TE::GameObject* object = TE::GameObject::Find(rt::StringNew(name));
    auto* mesh = Alive(object) ? object->GetComponent<TE::TextMesh>() : nullptr;
    return Alive(mesh) && mesh->get_text() != nullptr ? rt::StringToUtf8(mesh->get_text()) : std::string();
}

// Keeps a text with line breaks on one log line: "a\nb" becomes "a b".
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = ' ';
    return text;
}

// Bound in counted updates: step 1 fails on update 901, and step 0, which waits three times as
// long, on update 2701.
constexpr int32_t kBound = 900;

struct KeptProgressPilot : TE::MonoBehaviour
{
    int32_t m_step;
    int32_t m_frames;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_step = 0;
        m_frames = 0;
    }

    // The pilot goes on into the race hub's scene.
    void Awake() { TE::Object::DontDestroyOnLoad(get_gameObject()); }

    // An empty failure means success and prints nothing. The step is printed before it is
    // overwritten with 100, so the message names the step that failed; 100 then keeps Update from
    // doing more while the player quits.
    void Finish(const std::string& failure)
    {
        if (!failure.empty())
            std::printf("KeptProgressPilot: failed: step %d: %s\n", m_step, failure.c_str());
        std::fflush(stdout);
        m_step = 100;
        TE::Application::Quit();
    }

    // A touch where the object is drawn, as a finger would give it.
    bool Tap(TE::GameObject* object, const char* what)
    {
        ak::Point point{};
        if (!Shown(object) || !pilot::ViewPointOf(object->get_transform()->get_position(), &point))
        {
            Finish(std::string("no ") + what + " to tap");
            return false;
        }
        // The touch is scripted for the next refresh and its lift four later: with k = 120 the
        // script reads "120:touch 2 <point>;124:lift 2".
        const uint64_t k = pilot::NextPilotRefresh();
        pilot::AddPilotScript("KeptProgressPilot", std::to_string(k) + ":touch 2 " + pilot::PointText(point) +
                                                       ";" + std::to_string(k + 4) + ":lift 2");
        std::printf("KeptProgressPilot: %s tapped\n", what);
        return true;
    }

    void Update()
    {
        // Without a pilot backend nothing is counted, so the bounds start running only once there
        // is one.
        if (ak::CurrentPilotBackend() == nullptr || m_step >= 100)
            return;
        ++m_frames;
        switch (m_step)
        {
        case 0:
        {
            TE::GameObject* menuObject = TE::GameObject::Find(rt::StringNew("Title Menu"));
            auto* menu = Alive(menuObject) ? menuObject->GetComponent<MainMenu>() : nullptr;
            // The title's balance has counted to the balance (it shows it as the title opens).
            const std::string balance = TextOf("Title Balance");
            // The order matters: m_mainPage is read only after the menu is known to be alive. The
            // page must be shown, at least 60 updates must have passed and the displayed text must
            // equal the stored balance exactly, so a balance still counting up keeps the step
            // waiting.
            if (!Alive(menu) || !Shown(menu->m_mainPage) || m_frames < 60 ||
                balance != std::to_string(GameProgress::GetBalance()))
            {
                if (m_frames > 3 * kBound)
                    Finish("the title never came (its balance shows \"" + balance + "\")");
                return;
            }
            std::printf("KeptProgressPilot: a returning player on the title\n");
            for (const char* level : {"dash", "lift", "break"})
                std::printf("KeptProgressPilot: kept: level %s: %d stars\n", level,
                            GameSession::StarsOf(rt::StringNew(level)));
            std::printf("KeptProgressPilot: kept: balance %d, the title shows %s\n", GameProgress::GetBalance(),
                        balance.c_str());
            std::printf("KeptProgressPilot: kept: power-up 1: %d\n", GameProgress::GetCounterA());
            std::printf("KeptProgressPilot: kept: races won %d\n",
                        GameProgress::GetInt(rt::StringNew(CakeRaceHub::kWinsKey), 0, GameProgress::kLocal,
                                             nullptr));
            // When the tap fails, Finish has already set the step to 100; moving to step 1 only on
            // true keeps that end state.
            if (Tap(TE::GameObject::Find(rt::StringNew("Race Button")), "the title's race button"))
            {
                m_step = 1;
                m_frames = 0;
            }
            return;
        }
        case 1:
        {
            // TextOf gives an empty string while the object is not there yet, so the scene change
            // needs no check of its own.
            const std::string wins = TextOf("Wins");
            if (wins.empty())
            {
                if (m_frames > kBound)
                    Finish("the hub showed no wins");
                return;
            }
            std::printf("KeptProgressPilot: the race hub shows \"%s\"\n", OneLine(wins).c_str());
            Finish("");
            return;
        }
        default:
            return;
        }
    }
};
} // namespace

void RegisterKeptProgressPilot(rt::Image* image)
{
    using P = KeptProgressPilot;
    // Both fields are the pilot's running state, set by Ctor, and are kept out of serialized data.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "KeptProgressPilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_step, H)
        .TORVO_RT_FIELD(P, m_frames, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, Update);
}
