#include "game/level/LevelObjects.h"

#include <algorithm>
#include <vector>

#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

void ResettableObject::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ResettableObject, GameBehaviour>(image, game::kGameNamespace, "ResettableObject",
                                                      rt::TypeAttr::Public);
}

void ConstructionSpot::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ConstructionSpot, GameBehaviour>(image, game::kGameNamespace, "ConstructionSpot",
                                                      rt::TypeAttr::Public);
}

void LevelChallenge::StaticCtor()
{
    if (s_challenges == nullptr)
        s_challenges = rt::NewObject<rt::List<LevelChallenge*>>();
}

rt::List<LevelChallenge*>* LevelChallenge::GetAll()
{
    StaticCtor();
    return s_challenges;
}

void LevelChallenge::Awake()
{
    GetAll()->Add(this);
    Renumber();
}

void LevelChallenge::OnDestroy()
{
    GetAll()->Remove(this);
    Renumber();
}

void LevelChallenge::Renumber()
{
    rt::List<LevelChallenge*>* all = GetAll();
    // The entries stay in the list while they are sorted here, so the collector sees them.
    std::vector<LevelChallenge*> sorted;
    for (int32_t i = 0; i < all->get_Count(); ++i)
        sorted.push_back(all->get_Item(i));
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](LevelChallenge* a, LevelChallenge* b)
                     { return ChallengeNameComparer::Compare(a, b) < 0; });
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        all->set_Item(i, sorted[static_cast<size_t>(i)]);
        sorted[static_cast<size_t>(i)]->m_number = i + 1;
    }
}

namespace
{
rt::String* GameObjectName(LevelChallenge* challenge)
{
    return TE::Object::op_Implicit(challenge) ? challenge->get_gameObject()->get_name() : nullptr;
}
} // namespace

int32_t ChallengeNameComparer::Compare(LevelChallenge* a, LevelChallenge* b)
{
    return rt::StringCompare(GameObjectName(a), GameObjectName(b), rt::StringComparison::CurrentCulture);
}

void ContraptionStateChallenge::Ctor()
{
    LevelChallenge::StaticCtor();
    GameBehaviour::Ctor();
}

bool ContraptionStateChallenge::IsMet()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    if (!TE::Object::op_Implicit(level))
        return false;
    Contraption* running = level->get_ContraptionRunning();
    if (!TE::Object::op_Implicit(running))
        return false;
    return !running->get_PartsDetached();
}

void LevelChallenge::RegisterClass(rt::Image* image)
{
    using L = LevelChallenge;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<L, GameBehaviour>(image, game::kGameNamespace, "LevelChallenge", rt::TypeAttr::Public)
        .field("m_number", &L::m_number, rt::FieldAttr::Private)
        .field("m_details", &L::m_details, rt::FieldAttr::Public)
        .staticField("s_challenges", &L::s_challenges, rt::FieldAttr::Private)
        .staticConstructor(&L::StaticCtor)
        .method<&L::Awake>("Awake")
        .method<&L::OnDestroy>("OnDestroy")
        .method<&L::get_Index>("get_Index")
        .method<&L::set_Index>("set_Index")
        .method<&L::get_Details>("get_Details")
        .method<&L::Renumber>("Renumber", S)
        .method<&L::GetAll>("GetAll", S)
        .method<&L::GetKindBody>("GetKind", V)
        .method<&L::GetFloatValueBody>("GetFloatValue", V)
        .method<&L::IsCompletedBody>("IsCompleted", V);
}

void ChallengeNameComparer::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ChallengeNameComparer>(image, game::kGameNamespace, "ChallengeNameComparer",
                                            rt::TypeAttr::Public)
        .method<&ChallengeNameComparer::Compare>("Compare", rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void ContraptionStateChallenge::RegisterClass(rt::Image* image)
{
    using C = ContraptionStateChallenge;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<C, LevelChallenge>(image, game::kGameNamespace, "ContraptionStateChallenge",
                                        rt::TypeAttr::Public)
        .constructor<&C::Ctor>()
        .method<&C::GetKindBody>("GetKind", V)
        .method<&C::IsMet>("IsMet")
        .method<&C::IsCompletedBody>("IsCompleted", V);
}

void TimedChallenge::RegisterClass(rt::Image* image)
{
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<TimedChallenge, LevelChallenge>(image, game::kGameNamespace, "TimedChallenge",
                                                     rt::TypeAttr::Public)
        .field("m_time", &TimedChallenge::m_time, rt::FieldAttr::Public)
        .method<&TimedChallenge::GetKindBody>("GetKind", V);
}

void ScoredObject::RegisterClass(rt::Image* image)
{
    using O = ScoredObject;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<O, GameBehaviour>(image, game::kGameNamespace, "ScoredObject", rt::TypeAttr::Public)
        .field("m_score", &O::m_score, rt::FieldAttr::Public)
        .field("m_scoreValue", &O::m_scoreValue, rt::FieldAttr::Public)
        .method<&O::GetScoreBody>("GetScore", V)
        .method<&O::get_ScoreValue>("get_ScoreValue")
        .method<&O::get_ScaledScore>("get_ScaledScore");
}
