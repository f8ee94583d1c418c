/*
 * Carries a reward from a native query to the player's counters. A request goes out with an object
 * name and a method name; the answer text is parsed and stored as a type and an amount in
 * GameProgress. When the component starts, it shows the stored reward or destroys its object if
 * none is pending. Claim removes the stored pair, credits the matching counter and runs Close,
 * which changes the label, waits for the closing clip and destroys the object.
 */
#include "game/ui/menus/CrossAppReward.h"

#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/services/CrossAppRewardQuery.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// Passed to every read, write and delete of the two reward keys, so all of them address the same
// store.
constexpr int32_t kLocal = 1;

rt::String* Key(const char* key)
{
    return rt::StringNew(key);
}
} // namespace

void CrossAppReward::Ctor()
{
    MonoBehaviour::Ctor();
    m_typeRenderers = nullptr;
    m_amountText = nullptr;
    m_claiming = false;
}

// Hands over the target's name and not the object, so the request itself holds no reference to it.
void CrossAppReward::RequestReward(TE::GameObject* target, rt::String* methodName)
{
    if (!TE::Object::op_Implicit(target))
        return;
    CheckNativeReward(target->get_name(), methodName);
}

void CrossAppReward::CheckNativeReward(rt::String* objectName, rt::String* methodName)
{
    if (objectName == nullptr || methodName == nullptr)
        return;
    game::CheckCrossAppReward(rt::StringToUtf8(objectName), rt::StringToUtf8(methodName));
}

// Accepts exactly two integers separated by one comma: "2,50" stores type 2 and amount 50. "2",
// "2,50,1", "2," and "5,10" are refused, the last because types run from 0 to 4. Nothing is stored
// unless both parts pass, so a bad answer leaves an earlier reward untouched.
bool CrossAppReward::StoreRewardMessage(rt::String* text)
{
    if (text == nullptr)
        return false;
    const std::string answer = rt::StringToUtf8(text);
    const size_t comma = answer.find(',');
    if (comma == std::string::npos || answer.find(',', comma + 1) != std::string::npos)
        return false;
    rt::String* typeText = rt::StringNew(answer.substr(0, comma).c_str());
    rt::String* amountText = rt::StringNew(answer.substr(comma + 1).c_str());
    if (rt::StringIsNullOrEmpty(typeText) || rt::StringIsNullOrEmpty(amountText))
        return false;
    int32_t type = 0;
    if (!rt::Int32TryParse(typeText, &type, true) || type < 0 || type > 4)
        return false;
    int32_t amount = 0;
    if (!rt::Int32TryParse(amountText, &amount, true))
        return false;
    StoreReward(type, amount);
    return true;
}

// Overwrites a reward that is still unclaimed; amounts are not added together.
void CrossAppReward::StoreReward(int32_t type, int32_t amount)
{
    GameProgress::SetInt(Key(kTypeKey), type, kLocal);
    GameProgress::SetInt(Key(kAmountKey), amount, kLocal);
}

int32_t CrossAppReward::GetRewardType()
{
    // The default of -1 stands for no stored reward, which HasPendingReward and Claim both test
    // for.
    return GameProgress::GetInt(Key(kTypeKey), -1, kLocal, nullptr);
}

int32_t CrossAppReward::GetRewardAmount()
{
    return GameProgress::GetInt(Key(kAmountKey), -1, kLocal, nullptr);
}

bool CrossAppReward::HasPendingReward()
{
    return GetRewardType() != -1 && GetRewardAmount() >= 0;
}

void CrossAppReward::Start()
{
    if (m_typeRenderers == nullptr || !HasPendingReward())
    {
        DestroySelf();
        return;
    }
    // The type doubles as the index into the renderers: type 2 enables element 2 and disables the
    // others. If the array is too short for the type, none is enabled.
    const int32_t type = GetRewardType();
    for (int32_t i = 0; i < m_typeRenderers->Length(); ++i)
        if (TE::Renderer* renderer = (*m_typeRenderers)[i]; TE::Object::op_Implicit(renderer))
            renderer->set_enabled(i == type);
    if (TE::Object::op_Implicit(m_amountText))
        m_amountText->set_text(
            rt::StringNew((std::string(kOfferText) + " x" + std::to_string(GetRewardAmount())).c_str()));
}

void CrossAppReward::Claim()
{
    // Both values are read before the keys are deleted, and the keys are deleted before anything
    // is credited. A second Claim therefore reads -1 and returns, so one stored reward is paid at
    // most once.
    const int32_t type = GetRewardType();
    const int32_t amount = GetRewardAmount();
    GameProgress::DeleteKey(Key(kTypeKey), kLocal);
    GameProgress::DeleteKey(Key(kAmountKey), kLocal);
    if (type == -1 || amount < 1)
        return;
    // The types do not follow the counters' letters: type 0 goes to D and type 4 to A, so a reward
    // of type 3 and amount 10 calls AddToCounterE(10).
    switch (type)
    {
    case 0:
        GameProgress::AddToCounterD(amount);
        break;
    case 1:
        GameProgress::AddToCounterB(amount);
        break;
    case 2:
        GameProgress::AddToCounterC(amount);
        break;
    case 3:
        GameProgress::AddToCounterE(amount);
        break;
    case 4:
        GameProgress::AddToCounterA(amount);
        break;
    default:
        break;
    }
    StartCoroutine(Close());
}

rt::Iterator CrossAppReward::Close()
{
    // Tells OnDisable that the reward has been paid and only the closing is left.
    m_claiming = true;
    TE::Transform* panel = get_transform()->Find(rt::StringNew(kPanelChild));
    TE::Transform* label =
        TE::Object::op_Implicit(panel) ? panel->Find(rt::StringNew(kLabelChild)) : nullptr;
    if (TE::Object::op_Implicit(label))
        if (auto* text = label->get_gameObject()->GetComponent<TE::TextMesh>(); TE::Object::op_Implicit(text))
        {
            std::string shown = text->get_text() != nullptr ? rt::StringToUtf8(text->get_text()) : std::string();
            const std::string from = kOfferText;
            const std::string to = kClaimedText;
            // The search resumes after the inserted text, so the loop ends even if the new text
            // contains the old one.
            for (size_t at = shown.find(from); at != std::string::npos; at = shown.find(from, at + to.size()))
                shown.replace(at, from.size(), to);
            text->set_text(rt::StringNew(shown.c_str()));
        }
    // The effect goes once its closing clip has played, at once without the panel, its animation or the clip.
    TE::Animation* animation =
        TE::Object::op_Implicit(panel) ? panel->get_gameObject()->GetComponent<TE::Animation>() : nullptr;
    if (TE::Object::op_Implicit(animation) && animation->Play(rt::StringNew(kClosingClip)))
        while (TE::Object::op_Implicit(animation) && animation->IsPlaying(rt::StringNew(kClosingClip)))
            co_yield nullptr;
    // Reset before destruction, so the OnDisable that destruction triggers does not ask for it a
    // second time.
    m_claiming = false;
    DestroySelf();
}

// Deactivating the object stops its coroutine, so Close would not reach its end; the object is
// destroyed here instead. An unclaimed reward survives being disabled.
void CrossAppReward::OnDisable()
{
    if (m_claiming)
        DestroySelf();
}

void CrossAppReward::DestroySelf()
{
    TE::Object::Destroy(get_gameObject());
}

void CrossAppReward::RegisterClass(rt::Image* image)
{
    using C = CrossAppReward;
    // The request, parsing and storage methods are registered as static, so they can be called
    // without a component; the rest need an instance.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "CrossAppReward",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(C, m_typeRenderers, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_amountText, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(C, m_claiming, rt::FieldAttr::Private)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, RequestReward, S)
        .TORVO_RT_METHOD(C, CheckNativeReward, S)
        .TORVO_RT_METHOD(C, StoreRewardMessage, S)
        .TORVO_RT_METHOD(C, StoreReward, S)
        .TORVO_RT_METHOD(C, GetRewardType, S)
        .TORVO_RT_METHOD(C, GetRewardAmount, S)
        .TORVO_RT_METHOD(C, HasPendingReward, S)
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, Claim)
        .TORVO_RT_METHOD(C, OnDisable)
        .TORVO_RT_METHOD(C, DestroySelf)
        .TORVO_RT_METHOD(C, Close);
}
