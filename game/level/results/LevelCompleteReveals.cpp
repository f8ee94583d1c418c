// The coroutines the level-complete sequence schedules: the star reveals with their shake, the
// result jingle, the three panel slides, the rating stamp and the episode trophy. Each keeps its step
// in m_state (0 not started, -1 done) and what it yields in m_current; waits are in game time, so a
// paused game holds them.
#include <cmath>
#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/level/results/StarSlot.h"
#include "game/liveops/CoinBoost.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/AnimatedCounter.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace results_routines
{
bool RevealLive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

rt::Object* RevealWait(float seconds)
{
    return rt::NewObject<TE::WaitForSeconds>(seconds);
}

// Plays every active particle system under the object, each with its children.
void RevealPlayParticles(TE::GameObject* root)
{
    // Passing false leaves out systems on inactive objects, so a root must be switched on before
    // this is called.
    rt::Array<TE::ParticleSystem*>* systems = root->GetComponentsInChildren<TE::ParticleSystem>(false);
    for (int32_t i = 0; systems != nullptr && i < systems->Length(); ++i)
        if (RevealLive((*systems)[i]))
            (*systems)[i]->Play(true);
}

// Plays the clip on the object's animation; one log line when it has none.
void RevealPlayClip(LevelCompleteScreen* screen, TE::GameObject* object, const char* clip)
{
    // The object itself must exist, since only its animation component is checked. A missing
    // component costs the clip and a log line, and the calling routine carries on with its timing.
    auto* animation = object->GetComponent<TE::Animation>();
    if (!RevealLive(animation))
    {
        screen->LogAt(std::string("no animation on ") + rt::StringToUtf8(object->get_name()) + " for clip " + clip);
        return;
    }
    animation->Play(rt::StringNew(clip));
}

// Changes the renderer on the object itself, not those of its children, and leaves the object
// active. An object without a renderer is passed over silently.
void RevealSetRendered(TE::GameObject* object, bool on)
{
    if (auto* renderer = object->GetComponent<TE::Renderer>(); RevealLive(renderer))
        renderer->set_enabled(on);
}

// Used for log lines. Anything that is neither the first nor the second star counts as 3.
int32_t RevealStarNumber(LevelCompleteScreen* screen, TE::GameObject* star)
{
    return star == screen->m_starOne ? 1 : star == screen->m_starTwo ? 2 : 3;
}

// The reveal proper (and ShowStar when it animates): wait, switch the star on with its clip, sound,
// shake and particles, pulse the slot, stop the shake.
struct RevealRoutine : rt::Object
{
    LevelCompleteScreen* m_screen;
    StarSlot* m_slot;
    TE::GameObject* m_star;
    TE::AudioClip* m_sound;
    rt::String* m_clip;
    float m_delay;
    // The macro brings in what the routines share, such as MoveNext, m_state and m_current.
    PART_ROUTINE_MEMBERS
};

// Each call runs one step, stores the next state, puts the wait in m_current and returns true;
// false ends the routine. With a delay of 0.25 the star comes on at 0.25 s, sound, shake and
// particles follow at 0.75 s, the pulse at 0.85 s, and the shake is told to stop at 1.05 s.
bool RevealRoutine::MoveNext()
{
    switch (m_state)
    {
    case 0:
        m_state = 1;
        m_current = RevealWait(m_delay);
        return true;
    case 1:
    {
        // The star goes on first because the particle search in the next step skips inactive
        // objects.
        m_star->SetActive(true);
        // Counts stars on the screen object, so all reveal routines of one screen add to the same
        // number. State 5 counts too.
        ++m_screen->m_revealed;
        m_screen->LogAt("star " + std::to_string(RevealStarNumber(m_screen, m_star)) + " active");
        RevealPlayClip(m_screen, m_star, rt::StringToUtf8(m_clip).c_str());
        m_state = 2;
        m_current = RevealWait(0.5f);
        return true;
    }
    case 2:
        // A star without a sound skips just this block; the shake, particles and pulse still
        // follow.
        if (m_sound != nullptr)
        {
            TE::Deref(GameAudioManager::get_Instance())->Play(m_sound);
            m_screen->LogAt("star " + std::to_string(RevealStarNumber(m_screen, m_star)) + " sound");
        }
        // The shake is a coroutine of its own and has no length. It runs until m_shaking is
        // cleared in state 4, about 0.3 s later (0.1 + 0.2).
        m_screen->StartCoroutine(m_screen->ShakeObject(16.0f));
        RevealPlayParticles(m_star);
        m_state = 3;
        m_current = RevealWait(0.1f);
        return true;
    case 3:
        if (RevealLive(m_slot))
            m_slot->Pulse();
        m_screen->LogAt("star " + std::to_string(RevealStarNumber(m_screen, m_star)) + " pulse");
        m_state = 4;
        m_current = RevealWait(0.2f);
        return true;
    case 4:
        // This clears a flag and moves nothing. The shake routine sees the flag on its next step
        // and puts the object back itself.
        m_screen->m_shaking = false;
        m_state = -1;
        m_current = nullptr;
        return false;
    // No other state leads here: ShowStar sets 5 as the starting state. The routine ends in its
    // first step, so m_delay, m_sound and m_clip are not read.
    case 5:
        // Shown without animating: on at once, no sound, shake, particles or pulse.
        m_star->SetActive(true);
        ++m_screen->m_revealed;
        m_screen->LogAt("star " + std::to_string(RevealStarNumber(m_screen, m_star)) + " shown");
        m_state = -1;
        return false;
    // A finished routine (-1) lands here, so further calls change nothing.
    default:
        return false;
    }
}

// A star earned now: after the delay, the reveal with its own 0.25 s.
struct NewStarRoutine : rt::Object
{
    LevelCompleteScreen* m_screen;
    StarSlot* m_slot;
    TE::GameObject* m_star;
    TE::AudioClip* m_sound;
    rt::String* m_clip;
    float m_delay;
    PART_ROUTINE_MEMBERS
};

// The two waits add up: with m_delay 1 the reveal starts at 1 s and the star comes on at 1.25 s.
// The reveal is started on the screen as a separate coroutine, so this routine ends without
// waiting for it.
bool NewStarRoutine::MoveNext()
{
    if (m_state == 0)
    {
        m_state = 1;
        m_current = RevealWait(m_delay);
        return true;
    }
    if (m_state == 1)
    {
        m_state = -1;
        m_current = nullptr;
        m_screen->StartCoroutine(m_screen->RevealStar(m_slot, m_star, m_sound, m_clip, 0.25f));
    }
    return false;
}

// The shake: a random walk of the found object while the screen's flag is set, then back home.
struct ShakeRoutine : rt::Object
{
    LevelCompleteScreen* m_screen;
    float m_magnitude;
    // Found by name in the first step and kept for the steps after it.
    TE::GameObject* m_object;
    // World position before the first displacement, written back when the shake ends.
    TE::Vector3 m_saved;
    // Computed afresh in each moving step before they are read, so they carry nothing from one
    // frame to the next.
    float m_offsetX, m_offsetY;
    PART_ROUTINE_MEMBERS
};

// State 0 goes straight on into the state 1 code, so the first displacement happens in the same
// call that saves the position. After that, one displacement is made per frame.
bool ShakeRoutine::MoveNext()
{
    if (m_state == 0)
    {
        m_object = TE::GameObject::Find(rt::StringNew(LevelCompleteScreen::kShakeObjectName));
        // Without the object the routine ends before touching m_shaking, so nothing is left
        // switched on.
        if (!RevealLive(m_object))
        {
            m_screen->LogAt(std::string("no ") + LevelCompleteScreen::kShakeObjectName + " to shake");
            m_state = -1;
            return false;
        }
        // Must be set before the code below runs, because a cleared flag there means stop and
        // would end the shake in its first step.
        m_screen->m_shaking = true;
        m_saved = m_object->get_transform()->get_position();
        m_state = 1;
    }
    if (m_state != 1)
        return false;
    TE::Transform* t = m_object->get_transform();
    // Tested before moving, so the last position written is the saved one and no displacement
    // follows it.
    if (!m_screen->m_shaking)
    {
        t->set_position(m_saved);
        m_state = -1;
        m_current = nullptr;
        return false;
    }
    // A random point inside the unit circle: the square root of a uniform draw keeps the density even.
    const float radius = std::sqrt(TE::Random::get_value());
    const float angle = TE::Random::get_value() * 2.0f * TE::Mathf::PI;
    // The offset is a velocity, scaled by the frame time below. A first draw of 0.25 gives radius
    // 0.5; with angle 0 and magnitude 16 that is 8 units per second along x, or about 0.13 units
    // in a frame of 1/60 s.
    m_offsetX = std::cos(angle) * radius * m_magnitude;
    m_offsetY = std::sin(angle) * radius * m_magnitude;
    const float dt = TE::Time::get_deltaTime();
    const TE::Vector3 p = t->get_position();
    // Each step adds to the current position and not to the saved one, so displacements pile up
    // until the end. The depth z is left alone, and a frame time of 0 leaves the object where it
    // is.
    t->set_position(TE::Vector3{p.x + m_offsetX * dt, p.y + m_offsetY * dt, p.z});
    m_current = rt::NewObject<TE::WaitForEndOfFrame>();
    return true;
}

// One wait, then one sound. A missing audio manager or jingle ends the routine quietly, without
// the log line.
struct JingleRoutine : rt::Object
{
    LevelCompleteScreen* m_screen;
    TE::AudioClip* m_jingle;
    float m_delay;
    PART_ROUTINE_MEMBERS
};

bool JingleRoutine::MoveNext()
{
    if (m_state == 0)
    {
        m_state = 1;
        m_current = RevealWait(m_delay);
        return true;
    }
    if (m_state == 1)
    {
        m_state = -1;
        m_current = nullptr;
        if (GameAudioManager* audio = GameAudioManager::get_Instance();
            RevealLive(audio) && m_jingle != nullptr)
        {
            audio->Play(m_jingle);
            m_screen->LogAt("result jingle");
        }
    }
    return false;
}

// A panel slide from its start to its home position: t advances by Δt × speed each frame.
struct SlideRoutine : rt::Object
{
    LevelCompleteScreen* m_screen;
    int32_t m_panel; // 0 upper, 1 lower
    float m_delay;
    // Progress from 0 (start position) to 1 (home position). SlideInUpperPanel and
    // SlideInLowerPanel leave it unset and count on a new routine starting at 0.
    float m_t;
    PART_ROUTINE_MEMBERS
};

// One routine serves both panels, with m_panel choosing the object, the speed and the two end
// positions. State 1 repeats once per frame until m_t reaches 1, then runs the finishing work in
// the same call.
bool SlideRoutine::MoveNext()
{
    LevelCompleteScreen* s = m_screen;
    TE::GameObject* panel = m_panel == 0 ? s->m_upperPanel : s->m_lowerPanel;
    switch (m_state)
    {
    case 0:
        m_state = 1;
        m_current = RevealWait(m_delay);
        return true;
    case 1:
    {
        // A missing panel skips the movement but not the finishing work below. Without that, a
        // screen lacking its lower panel would never become pressable.
        if (!RevealLive(panel))
        {
            s->LogAt(m_panel == 0 ? "no upper panel to slide" : "no lower panel to slide");
            m_state = 2;
            m_t = 1.0f;
        }
        else
        {
            // The upper panel needs 0.3 s and the lower 1 / 4 = 0.25 s. In a frame of 0.05 s, m_t
            // grows by about 0.167 for the upper and 0.2 for the lower.
            const float speed = m_panel == 0 ? 1.0f / 0.3f : 4.0f;
            // The cap at 1 makes the last frame land on the home position however long that frame
            // was.
            m_t = std::min(m_t + TE::Time::get_deltaTime() * speed, 1.0f);
            const TE::Vector3 from = m_panel == 0 ? s->m_upperStart : s->m_lowerStart;
            const TE::Vector3 to = m_panel == 0 ? s->m_upperHome : s->m_lowerHome;
            // Slerp turns and scales the position as a vector from the parent's origin, so the
            // path is an arc unless start and home lie in line with that origin.
            panel->get_transform()->set_localPosition(TE::Vector3::Slerp(from, to, m_t));
            if (m_t < 1.0f)
            {
                // A null wait resumes the routine on the next frame.
                m_current = nullptr;
                return true;
            }
        }
        m_state = -1;
        m_current = nullptr;
        // The upper panel has no finishing work and stops here. What follows belongs to the lower
        // panel.
        if (m_panel == 0)
        {
            s->LogAt("upper panel in");
            return false;
        }
        // The lower panel in: the boost offer when no boost runs, the slots pressable, the coin
        // counter shown.
        if (!s->m_boostActive && RevealLive(s->m_boostOffer))
            s->m_boostOffer->SetActive(true);
        for (StarSlot* slot : {s->m_slotOne, s->m_slotTwo, s->m_slotThree})
            if (RevealLive(slot))
                slot->SetPressable(true);
        s->m_pressable = true;
        // The parked widget jumps to its home position in one step; it has no slide of its own.
        if (RevealLive(s->m_parkedWidget))
            s->m_parkedWidget->get_transform()->set_localPosition(s->m_parkedHome);
        if (CurrencyCounter* counter = CurrencyCounter::get_Instance())
            counter->SetShown(true);
        s->LogAt("lower panel in, the screen is pressable");
        return false;
    }
    default:
        return false;
    }
}

// The title panel: in after delay1 (1.6 lower while the time is shown), out upwards delay2 later.
struct TitleSlideRoutine : rt::Object
{
    // The panel's start and home positions are not kept here: the slide reads and rewrites
    // m_titleStart and m_titleHome on the screen.
    LevelCompleteScreen* m_screen;
    float m_delay1, m_delay2;
    float m_t;
    // Remembers whether the home position was lowered, so the later restore matches the earlier
    // change even if IsTimeShown answers differently by then.
    bool m_lowered;
    PART_ROUTINE_MEMBERS
};

// States 1 and 3 prepare a slide, and states 2 and 4 run it frame by frame. The preparing states
// fall through, so the first movement comes in the same step in which the wait ends.
bool TitleSlideRoutine::MoveNext()
{
    LevelCompleteScreen* s = m_screen;
    constexpr float kTimeRowDrop = 1.6f;
    constexpr float kExitRise = 12.5f;
    switch (m_state)
    {
    case 0:
        m_state = 1;
        m_current = RevealWait(m_delay1);
        return true;
    case 1:
        if (!RevealLive(s->m_titlePanel))
        {
            s->LogAt("no title panel to slide");
            m_state = -1;
            return false;
        }
        // The drop is applied to the shared home position just for the slide in and is taken back
        // once the panel has arrived. A home y of 4 becomes 2.4 meanwhile, then 4 again.
        m_lowered = s->IsTimeShown();
        if (m_lowered)
            s->m_titleHome.y -= kTimeRowDrop;
        m_t = 0.0f;
        m_state = 2;
        [[fallthrough]];
    case 2:
        // Dividing by 0.3 makes the slide last 0.3 s, whatever the distance.
        m_t = std::min(m_t + TE::Time::get_deltaTime() / 0.3f, 1.0f);
        s->m_titlePanel->get_transform()->set_localPosition(TE::Vector3::Slerp(s->m_titleStart, s->m_titleHome, m_t));
        if (m_t < 1.0f)
        {
            m_current = nullptr;
            return true;
        }
        if (m_lowered)
            s->m_titleHome.y += kTimeRowDrop;
        s->LogAt("title panel in");
        m_state = 3;
        m_current = RevealWait(m_delay2);
        return true;
    case 3:
        // The order matters: the old home must be copied as the new start before it is raised, or
        // start and target would be the same point. With a home y of 4 the panel heads for 16.5.
        // Both fields keep these exit values afterwards.
        s->m_titleStart = s->m_titleHome;
        s->m_titleHome.y += kExitRise;
        // m_t still stands at 1 from the slide in. Without this reset the exit would finish in its
        // first frame.
        m_t = 0.0f;
        m_state = 4;
        [[fallthrough]];
    case 4:
        m_t = std::min(m_t + TE::Time::get_deltaTime() / 0.3f, 1.0f);
        s->m_titlePanel->get_transform()->set_localPosition(TE::Vector3::Slerp(s->m_titleStart, s->m_titleHome, m_t));
        if (m_t < 1.0f)
        {
            m_current = nullptr;
            return true;
        }
        s->LogAt("title panel out");
        m_state = -1;
        m_current = nullptr;
        return false;
    default:
        return false;
    }
}

// The rating stamp: base and the mark of the stars, the root's clip, the particles; a three-star stamp
// fires its particles every 0.7 s until the screen goes away.
struct StampRoutine : rt::Object
{
    LevelCompleteScreen* m_screen;
    int32_t m_stars;
    // Decides just the root's clip and the 0.65 s wait after it. The later steps run either way.
    bool m_animate;
    float m_delay;
    TE::GameObject* m_base;
    TE::GameObject* m_markOne;
    TE::GameObject* m_markTwo;
    TE::GameObject* m_markThree;
    TE::GameObject* m_particles;
    // Returns a reference, so the lookup loop can assign the three fields by index. Index 0 is the
    // one-star mark, 1 the two-star mark, and any other index the three-star mark.
    TE::GameObject*& Mark(int32_t i) { return i == 0 ? m_markOne : i == 1 ? m_markTwo : m_markThree; }
    PART_ROUTINE_MEMBERS
};

// Looks the name up from the screen's own transform and returns null when it is not there, which
// the callers test for.
TE::GameObject* RevealChild(LevelCompleteScreen* screen, const char* name)
{
    TE::Transform* t = screen->get_transform()->Find(rt::StringNew(name));
    return RevealLive(t) ? t->get_gameObject() : nullptr;
}

// With a delay of 1 and animation on, the stamp is drawn at 1 s, particles for two or more stars
// play at 1.65 s and the mark's clip at 1.75 s. For three stars the repeating particles begin at
// 2.48 s. Without animation everything after the first step comes 0.65 s sooner.
bool StampRoutine::MoveNext()
{
    switch (m_state)
    {
    case 0:
        m_state = 1;
        m_current = RevealWait(m_delay);
        return true;
    case 1:
    {
        // The parts are looked up after the wait and not when the routine is made, so they are the
        // ones present when the stamp is due.
        m_base = RevealChild(m_screen, LevelCompleteScreen::kStampBaseName);
        for (int32_t i = 0; i < 3; ++i)
            Mark(i) = RevealChild(m_screen, LevelCompleteScreen::kStampMarkNames[i]);
        m_particles = RevealChild(m_screen, LevelCompleteScreen::kStampParticlesName);
        // All five parts are required, even those this star count would not use. No renderer has
        // been touched yet, so ending here leaves the screen as it was.
        if (m_base == nullptr || m_markOne == nullptr || m_markTwo == nullptr || m_markThree == nullptr ||
            m_particles == nullptr)
        {
            m_screen->LogAt("no rating stamp to show (" + std::to_string(m_stars) + " stars)");
            m_state = -1;
            return false;
        }
        RevealSetRendered(m_base, true);
        // Exactly the matching mark is drawn and the others are switched off: for 2 stars, i = 1
        // turns the second mark on and i = 0 and 2 turn theirs off.
        for (int32_t i = 0; i < 3; ++i)
            RevealSetRendered(Mark(i), m_stars == i + 1);
        m_screen->LogAt("rating stamp " + std::to_string(m_stars));
        // Set before the branch because both paths continue in state 2: the animated one returns
        // and resumes there after its wait, the other falls straight into it.
        m_state = 2;
        if (m_animate)
        {
            if (TE::GameObject* root = RevealChild(m_screen, LevelCompleteScreen::kAnimatedRootName))
                RevealPlayClip(m_screen, root, LevelCompleteScreen::kStampClip);
            m_current = RevealWait(0.65f);
            return true;
        }
        [[fallthrough]];
    }
    case 2:
        // A one-star stamp gets no particles but still takes the 0.1 s wait, so the mark's clip
        // keeps the same timing for each count.
        if (m_stars >= 2)
            RevealPlayParticles(m_particles);
        m_state = 3;
        m_current = RevealWait(0.1f);
        return true;
    case 3:
        // These counts end after their mark's clip. Marks are indexed from 0, so 2 stars plays
        // Mark(1).
        if (m_stars == 1 || m_stars == 2)
        {
            RevealPlayClip(m_screen, Mark(m_stars - 1), LevelCompleteScreen::kMarkClip);
            m_state = -1;
            m_current = nullptr;
            return false;
        }
        // Besides the mark, the base gets a clip of its own here, and the routine goes on to the
        // repeating particles instead of ending.
        RevealPlayClip(m_screen, m_base, LevelCompleteScreen::kIdleClip);
        RevealPlayClip(m_screen, m_markThree, LevelCompleteScreen::kMarkClip);
        m_state = 4;
        m_current = RevealWait(0.73f);
        return true;
    case 4:
        // The state stays at 4 and the step returns true, so this routine never finishes by
        // itself.
        RevealPlayParticles(m_particles);
        m_current = RevealWait(0.7f);
        return true;
    default:
        return false;
    }
}

// The episode trophy once per episode whose levels all have three stars; then the recording's
// metadata and its stop.
struct TrophyRoutine : rt::Object
{
    LevelCompleteScreen* m_screen;
    float m_delay;
    PART_ROUTINE_MEMBERS
};

// After the single wait everything happens in one step. The trophy part may be skipped for several
// reasons; the recording part below it runs regardless.
bool TrophyRoutine::MoveNext()
{
    if (m_state == 0)
    {
        m_state = 1;
        m_current = RevealWait(m_delay);
        return true;
    }
    if (m_state != 1)
        return false;
    m_state = -1;
    m_current = nullptr;
    LevelCompleteScreen* s = m_screen;
    GameSession* session = GameSession::IsInstantiated() ? GameSession::get_Instance() : nullptr;
    rt::String* episode = session != nullptr ? session->get_ReturnScene() : nullptr;
    // The length test must come before the session is used: a non-empty episode name can only have
    // come from a session that exists.
    if (rt::StringLength(episode) > 0 && session->IsEpisodeCompleteThreeStarred())
    {
        // The key is built from the episode's name, so each episode has its own flag and one
        // trophy does not hold back another.
        rt::String* flag = rt::StringNew((rt::StringToUtf8(episode) + LevelCompleteScreen::kTrophyFlagSuffix).c_str());
        if (!GameProgress::GetPrefixedFlag(flag))
        {
            // Set before the holder and prefab are checked, so the flag records that the trophy
            // came due, not that it was put on screen.
            GameProgress::SetPrefixedFlag(flag, true);
            const int32_t index = session->get_SubIndex();
            // The special episode is recognised by name and ignores the index. Other episodes take
            // the prefab at their sub-index: with 4 prefabs, indexes 0 to 3 pick one, while -1 or
            // 4 gives null and leads to the log line below.
            TE::GameObject* prefab =
                rt::StringToUtf8(episode) == LevelCompleteScreen::kSpecialEpisode ? s->m_specialTrophyPrefab
                : s->m_trophyPrefabs != nullptr && index >= 0 && index < s->m_trophyPrefabs->get_Count()
                    ? s->m_trophyPrefabs->get_Item(index)
                    : nullptr;
            if (!RevealLive(s->m_trophyHolder) || !RevealLive(prefab))
                s->LogAt("no trophy holder or trophy for the episode");
            else
            {
                if (auto* animation = s->m_trophyHolder->GetComponent<TE::Animation>(); RevealLive(animation))
                    animation->Play();
                auto* trophy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
                TE::Transform* t = trophy->get_transform();
                // Parent first, then position and rotation: the local values count from the
                // holder, and a change of parent afterwards would recompute them.
                t->set_parent(s->m_trophyHolder->get_transform());
                t->set_localPosition(TE::Vector3{0.0f, 0.345f, 0.0f});
                t->set_localRotation(TE::Quaternion::get_identity());
                s->LogAt("episode trophy");
            }
        }
    }
    // Metadata goes in before the recording is stopped. If there is no live level controller of
    // this type the metadata is left out, but the recording is still stopped.
    if (ReplayRecording::get_IsSupported())
    {
        if (LevelManager* level = rt::As<LevelManager>(GameBehaviour::get_LevelController()); RevealLive(level))
            level->SetRecordingMetadata();
        ReplayRecording::Stop();
    }
    return false;
}

// Names the routine class once and passes on a callback that lists its fields. The callbacks below
// list each routine's own fields, not the shared m_state and m_current.
template <class R, class Fields> void Register(rt::Image* image, const char* name, Fields fields)
{
    part_routine::RegisterClass<R>(image, name, fields);
}
} // namespace results_routines

using namespace results_routines;

// Only builds the routine; nothing is shown until the returned enumerator is run as a coroutine.
// m_state is not set here or in most of the functions below, which count on a new routine starting
// at state 0.
rt::IEnumerator* LevelCompleteScreen::RevealStar(StarSlot* slot, TE::GameObject* star, TE::AudioClip* sound,
                                                 rt::String* clip, float delay)
{
    auto* r = rt::New<RevealRoutine>();
    r->m_screen = this;
    r->m_slot = slot;
    r->m_star = star;
    r->m_sound = sound;
    r->m_clip = clip;
    r->m_delay = delay;
    return part_routine::AsEnumerator(r);
}

// Takes the same arguments as RevealStar, but the delay here comes before the reveal's own 0.25 s
// and does not replace it.
rt::IEnumerator* LevelCompleteScreen::RevealNewStar(StarSlot* slot, TE::GameObject* star, TE::AudioClip* sound,
                                                    rt::String* clip, float delay)
{
    auto* r = rt::New<NewStarRoutine>();
    r->m_screen = this;
    r->m_slot = slot;
    r->m_star = star;
    r->m_sound = sound;
    r->m_clip = clip;
    r->m_delay = delay;
    return part_routine::AsEnumerator(r);
}

rt::IEnumerator* LevelCompleteScreen::ShowStar(StarSlot* slot, TE::GameObject* star, bool animate,
                                               TE::AudioClip* sound, rt::String* clip, float delay)
{
    // The animated case is the ordinary reveal, so both ways of showing a star end in the same
    // routine class.
    if (animate)
        return RevealStar(slot, star, sound, clip, delay);
    // Shown at once: a routine that switches the star on in its first step and ends.
    auto* r = rt::New<RevealRoutine>();
    r->m_screen = this;
    r->m_slot = slot;
    r->m_star = star;
    r->m_state = 5;
    return part_routine::AsEnumerator(r);
}

// The magnitude is the greatest speed of the shake in units per second, not a distance. The caller
// ends the shake by clearing m_shaking on the screen.
rt::IEnumerator* LevelCompleteScreen::ShakeObject(float magnitude)
{
    auto* r = rt::New<ShakeRoutine>();
    r->m_screen = this;
    r->m_magnitude = magnitude;
    return part_routine::AsEnumerator(r);
}

rt::IEnumerator* LevelCompleteScreen::PlayResultJingle(TE::AudioClip* jingle, float delay)
{
    auto* r = rt::New<JingleRoutine>();
    r->m_screen = this;
    r->m_jingle = jingle;
    r->m_delay = delay;
    return part_routine::AsEnumerator(r);
}

// The slide itself adds 0.3 s: with a delay of 0.5 the panel is home at about 0.8 s.
rt::IEnumerator* LevelCompleteScreen::SlideInUpperPanel(float delay)
{
    auto* r = rt::New<SlideRoutine>();
    r->m_screen = this;
    r->m_panel = 0;
    r->m_delay = delay;
    return part_routine::AsEnumerator(r);
}

// Besides moving the panel, this routine makes the screen pressable when it ends, so a screen that
// never runs it stays without that step.
rt::IEnumerator* LevelCompleteScreen::SlideInLowerPanel(float delay)
{
    auto* r = rt::New<SlideRoutine>();
    r->m_screen = this;
    r->m_panel = 1;
    r->m_delay = delay;
    return part_routine::AsEnumerator(r);
}

// The second delay counts from the panel's arrival, not from the start. With delays 1 and 2 it is
// in at about 1.3 s, starts to leave at 3.3 s and is out at 3.6 s.
rt::IEnumerator* LevelCompleteScreen::SlideTitlePanel(float delay1, float delay2)
{
    auto* r = rt::New<TitleSlideRoutine>();
    r->m_screen = this;
    r->m_delay1 = delay1;
    r->m_delay2 = delay2;
    return part_routine::AsEnumerator(r);
}

// For three stars the returned routine has no end, so nothing should wait for it to finish.
rt::IEnumerator* LevelCompleteScreen::ShowRatingStamp(int32_t stars, bool animate, float delay)
{
    auto* r = rt::New<StampRoutine>();
    r->m_screen = this;
    r->m_stars = stars;
    r->m_animate = animate;
    r->m_delay = delay;
    return part_routine::AsEnumerator(r);
}

// The delay also holds back the end of the recording, since both belong to the same routine.
rt::IEnumerator* LevelCompleteScreen::ShowEpisodeTrophy(float delay)
{
    auto* r = rt::New<TrophyRoutine>();
    r->m_screen = this;
    r->m_delay = delay;
    return part_routine::AsEnumerator(r);
}

// Describes the eight routine classes to the runtime under names of their own, which differ from
// the C++ ones. A routine class added above needs an entry here, and a field added to a routine
// needs a line in its callback.
void RegisterLevelCompleteRoutines(rt::Image* image)
{
    Register<RevealRoutine>(image, "LevelCompleteRevealRoutine",
                            [](auto& b)
                            {
                                b.TORVO_RT_FIELD(RevealRoutine, m_screen, rt::FieldAttr::Private)
                                    .TORVO_RT_FIELD(RevealRoutine, m_slot, rt::FieldAttr::Private)
                                    .TORVO_RT_FIELD(RevealRoutine, m_star, rt::FieldAttr::Private)
                                    .TORVO_RT_FIELD(RevealRoutine, m_sound, rt::FieldAttr::Private)
                                    .TORVO_RT_FIELD(RevealRoutine, m_clip, rt::FieldAttr::Private)
                                    .TORVO_RT_FIELD(RevealRoutine, m_delay, rt::FieldAttr::Private);
                            });
    Register<NewStarRoutine>(image, "LevelCompleteNewStarRoutine",
                             [](auto& b)
                             {
                                 b.TORVO_RT_FIELD(NewStarRoutine, m_screen, rt::FieldAttr::Private)
                                     .TORVO_RT_FIELD(NewStarRoutine, m_slot, rt::FieldAttr::Private)
                                     .TORVO_RT_FIELD(NewStarRoutine, m_star, rt::FieldAttr::Private)
                                     .TORVO_RT_FIELD(NewStarRoutine, m_sound, rt::FieldAttr::Private)
                                     .TORVO_RT_FIELD(NewStarRoutine, m_clip, rt::FieldAttr::Private)
                                     .TORVO_RT_FIELD(NewStarRoutine, m_delay, rt::FieldAttr::Private);
                             });
    // The offsets are listed although they are recomputed each step, because they are members of
    // the routine like the rest.
    Register<ShakeRoutine>(image, "LevelCompleteShakeRoutine",
                           [](auto& b)
                           {
                               b.TORVO_RT_FIELD(ShakeRoutine, m_screen, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(ShakeRoutine, m_magnitude, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(ShakeRoutine, m_object, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(ShakeRoutine, m_saved, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(ShakeRoutine, m_offsetX, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(ShakeRoutine, m_offsetY, rt::FieldAttr::Private);
                           });
    Register<JingleRoutine>(image, "LevelCompleteJingleRoutine",
                            [](auto& b)
                            {
                                b.TORVO_RT_FIELD(JingleRoutine, m_screen, rt::FieldAttr::Private)
                                    .TORVO_RT_FIELD(JingleRoutine, m_jingle, rt::FieldAttr::Private)
                                    .TORVO_RT_FIELD(JingleRoutine, m_delay, rt::FieldAttr::Private);
                            });
    Register<SlideRoutine>(image, "LevelCompleteSlideRoutine",
                           [](auto& b)
                           {
                               b.TORVO_RT_FIELD(SlideRoutine, m_screen, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(SlideRoutine, m_panel, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(SlideRoutine, m_delay, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(SlideRoutine, m_t, rt::FieldAttr::Private);
                           });
    Register<TitleSlideRoutine>(image, "LevelCompleteTitleSlideRoutine",
                                [](auto& b)
                                {
                                    b.TORVO_RT_FIELD(TitleSlideRoutine, m_screen, rt::FieldAttr::Private)
                                        .TORVO_RT_FIELD(TitleSlideRoutine, m_delay1, rt::FieldAttr::Private)
                                        .TORVO_RT_FIELD(TitleSlideRoutine, m_delay2, rt::FieldAttr::Private)
                                        .TORVO_RT_FIELD(TitleSlideRoutine, m_t, rt::FieldAttr::Private)
                                        .TORVO_RT_FIELD(TitleSlideRoutine, m_lowered, rt::FieldAttr::Private);
                                });
    // The three marks are separate fields and not an array, so each is listed by itself. Mark
    // gives the code its access by index.
    Register<StampRoutine>(image, "LevelCompleteStampRoutine",
                           [](auto& b)
                           {
                               b.TORVO_RT_FIELD(StampRoutine, m_screen, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(StampRoutine, m_stars, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(StampRoutine, m_animate, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(StampRoutine, m_delay, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(StampRoutine, m_base, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(StampRoutine, m_markOne, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(StampRoutine, m_markTwo, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(StampRoutine, m_markThree, rt::FieldAttr::Private)
                                   .TORVO_RT_FIELD(StampRoutine, m_particles, rt::FieldAttr::Private);
                           });
    Register<TrophyRoutine>(image, "LevelCompleteTrophyRoutine",
                            [](auto& b)
                            {
                                b.TORVO_RT_FIELD(TrophyRoutine, m_screen, rt::FieldAttr::Private)
                                    .TORVO_RT_FIELD(TrophyRoutine, m_delay, rt::FieldAttr::Private);
                            });
}
