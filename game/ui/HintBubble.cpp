/*
 * Shows a hint bubble at a target object and removes it at a touch. ShowHint instantiates the
 * prefab and then stores text and target on the new bubble, whose Start waits a frame before using
 * the text and playing the show clip. From then on Update watches for a touch, corrects the body's
 * position while no clip is playing and moves the bubble to its target. Dismiss plays the hide
 * clip and leaves the destruction to a coroutine. The trigger's m_bubble links the two components:
 * while that bubble is alive, no second one is spawned.
 */
#include "game/ui/HintBubble.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/PressButton.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameData.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace hint_bubble
{
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace hint_bubble

void HintBubble::Ctor()
{
    MonoBehaviour::Ctor();
    m_text = rt::StringEmpty();
}

void HintBubble::Awake()
{
    TE::Transform* transform = get_transform();
    m_tail = transform->Find(rt::StringNew(kTailName));
    m_body = transform->Find(rt::StringNew(kBodyName));
    // The rest positions are read once, before anything is shifted, and KeepOnScreen measures its
    // shifts from them.
    if (hint_bubble::Alive(m_tail))
        m_tailRestPosition = m_tail->get_localPosition();
    if (hint_bubble::Alive(m_body))
    {
        m_bodyRestPosition = m_body->get_localPosition();
        if (TE::Transform* label = m_body->Find(rt::StringNew(kLabelName)); hint_bubble::Alive(label))
        {
            m_textHelper = label->get_gameObject()->GetComponent<TextMeshHelper>();
            m_textMesh = label->get_gameObject()->GetComponent<TE::TextMesh>();
        }
    }
    // A thousandth of full size makes the bubble practically invisible until Start plays the show
    // clip.
    transform->set_localScale(TE::Vector3{0.001f, 0.001f, 0.001f});
    // The camera is looked up only when the input registry exists; without a live camera Update
    // skips the edge correction.
    if (!TE::Object::RtIsNull(Singleton<InputLockRegistry>::get_Instance()))
        m_camera = TaggedObjectLookup::FindHudCamera();
}

rt::Iterator HintBubble::Start()
{
    // ShowHint sets the text after Instantiate returns; waiting a frame lets that happen before
    // m_text is read.
    co_yield nullptr;
    // With no text the show clip is not played either, so this coroutine leaves the bubble at the
    // tiny scale from Awake.
    if (rt::StringIsNullOrEmpty(m_text))
        co_return;
    SetText(m_text);
    if (TE::Animation* animation = get_gameObject()->GetComponent<TE::Animation>(); hint_bubble::Alive(animation))
        animation->Play(rt::StringNew(kShowClip));
}

// Stores the text and also draws it, while set_Text only stores it. The text is kept even when
// there is no label, so get_Text still returns it.
void HintBubble::SetText(rt::String* text)
{
    m_text = text;
    if (!hint_bubble::Alive(m_textMesh))
        return;
    m_textMesh->set_text(text);
    if (hint_bubble::Alive(m_textHelper))
        m_textHelper->SetText(nullptr);
    // Wrapping comes last because it works on the text mesh, which must already hold the new text.
    // Languages reported as special get the shorter line length, 13 instead of 24.
    TextLocalization::WrapText(m_textMesh,
                               TextLocalization::IsCurrentLanguageSpecial() ? kLineLengthSpecial : kLineLength);
}

void HintBubble::Dismiss()
{
    // Set first, so that Update ignores further touches while the hide clip runs.
    m_dismissing = true;
    if (TE::Animation* animation = get_gameObject()->GetComponent<TE::Animation>(); hint_bubble::Alive(animation))
        animation->Play(rt::StringNew(kHideClip));
    // Started after Play, because the coroutine waits on the playing state and could otherwise
    // find nothing playing and destroy the bubble at once.
    StartCoroutine(DestroyWhenHidden());
}

rt::Iterator HintBubble::DestroyWhenHidden()
{
    TE::Animation* animation = get_gameObject()->GetComponent<TE::Animation>();
    // A bubble without an animation component skips the wait and is destroyed straight away.
    while (hint_bubble::Alive(animation) && animation->get_isPlaying())
        co_yield nullptr;
    TE::Object::Destroy(get_gameObject());
}

// Compares the body's right edge with the half-width in world x, so the view is taken as centred
// on zero and the body as reaching right from the bubble's position. Needs a live m_body, which
// Update checks first. With half-width 400, position 300 and width 150 the edge is 450 and the
// shift is -50.
void HintBubble::KeepOnScreen(float halfWidth)
{
    TE::Renderer* renderer = m_body->get_gameObject()->GetComponent<TE::Renderer>();
    // Extents are half sizes, hence the doubling; a body without a renderer counts as having no
    // width.
    const float width = hint_bubble::Alive(renderer) ? renderer->get_bounds().get_extents().x * 2.0f : 0.0f;
    const float edge = get_transform()->get_position().x + width;
    if (halfWidth >= edge)
        return;
    const float shift = halfWidth - edge;
    // Offset from the rest position rather than the current one, so calls in successive frames do
    // not add up.
    m_body->set_localPosition(m_bodyRestPosition + TE::Vector3{shift, 0.0f, 0.0f});
    // The tail stays put for shifts of up to 7 units and beyond that moves 7 less than the body: a
    // shift of -50 moves it by -43.
    if (shift < -kTailLag && hint_bubble::Alive(m_tail))
        m_tail->set_localPosition(m_tailRestPosition + TE::Vector3{shift + kTailLag, 0.0f, 0.0f});
}

void HintBubble::Update()
{
    if (!m_dismissing)
        if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); !TE::Object::RtIsNull(input))
            if (PointerRecord* pointer = input->GetActiveTarget(); pointer != nullptr && pointer->wentDown)
                Dismiss();
    TE::Animation* animation = get_gameObject()->GetComponent<TE::Animation>();
    const bool animating = hint_bubble::Alive(animation) && animation->get_isPlaying();
    // The body is measured only while no clip is playing, since its world bounds follow the
    // bubble's scale.
    if (hint_bubble::Alive(m_target) && hint_bubble::Alive(m_camera) && hint_bubble::Alive(m_body) && !animating)
    {
        // The casts keep the division from truncating. Orthographic size is half the view's
        // height, so aspect times size is half its width: 1024 by 768 with size 384 gives 512.
        const float aspect = static_cast<float>(TE::Screen::get_width()) / static_cast<float>(TE::Screen::get_height());
        KeepOnScreen(aspect * m_camera->get_orthographicSize());
    }
    // Runs after the edge check, which therefore works with the position set in the frame before.
    // Once the target is gone the bubble stays where it is.
    if (hint_bubble::Alive(m_target))
        get_transform()->set_position(m_target->get_position());
}

void HintTrigger::Ctor()
{
    MonoBehaviour::Ctor();
    m_hintText = rt::StringNew(kDefaultText);
}

void HintTrigger::Start()
{
    if (!m_hookButton)
        return;
    PressButton* button = get_gameObject()->GetComponent<PressButton>();
    // The object's own button wins; the parent is tried only when there is none.
    if (!hint_bubble::Alive(button) && hint_bubble::Alive(get_transform()->get_parent()))
        button = get_transform()->get_parent()->get_gameObject()->GetComponent<PressButton>();
    if (!hint_bubble::Alive(button))
        return;
    button->set_enabled(true);
    // A new reference replaces whatever action the button held. It is bound by name, so
    // kShowMethod must match the name under which RegisterClass registers ShowHint.
    button->m_action = rt::NewObject<MethodReference>();
    button->m_action->Bind(this, rt::StringNew(kShowMethod));
}

void HintTrigger::ShowHint()
{
    // Nothing resets m_bubble when its bubble is destroyed; this check is what lets a new one
    // appear afterwards.
    if (hint_bubble::Alive(m_bubble))
        return;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    if (data == nullptr || !hint_bubble::Alive(data->m_hintBubblePrefab))
        return;
    auto* clone = rt::As<TE::GameObject>(TE::Object::Instantiate(data->m_hintBubblePrefab, get_transform()->get_position(),
                                                                 TE::Quaternion::get_identity()));
    if (clone == nullptr)
        return;
    m_bubble = clone->GetComponent<HintBubble>();
    if (!hint_bubble::Alive(m_bubble))
        return;
    // Only stores the text; the bubble's Start puts it on the label a frame later.
    m_bubble->set_Text(m_hintText);
    // Without a live follow target the bubble follows the trigger itself.
    m_bubble->set_Target(hint_bubble::Alive(m_followTarget) ? m_followTarget : get_transform());
}

void HintBubble::RegisterClass(rt::Image* image)
{
    using B = HintBubble;
    constexpr uint32_t H = rt::FieldAttr::Private;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "HintBubble", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_textHelper, H)
        .TORVO_RT_FIELD(B, m_textMesh, H)
        .TORVO_RT_FIELD(B, m_dismissing, H)
        .TORVO_RT_FIELD(B, m_text, H)
        .TORVO_RT_FIELD(B, m_target, H)
        .TORVO_RT_FIELD(B, m_camera, H)
        .TORVO_RT_FIELD(B, m_body, H)
        .TORVO_RT_FIELD(B, m_tail, H)
        .TORVO_RT_FIELD(B, m_bodyRestPosition, H)
        .TORVO_RT_FIELD(B, m_tailRestPosition, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, SetText)
        .TORVO_RT_METHOD(B, set_Text)
        .TORVO_RT_METHOD(B, get_Text)
        .TORVO_RT_METHOD(B, set_Target)
        .TORVO_RT_METHOD(B, Dismiss)
        .TORVO_RT_METHOD(B, Update);
}

void HintTrigger::RegisterClass(rt::Image* image)
{
    using T = HintTrigger;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "HintTrigger",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_hookButton, Pub)
        .TORVO_RT_FIELD(T, m_hintText, Pub)
        .TORVO_RT_FIELD(T, m_followTarget, Pub)
        .TORVO_RT_FIELD(T, m_bubble, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, ShowHint)
        .TORVO_RT_METHOD(T, get_Bubble);
}

void RegisterHintClasses(rt::Image* image)
{
    HintBubble::RegisterClass(image);
    HintTrigger::RegisterClass(image);
}
