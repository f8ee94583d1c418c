#include "game/liveops/RewardReveal.h"

#include "game/core/GameConstants.h"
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
    if (s_shown == nullptr)
        s_shown = rt::NewObject<rt::List<RewardReveal*>>();
    auto* reveal = rt::NewObject<RewardReveal>(rewardType, quantity, host, record);
    s_shown->Add(reveal);
    return reveal;
}

void RewardReveal::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<RewardRevealRecord>(image, game::kGameNamespace, "RewardRevealRecord",
                                         rt::TypeAttr::Public)
        .field("m_first", &RewardRevealRecord::m_first, Pub)
        .field("m_second", &RewardRevealRecord::m_second, Pub)
        .field("m_value", &RewardRevealRecord::m_value, Pub)
        .constructor<&RewardRevealRecord::Ctor>();
    using R = RewardReveal;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "RewardReveal", rt::TypeAttr::Public)
        .staticField("s_shown", &R::s_shown, rt::FieldAttr::Private)
        .field("m_rewardType", &R::m_rewardType, Pub)
        .field("m_quantity", &R::m_quantity, Pub)
        .field("m_host", &R::m_host, Pub)
        .field("m_record", &R::m_record, Pub)
        .constructor<&R::Ctor>()
        .method<&R::Show>("Show", rt::MethodAttr::Public | rt::MethodAttr::Static);
}
