// A hint: a speech bubble with a short text that pops up beside an object, follows it, keeps its body
// inside the right edge of the HUD camera's view (the tail lagging 7 units so it still points at the
// object) and goes with its hide animation at the next touch. HintTrigger sits on a level or screen
// object; the button on that object (or its parent) calls ShowHint, which spawns one bubble from the
// game data's prefab with the trigger's text and the object to follow.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "platform/runtime/Coroutine.h"

struct TextMeshHelper;

struct HintBubble : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kBodyName = "Body";
    static constexpr const char* kTailName = "Tail";
    static constexpr const char* kLabelName = "Label";
    static constexpr const char* kShowClip = "HintShow";
    static constexpr const char* kHideClip = "HintHide";
    static constexpr int32_t kLineLength = 24;
    static constexpr int32_t kLineLengthSpecial = 13;
    static constexpr float kTailLag = 7.0f;

    TextMeshHelper* m_textHelper;
    TorvoEngine::TextMesh* m_textMesh;
    bool m_dismissing;
    rt::String* m_text;
    TorvoEngine::Transform* m_target;
    TorvoEngine::Camera* m_camera;
    TorvoEngine::Transform* m_body;
    TorvoEngine::Transform* m_tail;
    TorvoEngine::Vector3 m_bodyRestPosition;
    TorvoEngine::Vector3 m_tailRestPosition;

    void Ctor();
    void Awake();
    rt::Iterator Start();
    void SetText(rt::String* text);
    void set_Text(rt::String* text) { m_text = text; }
    rt::String* get_Text() { return m_text; }
    void set_Target(TorvoEngine::Transform* target) { m_target = target; }
    void Dismiss();
    rt::Iterator DestroyWhenHidden();
    void Update();
    // Keeps the body inside the view's right edge at half-width `halfWidth` (Update's step 2).
    void KeepOnScreen(float halfWidth);

    static void RegisterClass(rt::Image* image);
};

struct HintTrigger : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kDefaultText = "Tap here!";
    static constexpr const char* kShowMethod = "ShowHint";

    bool m_hookButton;
    rt::String* m_hintText;
    TorvoEngine::Transform* m_followTarget;
    HintBubble* m_bubble;

    void Ctor();
    void Start();
    void ShowHint();
    HintBubble* get_Bubble() { return m_bubble; }

    static void RegisterClass(rt::Image* image);
};

void RegisterHintClasses(rt::Image* image);
