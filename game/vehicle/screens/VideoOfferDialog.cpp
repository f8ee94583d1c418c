/*
 * Builds the video-state switch in Start, hands it the dialog's handlers and lets its callbacks
 * drive the panels, the button bindings and the two flags. The ready and unavailable handlers bind
 * their button to the same action, which plays the video when m_ready is set and otherwise opens
 * the companion dialog. Opening and closing the dialog pass on to the switch, so Start must have
 * run before either. The loading dots run as a coroutine that watches m_loading and ends itself,
 * so the handlers never stop it directly.
 */
#include "game/vehicle/screens/VideoOfferDialog.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/PressButton.h"
#include "game/level/MethodReference.h"
#include "game/level/PropStateSwitch.h"
#include "game/ui/GameData.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace video_offer
{
// A missing object is skipped, so a prefab without one of the panels still goes through its state
// changes.
void Show(TE::GameObject* object, bool on)
{
    if (TE::Object::op_Implicit(object))
        object->SetActive(on);
}

void ShowOf(TE::Component* component, bool on)
{
    if (TE::Object::op_Implicit(component))
        component->get_gameObject()->SetActive(on);
}

// The button's binding emptied: a press then calls nothing.
void ClearBinding(PressButton* button)
{
    if (TE::Object::op_Implicit(button) && button->get_Target() != nullptr)
        button->get_Target()->Clear();
}
} // namespace video_offer

using namespace video_offer;

void VideoOfferDialog::Start()
{
    // The dialog's own localised texts first, as every dialog starts.
    DialogWindow::Start();
    // The switch comes before everything that uses it: the handlers are attached first, then
    // UpdateState runs, so a handler called from inside that update is already in its slot.
    m_videoState = rt::NewObject<PropStateSwitch>(rt::StringNew(kPlacement));
    // The method is a template argument, not a call argument, hence the explicit operator() calls
    // below.
    auto bind = [this]<auto M>()
    {
        return rt::NewDelegate<GameAction, M>(this);
    };
    // The switch's slots: ready, no video, waiting, failed, the further outcome, watched, prompt.
    m_videoState->SetCallbacks(bind.operator()<&VideoOfferDialog::OnVideoReady>(),
                               bind.operator()<&VideoOfferDialog::OnVideoUnavailable>(),
                               bind.operator()<&VideoOfferDialog::OnVideoLoading>(),
                               bind.operator()<&VideoOfferDialog::OnVideoFailed>(), nullptr,
                               bind.operator()<&VideoOfferDialog::OnVideoCompleted>(), nullptr);
    m_videoState->UpdateState();
    add_Opened(rt::NewDelegate<DialogNotification, &VideoOfferDialog::OnOpened>(this));
    add_Closed(rt::NewDelegate<DialogNotification, &VideoOfferDialog::OnClosed>(this));

    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    // Without game data or its prefab the dialog works on with m_companion unset, and a press
    // while no video is ready does nothing.
    TE::GameObject* prefab = TE::Object::op_Implicit(data) ? data->m_videoCompanionPrefab : nullptr;
    if (!TE::Object::op_Implicit(prefab))
        return;
    auto* companion = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
    if (!TE::Object::op_Implicit(companion))
        return;
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    // A camera at (0, 0, -10) puts the companion at (0, 0, -9); without a camera it goes to (0, 0,
    // 1).
    const TE::Vector3 at =
        TE::Object::op_Implicit(camera) ? camera->get_transform()->get_position() : TE::Vector3{};
    companion->get_transform()->set_position(at + TE::Vector3{0.0f, 0.0f, kCompanionDepth});
    m_companion = companion->GetComponent<DialogWindow>();
    if (TE::Object::op_Implicit(m_companion))
        m_companion->Open();
}

void VideoOfferDialog::OnDestroy()
{
    // Start may not have run, and the field is emptied after Dispose, so a second call does
    // nothing.
    if (m_videoState == nullptr)
        return;
    m_videoState->Dispose();
    m_videoState = nullptr;
}

void VideoOfferDialog::OnVideoLoading()
{
    ShowOf(m_readyMark, false);
    Show(m_unavailablePanel, false);
    Show(m_offerPanel, true);
    // Both bindings are emptied because an earlier state may have pointed them at the action;
    // OnVideoReady or OnVideoUnavailable fills its own again.
    ClearBinding(m_offerButton);
    ClearBinding(m_unavailableButton);
    // The text may have been hidden by OnVideoReady or by the end of an earlier animation, and
    // AnimateProgress quits on an inactive text.
    ShowOf(m_progressText, true);
    m_loading = true;
    m_ready = false;
    StartCoroutine(AnimateProgress());
}

void VideoOfferDialog::PointAtAction(PressButton* button)
{
    if (!TE::Object::op_Implicit(button) || button->get_Target() == nullptr)
        return;
    MethodReference* binding = button->get_Target();
    // The target is named by object, component and method, all set before Resolve. The strings
    // must follow any renaming of the class or of OnActionPressed.
    binding->SetTarget(get_gameObject());
    binding->SetComponentName(rt::StringNew("VideoOfferDialog"));
    binding->m_methodName = rt::StringNew(kActionMethod);
    binding->Resolve();
}

void VideoOfferDialog::OnVideoReady()
{
    Show(m_unavailablePanel, false);
    Show(m_offerPanel, true);
    ShowOf(m_readyMark, true);
    PointAtAction(m_offerButton);
    ShowOf(m_progressText, false);
    // The running dots see this at their next step, at most 0.6 s later.
    m_loading = false;
    m_ready = true;
}

void VideoOfferDialog::OnVideoUnavailable()
{
    Show(m_unavailablePanel, true);
    Show(m_offerPanel, false);
    PointAtAction(m_unavailableButton);
    m_loading = false;
    m_ready = false;
}

void VideoOfferDialog::OnVideoCompleted()
{
    // An opener that set no callback gets no reward call. m_ready is left as it was; the next
    // state callback decides it.
    if (m_onRewarded != nullptr)
        m_onRewarded->Invoke();
    m_loading = false;
}

void VideoOfferDialog::OnActionPressed()
{
    // One action serves both buttons, so the flag, not the button pressed, decides what happens.
    if (m_ready)
        m_videoState->Show();
    else if (TE::Object::op_Implicit(m_companion))
        m_companion->Open();
}

void VideoOfferDialog::OnOpened()
{
    m_videoState->UpdateState();
}

void VideoOfferDialog::OnClosed()
{
    m_videoState->Refresh();
}

rt::Iterator VideoOfferDialog::AnimateProgress()
{
    TE::TextMesh* text = m_progressText;
    if (!TE::Object::op_Implicit(text))
        co_return;
    text->set_text(rt::StringNew(""));
    co_yield rt::NewObject<TE::WaitForSeconds>(kDotSeconds);
    // One round shows the three texts for 0.6 s each, 1.8 s in all, after a first 0.6 s of blank
    // text. The checks come after each wait, so a change of state is noticed at the next step.
    for (;;)
    {
        for (int32_t dot = 0; dot < 3; ++dot)
        {
            if (!m_loading)
            {
                // Stopped at the first text the dots hide; later they keep their last text.
                if (dot == 0)
                    text->get_gameObject()->SetActive(false);
                co_return;
            }
            // A hidden panel or dialog ends the animation; OnVideoLoading starts a new one.
            if (!text->get_gameObject()->get_activeInHierarchy())
                co_return;
            text->set_text(rt::StringNew(kDots[dot]));
            co_yield rt::NewObject<TE::WaitForSeconds>(kDotSeconds);
        }
    }
}

void VideoOfferDialog::RegisterClass(rt::Image* image)
{
    using V = VideoOfferDialog;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The methods are registered under their own names, among them OnActionPressed, which the
    // buttons' bindings refer to by name.
    rt::ClassBuilder<V, DialogWindow>(image, game::kGameNamespace, "VideoOfferDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(V, m_onRewarded, Pub)
        .TORVO_RT_FIELD(V, m_offerPanel, Pub)
        .TORVO_RT_FIELD(V, m_unavailablePanel, Pub)
        .TORVO_RT_FIELD(V, m_offerButton, Pub)
        .TORVO_RT_FIELD(V, m_unavailableButton, Pub)
        .TORVO_RT_FIELD(V, m_readyMark, Pub)
        .TORVO_RT_FIELD(V, m_progressText, Pub)
        .TORVO_RT_FIELD(V, m_companion, P)
        .TORVO_RT_FIELD(V, m_videoState, P)
        .TORVO_RT_FIELD(V, m_loading, P)
        .TORVO_RT_FIELD(V, m_ready, P)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, Start)
        .TORVO_RT_METHOD(V, OnDestroy)
        .TORVO_RT_METHOD(V, OnVideoLoading)
        .TORVO_RT_METHOD(V, OnVideoReady)
        .TORVO_RT_METHOD(V, OnVideoUnavailable)
        .TORVO_RT_METHOD(V, OnVideoFailed)
        .TORVO_RT_METHOD(V, OnVideoCompleted)
        .TORVO_RT_METHOD(V, OnActionPressed)
        .TORVO_RT_METHOD(V, OnOpened)
        .TORVO_RT_METHOD(V, OnClosed)
        .TORVO_RT_METHOD(V, AnimateProgress);
}
