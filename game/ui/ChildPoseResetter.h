// ChildPoseResetter keeps the first-seen local pose of named children of a menu object; each time it is
// applied it puts every such child back into that pose and collapses it (half a turn about the view axis,
// a tenth of its size) for the menu's pop-in animation to grow again. A child whose collider is switched
// off is left as it is. LanguageButtonRow is a row of buttons made from prefabs by name: the alternative
// set for the fixed language (or build option 8), the normal set otherwise, rebuilt when the language
// changes between the two; hidden in builds with option 9 or the second text label.
#pragma once

#include <cstdint>

#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/lib/Collections.h"

struct PoseRecord : rt::Object
{
    TorvoEngine::Vector3 m_localPosition;
    TorvoEngine::Quaternion m_localRotation;
    TorvoEngine::Vector3 m_localScale;

    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct ChildPoseResetter : GameBehaviour
{
    static constexpr float kCollapsedScale = 0.1f;

    rt::List<rt::String*>* m_childNames;
    rt::Dictionary<rt::String*, PoseRecord*>* m_savedPoses;

    void Ctor()
    {
        GameBehaviour::Ctor();
        m_childNames = rt::NewObject<rt::List<rt::String*>>();
        m_savedPoses = rt::NewObject<rt::Dictionary<rt::String*, PoseRecord*>>();
    }
    void Apply();
    void ResetChildPoses() { Apply(); }
    // The sign of a world x: 1 at 0 and above, -1 below.
    static float Side(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

    static void RegisterClass(rt::Image* image);
};

struct LanguageButtonRow : ChildPoseResetter
{
    static constexpr const char* kPrefabPrefix = "Buttons/";
    static constexpr const char* kAlternativeLanguage = "ja";
    static constexpr const char* kButtonMarker = "Button";
    static constexpr const char* kHandlerObject = "MenuButtons";
    static constexpr const char* kHandlerComponent = "MenuButtonHandlers";
    static constexpr const char* kLayoutObject = "MenuLayout";
    static constexpr const char* kLayoutMessage = "ResetLayout";

    bool m_alternativeSet;

    void Ctor() { ChildPoseResetter::Ctor(); }
    void Start();
    void OnDestroy();
    void AddButton(rt::String* buttonName, rt::String* handlerName);
    void BuildButtons();
    void OnLanguageChanged(LanguageChangedEvent event);

    static void RegisterClass(rt::Image* image);
};
