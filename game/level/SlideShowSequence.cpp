/*
 * Plays a story as a row of sliding pictures with timed sounds, then loads what follows it. Start
 * runs RunLayout, which places the slides and computes the shared m_startX and m_stopX; it then
 * starts RunSlides, which takes m_slideIndex through the list over many frames. Beside them Update
 * advances m_clock and plays the cues, so pictures and sounds are tied by time alone. Continue and
 * the panel methods are separate entry points that work through the session, the stored progress
 * and the build configuration.
 */
#include "game/level/SlideShowSequence.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/level/AtlasQuadSprite.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/ui/ExternalLinks.h"
#include "game/ui/screens/ScreenUtilities.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace slide_show
{
// Uses the engine's own object test instead of a pointer comparison, because slides are destroyed
// during the show and a destroyed object can still have a non-null pointer.
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

// Overwrites the whole colour property with white at the given alpha, so a tint set on the
// material does not survive the first call. An object without a renderer or material is left
// alone, which lets slides have plain grouping children.
void SetRendererAlpha(TE::GameObject* object, float alpha)
{
    auto* renderer = object->GetComponent<TE::Renderer>();
    if (!Alive(renderer))
        return;
    TE::Material* material = renderer->get_material();
    if (Alive(material))
        material->SetColor(rt::StringNew(SlideShowSequence::kColourProperty), TE::Color{1.0f, 1.0f, 1.0f, alpha});
}

// Gives null both when there is no configuration and when its m_data is null, so callers need one
// check before they read an option.
BuildConfig* Config()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return TE::Object::RtIsNull(config) || config->m_data == nullptr ? nullptr : config;
}
} // namespace slide_show

// ScreenRelativeSprite is asked first and decides when a slide has both components. A missing
// slide gives 0 too, so RunLayout can call this before it tests the slide.
float SlideShowSequence::SlideWidth(TE::GameObject* slide)
{
    if (!slide_show::Alive(slide))
        return 0.0f;
    if (auto* sprite = slide->GetComponent<ScreenRelativeSprite>(); slide_show::Alive(sprite))
        return sprite->GetWorldSize().x;
    if (auto* quad = slide->GetComponent<AtlasQuadSprite>(); slide_show::Alive(quad))
        return quad->GetWorldSize().x;
    return 0.0f;
}

// The limit is about 1.323: 1024 x 768 (1.333) is not narrow, 1280 x 1024 (1.25) is. The margin
// keeps rounding from turning an exact 4:3 screen into a narrow one, and a height of 0 counts as
// not narrow.
bool SlideShowSequence::IsNarrowScreen()
{
    const float width = static_cast<float>(TE::Screen::get_width());
    const float height = static_cast<float>(TE::Screen::get_height());
    return height > 0.0f && width / height < 4.0f / 3.0f - 0.01f;
}

// A slide 40 wide stops at x = -6, or at -8.5 on a narrow screen.
float SlideShowSequence::Target(float width)
{
    return -0.15f * width - (IsNarrowScreen() ? kNarrowShift : 0.0f);
}

// The shift is relative to where the object stands, so each further call would move it another
// 2.5; RunLayout calls it once for each object.
void SlideShowSequence::ShiftLeft(TE::GameObject* object)
{
    if (!slide_show::Alive(object))
        return;
    TE::Transform* t = object->get_transform();
    const TE::Vector3 at = t->get_localPosition();
    t->set_localPosition(TE::Vector3{at.x - kNarrowShift, at.y, at.z});
}

void SlideShowSequence::ShowContinueButton(bool shown)
{
    if (slide_show::Alive(m_continueButton))
        m_continueButton->SetActive(shown);
    if (slide_show::Alive(m_hint))
        m_hint->SetActive(!shown);
}

// Reaches the direct children only, not their children. Activation is one way: fading out with
// `activate` false leaves the children active at alpha 0, and the slide object itself is never
// activated here.
void SlideShowSequence::SetSlideAlpha(TE::GameObject* slide, bool activate, float alpha)
{
    if (!slide_show::Alive(slide))
        return;
    TE::Transform* own = slide->get_transform();
    for (int32_t i = 0; i < own->get_childCount(); ++i)
    {
        TE::GameObject* child = own->GetChild(i)->get_gameObject();
        if (activate)
            child->SetActive(true);
        slide_show::SetRendererAlpha(child, alpha);
    }
    slide_show::SetRendererAlpha(slide, alpha);
}

// Built from the session's state at the moment of the call, so the key can differ once another
// level has been started. Without a session the mode part is empty and the key is the suffix
// alone.
rt::String* SlideShowSequence::SeenKey()
{
    GameSession* session = Singleton<GameSession>::get_Instance();
    rt::String* mode = TE::Object::RtIsNull(session) ? rt::StringNew("") : session->GetMode4TextOrRandom();
    return rt::StringConcat(mode, rt::StringNew(kSeenSuffix));
}

int32_t SlideShowSequence::SeenValue()
{
    return GameProgress::GetInt(SeenKey(), 0, 1, nullptr);
}

// Seconds the slide takes in RunSlides: the move plus one fade in and one fade out of 1 /
// m_fadeSpeed each. With width 40 on a 3:2 screen, start and stop are both 11 and the target is
// -6, so the default speeds 2 and 1 give 17 / 2 + 2 = 10.5. The entry must not be null, and
// RunLayout must have set m_startX and m_stopX.
float SlideShowSequence::GetSlideDuration(int32_t index)
{
    SlideShowSlide* slide = m_slides->get_Item(index);
    const float a = Target(SlideWidth(slide->m_slide));
    const float factor = (m_startX - a) / (m_stopX - a);
    return std::fabs(m_startX - a) / (factor * slide->m_moveSpeed) + 2.0f / slide->m_fadeSpeed;
}

rt::Iterator SlideShowSequence::RunLayout()
{
    const float w = static_cast<float>(TE::Screen::get_width());
    const float h = static_cast<float>(TE::Screen::get_height());
    const int32_t count = m_slides != nullptr ? m_slides->get_Count() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        SlideShowSlide* slide = m_slides->get_Item(i);
        const float width = SlideWidth(slide->m_slide);
        // With r = w / h the start is width / 2 - 6r and the stop value width / 2 - 9, so the two
        // meet at r = 1.5; a slide 40 wide on a 4:3 screen gets 12 and 11. Both fields are shared
        // by the whole show: after the loop they hold the values of the last entry, which
        // RunSlides and GetSlideDuration then use.
        m_startX = w * -10.0f / h + width * 0.5f + w * 4.0f / h;
        m_stopX = width * 0.5f - 15.0f + 6.0f;
        if (!slide_show::Alive(slide->m_slide))
            continue;
        // The list index is the waiting depth, which keeps the slides from lying in one plane;
        // RunSlides brings each to depth 0 when it reaches its stop.
        slide->m_slide->get_transform()->set_position(TE::Vector3{m_startX, 0.0f, static_cast<float>(i)});
        SetSlideAlpha(slide->m_slide, false, 0.0f);
    }
    ShowContinueButton(SeenValue() == 1);
    if (IsNarrowScreen())
    {
        ShiftLeft(m_continueButton);
        ShiftLeft(m_hint);
    }
    // Has to come after the loop, since RunSlides takes its speed factor from m_startX and m_stopX
    // and expects the slides to be transparent at their start.
    StartCoroutine(RunSlides());
    co_yield nullptr;
    // The music belongs to the opening of the show, so it is left out when the first slide has
    // already been passed by the next frame.
    if (slide_show::Alive(m_music) && m_slideIndex == 0)
        if (GameAudioManager* audio = Singleton<GameAudioManager>::get_Instance();
            !TE::Object::RtIsNull(audio))
            audio->SpawnOneShot(m_music);
    // When the show stands at a later slide, the clock jumps over the time of the earlier ones so
    // that the cues stay in step. Entries that RunSlides has finished with are null and add
    // nothing.
    for (int32_t i = 0; i < m_slideIndex && i < count; ++i)
        if (m_slides->get_Item(i) != nullptr)
            m_clock += GetSlideDuration(i);
}

rt::Iterator SlideShowSequence::RunSlides()
{
    const int32_t count = m_slides != nullptr ? m_slides->get_Count() : 0;
    while (m_slideIndex < count)
    {
        SlideShowSlide* entry = m_slides->get_Item(m_slideIndex);
        TE::GameObject* slide = entry != nullptr ? entry->m_slide : nullptr;
        if (slide_show::Alive(slide))
        {
            const float target = Target(SlideWidth(slide));
            // Scales the speed so that the move lasts (m_stopX - target) / m_moveSpeed seconds
            // whatever the screen's shape. With start 12, stop 11 and target -6 the factor is 18 /
            // 17: the longer way is covered in the time of the shorter one.
            const float factor = (m_startX - target) / (m_stopX - target);
            TE::Transform* t = slide->get_transform();
            float alpha = 0.0f;
            while (t->get_position().x > target)
            {
                // The slide stands still until it is fully opaque; the `continue` spends whole
                // frames on the fade before the first move. At m_fadeSpeed 1 that takes about one
                // second.
                if (alpha < 1.0f)
                {
                    // Kept within 0..1: an overshoot would leave the slide (and its captions) at an alpha
                    // above 1 that depends on the frame times.
                    alpha = std::min(1.0f, alpha + TE::Time::get_deltaTime() * entry->m_fadeSpeed);
                    SetSlideAlpha(slide, true, alpha);
                    co_yield nullptr;
                    continue;
                }
                const TE::Vector3 at = t->get_position();
                t->set_position(
                    TE::Vector3{at.x - factor * entry->m_moveSpeed * TE::Time::get_deltaTime(), at.y, at.z});
                co_yield nullptr; // the end of the frame
            }
            // The last step usually goes past the target by part of a frame's move, so the slide
            // is put exactly on it.
            t->set_position(TE::Vector3{target, 0.0f, 0.0f});
            if (m_slideIndex < count - 1)
            {
                while (alpha > 0.0f)
                {
                    alpha = std::max(0.0f, alpha - TE::Time::get_deltaTime() * entry->m_fadeSpeed);
                    SetSlideAlpha(slide, false, alpha);
                    co_yield nullptr;
                }
                TE::Object::Destroy(slide);
            }
        }
        // The slot is cleared rather than removed, so `count` and the indices held by both
        // coroutines stay valid, and the null tells RunLayout to skip this entry.
        m_slides->set_Item(m_slideIndex, nullptr);
        ++m_slideIndex;
    }
    // Reached also when the list is empty or missing, so the player is not left without a way on.
    ShowContinueButton(true);
}

void SlideShowSequence::Tick()
{
    // The button is tested as well because ShowContinueButton also hides the hint: without a
    // button, a touch would take away the hint and show nothing in its place.
    if (InputLockRegistry::IsInstantiated())
        if (PointerRecord* touch = InputLockRegistry::get_Instance()->GetActiveTarget();
            touch != nullptr && (touch->wentDown || touch->held) && slide_show::Alive(m_continueButton))
            ShowContinueButton(true);
    // Cues are checked before the frame's time is added, so a cue at time 0 is already due while
    // the clock stands at 0.
    PlayDueCues();
    m_clock += TE::Time::get_deltaTime();
}

// Looks only at the cue at m_cueIndex, so the list has to be in order of time. With cues at 3 and
// 1 seconds, the second would wait for the first and play a frame after it.
void SlideShowSequence::PlayDueCues()
{
    if (m_cues == nullptr || m_cueIndex >= m_cues->get_Count())
        return;
    SlideShowCue* cue = m_cues->get_Item(m_cueIndex);
    if (cue == nullptr || m_clock < cue->m_time)
        return;
    if (!slide_show::Alive(cue->m_sound))
        DebugHelper::Break(); // a cue without its sound
    else if (GameAudioManager* audio = Singleton<GameAudioManager>::get_Instance();
             !TE::Object::RtIsNull(audio))
        if (TE::GameObject* played = audio->SpawnOneShot(cue->m_sound); slide_show::Alive(played))
            if (auto* source = played->GetComponent<TE::AudioSource>(); slide_show::Alive(source))
                source->set_volume(cue->m_volume);
    // Moves on even if nothing could be played, so a cue without a sound or an audio manager is
    // dropped and not tried again every frame.
    ++m_cueIndex;
}

void SlideShowSequence::LoadEpisodeScene()
{
    // The scene of the session's episode: the selection scene the session returns to.
    if (GameSession* session = Singleton<GameSession>::get_Instance(); !TE::Object::RtIsNull(session))
        session->LoadNamedScene(session->get_ReturnScene(), false);
}

void SlideShowSequence::Continue()
{
    GameSession* session = Singleton<GameSession>::get_Instance();
    const bool hasSession = !TE::Object::RtIsNull(session);
    // On the last level these kinds go straight to the episode's scene, ahead of the choices below
    // and without writing the seen mark.
    if (m_kind != 0 && m_kind != 5 && hasSession && session->IsLastLevel())
    {
        LoadEpisodeScene();
        return;
    }
    // The mark's key is the one the show read: a level started below changes the session's identifier.
    rt::String* seenKey = SeenKey();
    // Read before the mark is written at the end; otherwise kind 0 would take its first showing
    // for a repeat and never start level 0.
    const bool seenBefore = GameProgress::GetInt(seenKey, 0, 1, nullptr) == 1;
    BuildConfig* config = slide_show::Config();
    if (hasSession)
        switch (m_kind)
        {
        case 0:
            if (seenBefore)
                LoadEpisodeScene();
            else
                session->StartLevel(0);
            break;
        case 2: session->StartLevel(session->get_LevelIndex()); break;
        case 3:
        {
            const int32_t next = session->GetNextLevelIndex();
            // The next index must differ from the current one and lie in the level range: with 15
            // levels and the current index 3, a next index of 4 passes, while 3, -1 and 15 lead to
            // the episode's scene.
            const bool nextValid = next != session->get_LevelIndex() && next >= 0 && next < session->GetLevelCount();
            if (session->get_EndSceneFlag())
                LoadEpisodeScene();
            else if (config != nullptr && config->get_Option08() &&
                     GameProgress::GetInt(rt::StringNew(kEpisodeStateKey), 0, 1, nullptr) != 3)
                LoadEpisodeScene();
            else if (nextValid)
                session->StartNextLevel();
            else
                LoadEpisodeScene();
            break;
        }
        case 5: session->LoadMode1Scene(false); break;
        case 1:
        case 4: session->LoadFixedScene(false); break;
        default: break; // 6 and above: only marked seen
        }
    // Written without a session too; in that case no scene is loaded and only the mark remains.
    GameProgress::SetInt(seenKey, 1, 1);
}

void SlideShowSequence::OpenLink()
{
    ExternalLinks::Open(kLinkNumber);
}

// With get_Option08 set, neither the panel nor its event appears. Otherwise the event is logged
// even when no panel is assigned.
void SlideShowSequence::ShowPanel()
{
    BuildConfig* config = slide_show::Config();
    if (config != nullptr && config->get_Option08())
        return;
    if (slide_show::Alive(m_extraPanel))
        m_extraPanel->SetActive(true);
    LogEvent(rt::StringNew(kPanelShownEvent), rt::StringNew(kPanelShownValue));
}

void SlideShowSequence::HidePanel()
{
    if (slide_show::Alive(m_extraPanel))
        m_extraPanel->SetActive(false);
    LogEvent(rt::StringNew(kPanelHiddenEvent), rt::StringNew(kPanelHiddenValue));
}

// Sends one parameter, the value under kAnalyticsKey, and does nothing while analytics is off or
// the configuration is unavailable.
void SlideShowSequence::LogEvent(rt::String* name, rt::String* value)
{
    BuildConfig* config = slide_show::Config();
    if (config == nullptr || !config->get_IsAnalyticsEnabled())
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(rt::StringNew(kAnalyticsKey), value);
    AnalyticsEvents::LogEvent(name, parameters);
}

// The constructor is registered with the fields because it gives a new slide its default speeds.
void SlideShowSlide::RegisterClass(rt::Image* image)
{
    using S = SlideShowSlide;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<S>(image, game::kGameNamespace, "SlideShowSlide", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_slide, Pub)
        .TORVO_RT_FIELD(S, m_moveSpeed, Pub)
        .TORVO_RT_FIELD(S, m_fadeSpeed, Pub)
        .constructor<&S::Ctor>();
}

void SlideShowCue::RegisterClass(rt::Image* image)
{
    using C = SlideShowCue;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<C>(image, game::kGameNamespace, "SlideShowCue", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_time, Pub)
        .TORVO_RT_FIELD(C, m_sound, Pub)
        .TORVO_RT_FIELD(C, m_volume, Pub)
        .constructor<&C::Ctor>();
}

// The public fields are the show's settings; the private ones are running state that the
// coroutines and Tick change.
void SlideShowSequence::RegisterClass(rt::Image* image)
{
    using S = SlideShowSequence;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "SlideShowSequence",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_music, Pub)
        .TORVO_RT_FIELD(S, m_continueButton, Pub)
        .TORVO_RT_FIELD(S, m_hint, Pub)
        .TORVO_RT_FIELD(S, m_stopX, P)
        .TORVO_RT_FIELD(S, m_startX, P)
        .TORVO_RT_FIELD(S, m_cueIndex, P)
        .TORVO_RT_FIELD(S, m_clock, P)
        .TORVO_RT_FIELD(S, m_kind, Pub)
        .TORVO_RT_FIELD(S, m_slides, Pub)
        .TORVO_RT_FIELD(S, m_cues, Pub)
        .TORVO_RT_FIELD(S, m_slideIndex, P)
        .TORVO_RT_FIELD(S, m_extraPanel, Pub)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, RunLayout)
        .TORVO_RT_METHOD(S, RunSlides)
        .TORVO_RT_METHOD(S, Tick)
        .TORVO_RT_METHOD(S, PlayDueCues)
        .TORVO_RT_METHOD(S, Continue)
        .TORVO_RT_METHOD(S, ShowContinueButton)
        .TORVO_RT_METHOD(S, OpenLink)
        .TORVO_RT_METHOD(S, ShowPanel)
        .TORVO_RT_METHOD(S, HidePanel)
        .TORVO_RT_METHOD(S, LogEvent, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(S, GetSlideDuration);
}
