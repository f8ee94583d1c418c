/*
 * Turns a reveal request into a call of the box-opening screen. Show stores the request as an
 * object in a static list, works out a transform from the host and a source from the record, and
 * opens the boxes only if type and quantity are valid. The caller gets the stored request back in
 * either case, so a returned object does not prove that a screen opened.
 */
#include "game/liveops/RewardReveal.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/liveops/DailyChallengeBox.h"
#include "platform/runtime/ClassBuilder.h"

void RewardRevealRecord::Ctor(rt::String* first, rt::String* second, int32_t value)
{
    m_first = first;
    m_second = second;
    m_value = value;
}

void RewardReveal::Ctor(int32_t rewardType, int32_t quantity, TorvoEngine::Object* host,
                        RewardRevealRecord* record)
{
    m_rewardType = rewardType;
    m_quantity = quantity;
    m_host = host;
    m_record = record;
}

RewardReveal* RewardReveal::Show(int32_t rewardType, int32_t quantity, TorvoEngine::Object* host,
                                 RewardRevealRecord* record)
{
    // Nothing here takes reveals out again, so the list also keeps their hosts and records
    // referenced.
    if (s_shown == nullptr)
        s_shown = rt::NewObject<rt::List<RewardReveal*>>();
    auto* reveal = rt::NewObject<RewardReveal>(rewardType, quantity, host, record);
    s_shown->Add(reveal);
    // The boxes open on the box-opening screen in front of the host, the record as their source.
    TorvoEngine::Transform* target = nullptr;
    // The host may be a component or a game object, and each type needs its own cast to reach the
    // transform. A host that is null, destroyed or of another type leaves the target null, and the
    // boxes are still requested.
    if (auto* component = rt::As<TorvoEngine::Component>(host); TorvoEngine::Object::op_Implicit(component))
        target = component->get_transform();
    else if (auto* object = rt::As<TorvoEngine::GameObject>(host); TorvoEngine::Object::op_Implicit(object))
        target = object->get_transform();
    // Without a record the number is 0 and both texts get a fallback; a record lacking its second
    // text gets the same fallback for it.
    RewardBoxSource source{record != nullptr ? record->m_first : rt::StringNew(""),
                           record != nullptr && record->m_second != nullptr ? record->m_second : rt::StringNew(""),
                           record != nullptr ? record->m_value : 0};
    // Types run from 0 to one below Count. A quantity of 0 or a type of -1 is listed but opens
    // nothing.
    if (rewardType >= 0 && rewardType < static_cast<int32_t>(RewardBoxType::Count) && quantity >= 1)
        DailyChallengeBox::ShowRewardBox(rewardType, quantity, target, nullptr, source);
    return reveal;
}

void RewardReveal::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<RewardRevealRecord>(image, game::kGameNamespace, "RewardRevealRecord",
                                         rt::TypeAttr::Public)
        .TORVO_RT_FIELD(RewardRevealRecord, m_first, Pub)
        .TORVO_RT_FIELD(RewardRevealRecord, m_second, Pub)
        .TORVO_RT_FIELD(RewardRevealRecord, m_value, Pub)
        .constructor<&RewardRevealRecord::Ctor>();
    using R = RewardReveal;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "RewardReveal", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(R, s_shown, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_rewardType, Pub)
        .TORVO_RT_FIELD(R, m_quantity, Pub)
        .TORVO_RT_FIELD(R, m_host, Pub)
        .TORVO_RT_FIELD(R, m_record, Pub)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Show, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
