/*
 * Runs the screen where collected desserts are fed to a character. RefreshInventory builds the
 * slots from the progress store; a dragged dessert becomes a ThrownDessert, whose Eat leads to
 * Feed. Feed takes one dessert from the store, lets GiveReward decide on a prize, and then either
 * grows the character or resets its size. m_busy refuses further feedings until Update has
 * finished the size animation, which both outcomes start by setting m_growProgress to 0. The timed
 * reactions show a face for a while and then return to the one in m_expression.
 */
#include "game/liveops/DessertManager.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/audio/SoundEffectPlayer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/ConfigData.h"
#include "game/liveops/CoinBoost.h"
#include "game/liveops/Dessert.h"
#include "game/liveops/InventoryPanel.h"
#include "game/liveops/RewardHelpers.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/AnalyticsReporter.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/AnimatedCounter.h"
#include "game/ui/GameConfiguration.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/parts/CharacterExpressions.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace dessert_manager
{
using namespace reward_helpers;

// A positive int under a configuration key, 0 when absent or not a number.
int32_t ConfigInt(const char* section, const char* key)
{
    ConfigData* data = GameConfiguration::GetSection(rt::StringNew(section));
    rt::String* k = rt::StringNew(key);
    if (data == nullptr || !data->HasKey(k))
        return 0;
    const std::string text = rt::StringToUtf8(data->GetValue(k));
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "25" gives 25, while "25x", "-5" and an empty text give 0.
    // INT32_MAX itself is refused because strtol returns the largest long on overflow, which is
    // the same value where long has 32 bits.
    return end != text.c_str() && *end == '\0' && v > 0 && v < INT32_MAX ? static_cast<int32_t>(v) : 0;
}

// Reading and consuming the count both take their key from here, so they address the same entry
// even for a prefab without a dessert name, which is counted under its object name.
rt::String* KeyOf(TE::GameObject* dessertPrefab)
{
    if (!Alive(dessertPrefab))
        return nullptr;
    Dessert* dessert = dessertPrefab->GetComponent<Dessert>();
    return Alive(dessert) && dessert->get_DessertName() != nullptr ? dessert->get_DessertName()
                                                                   : dessertPrefab->get_name();
}
} // namespace dessert_manager

using namespace dessert_manager;
using namespace reward_helpers;

// The reward, amount and idle draws go through here, so a function set in s_random governs them
// all. The choice of a sound clip and of the dropped prefab uses the engine's Range directly.
float DessertManager::RandomValue()
{
    return s_random != nullptr ? s_random() : TE::Random::get_value();
}

void DessertManager::Ctor()
{
    GameBehaviour::Ctor();
    // With these defaults and no reward, the size goes 3.0, 3.3, 3.63 and so on to about 5.85
    // after seven feedings; the eighth would give about 6.43, which is above m_maxSize and brings
    // it back to 3.0.
    m_resetSize = 3.0f;
    m_growFactor = 1.1f;
    m_growAdd = 0.0f;
    m_maxSize = 6.0f;
    m_growDuration = 0.5f;
    m_size = 3.0f;
    // A negative value means that no size animation is running; 0 to 1 is its progress.
    m_growProgress = -1.0f;
    m_growFrom = TE::Vector3{1.0f, 1.0f, 1.0f};
    m_rewardChance = 0.1f;
    m_rewardsA = rt::NewObject<rt::List<DessertReward*>>();
    m_rewardsB = rt::NewObject<rt::List<DessertReward*>>();
    m_rewardsC = rt::NewObject<rt::List<DessertReward*>>();
    // Replaced in Awake by the real sum of the weights of the table in use.
    m_totalWeight = 100.0f;
    m_idleDelay = 5.0f;
    m_idleMin = 5.0f;
    m_idleMax = 10.0f;
    m_idleEnabled = true;
    m_idleExpressions = rt::NewArray<int32_t>(4);
    (*m_idleExpressions)[0] = 6;
    (*m_idleExpressions)[1] = 12;
    (*m_idleExpressions)[2] = 1;
    (*m_idleExpressions)[3] = 11;
}

// The character's parent is scaled when it has one, otherwise the character itself. The result is
// null without a character, so callers test it.
TE::Transform* DessertManager::SizeTarget()
{
    if (!Alive(m_character))
        return nullptr;
    TE::Transform* parent = m_character->get_transform()->get_parent();
    return Alive(parent) ? parent : m_character->get_transform();
}

// Option08 is asked first and wins when both conditions hold; without a configuration list A is
// used. Awake sums the weights of this table and ChooseReward asks for it again, so the answer
// must stay the same in between for the sum to fit.
rt::List<DessertReward*>* DessertManager::TableInUse()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    if (Alive(config) && config->get_Option08())
        return m_rewardsB;
    if (Alive(config) && config->IsText3Matching())
        return m_rewardsC;
    return m_rewardsA;
}

void DessertManager::Awake()
{
    if (!Alive(m_gameData))
        m_gameData = Data();
    if (Alive(m_panelRoot))
    {
        // A panel on the named child is preferred; the root's own component is the fallback.
        TE::GameObject* holder = ChildObject(m_panelRoot->get_transform(), kPanelChild);
        m_panel = Alive(holder) ? holder->GetComponent<InventoryPanel>() : nullptr;
        if (!Alive(m_panel))
            m_panel = m_panelRoot->GetComponent<InventoryPanel>();
    }
    // The panel gets its manager before Start hands it the first slots.
    if (Alive(m_panel))
        m_panel->Init(this);
    // The mouth's trigger eats what is thrown into it.
    if (TE::GameObject* mouth = TE::GameObject::FindGameObjectWithTag(RT_STR(MouthTrigger::kMouthTag));
        Alive(mouth))
        if (auto* collider = mouth->GetComponent<TE::Collider>(); Alive(collider))
            collider->set_enabled(true);
    if (Alive(m_character))
        m_expressions = m_character->GetComponent<CharacterExpressions>();
    // The saved value is the size of the last visit; without one the character begins at
    // m_resetSize.
    m_size = GameProgress::GetFloat(RT_STR(kSizeKey), m_resetSize, GameProgress::kLocal, nullptr);
    if (TE::Transform* target = SizeTarget())
        target->set_localScale(TE::Vector3{m_size, m_size, m_size});
    // The configured chance is a percentage: 25 becomes 0.25. ConfigInt gives 0 for a missing
    // entry as well as for a configured 0, and both keep the built-in chance.
    if (const int32_t chance = ConfigInt(kRewardSection, kChanceKey); chance > 0)
        m_rewardChance = static_cast<float>(chance) / 100.0f;
    rt::List<DessertReward*>* table = TableInUse();
    // The sum is built after each override, because ChooseReward scales its draw by it: weights of
    // 50 and 30 and a third one configured as 20 give 100.
    m_totalWeight = 0.0f;
    for (int32_t i = 0; table != nullptr && i < table->get_Count(); ++i)
    {
        DessertReward* reward = table->get_Item(i);
        // Only kinds 0 to 9 have a name in kKindNames to look up. A reward of another kind keeps
        // its own weight and still counts in the sum.
        if (reward->m_kind >= 0 && reward->m_kind <= 9)
            if (const int32_t w = ConfigInt(kRewardSection, kKindNames[reward->m_kind]); w > 0)
                reward->m_weight = static_cast<float>(w);
        m_totalWeight += reward->m_weight;
    }
}

void DessertManager::Start()
{
    RefreshInventory();
    SetExpression(0);
    // OnDestroy removes the same method and instance again, so that the hub does not keep calling
    // a screen that is gone.
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &DessertManager::OnKey>(this));
}

void DessertManager::OnDestroy()
{
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &DessertManager::OnKey>(this));
}

void DessertManager::OnApplicationPause(bool paused)
{
    // Acts only when the application goes into the background; coming back leaves the panel alone.
    if (paused && Alive(m_panel))
        m_panel->ResetAll();
}

void DessertManager::OnKey(int32_t key)
{
    // A developer's keys in the editor only: 1 to 5 play expressions 12, 11, 10, an idle one, 8.
    if (!TE::Application::get_isEditor() || key < '1' || key > '5')
        return;
    // The -1 entry, reached with key 4, stands for a randomly chosen idle expression.
    static constexpr int32_t kExpressions[5] = {12, 11, 10, -1, 8};
    const int32_t expression = kExpressions[key - '1'];
    if (expression < 0)
    {
        StartCoroutine(IdleTimeline());
        return;
    }
    PlayStateSound(expression);
    if (Alive(m_expressions))
        StartCoroutine(m_expressions->PlayThenReturn(expression, 1.0f, m_expression));
}

// Starts one of the clips listed for an expression. While the last sound's object lives, a repeat
// of the same expression is ignored. Of the other sounds only that of expression 9 is cut off; the
// rest play out beneath the new one.
void DessertManager::PlayStateSound(int32_t expression)
{
    if (Alive(m_stateSource))
    {
        if (m_stateSoundState == expression)
            return;
        if (m_stateSoundState == 9)
            TE::Object::Destroy(m_stateSource);
    }
    for (int32_t i = 0; m_stateSounds != nullptr && i < m_stateSounds->get_Count(); ++i)
    {
        StateSound* sound = m_stateSounds->get_Item(i);
        // The first entry for the expression decides, even when it has no clips. Without an entry
        // no sound starts and m_stateSoundState keeps its value.
        if (sound == nullptr || sound->m_state != expression)
            continue;
        const int32_t n = sound->m_clips != nullptr ? sound->m_clips->Length() : 0;
        GameAudioManager* audio = GameAudioManager::get_Instance();
        if (n == 0 || !Alive(audio))
            return;
        // A single clip is taken without drawing, so the random state changes only when there is a
        // choice.
        TE::GameObject* clip = (*sound->m_clips)[n == 1 ? 0 : TE::Random::Range(0, n)];
        m_stateSource = Alive(clip) ? audio->SpawnOneShot(clip) : nullptr;
        m_stateSoundState = expression;
        return;
    }
}

// Counts down in frame time and then calls the action. With a delay of zero or less the action
// runs in the first step, without waiting for a frame.
rt::Iterator DessertManager::DelayedCall(GameAction* action, float seconds)
{
    for (float t = seconds; t > 0.0f; t -= TE::Time::get_deltaTime())
        co_yield nullptr;
    if (action != nullptr)
        action->Invoke();
}

TE::GameObject* DessertManager::SpawnThrownDessert(DessertSlot* slot, TE::Vector3 worldPosition)
{
    // Watching ends before any of the checks below, so a throw that is refused also leaves the
    // character out of the watching state.
    SetIdleEnabled(true);
    if (Alive(m_expressions))
        m_expressions->set_FollowPointer(false);
    m_expression = 0;
    m_watching = false;
    TE::Camera* hud = Alive(m_hudCamera) ? m_hudCamera : TE::Camera::get_main();
    TE::Camera* world = Alive(m_worldCamera) ? m_worldCamera : TE::Camera::get_main();
    if (!Alive(hud) || !Alive(world) || !Alive(m_thrownPrefab) || !Alive(slot))
        return nullptr;
    // The position comes from the HUD camera's space and is carried to the world camera through
    // screen pixels. A dessert let go outside the screen is not thrown.
    TE::Vector3 screen = hud->WorldToScreenPoint(worldPosition);
    if (screen.x < 0.0f || screen.y < 0.0f || screen.x > static_cast<float>(hud->get_pixelWidth()) ||
        screen.y > static_cast<float>(hud->get_pixelHeight()))
        return nullptr;
    // The depth is measured from the world camera: a character at z 0 and a camera at z -10 give
    // 10. The result's z is then set to the character's, so the dessert flies in the same plane as
    // the mouth and does not miss it in depth.
    const float characterZ = Alive(m_character) ? m_character->get_transform()->get_position().z : 0.0f;
    // The screen point at the character's depth in front of the world camera.
    screen.z = characterZ - world->get_transform()->get_position().z;
    TE::Vector3 at = world->ScreenToWorldPoint(screen);
    at.z = characterZ;
    auto* thrown =
        rt::As<TE::GameObject>(TE::Object::Instantiate(m_thrownPrefab, at, TE::Quaternion::get_identity()));
    if (!Alive(thrown))
        return nullptr;
    // Eat needs both links: the manager to feed, and the slot to tell which dessert was thrown.
    if (ThrownDessert* dessert = thrown->GetComponent<ThrownDessert>(); Alive(dessert))
    {
        dessert->m_slot = slot;
        dessert->m_manager = this;
    }
    // The thrown prefab is the same for all kinds; the slot's icon hung under it gives it the look
    // of the right dessert.
    if (Alive(slot->m_icon))
    {
        auto* icon =
            rt::As<TE::GameObject>(TE::Object::Instantiate(slot->m_icon, at, TE::Quaternion::get_identity()));
        if (Alive(icon))
        {
            icon->get_transform()->SetParent(thrown->get_transform(), true);
            icon->set_layer(0);
            icon->get_transform()->set_localScale(TE::Vector3{2.5f, 2.5f, 1.0f});
        }
    }
    // Update sends this object's position for the character to look at, until the object is
    // destroyed.
    m_dragged = thrown;
    return thrown;
}

void DessertManager::SetExpression(int32_t expression)
{
    if (Alive(m_expressions))
        m_expressions->SetExpression(expression);
}

// Makes one slot for each kind the player holds. It appends to m_slots and the panel without
// clearing them, so it expects to start with none.
void DessertManager::RefreshInventory()
{
    m_heldTotal = 0;
    if (m_slots == nullptr)
        m_slots = rt::NewObject<rt::List<DessertSlot*>>();
    rt::List<TE::GameObject*>* prefabs = Alive(m_gameData) ? m_gameData->m_dessertPrefabs : nullptr;
    for (int32_t i = 0; prefabs != nullptr && i < prefabs->get_Count(); ++i)
    {
        TE::GameObject* prefab = prefabs->get_Item(i);
        const int32_t count = GameProgress::GetDessertCount(KeyOf(prefab));
        // Counted before the slot is made, so m_heldTotal also covers desserts for which no slot
        // could be built.
        m_heldTotal += count;
        if (count < 1 || !Alive(m_slotPrefab))
            continue;
        auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(m_slotPrefab));
        DessertSlot* slot = Alive(copy) ? copy->GetComponent<DessertSlot>() : nullptr;
        if (!Alive(slot))
            continue;
        slot->m_dessert = prefab;
        slot->m_count = count;
        slot->m_dragScale = kDragScale;
        if (Dessert* dessert = prefab->GetComponent<Dessert>(); Alive(dessert) && Alive(dessert->m_icon))
        {
            slot->m_icon = rt::As<TE::GameObject>(TE::Object::Instantiate(dessert->m_icon));
            slot->m_icon->get_transform()->SetParent(copy->get_transform(), false);
            slot->m_icon->get_transform()->set_localScale(TE::Vector3{1.75f, 1.75f, 1.0f});
            // The icon stands at -0.1 and the drag copy at -0.2, which keeps the two apart in
            // depth.
            slot->m_icon->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -0.1f});
        }
        if (TE::GameObject* text = ChildObject(copy->get_transform(), kCountChild))
            slot->m_countText = text->GetComponent<TE::TextMesh>();
        if (Alive(slot->m_countText))
            slot->m_countText->set_text(Decimal(count));
        // Without a panel the slots hang directly under the panel root, if there is one.
        if (Alive(m_panel))
            m_panel->AddItem(slot);
        else if (Alive(m_panelRoot))
            copy->get_transform()->SetParent(m_panelRoot->get_transform(), false);
        m_slots->Add(slot);
    }
}

// One feeding from start to end. A call while the last one is still animating does nothing and
// costs no dessert, since the store is touched only after this test.
void DessertManager::Feed(DessertSlot* slot)
{
    if (m_busy || !Alive(slot))
        return;
    m_busy = true;
    ++m_feedings;
    // Held in a local because the slot may leave the panel further down, before GiveReward needs
    // the prefab.
    TE::GameObject* dessert = slot->m_dessert;
    rt::String* key = KeyOf(dessert);
    GameProgress::ConsumeDesserts(key, 1);
    // The count is read back from the store instead of reduced here, so the slot shows what is
    // really saved.
    const int32_t count = GameProgress::GetDessertCount(key);
    slot->m_count = count;
    if (Alive(slot->m_countText))
        slot->m_countText->set_text(Decimal(count));
    if (AnalyticsReporter::IsEnabled())
    {
        auto* parameters = rt::NewObject<AnalyticsParameters>();
        // kFedPairs is a flat list of names and values in turn: entries 0 and 1 form the first
        // pair, 2 and 3 the second, 4 and 5 the third.
        for (int32_t i = 0; i < 6; i += 2)
            parameters->set_Item(rt::StringNew(kFedPairs[i]), rt::StringNew(kFedPairs[i + 1]));
        AnalyticsEvents::LogEvent(RT_STR(kFedEvent), parameters);
    }
    if (AchievementManager::IsInstantiated())
        AchievementManager::get_Instance()->ReportProgressIfTracked(
            RT_STR(kFeedingAchievement), AchievementCount::Make(GameProgress::GetDessertsFed())->AtLeast(), 100.0);
    --m_heldTotal;
    StartCoroutine(EatingTimeline());
    if (count < 1)
    {
        // The slot being dragged is about to go, so watching has to end. As m_busy is set,
        // StopWatching leaves the eating face alone and only makes the timeline return to face 0.
        if (slot->m_inUse)
            StopWatching();
        if (m_slots != nullptr)
            m_slots->Remove(slot);
        if (Alive(m_panel))
            m_panel->RemoveItem(slot);
    }
    const int32_t kind = GiveReward(dessert);
    m_size = m_size * m_growFactor + m_growAdd;
    // Any kind other than 0 resets the size, also kind 1, which brings no prize. At size 5.0
    // without a reward the new size is 5.5 and the character just grows.
    if (kind != 0 || m_size > m_maxSize)
    {
        // The target changes at once, but the visible shrinking waits until ResetTimeline sets
        // m_growProgress.
        m_size = m_resetSize;
        ++m_resets;
        StartCoroutine(ResetTimeline(kind));
    }
    else
    {
        PlayOneShot(m_eatSound);
        m_growProgress = 0.0f;
    }
    // Saves the target size, not the one on display, so leaving in the middle of the animation
    // loses nothing.
    GameProgress::SetFloat(RT_STR(kSizeKey), m_size, GameProgress::kLocal);
    // The animation starts from the scale now on display. In a reset it begins later, but m_busy
    // keeps another feeding from changing the scale meanwhile.
    if (TE::Transform* target = SizeTarget())
        m_growFrom = target->get_localScale();
}

// Draws a reward in proportion to its weight by adding up weights until they reach the draw. With
// weights 50, 30 and 20 a draw of 0.6 gives 60: the first sum, 50, is too small, and the second,
// 80, takes the second reward.
DessertReward* DessertManager::ChooseReward()
{
    rt::List<DessertReward*>* table = TableInUse();
    const float r = RandomValue() * m_totalWeight;
    float sum = 0.0f;
    for (int32_t i = 0; table != nullptr && i < table->get_Count(); ++i)
    {
        sum += table->get_Item(i)->m_weight;
        // When all weights are 0 the draw is 0 as well, so the first reward is returned;
        // GiveReward then only shows it.
        if (r <= sum)
            return table->get_Item(i);
    }
    return nullptr;
}

// Decides on, shows and credits the reward of one feeding and returns its kind. 0 means none; Feed
// resets the character for any other kind.
int32_t DessertManager::GiveReward(TE::GameObject* dessertPrefab)
{
    const int32_t fed = GameProgress::GetDessertsFed();
    const bool special =
        Alive(dessertPrefab) && rt::StringToUtf8(dessertPrefab->get_name()) == kSpecialDessert;
    // At a chance of 0.1 a draw of 0.07 goes on to a reward and one of 0.5 ends here. The special
    // dessert, known by its prefab name, and the first feedings pass whatever the draw.
    if (fed > 1 && RandomValue() >= m_rewardChance && !special)
        return 0;
    DessertReward* reward = nullptr;
    bool showOnly = false;
    if (fed < 2)
    {
        // While the fed total is below 2, the reward is the first one of kind 2 in list A,
        // whichever table is in use; if that list has none, there is no reward.
        for (int32_t i = 0; i < m_rewardsA->get_Count() && reward == nullptr; ++i)
            if (m_rewardsA->get_Item(i)->m_kind == 2)
                reward = m_rewardsA->get_Item(i);
    }
    else
    {
        reward = ChooseReward();
        // Tables whose weights add up to nothing only show what they would give.
        showOnly = !(m_totalWeight > 0.0f);
    }
    if (reward == nullptr)
        return 0;
    // The special dessert does not end with kind 1: the second entry of list A takes its place.
    if (special && reward->m_kind == 1 && m_rewardsA->get_Count() > 1)
        reward = m_rewardsA->get_Item(1);
    const int32_t kind = reward->m_kind;
    // Kinds 0 and 1 have nothing to show or credit, so the display is left as it was.
    if (kind == 0 || kind == 1)
        return kind;
    TE::GameObject* shown = nullptr;
    if (Alive(m_rewardHolder))
        if (TE::GameObject* spot = ChildObject(m_rewardHolder->get_transform(), kRewardSpot); Alive(spot))
        {
            TE::Transform* at = spot->get_transform();
            // Takes away the model of the previous reward, so that the spot holds one at a time.
            if (at->get_childCount() > 0)
                TE::Object::Destroy(at->GetChild(0)->get_gameObject());
            if (Alive(reward->m_prefab))
            {
                shown = rt::As<TE::GameObject>(
                    TE::Object::Instantiate(reward->m_prefab, at->get_position(), at->get_rotation()));
                shown->get_transform()->SetParent(at, true);
                shown->get_transform()->set_localScale(
                    TE::Vector3{reward->m_scale, reward->m_scale, reward->m_scale});
            }
        }
    // The model is in place by now, but nothing is credited, announced or revealed.
    if (showOnly)
        return kind;
    int32_t amount = 0;
    const auto item = [](int32_t code)
    { AnalyticsReporter::ReportItemGained(Decimal(code), RT_STR(kRewardSource), 1); };
    // Each counter is paired with the item code reported for it; a change to one needs the other.
    // Kinds without a case, such as 6, credit nothing here but are still presented.
    switch (kind)
    {
    case 2:
        GameProgress::AddToCounterB(1);
        item(44);
        break;
    case 3:
        GameProgress::AddToCounterC(1);
        item(45);
        break;
    case 4:
        GameProgress::AddToCounterD(1);
        item(46);
        break;
    case 5:
        GameProgress::AddToCounterA(1);
        item(43);
        break;
    case 7:
        GameProgress::AddToCounterE(1);
        item(47);
        break;
    case 8:
    case 9:
    {
        const char* section = kind == 8 ? kCoinSection : kGemSection;
        const int32_t lo = ConfigInt(section, kMinKey);
        const int32_t hi = ConfigInt(section, kMaxKey);
        // Both ends are included, hence the + 1: for 10 to 20 a draw of 0.5 adds 5 and gives 15. A
        // draw of exactly 1 would give 21, which the next test brings back to 20.
        amount = hi >= lo ? lo + static_cast<int32_t>(RandomValue() * static_cast<float>(hi - lo + 1)) : 0;
        if (amount > hi)
            amount = hi;
        // With both limits missing from the configuration the amount is 0: nothing is credited or
        // reported, and the reward is presented without a burst.
        if (amount < 1)
        {
            amount = 0;
            break;
        }
        if (kind == 8)
        {
            // Doubling comes after the limit, so 15 coins become 30 even when the maximum is 20.
            // The doubled amount is both stored and reported; gems are not doubled.
            if (CoinBoost::IsActiveNow())
                amount *= 2;
            GameProgress::AddToStoredCount(amount);
            AnalyticsReporter::ReportCoinGain(RT_STR(kRewardSource), amount);
        }
        else
        {
            GameProgress::AddToSecondBalance(amount);
            AnalyticsReporter::ReportItemGained(RT_STR(kKindNames[9]), RT_STR(kRewardSource), amount);
        }
        break;
    }
    default:
        break;
    }
    PresentReward(kind, amount, shown);
    return kind;
}

// Prepares the reward model, schedules its reveal and plays the effect. The amount is already
// credited by then, so a missing camera or mouth costs only the show.
void DessertManager::PresentReward(int32_t kind, int32_t amount, TE::GameObject* shown)
{
    const bool currency = kind == 8 || kind == 9;
    TE::GameObject* mouth = TE::GameObject::FindGameObjectWithTag(RT_STR(MouthTrigger::kMouthTag));
    TE::Camera* main = TE::Camera::get_main();
    // Converts a position between two orthographic cameras by the ratio of their sizes: from size
    // 5 to a HUD size of 10, (2, 1) becomes (4, 2). No camera offset is added, so it fits cameras
    // centred on the same point. Callers make sure that the HUD camera is there.
    const auto hudPlace = [&](TE::Camera* from, TE::Vector3 p)
    { return TE::Vector3::op_Multiply(p, m_hudCamera->get_orthographicSize() / from->get_orthographicSize()); };
    FlyingRewardEmitter* burst =
        Alive(shown) ? shown->GetComponent<FlyingRewardEmitter>() : nullptr;
    if (currency && amount >= 1)
    {
        // Without a mouth the model stays at its spot and may still burst. With a mouth it must
        // first be moved there, which needs both cameras.
        bool placed = !Alive(mouth);
        if (Alive(mouth) && Alive(main) && Alive(m_hudCamera) && Alive(shown))
        {
            // Taken out of the reward holder, because RevealReward switches the holder on only for
            // the other kinds.
            shown->get_transform()->SetParent(nullptr);
            shown->get_transform()->set_position(hudPlace(main, mouth->get_transform()->get_position()));
            placed = true;
        }
        // The burst counts the amount at ten a second; it plays once the shown coin has settled.
        if (placed && Alive(burst))
            burst->Configure(amount, false, kBurstRate);
    }
    // RevealReward takes no arguments and finds its reward in these two fields. They are set
    // before the coroutine starts, since a delay of zero would call it at once. There is room for
    // one pending reveal.
    m_revealKind = kind;
    m_revealShown = shown;
    StartCoroutine(DelayedCall(rt::NewDelegate<GameAction, &DessertManager::RevealReward>(this),
                               currency ? kCurrencyRevealDelay : m_growDuration));
    if (SoundEffectPlayer::IsInstantiated() && Alive(mouth) && Alive(m_hudCamera) && Alive(m_worldCamera))
    {
        SoundEffectPlayer* effects = SoundEffectPlayer::get_Instance();
        if (effects->m_effects != nullptr)
            effects->PlayEffectAt(kRewardEffect, hudPlace(m_worldCamera, mouth->get_transform()->get_position()),
                                  kRewardEffectValue);
    }
    if (AchievementManager::IsInstantiated())
        AchievementManager::get_Instance()->ReportProgress(RT_STR(kRewardAchievement), 100.0);
}

void DessertManager::RevealReward()
{
    if (m_revealKind == 8 || m_revealKind == 9)
    {
        // The model may be gone when the delay is over, so it is tested again here.
        if (Alive(m_revealShown))
            if (auto* burst = m_revealShown->GetComponent<FlyingRewardEmitter>(); Alive(burst))
                burst->Emit();
    }
    else if (Alive(m_rewardHolder))
        m_rewardHolder->SetActive(true);
    m_revealShown = nullptr;
}

// Drives what runs every frame: the empty hint, the size animation, the character's gaze, the
// change of face while watching, and the idle timer.
void DessertManager::Update()
{
    if (Alive(m_emptyHint))
    {
        BuildConfig* config = Singleton<BuildConfig>::get_Instance();
        m_emptyHint->SetActive(Alive(config) && config->get_Option08() && m_heldTotal == 0);
    }
    const float dt = TE::Time::get_deltaTime();
    if (m_growProgress >= 0.0f)
    {
        // Progress is a share of the duration: a frame of 0.1 seconds adds 0.2 when m_growDuration
        // is 0.5.
        m_growProgress += dt / m_growDuration;
        if (m_growProgress > 1.0f)
        {
            // The only place that clears m_busy. A feeding that never got m_growProgress to 0
            // would therefore block all later ones.
            m_busy = false;
            m_growProgress = -1.0f;
        }
        else if (TE::Transform* target = SizeTarget())
        {
            // Moves in a straight line from the starting scale to m_size: from 3.0 to 3.3 the
            // half-way value is 3.15.
            const float k = m_growProgress;
            target->set_localScale(TE::Vector3{m_growFrom.x + (m_size - m_growFrom.x) * k,
                                               m_growFrom.y + (m_size - m_growFrom.y) * k,
                                               m_growFrom.z + (m_size - m_growFrom.z) * k});
        }
    }
    // The character looks where the pointer is while it watches, else at the dessert being dragged.
    if (m_watching)
    {
        TE::Camera* world = Alive(m_worldCamera) ? m_worldCamera : TE::Camera::get_main();
        if (Alive(world))
            EventManager::Send<PartDraggedEvent>(
                PartDraggedEvent{kLookPartType, world->ScreenToWorldPoint(TE::Input::get_mousePosition())});
    }
    else if (Alive(m_dragged))
        EventManager::Send<PartDraggedEvent>(
            PartDraggedEvent{kLookPartType, m_dragged->get_transform()->get_position()});
    // Face 9 is held until the watch timer runs out; then its sound plays and face 7 follows. As
    // the timer runs only under face 9, the sound does not repeat each frame.
    if (m_watching && Alive(m_expressions))
    {
        if (m_expressions->get_Current() == 0)
            SetExpression(9);
        if (m_expressions->get_Current() == 9)
        {
            m_watchSoundTimer -= dt;
            if (m_watchSoundTimer <= 0.0f)
            {
                PlayStateSound(9);
                SetExpression(7);
            }
        }
    }
    // Works in two stages: m_idleDelay seconds must pass first, and only then does m_idleElapsed
    // count towards the next idle expression.
    if (m_idleEnabled)
    {
        m_idleTimer += dt;
        if (m_idleTimer >= m_idleDelay)
        {
            // Held at the limit, so the first stage stays passed until SetIdleEnabled starts it
            // again.
            m_idleTimer = m_idleDelay;
            m_idleElapsed += dt;
            if (m_idleElapsed > m_idleNext)
            {
                m_idleElapsed = 0.0f;
                // A new pause is drawn each time: with limits of 5 and 10 a draw of 0.4 gives 7
                // seconds.
                m_idleNext = m_idleMin + RandomValue() * (m_idleMax - m_idleMin);
                StartCoroutine(IdleTimeline());
            }
        }
    }
}

rt::Iterator DessertManager::EatingTimeline()
{
    PlayStateSound(8);
    SetExpression(8);
    for (float t = 1.0f; t > 0.0f; t -= TE::Time::get_deltaTime())
        co_yield nullptr;
    // Read at the end and not at the start, so watching that began or ended during this second
    // decides the face.
    SetExpression(m_expression);
}

// The longer reaction to a reward or to outgrowing the limit: a second of eating, 0.2 seconds of
// face 10, then the shrinking. Together with the default 0.5 seconds of animation, m_busy lasts
// about 1.7 seconds.
rt::Iterator DessertManager::ResetTimeline(int32_t kind)
{
    // The eating timeline has just asked for the same sound; PlayStateSound drops the repeat while
    // that one is still playing.
    PlayStateSound(8);
    SetExpression(8);
    for (float t = 1.0f; t > 0.0f; t -= TE::Time::get_deltaTime())
        co_yield nullptr;
    PlayStateSound(10);
    SetExpression(10);
    for (float t = 0.2f; t > 0.0f; t -= TE::Time::get_deltaTime())
        co_yield nullptr;
    // Starts the size animation, at whose end m_busy is cleared. Stopping this coroutine earlier
    // would leave the character refusing food.
    m_growProgress = 0.0f;
    // Kind 0 after outgrowing the limit and kind 1 bring no prize, so a random prefab is dropped
    // at the character instead, at a fixed depth of -2.
    if (kind <= 1 && m_noRewardPrefabs != nullptr && m_noRewardPrefabs->Length() > 0 && Alive(m_character))
    {
        TE::GameObject* drop = (*m_noRewardPrefabs)[TE::Random::Range(0, m_noRewardPrefabs->Length())];
        const TE::Vector3 at = m_character->get_transform()->get_position();
        if (Alive(drop))
            TE::Object::Instantiate(drop, TE::Vector3{at.x, at.y, -2.0f}, TE::Quaternion::get_identity());
    }
    for (float t = 0.3f; t > 0.0f; t -= TE::Time::get_deltaTime())
        co_yield nullptr;
    SetExpression(m_expression);
}

rt::Iterator DessertManager::IdleTimeline()
{
    if (m_idleExpressions == nullptr || m_idleExpressions->Length() == 0)
        co_return;
    // The limit guards against a draw of exactly 1: with four expressions 0.6 gives index 2, and
    // 1.0 would give 4, which becomes 3.
    const int32_t expression = (*m_idleExpressions)[std::min(
        static_cast<int32_t>(RandomValue() * m_idleExpressions->Length()), m_idleExpressions->Length() - 1)];
    PlayStateSound(expression);
    SetExpression(expression);
    for (float t = 1.0f; t > 0.0f; t -= TE::Time::get_deltaTime())
        co_yield nullptr;
    SetExpression(m_expression);
}

void DessertManager::SetIdleEnabled(bool on)
{
    // The wait begins anew only when idling was off. Enabling it twice does not put off the next
    // idle expression.
    if (on && !m_idleEnabled)
        m_idleTimer = 0.0f;
    m_idleEnabled = on;
}

void DessertManager::StartWatching()
{
    SetIdleEnabled(false);
    if (Alive(m_expressions))
        m_expressions->set_FollowPointer(true);
    // During a feeding the current face stays; m_expression makes the running timeline end on the
    // watching face.
    if (!m_busy)
        SetExpression(9);
    m_expression = 9;
    EventManager::Send<PartDragStartedEvent>(PartDragStartedEvent{kLookPartType});
    m_watching = true;
    // Gives the character 1.5 seconds under face 9 before Update plays the watching sound.
    m_watchSoundTimer = 1.5f;
}

void DessertManager::StopWatching()
{
    SetIdleEnabled(true);
    if (Alive(m_expressions))
        m_expressions->set_FollowPointer(false);
    // As in StartWatching, a reaction in progress is not interrupted and returns to face 0 by
    // itself.
    if (!m_busy)
        SetExpression(0);
    m_expression = 0;
    m_watching = false;
}

void DessertManager::OnDessertHitHard()
{
    // A feeding's own faces take precedence over the reaction to a dropped dessert.
    if (m_busy)
        return;
    m_expression = 0;
    StartCoroutine(HitTimeline());
}

rt::Iterator DessertManager::HitTimeline()
{
    PlayStateSound(3);
    SetExpression(3);
    for (float t = 0.5f; t > 0.0f; t -= TE::Time::get_deltaTime())
        co_yield nullptr;
    SetExpression(m_expression);
}

// --- the thrown dessert ---

void ThrownDessert::Start()
{
    // Limits the life of a dessert that reaches neither the mouth nor the floor.
    TE::Object::Destroy(get_gameObject(), kLifetime);
}

void ThrownDessert::Eat()
{
    // While the character is busy the dessert is neither used up nor removed; it flies on and may
    // still land on the floor.
    if (!Alive(m_manager) || m_manager->IsBusy())
        return;
    m_manager->Feed(m_slot);
    // The object lives another 0.02 seconds; without its collider it cannot touch the mouth again
    // in that time.
    if (auto* collider = get_gameObject()->GetComponent<TE::Collider>(); Alive(collider))
        collider->set_enabled(false);
    TE::Object::Destroy(get_gameObject(), 0.02f);
}

// Only the floor ends the flight. The store is reduced in Feed alone, so a dessert that misses the
// mouth is not lost to the player.
void ThrownDessert::OnCollisionEnter(TE::Collision* collision)
{
    TE::Collider* other = collision != nullptr ? collision->get_collider() : nullptr;
    if (!Alive(other) || !other->get_gameObject()->CompareTag(RT_STR(kFloorTag)))
        return;
    // A landing at or below the speed limit removes the dessert without a reaction from the
    // character.
    if (collision->get_relativeVelocity().get_magnitude() > kHardHitSpeed && Alive(m_manager))
        m_manager->OnDessertHitHard();
    TE::Object::Destroy(get_gameObject());
}

void ThrownDessert::RegisterClass(rt::Image* image)
{
    using T = ThrownDessert;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "ThrownDessert",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_slot, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_manager, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, Eat)
        .TORVO_RT_METHOD(T, OnCollisionEnter);
}

bool DessertManager::HasFedAtLeast(int32_t n)
{
    return GameProgress::GetDessertsFed() >= n;
}
rt::String* DessertManager::GetFedTotalText()
{
    return Decimal(GameProgress::GetDessertsFed());
}

// The drag copy is made from the icon at the first drag and reused later. The slot counts as in
// use even when it has no icon to copy.
void DessertSlot::BeginDrag()
{
    m_inUse = true;
    if (!Alive(m_dragCopy) && Alive(m_icon))
    {
        m_dragCopy = rt::As<TE::GameObject>(TE::Object::Instantiate(m_icon));
        if (Alive(m_dragCopy))
            m_dragCopy->get_transform()->SetParent(get_transform(), false);
    }
    if (!Alive(m_dragCopy))
        return;
    TE::Transform* copy = m_dragCopy->get_transform();
    copy->set_localPosition(TE::Vector3{0.0f, 0.0f, -0.2f});
    copy->set_localScale(TE::Vector3{m_dragScale, m_dragScale, 1.0f});
    m_dragCopy->SetActive(true);
}

void DessertSlot::MoveDragCopy(TE::Vector3 world)
{
    // Positions that arrive outside a drag are ignored, so the hidden copy stays where EndDrag put
    // it.
    if (m_inUse && Alive(m_dragCopy))
        m_dragCopy->get_transform()->set_position(world);
}

void DessertSlot::EndDrag()
{
    m_inUse = false;
    if (!Alive(m_dragCopy))
        return;
    // Hidden and not destroyed, ready for the next BeginDrag.
    m_dragCopy->SetActive(false);
    m_dragCopy->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, -0.2f});
}

void DessertSlot::RegisterClass(rt::Image* image)
{
    using S = DessertSlot;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "DessertSlot", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_dessert, Pub)
        .TORVO_RT_FIELD(S, m_icon, Pub)
        .TORVO_RT_FIELD(S, m_countText, Pub)
        .TORVO_RT_FIELD(S, m_inUse, Pub)
        .TORVO_RT_FIELD(S, m_count, Pub)
        .TORVO_RT_FIELD(S, m_dragCopy, Pub)
        .TORVO_RT_FIELD(S, m_dragScale, Pub)
        .TORVO_RT_FIELD(S, m_panel, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, get_Icon)
        .TORVO_RT_METHOD(S, get_DessertPrefab)
        .TORVO_RT_METHOD(S, get_InUse);
}

void DessertManager::RegisterClass(rt::Image* image)
{
    // The reward, slot and sound types that the manager's fields refer to are registered ahead of
    // the manager itself.
    rt::ClassBuilder<DessertReward>(image, game::kGameNamespace, "DessertReward",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(DessertReward, m_kind, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(DessertReward, m_weight, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(DessertReward, m_prefab, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(DessertReward, m_scale, rt::FieldAttr::Public)
        .constructor<&DessertReward::Ctor>();
    DessertSlot::RegisterClass(image);
    ThrownDessert::RegisterClass(image);
    InventoryPanel::RegisterClass(image);
    MouthTrigger::RegisterClass(image);
    rt::ClassBuilder<StateSound>(image, game::kGameNamespace, "StateSound",
                                 rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(StateSound, m_state, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(StateSound, m_clips, rt::FieldAttr::Public)
        .constructor<&StateSound::Ctor>();
    using M = DessertManager;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Fields marked this way hold state of the running screen and are left out of serialization.
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<M, GameBehaviour>(image, game::kGameNamespace, "DessertManager", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_slotPrefab, Pub)
        .TORVO_RT_FIELD(M, m_gameData, Pub)
        .TORVO_RT_FIELD(M, m_rewardHolder, Pub)
        .TORVO_RT_FIELD(M, m_thrownPrefab, Pub)
        .TORVO_RT_FIELD(M, m_panelRoot, Pub)
        .TORVO_RT_FIELD(M, m_emptyHint, Pub)
        .TORVO_RT_FIELD(M, m_resetSize, Pub)
        .TORVO_RT_FIELD(M, m_growFactor, Pub)
        .TORVO_RT_FIELD(M, m_growAdd, Pub)
        .TORVO_RT_FIELD(M, m_maxSize, Pub)
        .TORVO_RT_FIELD(M, m_growDuration, Pub)
        .TORVO_RT_FIELD(M, m_size, Pub)
        .TORVO_RT_FIELD(M, m_growProgress, Pub)
        .TORVO_RT_FIELD(M, m_growFrom, Pub)
        .TORVO_RT_FIELD(M, m_busy, Pub)
        .TORVO_RT_FIELD(M, m_expression, Pub)
        .TORVO_RT_FIELD(M, m_watching, Pub)
        .TORVO_RT_FIELD(M, m_watchSoundTimer, Pub)
        .TORVO_RT_FIELD(M, m_dragged, Priv)
        .TORVO_RT_FIELD(M, m_rewardChance, Pub)
        .TORVO_RT_FIELD(M, m_rewardsA, Pub)
        .TORVO_RT_FIELD(M, m_rewardsB, Pub)
        .TORVO_RT_FIELD(M, m_rewardsC, Pub)
        .TORVO_RT_FIELD(M, m_noRewardPrefabs, Pub)
        .TORVO_RT_FIELD(M, m_totalWeight, Pub)
        .TORVO_RT_FIELD(M, m_idleDelay, Pub)
        .TORVO_RT_FIELD(M, m_idleMin, Pub)
        .TORVO_RT_FIELD(M, m_idleMax, Pub)
        .TORVO_RT_FIELD(M, m_idleTimer, Pub)
        .TORVO_RT_FIELD(M, m_idleElapsed, Pub)
        .TORVO_RT_FIELD(M, m_idleNext, Pub)
        .TORVO_RT_FIELD(M, m_idleEnabled, Pub)
        .TORVO_RT_FIELD(M, m_idleExpressions, Pub)
        .TORVO_RT_FIELD(M, m_eatSound, Pub)
        .TORVO_RT_FIELD(M, m_character, Pub)
        .TORVO_RT_FIELD(M, m_expressions, Priv)
        .TORVO_RT_FIELD(M, m_heldTotal, Priv)
        .TORVO_RT_FIELD(M, m_slots, Priv)
        .TORVO_RT_FIELD(M, m_feedings, Priv)
        .TORVO_RT_FIELD(M, m_resets, Priv)
        .TORVO_RT_FIELD(M, m_stateSounds, Pub)
        .TORVO_RT_FIELD(M, m_stateSource, Priv)
        .TORVO_RT_FIELD(M, m_stateSoundState, Priv)
        .TORVO_RT_FIELD(M, m_hudCamera, Pub)
        .TORVO_RT_FIELD(M, m_worldCamera, Pub)
        .TORVO_RT_FIELD(M, m_panel, Priv)
        .TORVO_RT_FIELD(M, m_revealKind, Priv)
        .TORVO_RT_FIELD(M, m_revealShown, Priv)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Awake)
        .TORVO_RT_METHOD(M, Start)
        .TORVO_RT_METHOD(M, Update)
        .TORVO_RT_METHOD(M, RefreshInventory)
        .TORVO_RT_METHOD(M, Feed)
        .TORVO_RT_METHOD(M, ChooseReward)
        .TORVO_RT_METHOD(M, GiveReward)
        .TORVO_RT_METHOD(M, RevealReward)
        .TORVO_RT_METHOD(M, SetIdleEnabled)
        .TORVO_RT_METHOD(M, StartWatching)
        .TORVO_RT_METHOD(M, StopWatching)
        .TORVO_RT_METHOD(M, OnDessertHitHard)
        .TORVO_RT_METHOD(M, SpawnThrownDessert)
        .TORVO_RT_METHOD(M, PlayStateSound)
        .TORVO_RT_METHOD(M, DelayedCall)
        .TORVO_RT_METHOD(M, HitTimeline)
        .TORVO_RT_METHOD(M, OnKey)
        .TORVO_RT_METHOD(M, OnDestroy)
        .TORVO_RT_METHOD(M, OnApplicationPause)
        .TORVO_RT_METHOD(M, IsBusy)
        .TORVO_RT_METHOD(M, HasFedAtLeast, S)
        .TORVO_RT_METHOD(M, GetFedTotalText, S);
}
