/*
 * Saves and restores the positions of marked scene objects, and keeps a shared, numbered list of a
 * level's challenges. Positions pass through one static list that a save fills and a restore
 * consumes. Challenges join their static list in Awake and leave it in OnDestroy, and both steps
 * sort it by object name and renumber it. The registration functions expose these types to the
 * runtime, with virtual methods entered under the names that derived challenges reuse.
 */
#include "game/level/LevelObjects.h"

#include <algorithm>
#include <vector>

#include "engine/scripting/api/core/Transform.h"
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

namespace
{
// Saving and restoring both go through this filter, so they pick objects by the same rule: alive
// and with m_keep set. The search runs afresh on each call, and a null result means no visits.
template <class F> void ForEachKept(F visit)
{
    rt::Array<KeepPositionObject*>* all = TE::Object::FindObjectsOfType<KeepPositionObject>();
    for (int32_t i = 0; all != nullptr && i < all->Length(); ++i)
        if (KeepPositionObject* object = (*all)[i]; TE::Object::op_Implicit(object) && object->m_keep)
            visit(object);
}
} // namespace

// Starts a new list each time, so a second save replaces the first. Only positions are stored,
// without a note of which object each came from.
void KeepPositionObject::KeepPositions()
{
    s_keptPositions = rt::NewObject<rt::List<TE::Vector3>>();
    ForEachKept([](KeepPositionObject* object)
                { s_keptPositions->Add(object->get_transform()->get_position()); });
}

// Pairs positions with objects purely by visit order, so the match holds only while the search
// returns the same kept objects in the same order as at the save.
void KeepPositionObject::RestorePositions()
{
    rt::List<TE::Vector3>* kept = s_keptPositions;
    // Clearing the static before the work makes a save good for one restore; another call without
    // a new save returns early.
    s_keptPositions = nullptr;
    if (kept == nullptr)
        return;
    int32_t next = 0;
    ForEachKept(
        [&](KeepPositionObject* object)
        {
            // With three saved positions and four kept objects, the first three are moved and the
            // fourth stays where it is.
            if (next < kept->get_Count())
                object->get_transform()->set_position(kept->get_Item(next++));
        });
}

void KeepPositionObject::RegisterClass(rt::Image* image)
{
    using K = KeepPositionObject;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<K, GameBehaviour>(image, game::kGameNamespace, "KeepPositionObject",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(K, m_keep, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(K, s_keptPositions, rt::FieldAttr::Public)
        .TORVO_RT_METHOD(K, get_Keep)
        .TORVO_RT_METHOD(K, set_Keep)
        .TORVO_RT_METHOD(K, KeepPositions, S)
        .TORVO_RT_METHOD(K, RestorePositions, S);
}

// The null check lets this run repeatedly without dropping challenges already listed, which
// matters because GetAll calls it every time.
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

// Renumbering closes the gap: if number 2 of 3 leaves, the old 3 becomes 2. The removed challenge
// is no longer in the list, so its own number is left as it was.
void LevelChallenge::OnDestroy()
{
    GetAll()->Remove(this);
    Renumber();
}

// Rewrites the shared list in name order and gives each entry its position counted from 1. Objects
// named "B" and "A", added in that order, end up as A with 1 and B with 2.
void LevelChallenge::Renumber()
{
    rt::List<LevelChallenge*>* all = GetAll();
    // The entries stay in the list while they are sorted here, so the collector sees them.
    std::vector<LevelChallenge*> sorted;
    for (int32_t i = 0; i < all->get_Count(); ++i)
        sorted.push_back(all->get_Item(i));
    // A stable sort keeps challenges with equal names in their existing list order, so their
    // numbers do not swap between runs of this method.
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
// A challenge that fails the engine's object test gives a null name, so its game object is not
// touched.
rt::String* GameObjectName(LevelChallenge* challenge)
{
    return TE::Object::op_Implicit(challenge) ? challenge->get_gameObject()->get_name() : nullptr;
}
} // namespace

// The comparison follows the current culture, so the numbering order can depend on the player's
// language settings.
int32_t ChallengeNameComparer::Compare(LevelChallenge* a, LevelChallenge* b)
{
    return rt::StringCompare(GameObjectName(a), GameObjectName(b), rt::StringComparison::CurrentCulture);
}

// Makes sure the shared list exists before the base behaviour is constructed.
void ContraptionStateChallenge::Ctor()
{
    LevelChallenge::StaticCtor();
    GameBehaviour::Ctor();
}

// Holds only while a contraption is running with no parts detached. Without a level manager or a
// running contraption it answers false, so the challenge cannot count as met before a run exists.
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
        .TORVO_RT_FIELD(L, m_number, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(L, m_details, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(L, s_challenges, rt::FieldAttr::Private)
        .staticConstructor(&L::StaticCtor)
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, OnDestroy)
        .TORVO_RT_METHOD(L, get_Index)
        .TORVO_RT_METHOD(L, set_Index)
        .TORVO_RT_METHOD(L, get_Details)
        .TORVO_RT_METHOD(L, Renumber, S)
        .TORVO_RT_METHOD(L, GetAll, S)
        .method<&L::GetKindBody>("GetKind", V)
        .method<&L::GetFloatValueBody>("GetFloatValue", V)
        .method<&L::IsCompletedBody>("IsCompleted", V);
}

void ChallengeNameComparer::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ChallengeNameComparer>(image, game::kGameNamespace, "ChallengeNameComparer",
                                            rt::TypeAttr::Public)
        .TORVO_RT_METHOD(ChallengeNameComparer, Compare, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

// Enters its own bodies for GetKind and IsCompleted under the base's virtual names; these strings
// must match those in LevelChallenge's registration. IsMet is registered as an ordinary method.
void ContraptionStateChallenge::RegisterClass(rt::Image* image)
{
    using C = ContraptionStateChallenge;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<C, LevelChallenge>(image, game::kGameNamespace, "ContraptionStateChallenge",
                                        rt::TypeAttr::Public)
        .constructor<&C::Ctor>()
        .method<&C::GetKindBody>("GetKind", V)
        .TORVO_RT_METHOD(C, IsMet)
        .method<&C::IsCompletedBody>("IsCompleted", V);
}

// Adds a time field and replaces only GetKind; no completion test of its own is registered here.
void TimedChallenge::RegisterClass(rt::Image* image)
{
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<TimedChallenge, LevelChallenge>(image, game::kGameNamespace, "TimedChallenge",
                                                     rt::TypeAttr::Public)
        .TORVO_RT_FIELD(TimedChallenge, m_time, rt::FieldAttr::Public)
        .method<&TimedChallenge::GetKindBody>("GetKind", V);
}

void ScoredObject::RegisterClass(rt::Image* image)
{
    using O = ScoredObject;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<O, GameBehaviour>(image, game::kGameNamespace, "ScoredObject", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(O, m_score, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(O, m_scoreValue, rt::FieldAttr::Public)
        .method<&O::GetScoreBody>("GetScore", V)
        .TORVO_RT_METHOD(O, get_ScoreValue)
        .TORVO_RT_METHOD(O, get_ScaledScore);
}
