// The unlock animations the follow-up chooser plays on the level map behind the results screen: the
// bonus level, the next level, a star milestone and the next level set opening. Each keeps its step in
// m_state (0 not started, -1 done) and what it yields in m_current; waits are in game time. A map
// without the root or a named button logs one line and the animation ends there.
#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/level/results/LockableButton.h"
#include "game/ui/GameData.h"
#include "game/ui/TransformUtil.h"
#include "game/vehicle/parts/PartRoutine.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace unlock_routines
{
// Null and dead objects both give false. The routines ask again after each wait, because the map
// can go away in between.
bool Live(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

// Each call makes a new wait object, so a routine never yields one that has been used before.
rt::Object* Wait(float seconds)
{
    return rt::NewObject<TE::WaitForSeconds>(seconds);
}

// The map root: the scene object of the animated root's name.
TE::GameObject* MapRoot()
{
    TE::GameObject* root = TE::GameObject::Find(rt::StringNew(LevelCompleteScreen::kAnimatedRootName));
    return Live(root) ? root : nullptr;
}

// A dead parent and a missing child both give null, so lookups can be chained: ButtonOf with a
// null root simply finds no button.
TE::GameObject* ChildOf(TE::GameObject* parent, const char* name)
{
    if (!Live(parent))
        return nullptr;
    TE::Transform* t = parent->get_transform()->Find(rt::StringNew(name));
    return Live(t) ? t->get_gameObject() : nullptr;
}

LockableButton* ButtonOf(TE::GameObject* root, const char* name)
{
    TE::GameObject* child = ChildOf(root, name);
    if (child == nullptr)
        return nullptr;
    auto* button = child->GetComponent<LockableButton>();
    return Live(button) ? button : nullptr;
}

// A missing object or animation is logged and skipped, so the unlock goes on without that clip.
void PlayClip(LevelCompleteScreen* screen, TE::GameObject* object, const char* clip)
{
    auto* animation = Live(object) ? object->GetComponent<TE::Animation>() : nullptr;
    if (!Live(animation))
    {
        screen->LogAt(std::string("no animation for clip ") + clip);
        return;
    }
    animation->Play(rt::StringNew(clip));
}

// The particles are optional: a button without the group is passed over without a log line.
void PlayParticlesUnder(TE::GameObject* button)
{
    TE::GameObject* group = ChildOf(button, LevelCompleteScreen::kUnlockParticlesName);
    if (group == nullptr)
        return;
    rt::Array<TE::ParticleSystem*>* systems = group->GetComponentsInChildren<TE::ParticleSystem>(false);
    for (int32_t i = 0; systems != nullptr && i < systems->Length(); ++i)
        if (Live((*systems)[i]))
            (*systems)[i]->Play(true);
}

// The member pointer picks the GameData field, so one helper serves both unlock sounds. Without
// the clip or the audio manager one line is logged and the animation continues silently.
void PlaySound(LevelCompleteScreen* screen, TE::Object* GameData::*sound, const char* what)
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    auto* clip = Live(data) ? rt::As<TE::AudioClip>(data->*sound) : nullptr;
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (clip == nullptr || !Live(audio))
    {
        screen->LogAt(std::string("no ") + what + " unlock sound");
        return;
    }
    audio->Play(clip);
}

// The idle pair: both animations loop, the first with the idle clip, the second with the loop clip.
void StartIdlePair(LevelCompleteScreen* screen, const char* const (&names)[2])
{
    const char* clips[2] = {LevelCompleteScreen::kIdleClip, LevelCompleteScreen::kLoopClip};
    for (int32_t i = 0; i < 2; ++i)
    {
        TE::GameObject* object = TE::GameObject::Find(rt::StringNew(names[i]));
        auto* animation = Live(object) ? object->GetComponent<TE::Animation>() : nullptr;
        if (!Live(animation))
        {
            screen->LogAt(std::string("no idle animation ") + names[i]);
            continue;
        }
        animation->set_wrapMode(TE::WrapMode::Loop);
        animation->Play(rt::StringNew(clips[i]));
    }
}

// The bonus level's or the next set's lock: the marker hides, the button shows its lock and the map
// its clip (0.75 s; at once without a lock visual), the lock opens (0.75 s for the bonus level's on
// the button, 0.6 s for the set's own object), then the particles, the open button and the idle pair.
struct LockUnlockRoutine : rt::Object
{
    // After the start delay, a lock with a visual takes 0.75 + 0.75 = 1.5 s to open for the bonus
    // level and 0.75 + 0.6 = 1.35 s for the set. Without the visual the first 0.75 s fall away.
    LevelCompleteScreen* m_screen;
    rt::String* m_buttonName;
    float m_delay;
    // Selects the sound, the lock's place, the second wait and the idle pair. The button itself is
    // chosen by m_buttonName.
    bool m_set;
    // The root and the button are looked up after the start delay and kept for the later steps, so
    // the map need not exist when the routine is created.
    TE::GameObject* m_root;
    LockableButton* m_button;
    PART_ROUTINE_MEMBERS
};

bool LockUnlockRoutine::MoveNext()
{
    LevelCompleteScreen* s = m_screen;
    const char* what = m_set ? "set" : "bonus";
    switch (m_state)
    {
    case 0:
        m_state = 1;
        m_current = Wait(m_delay);
        return true;
    case 1:
    {
        // Set to finished in advance, so the early return below needs nothing more. Going on sets
        // step 2 explicitly.
        m_state = -1;
        m_current = nullptr;
        // Plays before the map is looked up, so the sound is heard even when the animation then
        // ends for lack of a button.
        PlaySound(s, m_set ? &GameData::m_setUnlockSound : &GameData::m_bonusUnlockSound, what);
        m_root = MapRoot();
        LockableButton* marker = ButtonOf(m_root, LevelCompleteScreen::kMarkerButtonName);
        // The temporary UTF-8 string lives until the end of this statement, which covers the whole
        // lookup; keeping the pointer any longer would leave it dangling.
        m_button = ButtonOf(m_root, rt::StringToUtf8(m_buttonName).c_str());
        if (marker == nullptr || m_button == nullptr)
        {
            s->LogAt(std::string("no level map for the ") + what + " unlock");
            return false;
        }
        // Happens after both buttons are found, so a map without the target button keeps its
        // marker.
        marker->HideAll();
        s->LogAt(std::string(what) + " unlock starts");
        // Set before the branch because both ways need it: the wait resumes in step 2, and a
        // button without a lock visual falls through into it within the same call.
        m_state = 2;
        if (m_button->HasLockVisual())
        {
            m_button->ShowLocked();
            PlayClip(s, m_root, LevelCompleteScreen::kUnlockRootClip);
            m_current = Wait(0.75f);
            return true;
        }
        [[fallthrough]];
    }
    case 2:
    {
        // The button was found before the wait and may have been destroyed since, so it is tested
        // again before its transform is used.
        if (!Live(m_button))
        {
            m_state = -1;
            m_current = nullptr;
            s->LogAt(std::string("the ") + what + " button went before its lock opened");
            return false;
        }
        TE::Transform* lock = nullptr;
        // The set's lock is an object of its own, found by name in the scene. The bonus level's
        // lock is searched for at any depth under the button.
        if (m_set)
        {
            if (TE::GameObject* object =
                    TE::GameObject::Find(rt::StringNew(LevelCompleteScreen::kSetLockName));
                Live(object))
                lock = object->get_transform();
        }
        else
            lock = TransformUtil::FindChildRecursive(m_button->get_transform(),
                                                     rt::StringNew(LevelCompleteScreen::kLockPartName));
        TE::Transform* shackle =
            Live(lock) ? lock->Find(rt::StringNew(LevelCompleteScreen::kShackleName)) : nullptr;
        // A missing lock or shackle is logged, but the wait below still follows, so the button
        // opens at the same moment as it would with the clip.
        if (Live(shackle))
            PlayClip(s, shackle->get_gameObject(), LevelCompleteScreen::kLockOpenClip);
        else
            s->LogAt(std::string("no lock to open for the ") + what + " unlock");
        s->LogAt(std::string(what) + " lock opens");
        m_state = 3;
        m_current = Wait(m_set ? 0.6f : 0.75f);
        return true;
    }
    case 3:
        m_state = -1;
        m_current = nullptr;
        if (!Live(m_button))
        {
            s->LogAt(std::string("the ") + what + " button went before its unlock ended");
            return false;
        }
        // The particles start before the button changes to its open look, in the same step, so
        // both become visible together.
        PlayParticlesUnder(m_button->get_gameObject());
        m_button->ShowUnlocked();
        StartIdlePair(s, m_set ? LevelCompleteScreen::kSetIdlePair : LevelCompleteScreen::kBonusIdlePair);
        s->LogAt(std::string(what) + " unlocked");
        return false;
    default:
        return false;
    }
}

// The next level's marker or the milestone button opens and shows its number; the milestone's label
// and argument go to the button when the milestone has a record.
struct NumberUnlockRoutine : rt::Object
{
    // One wait and one step of work: unlike the lock routine, nothing is kept between calls except
    // the screen, the delay and the choice between milestone and next level.
    LevelCompleteScreen* m_screen;
    float m_delay;
    bool m_milestone;
    PART_ROUTINE_MEMBERS
};

bool NumberUnlockRoutine::MoveNext()
{
    if (m_state == 0)
    {
        m_state = 1;
        m_current = Wait(m_delay);
        return true;
    }
    if (m_state != 1)
        return false;
    // Marked finished before the work, so both the early return and the normal end leave the
    // routine done.
    m_state = -1;
    m_current = nullptr;
    LevelCompleteScreen* s = m_screen;
    const char* what = m_milestone ? "milestone" : "next level";
    TE::GameObject* root = MapRoot();
    LockableButton* button = ButtonOf(root, m_milestone ? LevelCompleteScreen::kMilestoneButtonName
                                                        : LevelCompleteScreen::kMarkerButtonName);
    if (button == nullptr)
    {
        s->LogAt(std::string("no level map for the ") + what + " unlock");
        return false;
    }
    button->ShowUnlocked();
    // The numbers are read from the screen after the delay, not when the routine is created, so a
    // value set in the meantime is the one shown.
    button->SetContent(m_milestone ? s->m_milestoneValue : s->m_unlockedLevelNumber);
    // The record is used for a milestone alone, even if the screen has one during a next-level
    // unlock. Label and argument are handled separately, so a button missing one part still gets
    // the other.
    if (MilestoneEntry* record = s->m_rewardEntry; m_milestone && record != nullptr)
    {
        if (TE::GameObject* label = ChildOf(button->get_gameObject(), LevelCompleteScreen::kButtonLabelName))
            if (auto* text = label->GetComponent<TE::TextMesh>(); Live(text) && record->m_label != nullptr)
                text->set_text(record->m_label);
        // The argument goes to the target of the button's press action, so that a later press
        // carries this milestone's value.
        if (TE::GameObject* action =
                ChildOf(button->get_gameObject(), LevelCompleteScreen::kButtonActionName))
            if (auto* press = action->GetComponent<PressButton>();
                Live(press) && press->get_Target() != nullptr)
                press->get_Target()->SetArgument(record->m_buttonArgument);
    }
    PlayClip(s, root, LevelCompleteScreen::kUnlockRootClip);
    StartIdlePair(s, LevelCompleteScreen::kLevelIdlePair);
    s->LogAt(std::string(what) + " unlocked");
    return false;
}
} // namespace unlock_routines


// m_set is not assigned, because rt::New gives zeroed fields and false means the bonus level. The
// step starts at 0 in the same way.
rt::IEnumerator* LevelCompleteScreen::ShowBonusUnlock(rt::String* buttonName, float delay)
{
    auto* r = rt::New<unlock_routines::LockUnlockRoutine>();
    r->m_screen = this;
    r->m_buttonName = buttonName;
    r->m_delay = delay;
    return part_routine::AsEnumerator(r);
}

// Uses the same routine as the bonus level, with a fixed button name and m_set switched on.
// Without the flag it would search for the lock under the button.
rt::IEnumerator* LevelCompleteScreen::ShowSetUnlock(float delay)
{
    auto* r = rt::New<unlock_routines::LockUnlockRoutine>();
    r->m_screen = this;
    r->m_buttonName = rt::StringNew(kSetButtonName);
    r->m_delay = delay;
    r->m_set = true;
    return part_routine::AsEnumerator(r);
}

// Leaves m_milestone false, so the marker button opens with m_unlockedLevelNumber, which has to be
// set by the time the delay ends.
rt::IEnumerator* LevelCompleteScreen::ShowNextLevelUnlock(float delay)
{
    auto* r = rt::New<unlock_routines::NumberUnlockRoutine>();
    r->m_screen = this;
    r->m_delay = delay;
    return part_routine::AsEnumerator(r);
}

// Shows m_milestoneValue, which the results step fills before it asks for an unlock offer.
rt::IEnumerator* LevelCompleteScreen::ShowMilestoneUnlock(float delay)
{
    auto* r = rt::New<unlock_routines::NumberUnlockRoutine>();
    r->m_screen = this;
    r->m_delay = delay;
    r->m_milestone = true;
    return part_routine::AsEnumerator(r);
}

void RegisterLevelCompleteUnlocks(rt::Image* image)
{
    [[maybe_unused]] constexpr uint32_t H = rt::FieldAttr::Private; // read inside the lambdas below
    // The two routines are registered as separate classes, and their field lists follow the
    // structs above; a new member needs an entry in its own list.
    part_routine::RegisterClass<unlock_routines::LockUnlockRoutine>(
        image, "LevelCompleteLockUnlockRoutine",
        [](auto& b)
        {
            using R = unlock_routines::LockUnlockRoutine;
            b.TORVO_RT_FIELD(R, m_screen, H)
                .TORVO_RT_FIELD(R, m_buttonName, H)
                .TORVO_RT_FIELD(R, m_delay, H)
                .TORVO_RT_FIELD(R, m_set, H)
                .TORVO_RT_FIELD(R, m_root, H)
                .TORVO_RT_FIELD(R, m_button, H);
        });
    part_routine::RegisterClass<unlock_routines::NumberUnlockRoutine>(
        image, "LevelCompleteNumberUnlockRoutine",
        [](auto& b)
        {
            using R = unlock_routines::NumberUnlockRoutine;
            b.TORVO_RT_FIELD(R, m_screen, H).TORVO_RT_FIELD(R, m_delay, H).TORVO_RT_FIELD(R, m_milestone, H);
        });
}
