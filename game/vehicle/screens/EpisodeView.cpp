/*
 * Holds an episode's data and answers three questions for the level selection: which text a level
 * shows, which page is scrolled into view, and whether an episode button's overlay is visible. The
 * level text depends on the index alone, and the page on the scroll position and screen width. The
 * overlay compares its parent button's episode index with the episodes in the game data. These
 * parts share no state, but they are registered together.
 */
#include "game/vehicle/screens/EpisodeView.h"

#include <cmath>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/EpisodeButton.h"
#include "game/render/level/LevelReference.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// The texts of the bonus levels of pages 1 to 10, and of any other bonus level.
const char* const kBonusLevelTexts[] = {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "B10"};
constexpr const char* kOtherBonusLevelText = "B";
// The name of the selection screen's game object.
constexpr const char* kSelectionScreenObject = "SelectionScreen";
} // namespace

// Rounds the scroll position to the nearest whole screen width: at a width of 1000, a position of
// 1400 gives page 1 and 1600 gives page 2. A missing object, a missing component or a width of
// zero also returns 0, which callers cannot tell from the first page.
int32_t SelectionScreen::GetScreenNumber()
{
    rt::Frame frame;
    TorvoEngine::GameObject* object = TorvoEngine::GameObject::Find(rt::StringNew(kSelectionScreenObject));
    if (TorvoEngine::Object::RtIsNull(object))
        return 0;
    SelectionScreen* screen = object->GetComponent<SelectionScreen>();
    const int32_t width = TorvoEngine::Screen::get_width();
    if (TorvoEngine::Object::RtIsNull(screen) || width <= 0)
        return 0;
    return static_cast<int32_t>(std::lround(screen->m_scrollPosition / static_cast<float>(width)));
}

void SelectionScreen::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<SelectionScreen, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace,
                                                                  "SelectionScreen", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(SelectionScreen, m_scrollPosition, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(SelectionScreen, GetScreenNumber,
                                                   rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void EpisodeView::Ctor()
{
    MonoBehaviour::Ctor();
    // New views start with empty lists, so code that walks them needs no filled-in episode.
    m_levels = rt::NewObject<rt::List<LevelReference*>>();
    m_starRequirements = rt::NewObject<rt::List<int32_t>>();
    m_sceneA = m_sceneB = m_sceneC = rt::StringNew("");
}

// Every fifth level is a bonus level and is left out of the numbering. Index 3 shows "4", index 4
// is the bonus level "B1", and index 5 continues with "5", since 6 - 6 / 5 is 5.
rt::String* EpisodeView::GetLevelNumberText(int32_t levelIndex)
{
    const int32_t b = levelIndex + 1;
    if (b % 5 != 0)
        return rt::StringNew(std::to_string(b - b / 5).c_str());
    // The test must come before the table lookup. Index -1 makes b zero, which counts as a
    // multiple of five and would read table position -1.
    if (levelIndex > 48 || b < 5)
        return rt::StringNew(kOtherBonusLevelText);
    return rt::StringNew(kBonusLevelTexts[b / 5 - 1]);
}

// Shows the overlay when forced, or when the button's index lies inside the episode list. A
// missing parent, button, game data or list counts as not available and hides it. Because this can
// deactivate the overlay's own object, showing it again takes another call from outside.
void EpisodeOverlay::Refresh(bool force)
{
    // The overlay sits on its button's object as a child.
    TorvoEngine::Transform* parent = get_transform()->get_parent();
    EpisodeButton* button =
        TorvoEngine::Object::op_Implicit(parent) ? parent->GetComponent<EpisodeButton>() : nullptr;
    bool available = false;
    if (TorvoEngine::Object::op_Implicit(button))
    {
        GameData* data = rt::As<GameData>(GameBehaviour::get_GameData());
        rt::List<EpisodeRecord*>* episodes =
            TorvoEngine::Object::op_Implicit(data) ? data->get_Episodes() : nullptr;
        const int32_t index = button->get_EpisodeIndex();
        available = episodes != nullptr && index >= 0 && index < episodes->get_Count();
    }
    get_gameObject()->SetActive(force || available);
}

void EpisodeView::RegisterClass(rt::Image* image)
{
    using V = EpisodeView;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<V, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "EpisodeView",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(V, m_episodeIndex, Pub)
        .TORVO_RT_FIELD(V, m_levels, Pub)
        .TORVO_RT_FIELD(V, m_starRequirements, Pub)
        .TORVO_RT_FIELD(V, m_sceneA, Pub)
        .TORVO_RT_FIELD(V, m_sceneB, Pub)
        .TORVO_RT_FIELD(V, m_sceneC, Pub)
        .TORVO_RT_FIELD(V, m_bonusFlagA, Pub)
        .TORVO_RT_FIELD(V, m_bonusFlagB, Pub)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, get_EpisodeIndex)
        .TORVO_RT_METHOD(V, get_Levels)
        .TORVO_RT_METHOD(V, get_StarRequirements)
        .TORVO_RT_METHOD(V, get_SceneA)
        .TORVO_RT_METHOD(V, get_SceneB)
        .TORVO_RT_METHOD(V, get_SceneC)
        .TORVO_RT_METHOD(V, get_BonusFlagA)
        .TORVO_RT_METHOD(V, get_BonusFlagB)
        .TORVO_RT_METHOD(V, GetLevelNumberText,
                                        rt::MethodAttr::Public | rt::MethodAttr::Static);
    // The two companion classes are registered from here, so registering the view covers all
    // three.
    SelectionScreen::RegisterClass(image);
    rt::ClassBuilder<EpisodeOverlay, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace,
                                                                 "EpisodeOverlay", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(EpisodeOverlay, Refresh);
}
