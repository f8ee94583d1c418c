#include "tools/player/TutorialPilot.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include <iterator>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/ObjectDataReader.h"
#include "game/core/EventManager.h"
#include "game/core/GameProgress.h"
#include "game/level/LevelManager.h"
#include "game/scenery/ExplosiveBox.h"
#include "game/scenery/Layouts.h"
#include "game/ui/BuildTutorial.h"
#include "game/ui/HintBubble.h"
#include "game/ui/NewItemMarker.h"
#include "game/ui/NoticeDialogs.h"
#include "game/ui/OfferDialog.h"
#include "game/ui/StoryBook.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"
#include "tools/player/SampleLevelPilot.h"

namespace
{
namespace TE = TorvoEngine;

// Updates the pilot holds the time scale at 0 once the tutorial has armed, and how often it reports the
// hand meanwhile.
constexpr int kPausedUpdates = 120;
// The drag demonstration's updates at time scale 0 (its moves, presses and waits take about 6.5 s).
constexpr int kDragUpdates = 210;
// The level's special state, after which the building tutorial plays its second round.
constexpr int32_t kSpecialState = 13;
constexpr int kHandReportEvery = 30;
// Updates after the run started at which the pilot turns the book's pages: forward, then back.
constexpr int kTurns[] = {20, 70};
// Updates after the run started at which the pilot asks for the hint, and then reports its bubble.
constexpr int kHintAt = 40;
constexpr int kHintLook = 20;
// Updates after the run started at which the pilot shows the notice, and for how long.
constexpr int kNoticeAt = 50;
constexpr int kNoticeFor = 30;
// Updates after the run started at which the pilot shows the offer, and then takes it.
constexpr int kOfferAt = 90;
constexpr int kOfferFor = 20;
// The offer the sample shows: its id, price and icon kind.
constexpr int32_t kOfferId = 3;
constexpr int32_t kOfferPrice = 40;
// Updates after the time scale came back for good at which the pilot reports the book's new item (its
// highlight waits 0.5 s of game time, which stands still while the time scale is held at 0).
constexpr int kNewItemAfter = 30;

const char* StepName(int32_t step)
{
    switch (step)
    {
    case BuildTutorial::kIdle:
        return "idle";
    case BuildTutorial::kOpenTray:
        return "open the parts panel";
    case BuildTutorial::kDragPart:
        return "drag a frame";
    case BuildTutorial::kTapStart:
        return "tap play";
    case BuildTutorial::kTapNamed:
        return "tap the target";
    default:
        return "?";
    }
}

// The book's last reported state (one pilot per run).
std::string g_bookState;
// Confirmations the offer dialog sent.
int32_t g_offerConfirms = 0;

void OnOfferConfirmed()
{
    ++g_offerConfirms;
}

bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

bool ActiveSelf(TE::GameObject* o)
{
    return Alive(o) && o->get_activeSelf();
}

struct TutorialPilot : TE::MonoBehaviour
{
    BuildTutorial* m_tutorial;
    StoryBook* m_book;
    int32_t m_frame;
    int32_t m_step;
    bool m_armed;
    bool m_running;
    int32_t m_pausedFrom;
    bool m_pauseDone;
    bool m_secondRound;
    int32_t m_resumedAt;
    int32_t m_runFrom;
    int32_t m_turn;
    ExplosiveBox* m_crate;
    HintTrigger* m_hint;
    NoticeDialog* m_notice;
    OfferDialog* m_offer;
    TE::GameObject* m_offerTaken;
    bool m_listening;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_step = -1;
        m_pausedFrom = -1;
        m_runFrom = -1;
    }
    void Start()
    {
        TE::GameObject* holder = TE::GameObject::Find(rt::StringNew("Tutorial"));
        m_tutorial = Alive(holder) ? holder->GetComponent<BuildTutorial>() : nullptr;
        TE::GameObject* book = TE::GameObject::Find(rt::StringNew("Story Book"));
        m_book = Alive(book) ? book->GetComponent<StoryBook>() : nullptr;
        TE::GameObject* crate = TE::GameObject::Find(rt::StringNew("Crate"));
        m_crate = Alive(crate) ? crate->GetComponent<ExplosiveBox>() : nullptr;
        TE::GameObject* hint = TE::GameObject::Find(rt::StringNew("Hint"));
        m_hint = Alive(hint) ? hint->GetComponent<HintTrigger>() : nullptr;
        TE::GameObject* notice = TE::GameObject::Find(rt::StringNew("Notice"));
        m_notice = Alive(notice) ? notice->GetComponent<NoticeDialog>() : nullptr;
        // As its creating screen does: the notice starts closed.
        if (Alive(m_notice))
            m_notice->Close();
        TE::GameObject* offer = TE::GameObject::Find(rt::StringNew("Offer"));
        m_offer = Alive(offer) ? offer->GetComponent<OfferDialog>() : nullptr;
        if (Alive(m_offer))
            m_offer->Close();
        EventManager::AddListener<UICommandEvent>(
            EventManager::Handler<UICommandEvent, &TutorialPilot::OnUICommand>(this));
        m_listening = true;
        if (!Alive(m_tutorial) || !Alive(m_book))
        {
            std::printf("TutorialPilot: the scene lacks its tutorial or its book\n");
            return;
        }
        // The level's pilot waits with its touches until the demonstration has been watched.
        HoldSampleLevelTouches(true);
        ApplyObjectData(holder);
        // As if the player had opened both spreads before: the book may leaf between 0 and 2. The book
        // takes the range again (its own start may have run first).
        GameProgress::SetStoryLowest(0);
        GameProgress::SetStoryHighest(2);
        m_book->ChooseSpread();
        std::printf("TutorialPilot: book of %d pages on spread %d, range %d to %d\n", m_book->m_pages->get_Count(),
                    m_book->m_spread, m_book->m_lowestSpread, m_book->m_highestSpread);
    }
    // The tutorial's object data text onto its object, before the tutorial first builds.
    void ApplyObjectData(TE::GameObject* holder)
    {
        auto* asset = TE::Resources::Load<TE::TextAsset>(rt::StringNew("Tutorial/ObjectData"));
        if (!Alive(asset))
        {
            std::printf("TutorialPilot: no object data\n");
            return;
        }
        std::printf("TutorialPilot: scene gives cell %d %d, automatic start %s\n", m_tutorial->m_cellX,
                    m_tutorial->m_cellY, m_tutorial->m_noAutoStart ? "off" : "on");
        objectdata::ObjectDataReaderContext context(rt::StringToUtf8(asset->get_text()), nullptr);
        const bool applied = objectdata::Apply(holder, context);
        std::printf("TutorialPilot: object data %s: cell %d %d, automatic start %s, %d damaged record(s) skipped\n",
                    applied ? "applied" : "not applied", m_tutorial->m_cellX, m_tutorial->m_cellY,
                    m_tutorial->m_noAutoStart ? "off" : "on", context.Warnings());
    }
    static int32_t LevelState()
    {
        auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
        return Alive(level) ? level->get_GameState() : -1;
    }
    void ReportTutorial()
    {
        if (m_tutorial->m_step == m_step && m_tutorial->m_armed == m_armed && m_tutorial->m_running == m_running)
            return;
        m_step = m_tutorial->m_step;
        m_armed = m_tutorial->m_armed;
        m_running = m_tutorial->m_running;
        std::printf("TutorialPilot: update %d: level state %d, tutorial step %d (%s), %s, %s, time scale %g\n",
                    m_frame, LevelState(), m_step, StepName(m_step), m_armed ? "armed" : "unarmed",
                    m_running ? "running" : "stopped", TE::Time::get_timeScale());
    }
    // Holds the time scale at 0 while the tutorial demonstrates: first opening the parts panel; then, the
    // level having passed through its special state and back to building (the tutorial's second round),
    // dragging a part onto the grid. The level's pilot builds only after both.
    void HoldTime()
    {
        if (m_pauseDone || !m_tutorial->m_armed)
            return;
        if (m_pausedFrom < 0)
        {
            m_pausedFrom = m_frame;
            TE::Time::set_timeScale(0.0f);
            std::printf("TutorialPilot: update %d: time scale 0 while the tutorial shows step %d\n", m_frame,
                        m_tutorial->m_step);
        }
        const int32_t held = m_frame - m_pausedFrom;
        if (held > 0 && held % kHandReportEvery == 0 && Alive(m_tutorial->m_hand))
        {
            const TE::Vector3 at = m_tutorial->m_hand->get_transform()->get_position();
            std::printf("TutorialPilot: paused %d updates: hand %s at %.2f %.2f\n", held,
                        m_tutorial->m_hand->get_activeSelf() ? "shown" : "hidden", at.x, at.y);
        }
        if (held < (m_secondRound ? kDragUpdates : kPausedUpdates))
            return;
        TE::Time::set_timeScale(1.0f);
        std::printf("TutorialPilot: update %d: time scale 1\n", m_frame);
        m_pausedFrom = -1;
        if (m_secondRound)
        {
            m_pauseDone = true;
            m_resumedAt = m_frame;
            HoldSampleLevelTouches(false);
            return;
        }
        m_secondRound = true;
        if (auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController()); Alive(level))
        {
            level->SetGameState(kSpecialState);
            std::printf("TutorialPilot: update %d: level state %d\n", m_frame, LevelState());
            level->SetGameState(1);
        }
    }
    void ReportBook()
    {
        char line[200];
        std::snprintf(line, sizeof line, "spread %d, %s, next %s, previous %s", m_book->m_spread,
                      m_book->m_opening           ? "opening"
                      : m_book->m_turningForward ? "turning forward"
                      : m_book->m_turningBack    ? "turning back"
                                                 : "open",
                      ActiveSelf(m_book->m_buttons) && ActiveSelf(m_book->m_nextButton) ? "shown" : "hidden",
                      ActiveSelf(m_book->m_buttons) && ActiveSelf(m_book->m_previousButton) ? "shown" : "hidden");
        if (g_bookState == line)
            return;
        g_bookState = line;
        std::printf("TutorialPilot: book: %s\n", line);
    }
    void LeafThroughBook()
    {
        if (m_runFrom < 0 && LevelState() == 6)
            m_runFrom = m_frame;
        if (m_runFrom < 0 || m_turn >= static_cast<int32_t>(std::size(kTurns)))
            return;
        if (m_frame - m_runFrom != kTurns[m_turn])
            return;
        const bool forward = m_turn == 0;
        std::printf("TutorialPilot: turning the page %s\n", forward ? "forward" : "back");
        if (forward)
            m_book->TurnForward();
        else
            m_book->TurnBack();
        ++m_turn;
    }
    // Sets the crate off once the running vehicle's first part has passed under it, and reports each
    // pushed body's impulse (its mass times its change of velocity).
    void BlowUpCrate()
    {
        if (!Alive(m_crate) || m_crate->m_exploded || LevelState() != 6)
            return;
        auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
        Contraption* running = Alive(level) ? level->get_ContraptionRunning() : nullptr;
        if (!Alive(running) || running->get_Parts() == nullptr || running->get_Parts()->get_Count() == 0)
            return;
        const TE::Vector3 at = m_crate->get_transform()->get_position();
        BasePart* lead = running->get_Parts()->get_Item(0);
        if (!Alive(lead) || lead->get_transform()->get_position().x < at.x)
            return;
        struct Pushed
        {
            std::string name;
            TE::Rigidbody* body;
            TE::Vector3 before;
        };
        std::vector<Pushed> bodies;
        rt::Array<TE::Collider*>* colliders = TE::Physics::OverlapSphere(at, m_crate->m_radius);
        for (int32_t i = 0; colliders != nullptr && i < colliders->Length(); ++i)
        {
            TE::Rigidbody* body = (*colliders)[i]->get_attachedRigidbody();
            if (!Alive(body) || std::any_of(bodies.begin(), bodies.end(), [&](const Pushed& p) { return p.body == body; }))
                continue;
            bodies.push_back(Pushed{rt::StringToUtf8(body->get_gameObject()->get_name()), body, body->get_velocity()});
        }
        m_crate->Explode();
        std::sort(bodies.begin(), bodies.end(), [](const Pushed& a, const Pushed& b) { return a.name < b.name; });
        std::printf("TutorialPilot: update %d: the crate went off over the vehicle, %zu bodies in reach\n", m_frame,
                    bodies.size());
        for (const Pushed& p : bodies)
        {
            const TE::Vector3 dv = p.body->get_velocity() - p.before;
            std::printf("TutorialPilot: blast impulse on %s: %.3f (mass %.3f)\n", p.name.c_str(),
                        dv.get_magnitude() * p.body->get_mass(), p.body->get_mass());
        }
        std::printf("TutorialPilot: explosions counted %d\n",
                    GameProgress::GetInt(rt::StringNew(ExplosiveBox::kExplosionCounterKey), 0, GameProgress::kLocal,
                                         nullptr));
        TE::AudioSource* blast = nullptr;
        if (rt::Array<TE::AudioSource*>* sources = TE::Object::FindObjectsOfType<TE::AudioSource>())
            for (int32_t i = 0; i < sources->Length(); ++i)
                if (TE::AudioSource* source = (*sources)[i]; Alive(source) && Alive(source->get_clip()) &&
                                                             rt::StringToUtf8(source->get_clip()->get_name()) == "Blast")
                    blast = source;
        std::printf("TutorialPilot: blast sound %s\n",
                    !Alive(blast) ? "missing" : blast->get_isPlaying() ? "playing" : "not playing");
    }
    void OnDestroy()
    {
        if (!m_listening)
            return;
        m_listening = false;
        EventManager::RemoveListener<UICommandEvent>(
            EventManager::Handler<UICommandEvent, &TutorialPilot::OnUICommand>(this));
    }
    void OnUICommand(UICommandEvent event)
    {
        if (m_runFrom >= 0 && (event.command == NoticeDialog::kShownCode || event.command == NoticeDialog::kHiddenCode))
            std::printf("TutorialPilot: update %d: the notice tells %d\n", m_frame, event.command);
    }
    // Shows the notice with a text while the vehicle runs and closes it again.
    void ShowNotice()
    {
        if (!Alive(m_notice) || m_runFrom < 0)
            return;
        const int32_t since = m_frame - m_runFrom;
        if (since == kNoticeAt)
        {
            m_notice->Open();
            m_notice->SetText(rt::StringNew("Off it goes!"));
            std::printf("TutorialPilot: notice shown: \"%s\"\n",
                        Alive(m_notice->m_text) ? rt::StringToUtf8(m_notice->m_text->get_text()).c_str() : "(no text)");
        }
        if (since == kNoticeAt + kNoticeFor)
            m_notice->Close();
    }
    // Shows the offer while the vehicle runs: the offer table names its rewards, the dialog takes its price
    // and lays the rewards out; then the player takes it.
    void ShowOffer()
    {
        if (m_runFrom < 0)
            return;
        const int32_t since = m_frame - m_runFrom;
        if (since == kOfferAt && Alive(m_offer))
        {
            auto* rewards = rt::NewObject<rt::List<OfferReward*>>();
            rewards->Add(rt::NewObject<OfferReward>(1, 1)); // coins
            rewards->Add(rt::NewObject<OfferReward>(2, 0)); // a part
            OfferCatalogue::SetRewards(kOfferId, rewards);
            m_offer->add_Confirmed(rt::NewDelegate<DialogNotification, &OnOfferConfirmed>());
            m_offer->Open();
            m_offer->Setup(kOfferPrice, 1, nullptr, kOfferId);
            rt::Array<TE::TextMesh*>* prices =
                Alive(m_offer->m_priceLabelRoot)
                    ? m_offer->m_priceLabelRoot->get_gameObject()->GetComponentsInChildren<TE::TextMesh>()
                    : nullptr;
            std::printf("TutorialPilot: offer %d shown at \"%s\" with %d reward(s), balance %d\n", kOfferId,
                        prices != nullptr && prices->Length() > 0
                            ? rt::StringToUtf8((*prices)[0]->get_text()).c_str()
                            : "(no price)",
                        Alive(m_offer->m_itemLayout) ? m_offer->m_itemLayout->get_Items()->get_Count() : -1,
                        GameProgress::GetBalance());
        }
        if (since == kOfferAt + kOfferFor && Alive(m_offer))
        {
            // Taken short of its price the dialog offers the shop and stays open; declined, it closes and
            // is destroyed at the end of the frame.
            const bool covered = GameProgress::GetBalance() >= m_offer->get_Price();
            m_offer->Accept();
            std::printf("TutorialPilot: offer taken %s: %d confirmation(s), dialog %s\n",
                        covered ? "with the price covered" : "short of its price", g_offerConfirms,
                        m_offer->m_isOpen ? "open" : "closed");
            if (m_offer->m_isOpen)
            {
                m_offer->Decline();
                std::printf("TutorialPilot: offer declined: dialog %s\n",
                            m_offer->m_isOpen ? "open" : "closed");
            }
            m_offerTaken = m_offer->get_gameObject();
        }
        if (since == kOfferAt + kOfferFor + 1 && m_offerTaken != nullptr)
            std::printf("TutorialPilot: the offer's dialog is %s\n",
                        Alive(m_offerTaken) ? "still there" : "gone");
    }
    // Asks for the hint while the vehicle runs, then reports the bubble once its show clip has played.
    void ShowHint()
    {
        if (!Alive(m_hint) || m_runFrom < 0)
            return;
        const int32_t since = m_frame - m_runFrom;
        if (since == kHintAt)
        {
            m_hint->ShowHint();
            std::printf("TutorialPilot: hint asked for: bubble %s\n", Alive(m_hint->get_Bubble()) ? "made" : "missing");
        }
        if (since == kHintAt + kHintLook && Alive(m_hint->get_Bubble()))
        {
            HintBubble* bubble = m_hint->get_Bubble();
            const TE::Vector3 scale = bubble->get_transform()->get_localScale();
            std::printf("TutorialPilot: hint bubble \"%s\" at scale %.2f\n", rt::StringToUtf8(bubble->get_Text()).c_str(),
                        scale.x);
        }
    }
    // The book's next button as a new item: highlighted once by the shared host, and stored as shown.
    void ReportNewItem()
    {
        if (!m_pauseDone || m_frame != m_resumedAt + kNewItemAfter)
            return;
        TE::GameObject* next = m_book->m_nextButton;
        auto* marker = Alive(next) ? next->GetComponent<NewItemMarker>() : nullptr;
        HighlightHost* host = HighlightHost::s_shared;
        if (!Alive(marker) || !Alive(host))
        {
            std::printf("TutorialPilot: no new-item marker or highlight host\n");
            return;
        }
        std::printf("TutorialPilot: new item %s: %d highlight(s), on %s, counter %d\n",
                    rt::StringToUtf8(marker->m_itemKey).c_str(), host->m_highlightCount,
                    Alive(host->m_lastTarget) ? rt::StringToUtf8(host->m_lastTarget->get_gameObject()->get_name()).c_str()
                                              : "nothing",
                    marker->get_Counter());
    }
    void Update()
    {
        if (!Alive(m_tutorial) || !Alive(m_book))
            return;
        ++m_frame;
        ReportNewItem();
        ReportTutorial();
        HoldTime();
        LeafThroughBook();
        ReportBook();
        BlowUpCrate();
        ShowHint();
        ShowNotice();
        ShowOffer();
    }
};
} // namespace

void RegisterTutorialPilot(rt::Image* image)
{
    using P = TutorialPilot;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "TutorialPilot",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_tutorial, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_book, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_frame, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_step, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_armed, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_running, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_pausedFrom, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_pauseDone, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_secondRound, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_resumedAt, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_runFrom, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_turn, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_crate, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_hint, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_notice, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_offer, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_offerTaken, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(P, m_listening, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, Update)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, OnUICommand);
}
