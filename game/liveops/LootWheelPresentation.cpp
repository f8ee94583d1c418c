/*
 * Runs the wheel's dialog, the popup that shows a won reward, and the reward models and holder
 * effects on the wheel. A won reward enters at ShowRewardReveal, which packs what the popup needs
 * into an action that runs half a second later. That action shows the popup and offers the next
 * spin while the popup is still up. From there the popup drives itself: the end of its animation
 * starts a burst, the burst's length sets the closing time, and its deactivation does the cleanup
 * and runs the closed callback. The class registration at the end exposes these types to the
 * runtime.
 */
#include "game/liveops/LootWheelPresentation.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/liveops/LootWheel.h"
#include "game/liveops/RewardHelpers.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameData.h"
#include "game/ui/TextMeshHelper.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/screens/BackgroundOverlay.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace loot_wheel_presentation
{
using namespace reward_helpers;

// The reveal popup's Show after the wheel's half-second pause, then the next spin's offer.
struct StartRevealAction : rt::Object
{
    LootWheel* m_wheel;
    bool m_isPartSlot;
    int32_t m_amount;
    // Held only as a reference during the delay; the copy itself is made in Run.
    TE::GameObject* m_copySource;
    int32_t m_modelIndex;
    // Handed to the popup as its closed callback, or invoked directly by Run when there is no
    // popup.
    GameAction* m_afterReveal;
    void Ctor() {}
    void Run()
    {
        // Looked up after the delay, so a popup destroyed during that half second counts as
        // missing.
        LootWheelRewardReveal* reveal = m_wheel->m_rewardReveal;
        if (Alive(reveal))
        {
            // Copied only once a popup is there to take it: Show either parents the copy to its
            // model or destroys it, so ownership passes with the call. A source destroyed during
            // the delay gives a null copy, and the popup then shows its model alone.
            TE::GameObject* copy =
                Alive(m_copySource) ? rt::As<TE::GameObject>(TE::Object::Instantiate(m_copySource)) : nullptr;
            reveal->Show(m_isPartSlot, m_amount, copy, m_modelIndex, m_afterReveal);
            m_wheel->OfferNextSpin();
            return;
        }
        // Without a popup there is nothing to close: the wheel goes on at once.
        m_wheel->OfferNextSpin();
        if (m_afterReveal != nullptr)
            m_afterReveal->Invoke();
    }
};
} // namespace loot_wheel_presentation

using namespace loot_wheel_presentation;
using namespace reward_helpers;

// ---------------------------------------------------------------------------------------------------------
// The dialog

void LootWheelDialog::Awake()
{
    DialogWindow::Awake();
    // A second dialog removes itself and returns before its lists are built, so the first one
    // stays the registered instance. The base Awake has already run for it by then.
    if (Alive(s_instance) && s_instance != this)
    {
        TE::Object::Destroy(get_gameObject());
        return;
    }
    // The two lists run in parallel: entry i of the materials belongs to entry i of the renderers.
    // They must be filled together, since RestoreMaterials pairs them by index.
    m_savedRenderers = rt::NewObject<rt::List<TE::Renderer*>>();
    m_savedMaterials = rt::NewObject<rt::List<rt::Array<TE::Material*>*>>();
    if (Alive(m_spinButton))
        if (TE::Transform* parent = m_spinButton->get_transform()->get_parent(); Alive(parent))
        {
            rt::Array<TE::Renderer*>* renderers = parent->get_gameObject()->GetComponentsInChildren<TE::Renderer>(true);
            for (int32_t i = 0; renderers != nullptr && i < renderers->Length(); ++i)
            {
                m_savedRenderers->Add((*renderers)[i]);
                m_savedMaterials->Add((*renderers)[i]->get_sharedMaterials());
            }
        }
    // The dialog outlives scene changes, so a scene that brings its own copy meets the instance
    // check above.
    TE::Object::DontDestroyOnLoad(get_gameObject());
    s_instance = this;
}

void LootWheelDialog::OnDestroy()
{
    // The comparison matters for a duplicate destroyed by Awake: its destruction must not clear
    // the pointer to the dialog that stays.
    if (s_instance == this)
        s_instance = nullptr;
}

// Can be asked at any time: it is false before a dialog has registered itself and after that
// dialog is destroyed.
bool LootWheelDialog::get_IsOpen() { return Alive(s_instance) && s_instance->m_isOpen; }

void LootWheelDialog::OpenBody()
{
    DialogWindow::OpenBody();
    if (TE::Camera* camera = GameBehaviour::get_MainCamera(); Alive(camera))
    {
        // The dialog is placed relative to the main camera at each opening, because the camera may
        // have moved since. It takes the camera's x and y and stands 6 units further along z: a
        // camera at z = -10 puts the dialog at z = -4. Without a live camera it stays where it
        // was.
        TE::Vector3 p = camera->get_transform()->get_position();
        get_transform()->set_position(TE::Vector3{p.x, p.y, p.z + 6.0f});
    }
    if (Alive(m_wheel))
        m_wheel->Show();
    if (GameData* data = Data())
        PlayOneShot(data->m_wheelDialogSound);
}

void LootWheelDialog::OpenModalBody()
{
    DialogWindow::OpenModalBody();
    EventManager::Send<UICommandEvent>(UICommandEvent{kOpenedCode});
}

void LootWheelDialog::CloseModalBody()
{
    DialogWindow::CloseModalBody();
    if (m_hidObjectOne)
        m_hidObjectOne = false;
    // Cleared before the closed event goes out, so a listener that asks LootWheel::get_IsShown
    // already gets false.
    LootWheel::MarkShown(false);
    EventManager::Send<UICommandEvent>(UICommandEvent{kClosedCode});
}

// Gives both close objects the same state, unlike SetCloseEnabled, which shows one and hides the
// other.
void LootWheelDialog::HideCloseButtons(bool hide)
{
    SetActive(m_closeButton, !hide);
    SetActive(m_closeButtonDisabled, !hide);
}

// The enabled and the disabled button are two objects of which one is shown at a time. There is no
// separate flag: IsSpinEnabled reads the state back from the button object, so showing or hiding
// that object elsewhere also changes whether PressSpin works.
void LootWheelDialog::SetSpinEnabled(bool enabled)
{
    SetActive(m_spinButton, enabled);
    SetActive(m_spinButtonDisabled, !enabled);
}

void LootWheelDialog::SetCloseEnabled(bool enabled)
{
    SetActive(m_closeButton, enabled);
    SetActive(m_closeButtonDisabled, !enabled);
}

bool LootWheelDialog::IsSpinEnabled() { return IsActive(m_spinButton); }
bool LootWheelDialog::IsCloseEnabled() { return IsActive(m_closeButton); }
bool LootWheelDialog::AreBothCloseObjectsShown() { return IsActive(m_closeButton) && IsActive(m_closeButtonDisabled); }

void LootWheelDialog::SetPriceText(rt::String* text)
{
    if (!Alive(m_spinButton))
        return;
    TE::Transform* parent = m_spinButton->get_transform()->get_parent();
    if (!Alive(parent))
        return;
    // Inactive children are included, so a text that is hidden now already has the right price
    // when it is shown. Every text under the button's parent is overwritten, so a text with other
    // content must not be placed there.
    rt::Array<TE::TextMesh*>* texts = parent->get_gameObject()->GetComponentsInChildren<TE::TextMesh>(true);
    for (int32_t i = 0; texts != nullptr && i < texts->Length(); ++i)
        (*texts)[i]->set_text(text);
}

rt::String* LootWheelDialog::GetPriceText()
{
    if (!Alive(m_spinButton) || !Alive(m_spinButton->get_transform()->get_parent()))
        return rt::StringNew("");
    rt::Array<TE::TextMesh*>* texts =
        m_spinButton->get_transform()->get_parent()->get_gameObject()->GetComponentsInChildren<TE::TextMesh>(true);
    // The first text can stand for all of them, because SetPriceText writes the same string to
    // each. No button, no parent or no text gives an empty string, not null.
    return texts != nullptr && texts->Length() > 0 ? (*texts)[0]->get_text() : rt::StringNew("");
}

void LootWheelDialog::RestoreMaterials()
{
    // A renderer destroyed since Awake is skipped but keeps its index, so the later pairs still
    // match. The null check covers a duplicate dialog, which never built the lists.
    for (int32_t i = 0; m_savedRenderers != nullptr && i < m_savedRenderers->get_Count(); ++i)
        if (TE::Renderer* renderer = m_savedRenderers->get_Item(i); Alive(renderer))
            renderer->set_sharedMaterials(m_savedMaterials->get_Item(i));
}

void LootWheelDialog::RefreshTexts() {}

// A press is dropped unless the enabled button is showing, so hiding that button is what blocks a
// second spin from this path.
void LootWheelDialog::PressSpin()
{
    if (Alive(m_wheel) && IsSpinEnabled())
        m_wheel->Spin();
}

void LootWheelDialog::PressClose()
{
    if (IsCloseEnabled())
        Close();
}

// ---------------------------------------------------------------------------------------------------------
// The reveal popup

void LootWheelRewardReveal::Awake()
{
    m_extraEffect = ChildObject(get_transform(), kExtraEffectChild);
    if (Alive(m_extraEffect))
    {
        // The skeleton is searched for and hooked up while the effect object has not yet been
        // switched off by the line below; Show switches it on again for a part slot only.
        if (SkeletonAnimation* s = reward_helpers::FirstInChildren<SkeletonAnimation>(m_extraEffect, false); Alive(s))
        {
            s->Initialize(false);
            s->add_Event(rt::NewDelegate<SkeletonEventHandler, &LootWheelRewardReveal::OnSpineEvent>(this));
        }
        m_extraEffect->SetActive(false);
    }
    // Makes one particle system under the popup, shifted sideways by x, and stops it so that it
    // plays only on request. A missing prefab or a prefab without a particle system gives null,
    // which the later Play calls check for. The confetti prefab is used twice, at x = -1 and x =
    // 1.
    auto makeParticles = [&](TE::GameObject* prefab, float x) -> TE::ParticleSystem*
    {
        if (!Alive(prefab))
            return nullptr;
        auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
        if (!Alive(copy))
            return nullptr;
        copy->get_transform()->SetParent(get_transform(), false);
        copy->get_transform()->set_localPosition(TE::Vector3{x, 0.0f, 0.0f});
        TE::ParticleSystem* system = copy->GetComponent<TE::ParticleSystem>();
        if (Alive(system))
            system->Stop();
        return system;
    };
    m_burst = makeParticles(m_burstPrefab, 0.0f);
    m_confettiLeft = makeParticles(m_confettiPrefab, -1.0f);
    m_confettiRight = makeParticles(m_confettiPrefab, 1.0f);
    if (Alive(m_character))
    {
        m_character->Initialize(false);
        m_character->add_Event(rt::NewDelegate<SkeletonEventHandler, &LootWheelRewardReveal::OnSpineEvent>(this));
    }
}

void LootWheelRewardReveal::OnEnable()
{
    // The flag pairs each registration with one removal: enabling twice registers once, and
    // OnDisable undoes only what was registered here. Anything added below needs its counterpart
    // in OnDisable.
    if (m_isModal)
        return;
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); Alive(input))
        input->Register(this);
    InputListenerHub::Push(this);
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &LootWheelRewardReveal::OnKey>(this));
    m_isModal = true;
}

void LootWheelRewardReveal::OnDisable()
{
    if (m_isModal)
    {
        if (InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance(); Alive(input))
            input->Unregister(this);
        InputListenerHub::Remove(this);
        InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &LootWheelRewardReveal::OnKey>(this));
        m_isModal = false;
    }
    // Cancels a pending CloseAfter, so a popup closed early by key is not closed again by the old
    // timer after it has been reopened.
    StopAllCoroutines();
    SetActive(m_extraEffect, false);
    if (Alive(m_model))
        TE::Object::Destroy(m_model);
    m_model = nullptr;
    // The callback is taken out of the field before it is invoked. It therefore runs once per
    // Show, and if it shows the popup again, the new callback stored by that Show is not wiped.
    // Invoking it last means it finds the old model and the input registration already gone.
    GameAction* closed = m_onClosed;
    m_onClosed = nullptr;
    // Show adds this handler each time, so it is removed at each closing; otherwise the second
    // reveal would run OnRevealEnd twice.
    if (Alive(m_character))
        m_character->remove_End(rt::NewDelegate<SkeletonTrackHandler, &LootWheelRewardReveal::OnRevealEnd>(this));
    if (closed != nullptr)
        closed->Invoke();
}

bool LootWheelRewardReveal::get_IsShowing() { return get_gameObject()->get_activeSelf(); }

void LootWheelRewardReveal::Show(bool isPartSlot, int32_t amount, TE::GameObject* rewardCopy, int32_t modelIndex,
                                 GameAction* onClosed)
{
    // Activation comes first because it triggers OnEnable, which takes the input, and because
    // OnRevealEnd later starts a coroutine on this object.
    get_gameObject()->SetActive(true);
    if (isPartSlot && Alive(m_extraEffect))
    {
        m_extraEffect->SetActive(true);
        if (SkeletonAnimation* s = reward_helpers::FirstInChildren<SkeletonAnimation>(m_extraEffect, false);
            Alive(s) && m_extraAnimation != nullptr)
        {
            // Clearing the tracks makes the effect start from its beginning at each reveal instead
            // of queueing behind an earlier run.
            s->ClearTracks();
            s->SetAnimation(0, m_extraAnimation, false);
        }
    }
    if (BackgroundOverlay::HasInstance())
        BackgroundOverlay::Show(true, this, rt::StringNew("Popups"), get_transform(), true,
                                TE::Vector3{0.0f, 0.0f, 0.1f});
    TE::GameObject* prefabs[4] = {m_modelPrefab0, m_modelPrefab1, m_modelPrefab2, m_modelPrefab3};
    // An index outside 0 to 3 selects no prefab. No model is then made, and the reward copy is
    // destroyed further down so that it does not stay loose in the scene.
    TE::GameObject* prefab = modelIndex >= 0 && modelIndex < 4 ? prefabs[modelIndex] : nullptr;
    TE::GameObject* model = Alive(prefab) ? rt::As<TE::GameObject>(TE::Object::Instantiate(prefab)) : nullptr;
    if (Alive(model))
    {
        if (Alive(rewardCopy))
        {
            // The copy takes the model as its parent and gets a fresh local pose, so the rotation
            // and scale its source had on the wheel do not carry over. The small z offset keeps it
            // off the model's own plane.
            rewardCopy->get_transform()->SetParent(model->get_transform(), false);
            rewardCopy->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -0.1f});
            rewardCopy->get_transform()->set_localRotation(TE::Quaternion::get_identity());
            rewardCopy->get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
        }
        // Only model 3 carries an amount. An amount of 25 is written as "25" into every text of
        // the amount child, while 1 or less hides both the amount and its label. The 16-byte
        // buffer fits any 32-bit number, which needs at most 11 characters and the terminator.
        if (modelIndex == 3)
        {
            TE::GameObject* amountChild = ChildObject(model->get_transform(), kModelAmountChild);
            if (amount > 1)
            {
                rt::Array<TE::TextMesh*>* texts =
                    Alive(amountChild) ? amountChild->GetComponentsInChildren<TE::TextMesh>(true) : nullptr;
                char text[16];
                std::snprintf(text, sizeof text, "%d", amount);
                for (int32_t i = 0; texts != nullptr && i < texts->Length(); ++i)
                    (*texts)[i]->set_text(rt::StringNew(text));
            }
            else
            {
                SetActive(ChildObject(model->get_transform(), kModelLabelChild), false);
                SetActive(amountChild, false);
            }
        }
        if (Alive(m_modelAnchor))
        {
            model->get_transform()->SetParent(m_modelAnchor, false);
            model->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
        }
    }
    else if (Alive(rewardCopy))
        TE::Object::Destroy(rewardCopy);
    m_model = model;
    m_onClosed = onClosed;
    ++m_shownCount;
    m_lastModelIndex = modelIndex;
    m_lastAmount = amount;
    if (Alive(m_character) && m_revealAnimation != nullptr)
    {
        m_character->ClearTracks();
        // Added after the tracks are cleared, so an end raised by the clearing cannot be taken for
        // the end of the reveal, and before the animation is queued, so its own end is not missed.
        m_character->add_End(rt::NewDelegate<SkeletonTrackHandler, &LootWheelRewardReveal::OnRevealEnd>(this));
        m_character->AddAnimation(0, m_revealAnimation, false, 0.0f);
    }
}

void LootWheelRewardReveal::OnRevealEnd(int32_t, rt::String*)
{
    // An end that arrives after the popup has closed finds no model and must not start another
    // burst or timer.
    if (!Alive(m_model))
        return;
    float wait = 0.0f;
    if (Alive(m_burst))
    {
        m_burst->get_transform()->set_position(m_model->get_transform()->get_position());
        m_burst->Play();
        // A particle emitted at the very end of the burst still lives its full lifetime, so both
        // times are added: 1.5 seconds of emission and a lifetime of 2 keep the popup open for 3.5
        // seconds. Without a burst the wait is 0 and CloseAfter closes without pausing.
        wait = m_burst->get_startLifetime() + m_burst->get_duration();
    }
    StartCoroutine(CloseAfter(wait));
}

rt::Iterator LootWheelRewardReveal::CloseAfter(float seconds)
{
    if (seconds > 0.0f)
        co_yield rt::NewObject<TE::WaitForSeconds>(seconds);
    Close();
}

void LootWheelRewardReveal::Close()
{
    // The timer and the key both end here, so a second call must do nothing once the popup is
    // inactive.
    if (!get_gameObject()->get_activeSelf())
        return;
    if (BackgroundOverlay::HasInstance())
        BackgroundOverlay::Show(false, this, rt::StringNew(""), nullptr, true, TE::Vector3{});
    // Deactivating runs the disable handling, which tells the closed callback once.
    get_gameObject()->SetActive(false);
}

void LootWheelRewardReveal::OnKey(int32_t key)
{
    if (key == 27)
        Close();
}

void LootWheelRewardReveal::OnSpineEvent(int32_t, rt::String*, rt::String* eventName)
{
    // Both skeletons report here. The name is compared as text: entry 1 of the event names fires
    // the left confetti, entry 2 the right, and other events are ignored.
    const std::string name = rt::StringToUtf8(eventName);
    if (name == kEventNames[1] && Alive(m_confettiLeft))
        m_confettiLeft->Play();
    else if (name == kEventNames[2] && Alive(m_confettiRight))
        m_confettiRight->Play();
}

// ---------------------------------------------------------------------------------------------------------
// The wheel's presentation side

TE::GameObject* LootWheel::CreateRewardModel(TE::Transform* anchor, LootWheelReward reward)
{
    // The label is a sibling of the anchor, found through the parent, so the anchor must exist.
    // Currency shows the label and a part hides it; for other kinds it is left as it is and the
    // result is null.
    TE::GameObject* label = ChildObject(anchor->get_parent(), kLabelChild);
    TE::GameObject* model = nullptr;
    if (reward.m_kind == static_cast<int32_t>(LootWheelRewardKind::Currency))
    {
        SetActive(label, true);
        if (Alive(m_currencyModelPrefab))
            model = rt::As<TE::GameObject>(TE::Object::Instantiate(m_currencyModelPrefab));
        if (Alive(m_amountLabelPrefab) && Alive(label))
        {
            auto* amountLabel = rt::As<TE::GameObject>(TE::Object::Instantiate(m_amountLabelPrefab));
            // The amount hangs on the label and not on the returned model, so destroying the model
            // does not remove it.
            amountLabel->get_transform()->SetParent(label->get_transform(), false);
            amountLabel->get_transform()->set_localPosition(TE::Vector3{0.0f, -0.05f, -0.1f});
            amountLabel->get_transform()->set_localScale(TE::Vector3{0.08f, 0.08f, 1.0f});
            char text[16];
            std::snprintf(text, sizeof text, "%d", reward.m_amount);
            rt::Array<TE::TextMesh*>* texts = amountLabel->GetComponentsInChildren<TE::TextMesh>(true);
            for (int32_t i = 0; texts != nullptr && i < texts->Length(); ++i)
                (*texts)[i]->set_text(rt::StringNew(text));
        }
    }
    else if (reward.m_kind == static_cast<int32_t>(LootWheelRewardKind::Part))
    {
        // The part's own game object serves as the template, and only a copy of it is placed on
        // the wheel.
        if (reward.m_part != nullptr && Alive(reward.m_part))
            model = rt::As<TE::GameObject>(TE::Object::Instantiate(reward.m_part->get_gameObject()));
        SetActive(label, false);
    }
    if (Alive(model))
    {
        model->get_transform()->SetParent(anchor, false);
        model->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    }
    return model;
}

TE::Transform* LootWheel::HolderOf(int32_t number)
{
    // Holders are numbered from 1; any other number gives null, which both callers treat as a
    // missing holder.
    switch (number)
    {
    case 1: return m_partHolder1;
    case 2: return m_partHolder2;
    case 3: return m_partHolder3;
    default: return nullptr;
    }
}

void LootWheel::HighlightHolder(int32_t number, bool on, GameAction* callback)
{
    TE::Transform* holder = HolderOf(number);
    if (!Alive(holder))
    {
        // A missing holder cannot animate: the callback runs at once.
        if (on && callback != nullptr)
            callback->Invoke();
        return;
    }
    // Switching off ends here: it plays no sound and ignores the callback. Switching on either
    // invokes the callback at once, when there is nothing to animate, or stores it for later.
    SetActive(ChildObject(holder, kHolderHighlightChild), on);
    if (!on)
        return;
    if (GameData* data = Data())
        PlayOneShot(data->m_wheelHolderSound);
    SkeletonAnimation* skeleton = number == 1 ? m_holderSkeleton1 : number == 2 ? m_holderSkeleton2 : m_holderSkeleton3;
    if (Alive(skeleton) && m_holderAnimation != nullptr && skeleton->HasAnimation(m_holderAnimation))
    {
        // Combined with what is already waiting, so highlighting a second holder before the first
        // has finished does not lose the first callback. It is stored before the animation is
        // queued, so it is in place whenever the animation completes.
        m_pendingHolderCallback = rt::Combine(m_pendingHolderCallback, callback);
        skeleton->AddAnimation(0, m_holderAnimation, false, 0.0f);
    }
    else if (callback != nullptr)
        callback->Invoke();
}

void LootWheel::ShowHolderMarker(int32_t number, bool on)
{
    TE::Transform* holder = HolderOf(number);
    // The marker sits beside the holder under the same parent, whereas the highlight is the
    // holder's own child, so each can be shown without the other.
    if (Alive(holder))
        SetActive(ChildObject(holder->get_parent(), kHolderMarkerChild), on);
}

void LootWheel::ShowRewardReveal(LootWheelSlot* slot, int32_t amount, int32_t kind, GameAction* afterReveal)
{
    auto* start = rt::NewObject<StartRevealAction>();
    start->m_wheel = this;
    start->m_amount = amount;
    start->m_afterReveal = afterReveal;
    // Slot type 0 is the slot whose rewards stand on the three holders; any other slot shows a
    // copy of its icon with the amount, using model 3.
    if (slot->SlotType != 0)
    {
        start->m_copySource = slot->Icon;
        start->m_modelIndex = 3;
        start->m_isPartSlot = false;
    }
    else
    {
        // Given already includes the reward being shown, so the first reward has Given = 1 and
        // uses part model 1 with popup model 2, the second uses part model 2 with popup model 1,
        // and the third part model 3 with popup model 0. It is read now, not after the delay, so a
        // later change of the count cannot alter the choice.
        TE::GameObject* model = slot->Given == 1 ? m_partModel1 : slot->Given == 2 ? m_partModel2 : m_partModel3;
        const int32_t index = slot->Given == 1 ? 2 : slot->Given == 2 ? 1 : 0;
        TE::Transform* parent = Alive(model) ? model->get_transform()->get_parent() : nullptr;
        // The model's parent is copied, not the model, so whatever else hangs on that anchor comes
        // along.
        start->m_copySource = Alive(parent) ? parent->get_gameObject() : nullptr;
        // A reward of this slot that is not a part falls back to model 3, the one that can show an
        // amount.
        start->m_modelIndex = kind == static_cast<int32_t>(LootWheelRewardKind::Part) ? index : 3;
        start->m_isPartSlot = true;
        if (GameData* data = Data())
            PlayOneShot(data->m_wheelPartRevealSound);
    }
    // The delay runs on the shared runner and not as a coroutine of the wheel, so it does not
    // depend on the wheel object staying active.
    CoroutineRunner::get_Instance()->StartDelayedCall(
        rt::NewDelegate<GameAction, &StartRevealAction::Run>(start), false, 0.5f);
}

// ---------------------------------------------------------------------------------------------------------
// Registration

void LootWheelDialog::RegisterClass(rt::Image* image)
{
    using D = LootWheelDialog;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t Priv = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // The three Body methods are registered under the names Open, OpenModal and CloseModal and
    // marked virtual, so a lookup by name must use those. The saved lists are not serialized
    // because Awake rebuilds them.
    rt::ClassBuilder<D, DialogWindow>(image, game::kGameNamespace, "LootWheelDialog", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, m_savedRenderers, Priv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(D, m_savedMaterials, Priv | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(D, m_wheel, Pub)
        .TORVO_RT_FIELD(D, m_closeButton, Pub)
        .TORVO_RT_FIELD(D, m_closeButtonDisabled, Pub)
        .TORVO_RT_FIELD(D, m_spinButton, Pub)
        .TORVO_RT_FIELD(D, m_spinButtonDisabled, Pub)
        .TORVO_RT_FIELD(D, m_hidObjectOne, Priv)
        .TORVO_RT_STATIC_FIELD(D, s_instance, Priv)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, OnDestroy)
        .method<&D::OpenBody>("Open", V)
        .method<&D::OpenModalBody>("OpenModal", V)
        .method<&D::CloseModalBody>("CloseModal", V)
        .TORVO_RT_METHOD(D, HideCloseButtons)
        .TORVO_RT_METHOD(D, SetSpinEnabled)
        .TORVO_RT_METHOD(D, SetCloseEnabled)
        .TORVO_RT_METHOD(D, IsSpinEnabled)
        .TORVO_RT_METHOD(D, IsCloseEnabled)
        .TORVO_RT_METHOD(D, AreBothCloseObjectsShown)
        .TORVO_RT_METHOD(D, SetPriceText)
        .TORVO_RT_METHOD(D, GetPriceText)
        .TORVO_RT_METHOD(D, RestoreMaterials)
        .TORVO_RT_METHOD(D, RefreshTexts)
        .TORVO_RT_METHOD(D, RequestOpen)
        .TORVO_RT_METHOD(D, PressSpin)
        .TORVO_RT_METHOD(D, PressClose)
        .TORVO_RT_METHOD(D, get_IsOpen, S);
}

void LootWheelRewardReveal::RegisterClass(rt::Image* image)
{
    using R = LootWheelRewardReveal;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Here the private flag includes NotSerialized: these fields hold run-time state made by Awake
    // and Show, while the public ones are the prefabs, animations and anchor set up beforehand.
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<R, GameBehaviour>(image, game::kGameNamespace, "LootWheelRewardReveal", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_character, Pub)
        .TORVO_RT_FIELD(R, m_burstPrefab, Pub)
        .TORVO_RT_FIELD(R, m_confettiPrefab, Pub)
        .TORVO_RT_FIELD(R, m_revealAnimation, Pub)
        .TORVO_RT_FIELD(R, m_extraAnimation, Pub)
        .TORVO_RT_FIELD(R, m_modelPrefab0, Pub)
        .TORVO_RT_FIELD(R, m_modelPrefab1, Pub)
        .TORVO_RT_FIELD(R, m_modelPrefab2, Pub)
        .TORVO_RT_FIELD(R, m_modelPrefab3, Pub)
        .TORVO_RT_FIELD(R, m_modelAnchor, Pub)
        .TORVO_RT_FIELD(R, m_extraEffect, Priv)
        .TORVO_RT_FIELD(R, m_model, Priv)
        .TORVO_RT_FIELD(R, m_burst, Priv)
        .TORVO_RT_FIELD(R, m_confettiLeft, Priv)
        .TORVO_RT_FIELD(R, m_confettiRight, Priv)
        .TORVO_RT_FIELD(R, m_onClosed, Priv)
        .TORVO_RT_FIELD(R, m_isModal, Priv)
        .TORVO_RT_FIELD(R, m_shownCount, Priv)
        .TORVO_RT_FIELD(R, m_lastModelIndex, Priv)
        .TORVO_RT_FIELD(R, m_lastAmount, Priv)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Awake)
        .TORVO_RT_METHOD(R, OnEnable)
        .TORVO_RT_METHOD(R, OnDisable)
        .TORVO_RT_METHOD(R, Show)
        .TORVO_RT_METHOD(R, Close)
        .TORVO_RT_METHOD(R, OnKey)
        .TORVO_RT_METHOD(R, OnRevealEnd)
        .TORVO_RT_METHOD(R, OnSpineEvent)
        .TORVO_RT_METHOD(R, get_IsShowing)
        .TORVO_RT_METHOD(R, CloseAfter);
}

void RegisterLootWheelClasses(rt::Image* image)
{
    // The delayed action is a runtime object too, so it is registered with its fields like the
    // others; a field added to it needs its own entry here.
    rt::ClassBuilder<StartRevealAction>(image, game::kGameNamespace, "LootWheelStartRevealAction",
                                        0)
        .TORVO_RT_FIELD(StartRevealAction, m_wheel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(StartRevealAction, m_isPartSlot, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(StartRevealAction, m_amount, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(StartRevealAction, m_copySource, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(StartRevealAction, m_modelIndex, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(StartRevealAction, m_afterReveal, rt::FieldAttr::Public)
        .constructor<&StartRevealAction::Ctor>()
        .TORVO_RT_METHOD(StartRevealAction, Run);
    LootWheel::RegisterClass(image);
    LootWheelDialog::RegisterClass(image);
    LootWheelRewardReveal::RegisterClass(image);
}
