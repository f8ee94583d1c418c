/*
 * Watches one hidden part's progress key and opens a reward dialog when the part is found during
 * this visit. Start records whether the part was already found and already owned, Update polls the
 * key each frame, and Show advances the reward number, creates the dialog and pays the coins. The
 * order inside Show matters, because the new dialog reads the stored number as it wakes.
 */
#include "game/level/pickups/PartFoundReward.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/level/pickups/HiddenPartPickup.h"
#include "game/vehicle/level/RewardDialog.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void PartFoundReward::Ctor()
{
    GameBehaviour::Ctor();
    m_dialogPrefab = nullptr;
    m_coins = 0;
    m_look = -1;
    m_pickup = nullptr;
    m_dialog = nullptr;
    m_foundAtStart = false;
    m_ownedAtStart = false;
    m_shown = false;
}

void PartFoundReward::Start()
{
    if (!TE::Object::op_Implicit(m_pickup))
        m_pickup = get_gameObject()->GetComponent<HiddenPartPickup>();
    if (!TE::Object::op_Implicit(m_pickup))
    {
        // Turns a destroyed reference into a plain null, which Update can reject cheaply.
        m_pickup = nullptr;
        return;
    }
    // Both values must be taken now: by the time Show runs the key is true, and the custom part
    // may count as collected too.
    m_foundAtStart = GameProgress::GetBool(m_pickup->m_progressKey, false, GameProgress::kLocal, nullptr);
    m_ownedAtStart =
        TE::Object::op_Implicit(m_pickup->m_customPart) && CollectibleProgress::IsCollected(m_pickup->m_customPart);
}

// The pickup still has to be alive in the frame where its key is seen as true, otherwise no dialog
// opens.
void PartFoundReward::Update()
{
    if (m_shown || m_foundAtStart || m_pickup == nullptr || !TE::Object::op_Implicit(m_pickup))
        return;
    if (GameProgress::GetBool(m_pickup->m_progressKey, false, GameProgress::kLocal, nullptr))
        Show();
}

void PartFoundReward::Show()
{
    // Set before anything can fail, so a missing dialog is not tried again each frame. Only Update
    // tests this flag; calling Show directly a second time would pay again.
    m_shown = true;
    // The dialog reads the number of the next reward as it wakes and shows the one before it: this one.
    rt::String* numberKey = rt::StringNew(RewardDialog::kRewardNumberKey);
    // With 4 stored, 5 is written before the dialog is made and the dialog shows 4; if it cannot
    // be made, 4 is written back. With nothing stored the number starts at 1.
    const int32_t number = GameProgress::GetInt(numberKey, 1, GameProgress::kLocal, nullptr);
    GameProgress::SetInt(numberKey, number + 1, GameProgress::kLocal);
    m_dialog = MakeDialog();
    if (m_dialog == nullptr)
    {
        // Nothing is shown, so nothing is paid or counted.
        GameProgress::SetInt(numberKey, number, GameProgress::kLocal);
        return;
    }
    // A negative setting counts as 0, both for the payment and for the amount shown.
    const int32_t coins = m_coins > 0 ? m_coins : 0;
    if (coins > 0)
        GameProgress::SetBalance(GameProgress::GetBalance() + coins);
    m_dialog->SetLocked(true);
    // The second argument is 1 for a part that was not owned at the start and 0 for one that was.
    m_dialog->Setup(m_look, m_ownedAtStart ? 0 : 1, coins);
    m_dialog->Open();
}

RewardDialog* PartFoundReward::MakeDialog()
{
    if (!TE::Object::op_Implicit(m_dialogPrefab))
        return nullptr;
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    // The depth is added along the world z axis, whatever way the camera is turned. Without a
    // camera the dialog is placed from the origin.
    const TE::Vector3 at = TE::Object::op_Implicit(camera) ? camera->get_transform()->get_position() +
                                                                 TE::Vector3{0.0f, 0.0f, kDialogDepth}
                                                           : TE::Vector3{0.0f, 0.0f, kDialogDepth};
    auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(m_dialogPrefab, at, TE::Quaternion{0, 0, 0, 1}));
    RewardDialog* dialog = TE::Object::op_Implicit(made) ? made->GetComponent<RewardDialog>() : nullptr;
    // Returns a plain null for a dead or missing dialog, because Show compares with nullptr.
    return TE::Object::op_Implicit(dialog) ? dialog : nullptr;
}

void PartFoundReward::RegisterClass(rt::Image* image)
{
    using R = PartFoundReward;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // The first four fields are settings; the others describe the current visit and are not
    // serialized.
    rt::ClassBuilder<R, GameBehaviour>(image, game::kGameNamespace, "PartFoundReward", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_dialogPrefab, Pub)
        .TORVO_RT_FIELD(R, m_coins, Pub)
        .TORVO_RT_FIELD(R, m_look, Pub)
        .TORVO_RT_FIELD(R, m_pickup, Pub)
        .TORVO_RT_FIELD(R, m_dialog, P)
        .TORVO_RT_FIELD(R, m_foundAtStart, P)
        .TORVO_RT_FIELD(R, m_ownedAtStart, P)
        .TORVO_RT_FIELD(R, m_shown, P)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, Update)
        .TORVO_RT_METHOD(R, Show);
}
