/*
 * Runs the prize wheel: it prices a spin, draws a slot by weight, grants that slot's next reward,
 * then turns the wheel to it and plays the reveal. The reward table reads amounts and values from
 * the configuration, and its sums feed both the slots' weights and the price of a spin. Show sets
 * the slots up once the table is loaded, and Spin is refused until then. Spin draws, charges, logs
 * and grants in that order before the spinner's coroutines start, so the turning wheel only shows
 * a result already settled. Each slot's Given counter ties these steps together: it is the index
 * of the next reward before a take and the number of the reward just taken after it.
 */
#include "game/liveops/LootWheel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/ConfigData.h"
#include "game/audio/LevelProgress.h"
#include "game/level/ScreenHost.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/liveops/LootWheelPresentation.h"
#include "game/liveops/RewardHelpers.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Collections.h"

namespace TE = TorvoEngine;

namespace loot_wheel
{
using namespace reward_helpers;

// A decimal integer with optional sign and surrounding blanks; false for anything else.
bool ParseInt(rt::String* text, int64_t* value)
{
    // The text is read as UTF-8 and trimmed before parsing, so " 12 " gives 12 while "12x", an
    // empty text or a number past 64 bits gives false. The value may already hold the digits read
    // when the answer is false, so callers check the result or start from a harmless value.
    if (text == nullptr)
        return false;
    const std::string s = rt::StringToUtf8(text);
    size_t begin = s.find_first_not_of(" \t\r\n");
    size_t end = s.find_last_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return false;
    const char* first = s.data() + begin;
    const char* last = s.data() + end + 1;
    // std::from_chars takes a leading '-' but not a '+', so the plus sign is stepped over by hand.
    if (*first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, *value);
    // Parsing must stop exactly at the trimmed end; otherwise "12 34" would pass as 12.
    return ec == std::errc() && ptr == last;
}

bool ParseFloat(rt::String* text, float* value)
{
    if (text == nullptr)
        return false;
    const std::string s = rt::StringToUtf8(text);
    size_t begin = s.find_first_not_of(" \t\r\n");
    size_t end = s.find_last_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return false;
    const char* first = s.data() + begin;
    const char* last = s.data() + end + 1;
    auto [ptr, ec] = std::from_chars(first, last, *value);
    // std::from_chars also accepts texts such as "inf" and "nan"; the finite check keeps them out
    // of the price formula.
    return ec == std::errc() && ptr == last && std::isfinite(*value);
}

// The text of a key, null when the section or the key is missing.
rt::String* ValueOf(ConfigData* section, rt::String* key)
{
    // The key is looked up before it is fetched, so a missing key reads as null, which ParseInt
    // and ParseFloat answer with false.
    return section != nullptr && key != nullptr && section->HasKey(key) ? section->GetValue(key) : nullptr;
}

// The format must hold exactly one int conversion. Text past 63 characters is cut off by snprintf.
rt::String* FormatInt(const char* format, int32_t value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return rt::StringNew(text);
}

// The z angle (degrees, [0, 360)) of a rotation about z, and the rotation of a z angle; the wheel and
// the pointer only ever turn about z.
float ZAngle(TE::Quaternion q)
{
    // For a rotation about z the quaternion holds the sine and cosine of half the angle in z and
    // w, so twice their atan2 is the angle. A quarter turn backwards, z = -0.7071 and w = 0.7071,
    // gives -90, which the correction below turns into 270.
    double a = 2.0 * std::atan2(static_cast<double>(q.z), static_cast<double>(q.w)) * 180.0 / 3.14159265358979323846;
    a = std::fmod(a, 360.0);
    if (a < 0.0)
        a += 360.0;
    float f = static_cast<float>(a);
    // A double just under 360 can round up to 360.0f in the cast. It is answered as 0 so that the
    // result stays below 360, as the arc tests expect.
    return f >= 360.0f ? 0.0f : f;
}
TE::Quaternion ZRotation(float degrees)
{
    // Half the angle in radians: degrees times pi over 180, over 2. For 90 degrees both z and w
    // come out as 0.7071. Negative angles and angles past 360 are fine here, as ZAngle brings them
    // back into range when they are read.
    const double half = static_cast<double>(degrees) * 3.14159265358979323846 / 360.0;
    return TE::Quaternion{0.0f, 0.0f, static_cast<float>(std::sin(half)), static_cast<float>(std::cos(half))};
}

// Round half to even, in float.
float RoundHalfEven(float x)
{
    // Ties go to the even neighbour: 12.5 gives 12 and 13.5 gives 14. GetSpinPrice relies on this
    // for prices halfway between two tens.
    const float r = std::nearbyint(x); // the process keeps the default round-to-nearest-even mode
    return r;
}


// Carries the reward granted at the start of a spin to its end. The spinner's callback takes no
// arguments, and by then the slot's counter has moved past the reward, so amount and kind are kept
// here.
struct SpinDone : rt::Object
{
    LootWheel* m_wheel;
    LootWheelSlot* m_slot;
    int32_t m_amount;
    int32_t m_kind;
    void Ctor() {}
    void Run() { m_wheel->OnSpinFinished(m_slot, m_amount, m_kind); }
};

// The after-reveal steps of a single-reward slot: the mascot's celebration, the slot's highlight 0.3 s
// later.
struct CelebrateAction : rt::Object
{
    LootWheel* m_wheel;
    LootWheelSlot* m_slot;
    void Ctor() {}
    void Run()
    {
        if (Alive(m_wheel->m_mascot) && m_wheel->m_celebrateAnimation != nullptr)
            m_wheel->m_mascot->AddAnimation(0, m_wheel->m_celebrateAnimation, false, 0.0f);
        // The highlight is a second step on the same object, so that it follows the celebration.
        // Without a runner the mascot still celebrates but the slot does not light up.
        if (CoroutineRunner* runner = CoroutineRunner::get_Instance())
            runner->StartDelayedCall(rt::NewDelegate<GameAction, &CelebrateAction::Highlight>(this), false, 0.3f);
    }
    void Highlight() { m_slot->SetHighlight(true); }
};

// The part slot: the holder lights up, then the reveal starts; after it the holder's won marker shows.
struct HolderRevealAction : rt::Object
{
    LootWheel* m_wheel;
    LootWheelSlot* m_slot;
    // The holder's number, 1 to 3, as the slot's counter stood when the reward was presented. It
    // is copied because Marker runs later, after the reveal.
    int32_t m_number;
    int32_t m_amount;
    int32_t m_kind;
    void Ctor() {}
    void Run()
    {
        m_wheel->ShowRewardReveal(m_slot, m_amount, m_kind,
                                  rt::NewDelegate<GameAction, &HolderRevealAction::Marker>(this));
    }
    void Marker() { m_wheel->ShowHolderMarker(m_number, true); }
};

// The shop panel is done: the wheel's dialog comes back.
struct ReactivateAction : rt::Object
{
    TE::GameObject* m_dialog;
    void Ctor() {}
    void Run() { SetActive(m_dialog, true); }
};
} // namespace loot_wheel

using namespace loot_wheel;
using namespace reward_helpers;

// ---------------------------------------------------------------------------------------------------------
// Reward table

int32_t LootWheelRewardTable::IntRange(int32_t min, int32_t max)
{
    // A set s_intRange replaces the engine's random source, which makes the draws repeatable. A
    // replacement must keep the engine's rule of leaving out the upper bound, since callers pass
    // list sizes as max.
    return s_intRange != nullptr ? s_intRange(min, max) : TE::Random::Range(min, max);
}

float LootWheelRewardTable::FloatRange(float min, float max)
{
    return s_floatRange != nullptr ? s_floatRange(min, max) : TE::Random::Range(min, max);
}

float LootWheelRewardTable::EngineValue()
{
    return TE::Random::get_value();
}

void LootWheelRewardTable::Ctor()
{
    // The key list exists from the start, so it can be walked before any configuration has
    // arrived. If the configuration is already there, Load runs inside the constructor and its
    // loaded event fires before anyone can subscribe; this is why LootWheel::Show asks
    // get_IsLoaded first.
    m_keys = rt::NewObject<rt::List<rt::String*>>();
    if (GameConfiguration::get_IsLoaded())
        Load();
    else
    {
        // The delegate is kept in a field so that OnConfigurationLoaded can remove the very same
        // one.
        m_onConfigurationLoaded = rt::NewDelegate<GameAction, &LootWheelRewardTable::OnConfigurationLoaded>(this);
        GameConfiguration::add_Loaded(m_onConfigurationLoaded);
    }
}

void LootWheelRewardTable::OnConfigurationLoaded()
{
    // Unsubscribes before loading, so a later configuration event does not run Load again through
    // this handler.
    if (m_onConfigurationLoaded != nullptr)
        GameConfiguration::remove_Loaded(m_onConfigurationLoaded);
    m_onConfigurationLoaded = nullptr;
    Load();
}

// Builds a section from lines of the form "key = value". Only the first '=' splits a line, so "a =
// b=c" stores "b=c" under "a". Lines without '=' or with an empty key are passed over.
ConfigData* LootWheelRewardTable::SectionFromText(rt::String* name, rt::String* text)
{
    auto* section = rt::NewObject<ConfigData>(name, static_cast<rt::Hashtable*>(nullptr));
    const std::string all = rt::StringToUtf8(text);
    size_t at = 0;
    while (at < all.size())
    {
        size_t end = all.find('\n', at);
        if (end == std::string::npos)
            end = all.size();
        const std::string line = all.substr(at, end - at);
        // For a last line without a newline, end is the text's size, so this steps past the end
        // and the loop stops.
        at = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Carriage returns count as blanks here, so text with Windows line ends gives the same
        // keys and values.
        auto trim = [](std::string s)
        {
            const size_t b = s.find_first_not_of(" \t\r");
            const size_t e = s.find_last_not_of(" \t\r");
            return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
        };
        const std::string key = trim(line.substr(0, eq));
        if (key.empty())
            continue;
        rt::String* k = rt::StringNew(key.c_str());
        // When a key is repeated, its last line wins.
        if (section->HasKey(k))
            section->SetValue(k, rt::StringNew(trim(line.substr(eq + 1)).c_str()));
        else
            section->Add(k, rt::StringNew(trim(line.substr(eq + 1)).c_str()));
    }
    return section;
}

// Reads a reward's amount and value from the two sections under one key. Both must be present and
// fit 32 bits, otherwise both outputs stay 0. GetDefinition leans on this: an unreadable key
// yields a reward worth 0, which a slot then gives weight 0.
bool LootWheelRewardTable::ReadKey(rt::String* key, int32_t* amount, int32_t* value)
{
    *amount = 0;
    *value = 0;
    int64_t a = 0, v = 0;
    // The numbers are parsed in 64 bits first, so that one outside the 32-bit range is refused
    // instead of wrapping in the casts below.
    const bool ok = m_amounts != nullptr && m_values != nullptr && ParseInt(ValueOf(m_amounts, key), &a) &&
                    ParseInt(ValueOf(m_values, key), &v) && a >= INT32_MIN && a <= INT32_MAX &&
                    v >= INT32_MIN && v <= INT32_MAX;
    if (!ok)
        return false;
    *amount = static_cast<int32_t>(a);
    *value = static_cast<int32_t>(v);
    return true;
}

// Rebuilds the key list and the sums from the configuration. The early returns leave m_isLoaded
// unset and raise no event, so a waiting wheel keeps waiting instead of running on half a table.
void LootWheelRewardTable::Load()
{
    m_amounts = GameConfiguration::GetSection(RT_STR(kAmountsSection));
    m_values = GameConfiguration::GetSection(RT_STR(kValuesSection));
    m_keys = rt::NewObject<rt::List<rt::String*>>();
    m_totalWorth = 0;
    m_inverseWorthSum = 0.0f;
    m_averageWorth = 0.0f;
    if (m_amounts == nullptr || m_values == nullptr)
    {
        TE::Debug::LogWarning(RT_STR("LootWheel: the configuration has no wheel amounts or values; the wheel waits"));
        return;
    }
    // The two sections pair up by key; a key whose numbers do not read, or whose worth is not positive,
    // is left out (one line each), so that no weight divides by zero.
    rt::Array<rt::String*>* keys = m_values->GetKeys();
    // The worths are kept in step with m_keys, index for index, because the second pass needs them
    // again: the inverse sum can be formed only once the total is known.
    rt::List<int64_t>* worths = rt::NewObject<rt::List<int64_t>>();
    for (int32_t i = 0; i < keys->Length(); ++i)
    {
        rt::String* key = (*keys)[i];
        int32_t amount = 0, value = 0;
        if (!ReadKey(key, &amount, &value))
        {
            TE::Debug::LogWarning(rt::StringNew(
                ("LootWheel: the reward \"" + rt::StringToUtf8(key) + "\" has no readable amount and value; skipped")
                    .c_str()));
            continue;
        }
        // The product of two 32-bit numbers fits in 64 bits, so widening one factor first rules
        // out overflow.
        const int64_t worth = int64_t{amount} * value;
        if (worth <= 0)
        {
            TE::Debug::LogWarning(rt::StringNew(
                ("LootWheel: the reward \"" + rt::StringToUtf8(key) + "\" is worth nothing; skipped").c_str()));
            continue;
        }
        // The room left is compared before adding, since the sum itself could overflow. A skipped
        // key stays out of the key list too, so the list, the total and the inverse sum cover the
        // same rewards.
        if (worth > INT64_MAX - m_totalWorth)
        {
            TE::Debug::LogWarning(rt::StringNew(
                ("LootWheel: the reward \"" + rt::StringToUtf8(key) + "\" takes the total worth past its range; skipped")
                    .c_str()));
            continue;
        }
        m_keys->Add(key);
        worths->Add(worth);
        m_totalWorth += worth;
    }
    if (m_keys->get_Count() == 0)
    {
        TE::Debug::LogWarning(RT_STR("LootWheel: no reward of the wheel is worth anything; the wheel waits"));
        return;
    }
    // Each reward's share is the total over its worth, so cheap rewards weigh more. Worths of 100,
    // 200 and 400 total 700 and give 7, 3.5 and 1.75, an inverse sum of 12.25 and an average worth
    // of 233.33. Dividing each share by the inverse sum later gives chances that add up to 1.
    double inverse = 0.0;
    for (int32_t i = 0; i < worths->get_Count(); ++i)
        inverse += static_cast<double>(m_totalWorth) / static_cast<double>(worths->get_Item(i));
    m_inverseWorthSum = static_cast<float>(inverse);
    m_averageWorth = static_cast<float>(static_cast<double>(m_totalWorth) / m_keys->get_Count());
    m_priceRatio = 0.0f;
    m_priceFactor = 0.0f;
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    // With the option set the price settings are not read at all; GetSpinPrice charges nothing in
    // that build.
    const bool variant = Alive(config) && config->get_Option08();
    if (!variant)
    {
        ConfigData* price = GameConfiguration::GetSection(RT_STR(kPriceSection));
        if (price == nullptr || !ParseFloat(ValueOf(price, RT_STR(kPriceRatioKey)), &m_priceRatio) ||
            !ParseFloat(ValueOf(price, RT_STR(kPriceFactorKey)), &m_priceFactor))
        {
            // The first setting may have been read before the second failed, so both are put back
            // to 0 below. A factor of 0 makes the price formula give 0 for any spin.
            TE::Debug::LogWarning(RT_STR("LootWheel: the wheel price settings do not read; spins after the first are free"));
            m_priceRatio = 0.0f;
            m_priceFactor = 0.0f;
        }
    }
    // Set only after every sum and price setting is in place, and before the event, because the
    // handlers run the wheel's setup straight away from this table.
    m_isLoaded = true;
    if (m_loaded != nullptr)
        m_loaded->Invoke();
}

// Tells whether definition 1 to 9 made it into the sums during Load. LootWheelSlot::Setup asks
// this because GetDefinition also returns rewards that Load skipped, for instance one that would
// have overflowed the total.
bool LootWheelRewardTable::Counts(int32_t index)
{
    if (index < 1 || index > 9 || m_keys == nullptr)
        return false;
    const std::string key = kDefinitionKeys[index - 1];
    for (int32_t i = 0; i < m_keys->get_Count(); ++i)
        if (rt::StringToUtf8(m_keys->get_Item(i)) == key)
            return true;
    return false;
}

// Builds the reward of definition 1 to 9: 1 to 3 random items, 4 and 5 currency, 6 a consumable, 7
// to 9 a part. Definitions 6 to 9 draw at random on each call, so two calls can differ; a slot
// calls this once per setup and keeps the result.
LootWheelReward LootWheelRewardTable::GetDefinition(int32_t index)
{
    if (index < 1 || index > 9)
        rt::RaiseArgumentOutOfRangeException("index", "The loot wheel has reward definitions 1 to 9 only.");
    LootWheelReward reward = LootWheelReward::Empty();
    // The result is ignored on purpose of the flow below: a failed read leaves amount and value at
    // 0, and the kind is still filled in.
    ReadKey(rt::StringNew(kDefinitionKeys[index - 1]), &reward.m_amount, &reward.m_value);
    if (index <= 3)
        reward.m_kind = static_cast<int32_t>(LootWheelRewardKind::RandomItems);
    else if (index <= 5)
        reward.m_kind = static_cast<int32_t>(LootWheelRewardKind::Currency);
    else if (index == 6)
    {
        reward.m_kind = static_cast<int32_t>(LootWheelRewardKind::Consumable);
        // The upper bound is left out, so the index runs from 0 to 3.
        reward.m_subKind = kConsumableSubKinds[IntRange(0, 4)];
    }
    else
    {
        reward.m_kind = static_cast<int32_t>(LootWheelRewardKind::Part);
        // Definitions 7, 8 and 9 stand for tiers 1, 2 and 3. The pool is asked a second time with
        // 0 when the first pick finds nothing, and the part may still be null after that, which
        // the users of m_part check for.
        const int32_t tier = index - 6;
        reward.m_part = CollectibleProgress::PickFromRewardPool(tier, 1);
        if (reward.m_part == nullptr)
            reward.m_part = CollectibleProgress::PickFromRewardPool(tier, 0);
    }
    return reward;
}

// ---------------------------------------------------------------------------------------------------------
// Slots

void LootWheelSlot::Setup(LootWheelRewardTable* table)
{
    // Starts the slot afresh: Given back to 0, rewards and weights built anew. Weights are worked
    // out before collected parts are swapped for currency further down, so the swap changes what
    // is won but not how likely it is.
    Given = 0;
    // Whether each reward's key is one the table counted (a key it left out is never drawn: its weight
    // would stand outside the table's sums).
    bool counted[3] = {false, false, false};
    // Creates the rewards in the listed order, which is also the order in which they are handed
    // out, and notes for each whether the table counted it. The list may hold at most three
    // definitions, the size of counted.
    auto fill = [&](std::initializer_list<int32_t> definitions)
    {
        Rewards = rt::NewArray<LootWheelReward>(static_cast<int32_t>(definitions.size()));
        int32_t i = 0;
        for (int32_t d : definitions)
        {
            counted[i] = table->Counts(d);
            (*Rewards)[i++] = table->GetDefinition(d);
        }
    };
    // Type 0 holds the three parts, and types 1 to 6 hold one reward each. For any other type
    // Rewards is left as it was and counted stays false, so every weight below comes out as 0.
    switch (SlotType)
    {
    case 0: fill({7, 8, 9}); break;
    case 1: fill({4}); break;
    case 2: fill({5}); break;
    case 3: fill({1}); break;
    case 4: fill({2}); break;
    case 5: fill({3}); break;
    case 6: fill({6}); break;
    default: break;
    }
    const int32_t n = RewardCount();
    Weights = rt::NewArray<float>(n);
    for (int32_t i = 0; i < n; ++i)
    {
        // A reward's weight is (total / worth) / inverse sum. With a total of 700 and an inverse
        // sum of 12.25, a worth of 100 gets 7 / 12.25 = 0.571 and a worth of 400 gets 0.143.
        const int64_t worth = (*Rewards)[i].Worth();
        // A reward worth nothing (a missing key) or left out of the table is never drawn.
        (*Weights)[i] = worth > 0 && i < 3 && counted[i] && table->m_inverseWorthSum > 0.0f
                            ? static_cast<float>(static_cast<double>(table->m_totalWorth) /
                                                 static_cast<double>(worth) / table->m_inverseWorthSum)
                            : 0.0f;
    }
    if (Alive(Label) && n > 0)
    {
        rt::Array<TE::TextMesh*>* texts = Label->GetComponentsInChildren<TE::TextMesh>(false);
        for (int32_t i = 0; texts != nullptr && i < texts->Length(); ++i)
            (*texts)[i]->set_text(FormatInt("%d", (*Rewards)[0].m_amount));
    }
    if (SlotType == 0)
        for (int32_t i = 0; i < n; ++i)
        {
            // Taken by reference, so the changes below land in the slot's own array. A part the
            // player already has is turned into currency by its tier.
            LootWheelReward& reward = (*Rewards)[i];
            if (reward.m_part == nullptr || !CollectibleProgress::IsCollected(reward.m_part))
                continue;
            static const char* kTierNames[] = {"Default", "Common", "Rare", "Epic", "Special"};
            const int32_t tier = reward.m_part->m_tier;
            // Stays 0 when the conversion section or the tier's key is missing, or when the tier
            // lies outside 0 to 4, which would also be outside the names array.
            int64_t amount = 0;
            ConfigData* conversion = GameConfiguration::GetSection(RT_STR(LootWheelRewardTable::kPartConversionSection));
            if (conversion != nullptr && tier >= 0 && tier <= 4)
                ParseInt(ValueOf(conversion, rt::StringNew(kTierNames[tier])), &amount);
            // Held to 32 bits before the cast, since the configured text is parsed as a 64-bit
            // number.
            reward.m_amount = static_cast<int32_t>(std::clamp<int64_t>(amount, INT32_MIN, INT32_MAX));
            reward.m_kind = static_cast<int32_t>(LootWheelRewardKind::Currency);
            reward.m_subKind = 0;
            // With the part gone, the reward is handled purely as currency when it is granted.
            reward.m_part = nullptr;
        }
    SetHighlight(false);
}

// Shows the next reward without using it up, so repeated calls give the same one. LogSpinEvent
// depends on this to name the reward that GrantReward takes right after it.
bool LootWheelSlot::TryPeekReward(LootWheelReward* reward)
{
    if (IsExhausted())
    {
        *reward = LootWheelReward::Empty();
        return false;
    }
    *reward = (*Rewards)[Given];
    return true;
}

bool LootWheelSlot::TryTakeReward(LootWheelReward* reward)
{
    if (!TryPeekReward(reward))
        return false;
    // From here on Given is the 1-based number of the reward just taken: after the first take it
    // is 1. PresentReward uses it as the number of the part holder.
    ++Given;
    return true;
}

void LootWheelSlot::SetHighlight(bool on) { SetActive(Highlight, on); }

// ---------------------------------------------------------------------------------------------------------
// Spinner

void LootWheelSpinner::Ctor(TE::Rigidbody* body, TE::Transform* wheel, TE::Transform* pointer,
                            rt::Array<LootWheelSlot*>* slots)
{
    m_body = body;
    m_wheel = wheel;
    m_pointer = pointer;
    m_slots = slots;
}

// Read from the transform, not the body, and answered as 0 when there is no wheel.
float LootWheelSpinner::GetAngle() { return Alive(m_wheel) ? ZAngle(m_wheel->get_rotation()) : 0.0f; }

void LootWheelSpinner::SetAngle(float angle)
{
    // Body and transform are both written. GetAngle reads the transform, and each spin step
    // subtracts from what it returns, so the transform must carry the new angle by the next step.
    if (Alive(m_body))
        m_body->MoveRotation(ZRotation(angle));
    if (Alive(m_wheel))
        m_wheel->set_rotation(ZRotation(angle));
}

// An arc runs upwards from lower to upper and may cross 0. With lower 340 and upper 20, the angles
// 350, 0 and 10 are inside and 180 is not. The bounds themselves are outside, so an angle exactly
// on an edge belongs to no slot.
bool LootWheelSpinner::IsAngleInArc(float upper, float lower, float angle)
{
    if (upper >= lower)
        return angle > lower && angle < upper;
    return (angle >= 0.0f && angle < upper) || (angle > lower && angle < 360.0f);
}

float LootWheelSpinner::FindLowerBound(float angle)
{
    // The first slot whose arc holds the angle answers. An angle on an edge or in a gap between
    // arcs gives 0, the same as a slot whose lower bound is 0.
    for (int32_t i = 0; m_slots != nullptr && i < m_slots->Length(); ++i)
        if (LootWheelSlot* slot = (*m_slots)[i]; slot != nullptr && IsAngleInArc(slot->UpperAngle, slot->LowerAngle, angle))
            return slot->LowerAngle;
    return 0.0f;
}

// May go below 0 for an arc that crosses 0: upper 20 and offset 35 give -15, meaning 345.
// SpinRoutine folds it back into range.
float LootWheelSpinner::ChooseTarget(float upper, float offset) { return upper - offset; }

// The degrees turned while the speed falls from topSpeed by deceleration each step, as the sum of
// an arithmetic series. For 30 and 10 the steps are 30 + 20 + 10 = 60, and 15 * (3 + 1) is 60 too.
// The defaults 30 and 0.15 give 200 steps and 3015 degrees. It is exact when the top speed is a
// whole multiple of the deceleration, and a deceleration of 0 must not reach it.
float LootWheelSpinner::BrakingDistance(float topSpeed, float deceleration)
{
    return topSpeed * 0.5f * (topSpeed / deceleration + 1.0f);
}

// Finds a whole number of equal steps that ends exactly at brakeStart, with a speed between
// topSpeed - deceleration and topSpeed so that the change into braking does not show. From 100 to
// 120 with 30 and 0.15 the distance is 340: 12 steps would need 28.33, too slow. After eleven more
// turns, 4300 degrees in 144 steps is 29.86, which fits.
void LootWheelSpinner::PlanCruise(float current, float brakeStart, float topSpeed, float deceleration,
                                  int32_t* steps, float* speed)
{
    *steps = 0;
    *speed = 0.0f;
    const float lo = topSpeed - deceleration;
    const float hi = topSpeed;
    // A band that holds 0 gives no cruise at all; going on could divide by zero when the top speed
    // is 0.
    if (lo <= 0.0f && hi >= 0.0f)
        return;
    // The wheel turns towards smaller angles, so the way to brakeStart is downwards, through 0 if
    // needed. When both angles are equal this gives a full 360, so the distance is never 0 and
    // there is at least one step.
    float distance = current > brakeStart ? current - brakeStart : 360.0f - (brakeStart - current);
    // Each try adds a full turn; a speed band of at least 0.05 degrees a step is always met within a few
    // hundred turns, and the loop stops there whatever the numbers.
    for (int32_t tries = 0; tries < 100000; ++tries)
    {
        *steps = static_cast<int32_t>(std::ceil(distance / hi));
        *speed = distance / static_cast<float>(*steps);
        if (*speed >= lo && *speed <= hi)
            return;
        distance += 360.0f;
    }
}

// Eases the pointer in and out: 0.25 gives 0.156, 0.5 gives 0.5, and the ends stay at 0 and 1.
float LootWheelSpinner::FlapCurve(float t)
{
    // The curve of two keys (0, 0) and (1, 1) with zero tangents: the cubic Hermite blend.
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

// Picks a random stopping angle inside the slot's arc and starts the movement, then returns at
// once; onDone is called when the wheel has stopped. The slot must not be null, and the caller
// checks get_IsSpinning first, since nothing here refuses a second spin.
void LootWheelSpinner::Spin(LootWheelSlot* slot, GameAction* onDone, float spinUpTime, float topSpeed,
                            float deceleration, float tickAngle)
{
    // An arc that crosses 0 has a negative difference: upper 20 and lower 340 give -320, so a full
    // turn is added for the true width of 40.
    float width = slot->UpperAngle - slot->LowerAngle;
    if (width < 0.0f)
        width += 360.0f;
    // The margin on both sides keeps the wheel from stopping on an edge, where the player could
    // not tell which slot has won.
    const float offset = LootWheelRewardTable::FloatRange(kEdgeMargin, width - kEdgeMargin);
    m_targetAngle = ChooseTarget(slot->UpperAngle, offset);
    CoroutineRunner::get_Instance()->StartCoroutine(SpinRoutine(onDone, spinUpTime, topSpeed, deceleration, tickAngle));
}

rt::Iterator LootWheelSpinner::SpinRoutine(GameAction* onDone, float spinUpTime, float topSpeed,
                                           float deceleration, float tickAngle)
{
    // The wheel moves once per physics step; interpolating the body smooths the frames between
    // steps. It is switched off again when the wheel stops.
    if (Alive(m_body))
        m_body->set_interpolation(TE::RigidbodyInterpolation::Interpolate);
    // A deceleration of 0 would divide by zero in BrakingDistance and leave the braking loop
    // without an end.
    deceleration = std::max(deceleration, kMinDeceleration);
    // Must be set before Ticks and Flap are started, as both leave their loops when they find it
    // false.
    m_isSpinning = true;
    m_spinUpSteps = m_cruiseSteps = m_brakeSteps = 0;
    const float e = BrakingDistance(topSpeed, deceleration);
    // The angle where braking has to begin. Angles fall as the wheel turns, so it lies the braking
    // distance above the target: a target of 345 plus 3015 is 3360, which folds to 120. A negative
    // target is folded up by the line below.
    float g = std::fmod(m_targetAngle + e, 360.0f);
    if (g < 0.0f)
        g += 360.0f;
    CoroutineRunner* runner = CoroutineRunner::get_Instance();
    runner->StartCoroutine(Ticks(tickAngle));
    runner->StartCoroutine(Flap());
    // The three phases one after the other, each turning the wheel once per fixed step. Spin-up: top
    // speed for the spin-up time (no gradual acceleration).
    m_speed = topSpeed;
    // Counts time instead of steps, so its length in degrees depends on the fixed step: at 0.02 s,
    // 0.75 s takes 38 steps of 30 degrees. The angle reached is therefore unknown in advance, and
    // the cruise makes up for it.
    for (float time = spinUpTime; time > 0.0f;)
    {
        co_yield rt::NewObject<TE::WaitForFixedUpdate>();
        SetAngle(GetAngle() - topSpeed);
        ++m_spinUpSteps;
        time -= TE::Time::get_deltaTime();
    }
    // Cruise: a constant speed that arrives exactly at the brake-start angle.
    int32_t steps = 0;
    float speed = 0.0f;
    // Planned only now, from the angle the spin-up really reached; a plan made earlier would miss
    // the brake-start angle.
    PlanCruise(GetAngle(), g, topSpeed, deceleration, &steps, &speed);
    m_speed = speed;
    for (int32_t i = 0; i < steps; ++i)
    {
        co_yield rt::NewObject<TE::WaitForFixedUpdate>();
        SetAngle(GetAngle() - speed);
        ++m_cruiseSteps;
    }
    // Braking from top speed at the brake-start angle: the braking distance brings the wheel to the
    // target.
    for (float v = topSpeed; v > 0.0f;)
    {
        co_yield rt::NewObject<TE::WaitForFixedUpdate>();
        SetAngle(GetAngle() - v);
        ++m_brakeSteps;
        v -= deceleration;
        // Ticks reads this field, so the ticking slows down with the wheel.
        m_speed = v;
    }
    if (Alive(m_body))
        m_body->set_interpolation(TE::RigidbodyInterpolation::None);
    // Cleared before the callback, so that code run from it already finds the spinner free. Ticks
    // and Flap notice it on their next pass.
    m_isSpinning = false;
    if (onDone != nullptr)
        onDone->Invoke();
}

rt::Iterator LootWheelSpinner::Ticks(float tickAngle)
{
    float sum = 0.0f;
    while (m_isSpinning)
    {
        // The speed is in degrees per fixed step and the time in seconds, so tickAngle sets a rate
        // of ticking and not an arc on the wheel. At speed 30 and frames of 0.02 s the sum grows
        // by 0.6 a frame and passes 5 on the ninth.
        sum += m_speed * TE::Time::get_deltaTime();
        if (sum > tickAngle)
        {
            GameData* data = reward_helpers::Data();
            rt::List<TE::GameObject*>* ticks = data != nullptr ? data->m_wheelTickSounds : nullptr;
            // Here the upper bound is the full count, so every sound in the list can come up.
            if (ticks != nullptr && ticks->get_Count() > 0)
                PlayOneShot(ticks->get_Item(LootWheelRewardTable::IntRange(0, ticks->get_Count())));
            // Reset to 0 instead of reduced by tickAngle: a long frame plays one tick and the
            // excess is dropped.
            sum = 0.0f;
        }
        co_yield nullptr;
    }
}

// The flap's pointer at phase t (0 at rest) around its rest angle.
void LootWheelSpinner::PlaceFlap(float restZ, float t)
{
    m_flap = t;
    if (Alive(m_pointer))
        m_pointer->set_rotation(ZRotation(restZ + FlapCurve(t) * kFlapAngle));
}

rt::Iterator LootWheelSpinner::Flap()
{
    // The pointer's angle before the spin is taken as its rest pose, and every later placement is
    // measured from it.
    const float restZ = Alive(m_pointer) ? ZAngle(m_pointer->get_rotation()) : 0.0f;
    float last = GetAngle();
    float edge = FindLowerBound(last);
    float t = 0.0f;
    bool rising = false;
    while (m_isSpinning)
    {
        const float a = GetAngle();
        // Tells whether the wheel crossed the slot edge since the last frame. Normally the angle
        // falls, and the edge must lie between the two readings. If the reading went up, the wheel
        // passed 0: from 10 to 350, edges at 5 or 355 count and one at 180 does not.
        const bool passed = last >= a ? (a < edge && edge < last)
                                      : ((edge >= 0.0f && edge < last) || (a < edge && edge < 360.0f));
        if (passed)
        {
            // The next edge to watch is the lower bound of the slot now reached. It is renewed
            // even when the pointer is not restarted; otherwise later crossings would be measured
            // against an old edge.
            edge = FindLowerBound(a);
            // A pointer already pushed out to this phase or further is left to its movement, so a
            // fast wheel does not hold it out at every edge.
            if (t < kFlapNoRestart)
                rising = true;
        }
        const float step = kFlapRate * TE::Time::get_deltaTime();
        if (rising)
        {
            t += step;
            // Once the phase reaches 1 the pointer falls back at the same rate, until another edge
            // pushes it out.
            rising = t < 1.0f;
        }
        else
            t -= step;
        t = std::clamp(t, 0.0f, 1.0f);
        PlaceFlap(restZ, t);
        last = a;
        co_yield nullptr;
    }
    // The wheel has stopped but the pointer may still be out; it is brought down over the next
    // frames. The max makes the last placement exactly phase 0, which is the rest pose.
    while (t > 0.0f)
    {
        t = std::max(t - kFlapRate * TE::Time::get_deltaTime(), 0.0f);
        PlaceFlap(restZ, t);
        co_yield nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The wheel

void LootWheel::Ctor()
{
    GameBehaviour::Ctor();
    // The spin-up time is in seconds, while top speed and deceleration are in degrees per fixed
    // step. With these values braking alone takes 30 / 0.15 = 200 steps.
    m_spinUpTime = 0.75f;
    m_deceleration = 0.15f;
    m_topSpeed = 30.0f;
    m_tickAngle = 5.0f;
}

void LootWheel::Awake()
{
    m_ready = false;
    // The wheel's own transform comes first, the body's is the fallback. With neither, the spinner
    // reads angle 0 and turns nothing.
    TE::Transform* wheel = Alive(m_wheelTransform) ? m_wheelTransform
                           : Alive(m_wheelBody)    ? m_wheelBody->get_transform()
                                                   : nullptr;
    m_spinner = rt::NewObject<LootWheelSpinner>(m_wheelBody, wheel, m_pointer, m_slots);
    // May already be loaded when this returns, if the configuration was there before the wheel.
    m_rewardTable = rt::NewObject<LootWheelRewardTable>();
    auto holderSkeleton = [](TE::Transform* holder) -> SkeletonAnimation*
    { return Alive(holder) ? reward_helpers::FirstInChildren<SkeletonAnimation>(holder->get_gameObject(), true) : nullptr; };
    m_holderSkeleton3 = holderSkeleton(m_partHolder3);
    m_holderSkeleton2 = holderSkeleton(m_partHolder2);
    m_holderSkeleton1 = holderSkeleton(m_partHolder1);
}

void LootWheel::OnDestroy()
{
    // Both events can outlive or outlast a pending setup, so the handlers are removed here whether
    // or not they were ever called. The shown mark is cleared last, as the flag behind it is
    // static and would otherwise stay set.
    auto* handler = rt::NewDelegate<SkeletonTrackHandler, &LootWheel::OnHolderAnimationComplete>(this);
    for (SkeletonAnimation* s : {m_holderSkeleton3, m_holderSkeleton2, m_holderSkeleton1})
        if (Alive(s))
            s->remove_Complete(handler);
    if (m_rewardTable != nullptr)
        m_rewardTable->remove_Loaded(rt::NewDelegate<GameAction, &LootWheel::OnTableLoaded>(this));
    MarkShown(false);
}

void LootWheel::Show()
{
    // No spin is accepted until Setup has run again, also when the wheel was shown before.
    m_ready = false;
    MarkShown(true);
    if (m_rewardTable->get_IsLoaded())
        Setup();
    else if (!m_setupPending)
    {
        // Remembers that the handler is attached, so showing the wheel again before the table
        // arrives does not run Setup twice.
        m_setupPending = true;
        m_rewardTable->add_Loaded(rt::NewDelegate<GameAction, &LootWheel::OnTableLoaded>(this));
    }
}

void LootWheel::OnTableLoaded()
{
    // Detached first, so this wheel's setup runs once per wait.
    m_rewardTable->remove_Loaded(rt::NewDelegate<GameAction, &LootWheel::OnTableLoaded>(this));
    m_setupPending = false;
    Setup();
}

void LootWheel::Setup()
{
    rt::Frame frame;
    for (int32_t i = 0; m_slots != nullptr && i < m_slots->Length(); ++i)
    {
        LootWheelSlot* slot = (*m_slots)[i];
        if (slot == nullptr)
            continue;
        slot->Setup(m_rewardTable);
        if (slot->SlotType != 0)
            continue;
        // Models and anchors are in the same order as the slot's rewards: index 0 is reward 1,
        // shown at anchor 1. The models are held as pointers to the fields so that the loop can
        // replace them.
        TE::GameObject** models[3] = {&m_partModel1, &m_partModel2, &m_partModel3};
        TE::Transform* anchors[3] = {m_partAnchor1, m_partAnchor2, m_partAnchor3};
        for (int32_t k = 0; k < 3; ++k)
        {
            // Setup runs at every showing, so models left from the last one are destroyed before
            // new ones are made.
            if (Alive(*models[k]))
                TE::Object::Destroy((*models[k])->get_gameObject());
            *models[k] = nullptr;
            if (slot->RewardCount() > k && Alive(anchors[k]))
                *models[k] = CreateRewardModel(anchors[k], (*slot->Rewards)[k]);
        }
    }
    // Unlike the rest of Setup this happens once per wheel; adding the handler at each showing
    // would call it several times per animation.
    if (!m_holderHandlersAdded)
    {
        m_holderHandlersAdded = true;
        auto* handler = rt::NewDelegate<SkeletonTrackHandler, &LootWheel::OnHolderAnimationComplete>(this);
        for (SkeletonAnimation* s : {m_holderSkeleton3, m_holderSkeleton2, m_holderSkeleton1})
            if (Alive(s))
                s->add_Complete(handler);
    }
    for (int32_t number = 3; number >= 1; --number)
    {
        HighlightHolder(number, false, nullptr);
        ShowHolderMarker(number, false);
    }
    // The count is reset before price and spin kind are shown, because ShowSpinKind reads it.
    // Price 0 makes the first spin free.
    m_spinCount = 0;
    m_price = GetSpinPrice(0);
    ShowPrice();
    ShowSpinKind();
    if (Alive(m_dialog))
    {
        m_dialog->HideCloseButtons(true);
        m_dialog->SetSpinEnabled(true);
    }
    // Last, so that Spin cannot act on slots or a price still being set up.
    m_ready = true;
}

bool LootWheel::IsVariantBuild() { return reward_helpers::IsVariantBuild(); }

// The price of a spin after n finished ones; the first, n = 0, is free. It rises in a straight
// line with n and reaches F * A when n is half of N. With A = 200, R = 0.5, F = 1 and N = 9, n = 1
// gives 22.2 + 100 = 122.2, rounded to 120, and n = 5 gives 211.1, rounded to 210.
int32_t LootWheel::GetSpinPrice(int32_t n)
{
    if (n < 1 || IsVariantBuild())
        return 0;
    const float N = static_cast<float>(get_TotalRewards());
    const float A = m_rewardTable->m_averageWorth;
    const float R = m_rewardTable->m_priceRatio;
    const float F = m_rewardTable->m_priceFactor;
    if (N <= 0.0f)
        return 0;
    const float x = F * (static_cast<float>(n) * (2.0f * A * R / N) + A * (1.0f - R));
    const float tens = RoundHalfEven(x / 10.0f);
    // 2147483520 is the largest float below 2^31. At or past it, or for a value that is not
    // finite, the price becomes the largest int instead of an undefined conversion.
    if (!std::isfinite(tens) || tens * 10.0f >= 2147483520.0f)
        return INT32_MAX;
    return static_cast<int32_t>(tens) * 10;
}

void LootWheel::ShowPrice()
{
    if (!Alive(m_dialog))
        return;
    if (m_price > 0)
        m_dialog->SetPriceText(FormatInt(kPriceFormat, m_price));
    else
    {
        // The free text replaces the number, so the dialog's materials are restored before it is
        // set and its texts refreshed after it.
        m_dialog->RestoreMaterials();
        m_dialog->SetPriceText(RT_STR(kFreeSpinText));
        m_dialog->RefreshTexts();
    }
}

void LootWheel::ShowSpinKind()
{
    SetActive(m_freeSpinObject, m_spinCount <= 0);
    SetActive(m_paidSpinObject, m_spinCount > 0);
}

// Counts every reward the slots were set up with, given or not. It does not shrink during play, so
// the price slope and the spin limit in OfferNextSpin stay steady; get_RemainingRewards gives what
// is left.
int32_t LootWheel::get_TotalRewards()
{
    int32_t total = 0;
    for (int32_t i = 0; m_slots != nullptr && i < m_slots->Length(); ++i)
        if ((*m_slots)[i] != nullptr)
            total += (*m_slots)[i]->RewardCount();
    return total;
}

int32_t LootWheel::get_RemainingRewards()
{
    int32_t total = 0;
    for (int32_t i = 0; m_slots != nullptr && i < m_slots->Length(); ++i)
        if ((*m_slots)[i] != nullptr)
            total += (*m_slots)[i]->Remaining();
    return total;
}

namespace loot_wheel_draw
{
// Each slot's weight, and the running sum of the weights of the slots with something left, into the two
// arrays; answers the sum of all weights. Kept apart so both sums stay in registers across the loop.
[[gnu::always_inline]] inline float SumSlots(LootWheelSlot** slots, int32_t count, float* weights,
                                             float* running)
{
    float total = 0.0f;
    float qualified = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        // An empty array entry weighs 0, so it keeps its index but cannot be drawn.
        const float w = slots[i] != nullptr ? slots[i]->GetWeight() : 0.0f;
        weights[i] = w;
        total += w;
        // Only a slot with something left qualifies: a draw of 0 never lands on an exhausted slot.
        qualified += w > 0.0f ? w : 0.0f;
        // Weights of 0.5, 0 and 0.3 give running sums of 0.5, 0.5 and 0.8. The second slot repeats
        // its neighbour's sum, and Draw passes over it by its weight.
        running[i] = qualified;
    }
    return total;
}
} // namespace loot_wheel_draw

namespace loot_wheel_draw
{
// The draws from `start` to 10 over the slots' weights (the two arrays hold `count` floats each).
[[gnu::always_inline]] inline LootWheelSlot* Draw(LootWheelSlot** slots, int32_t count, int32_t start, float* weights,
                                                  float* running)
{
    // A draw that hits no slot is repeated, with the last at start = 10: starting from 0 allows
    // eleven, and a start above 10 allows none and gives null.
    for (; start <= 10; ++start)
    {
        const float total = SumSlots(slots, count, weights, running);
        // Written as a negation so that a total that is not a number also ends here. Null means
        // that nothing can be won, which Spin answers by opening the shop.
        if (!(total > 0.0f))
            return nullptr;
        const float threshold = total * LootWheelRewardTable::RandomValue();
        // The first slot whose running sum reaches the threshold wins, so each slot owns a stretch
        // as long as its weight. With weights 0.5, 0 and 0.3, a random value of 0.75 gives 0.6,
        // which lands on the third.
        for (int32_t i = 0; i < count; ++i)
            if (weights[i] > 0.0f && threshold <= running[i])
                return slots[i];
    }
    return nullptr;
}
} // namespace loot_wheel_draw

LootWheelSlot* LootWheel::ChooseReward(int32_t start)
{
    const int32_t count = m_slots != nullptr ? m_slots->Length() : 0;
    LootWheelSlot** slots = count > 0 ? m_slots->Data() : nullptr;
    // Each slot's weight once a draw: on the stack for a wheel's handful of slots, on the heap for more.
    constexpr int32_t kInline = 16;
    if (count <= kInline)
    {
        // Left uninitialised: SumSlots writes the first count entries before anything reads them.
        float weights[kInline];
        float running[kInline];
        return loot_wheel_draw::Draw(slots, count, start, weights, running);
    }
    // One block for both arrays: the weights in the first half, the running sums in the second.
    std::vector<float> heap(2 * static_cast<size_t>(count));
    return loot_wheel_draw::Draw(slots, count, start, heap.data(), heap.data() + count);
}

// Starts a spin, or opens the shop if there is nothing to win or too little balance. The steps
// depend on their order: draw, charge, log, grant, turn.
void LootWheel::Spin()
{
    if (!m_ready || m_spinner->get_IsSpinning())
        return;
    LootWheelSlot* slot = ChooseReward(0);
    // The slot is tested first, so the balance is not touched when nothing is left to win.
    if (slot != nullptr && GameProgress::TrySpendBalance(m_price))
    {
        if (m_price > 0)
            if (GameData* data = reward_helpers::Data())
                data->PlayPurchaseSound();
        if (Alive(m_dialog))
        {
            // Spinning and closing stay blocked while the wheel turns and the reward is shown;
            // OfferNextSpin opens them again.
            m_dialog->SetSpinEnabled(false);
            m_dialog->SetCloseEnabled(false);
        }
        // Must come before the grant: it looks at the slot's next reward, and after GrantReward
        // that would be the following one or none.
        LogSpinEvent(slot, m_price);
        // The reward is granted with the charge, before the wheel turns: a game ended mid-spin keeps both.
        LootWheelReward reward;
        GrantReward(slot, &reward);
        auto* done = rt::NewObject<SpinDone>();
        done->m_wheel = this;
        // The callback gets the reward as it was granted, as asking the slot again later would
        // give a different one.
        done->m_slot = slot;
        done->m_amount = reward.m_amount;
        done->m_kind = reward.m_kind;
        m_spinner->Spin(slot, rt::NewDelegate<GameAction, &SpinDone::Run>(done), m_spinUpTime, m_topSpeed,
                        m_deceleration, m_tickAngle);
        return;
    }
    // No slot left, or the balance is short: the shop, and the wheel's dialog back when it is done.
    TE::GameObject* dialog = Alive(m_dialog) ? m_dialog->get_gameObject() : nullptr;
    auto* back = rt::NewObject<ReactivateAction>();
    back->m_dialog = dialog;
    ScreenHost::ForwardToPanel(rt::NewDelegate<GameAction, &ReactivateAction::Run>(back), RT_STR(kShopPanelKey));
    SetActive(dialog, false);
}

void LootWheel::OnSpinFinished(LootWheelSlot* slot, int32_t amount, int32_t kind)
{
    // Counted at the end of the turn, so during a spin m_spinCount is still the number of spins
    // before it; the logged event shows that number.
    ++m_spinCount;
    // Kind and amount are both 0 for the empty reward that GrantReward leaves when the slot had
    // nothing to take.
    if (kind != 0 || amount != 0)
        PresentReward(slot, amount, kind);
}

// Grants and presents a slot's next reward without a draw, a charge or a turn of the wheel, and
// leaves m_spinCount alone.
void LootWheel::GiveReward(LootWheelSlot* slot)
{
    LootWheelReward reward;
    if (GrantReward(slot, &reward))
        PresentReward(slot, reward.m_amount, reward.m_kind);
}

// Takes the slot's next reward and books it in the player's progress, without showing anything.
// The output is written in every case, as the empty reward when the slot is exhausted, so the
// caller can read it without checking the result.
bool LootWheel::GrantReward(LootWheelSlot* slot, LootWheelReward* out)
{
    LootWheelReward reward;
    *out = LootWheelReward::Empty();
    if (!slot->TryTakeReward(&reward))
        return false;
    *out = reward;
    switch (static_cast<LootWheelRewardKind>(reward.m_kind))
    {
    case LootWheelRewardKind::RandomItems:
    {
        GameData* data = reward_helpers::Data();
        rt::List<TE::GameObject*>* items = data != nullptr ? data->m_rewardItems : nullptr;
        // Each unit is a separate draw, so the same item can come up more than once. With no items
        // configured nothing is added, though the reward still counts as taken.
        for (int32_t i = 0; i < reward.m_amount && items != nullptr && items->get_Count() > 0; ++i)
        {
            // The random range leaves out its upper bound: the list's last entry is never drawn.
            TE::GameObject* item = items->get_Item(LootWheelRewardTable::IntRange(0, items->get_Count() - 1));
            if (Alive(item))
                GameProgress::AddItemCount(item->get_name(), 1);
        }
        break;
    }
    case LootWheelRewardKind::Currency: GameProgress::AddRewardCurrency(reward.m_amount); break;
    case LootWheelRewardKind::Consumable:
        // The sub-kind picks the counter, and that counter goes up by 1 whatever the reward's
        // amount says.
        switch (reward.m_subKind)
        {
        case 1: GameProgress::AddToCounterC(1); break;
        case 2: GameProgress::AddToCounterB(1); break;
        case 3: GameProgress::AddToCounterD(1); break;
        case 4: GameProgress::AddToCounterA(1); break;
        case 5: GameProgress::AddToCounterE(1); break;
        default: break;
        }
        break;
    case LootWheelRewardKind::Part:
        // The part can be null when neither pick from the pool found one; then nothing is
        // unlocked.
        if (reward.m_part != nullptr)
            CollectibleProgress::Unlock(reward.m_part, RT_STR(kPartUnlockSource));
        break;
    default: break;
    }
    return true;
}

// Shows a reward that has already been granted, so calling it changes no balance. Slots with a
// single reward go straight to the reveal; the part slot first lights its holder, and the reveal
// follows from that callback.
void LootWheel::PresentReward(LootWheelSlot* slot, int32_t amount, int32_t kind)
{
    if (slot->SlotType != 0)
    {
        auto* celebrate = rt::NewObject<CelebrateAction>();
        celebrate->m_wheel = this;
        celebrate->m_slot = slot;
        ShowRewardReveal(slot, amount, kind, rt::NewDelegate<GameAction, &CelebrateAction::Run>(celebrate));
    }
    else
    {
        auto* reveal = rt::NewObject<HolderRevealAction>();
        reveal->m_wheel = this;
        reveal->m_slot = slot;
        // The reward has been taken by now, so Given is the number of this part: the first part
        // won lights holder 1.
        reveal->m_number = slot->Given;
        reveal->m_amount = amount;
        reveal->m_kind = kind;
        HighlightHolder(slot->Given, true, rt::NewDelegate<GameAction, &HolderRevealAction::Run>(reveal));
    }
}

void LootWheel::OfferNextSpin()
{
    // Closing is allowed again even when no spin is left, before the limit is checked.
    if (Alive(m_dialog))
        m_dialog->SetCloseEnabled(true);
    // One spin per reward in the normal build, or the configured maximum in the variant build.
    // With nine rewards, the ninth finished spin is the last.
    const int32_t limit = IsVariantBuild() ? m_maxSpins : get_TotalRewards();
    if (m_spinCount >= limit)
        return;
    if (Alive(m_dialog))
        m_dialog->SetSpinEnabled(true);
    // After the first spin the count is 1, so this is where the first paid price appears. It must
    // be set before ShowPrice and before the player can spin again, as Spin charges m_price.
    m_price = GetSpinPrice(m_spinCount);
    ShowPrice();
    ShowSpinKind();
}

void LootWheel::LogSpinEvent(LootWheelSlot* slot, int32_t price)
{
    LootWheelReward next;
    // Nothing is built when analytics are off or the slot has no next reward.
    if (!AnalyticsOn() || !slot->TryPeekReward(&next))
        return;
    // Indexed by the reward's kind, so the order must follow the LootWheelRewardKind values. A
    // kind outside 0 to 4 is logged as "None".
    static const char* kKindNames[] = {"None", "RandomItems", "Currency", "Consumable", "Part"};
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(RT_STR(kSpinEventKeys[0]), FormatInt("%d", LevelProgress::CurrentLevelNumber()));
    parameters->set_Item(RT_STR(kSpinEventKeys[1]), FormatInt("%d", m_spinCount));
    parameters->set_Item(RT_STR(kSpinEventKeys[2]), FormatInt("%d", price));
    parameters->set_Item(RT_STR(kSpinEventKeys[3]),
                         rt::StringNew(next.m_kind >= 0 && next.m_kind <= 4 ? kKindNames[next.m_kind] : "None"));
    parameters->set_Item(RT_STR(kSpinEventKeys[4]), FormatInt("%d", next.m_amount));
    AnalyticsEvents::LogEvent(RT_STR(kSpinEvent), parameters);
}

void LootWheel::OnHolderAnimationComplete(int32_t, rt::String*)
{
    // The callback is taken out of the field before it runs, so it can set a new one without
    // losing it, and further completions of the animation do nothing.
    GameAction* pending = m_pendingHolderCallback;
    m_pendingHolderCallback = nullptr;
    if (pending != nullptr)
        pending->Invoke();
}

// ---------------------------------------------------------------------------------------------------------
// Registration

void LootWheel::RegisterClass(rt::Image* image)
{
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    // Runtime state is marked as not serialized, which keeps it apart from the public fields that
    // describe the wheel's layout and tuning.
    constexpr uint32_t Priv = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<LootWheelRewardKind>(image, game::kGameNamespace, "LootWheelRewardKind", rt::TypeAttr::Public)
        .value("None", LootWheelRewardKind::None)
        .value("RandomItems", LootWheelRewardKind::RandomItems)
        .value("Currency", LootWheelRewardKind::Currency)
        .value("Consumable", LootWheelRewardKind::Consumable)
        .value("Part", LootWheelRewardKind::Part);
    rt::ClassBuilder<LootWheelReward>(image, game::kGameNamespace, "LootWheelReward", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(LootWheelReward, m_amount, Pub)
        .TORVO_RT_FIELD(LootWheelReward, m_value, Pub)
        .TORVO_RT_FIELD(LootWheelReward, m_kind, Pub)
        .TORVO_RT_FIELD(LootWheelReward, m_subKind, Pub)
        .TORVO_RT_FIELD(LootWheelReward, m_part, Pub);
    using T = LootWheelRewardTable;
    rt::ClassBuilder<T>(image, game::kGameNamespace, "LootWheelRewardTable", rt::TypeAttr::Public)
        .field("IsLoaded", &T::m_isLoaded, Priv)
        .field("TotalWorth", &T::m_totalWorth, Priv)
        .field("InverseWorthSum", &T::m_inverseWorthSum, Priv)
        .field("AverageWorth", &T::m_averageWorth, Priv)
        .field("PriceRatio", &T::m_priceRatio, Priv)
        .field("PriceFactor", &T::m_priceFactor, Priv)
        .TORVO_RT_FIELD(T, m_amounts, Priv)
        .TORVO_RT_FIELD(T, m_values, Priv)
        .TORVO_RT_FIELD(T, m_keys, Priv)
        .TORVO_RT_FIELD(T, m_loaded, Priv)
        .TORVO_RT_FIELD(T, m_onConfigurationLoaded, Priv)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Load)
        .TORVO_RT_METHOD(T, OnConfigurationLoaded)
        .TORVO_RT_METHOD(T, GetDefinition)
        .TORVO_RT_METHOD(T, get_IsLoaded)
        .TORVO_RT_METHOD(T, add_Loaded)
        .TORVO_RT_METHOD(T, remove_Loaded)
        .TORVO_RT_METHOD(T, SectionFromText, S);
    using L = LootWheelSlot;
    // The slot type is serializable because the wheel holds its slots in a public field.
    rt::ClassBuilder<L>(image, game::kGameNamespace, "LootWheelSlot",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, UpperAngle, Pub)
        .TORVO_RT_FIELD(L, LowerAngle, Pub)
        .TORVO_RT_FIELD(L, SlotType, Pub)
        .TORVO_RT_FIELD(L, Label, Pub)
        .TORVO_RT_FIELD(L, Highlight, Pub)
        .TORVO_RT_FIELD(L, Icon, Pub)
        .TORVO_RT_FIELD(L, Rewards, Pub)
        .TORVO_RT_FIELD(L, Weights, Pub)
        .TORVO_RT_FIELD(L, Given, Pub)
        .TORVO_RT_FIELD(L, m_sumGiven, Priv)
        .TORVO_RT_FIELD(L, m_sumRewards, Priv)
        .TORVO_RT_FIELD(L, m_sumWeights, Priv)
        .TORVO_RT_FIELD(L, m_sum, Priv)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, GetWeight)
        .TORVO_RT_METHOD(L, Setup)
        .TORVO_RT_METHOD(L, TryTakeReward)
        .TORVO_RT_METHOD(L, TryPeekReward)
        .TORVO_RT_METHOD(L, SetHighlight);
    using P = LootWheelSpinner;
    rt::ClassBuilder<P>(image, game::kGameNamespace, "LootWheelSpinner", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(P, m_body, Priv)
        .TORVO_RT_FIELD(P, m_wheel, Priv)
        .TORVO_RT_FIELD(P, m_pointer, Priv)
        .TORVO_RT_FIELD(P, m_slots, Priv)
        .field("IsSpinning", &P::m_isSpinning, Priv)
        .field("Speed", &P::m_speed, Priv)
        .TORVO_RT_FIELD(P, m_targetAngle, Priv)
        .TORVO_RT_FIELD(P, m_spinUpSteps, Priv)
        .TORVO_RT_FIELD(P, m_cruiseSteps, Priv)
        .TORVO_RT_FIELD(P, m_brakeSteps, Priv)
        .TORVO_RT_FIELD(P, m_flap, Priv)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Spin)
        .TORVO_RT_METHOD(P, get_IsSpinning)
        .TORVO_RT_METHOD(P, GetAngle)
        .TORVO_RT_METHOD(P, SetAngle)
        .TORVO_RT_METHOD(P, FindLowerBound)
        .TORVO_RT_METHOD(P, IsAngleInArc, S);
    using W = LootWheel;
    rt::ClassBuilder<W, GameBehaviour>(image, game::kGameNamespace, "LootWheel", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(W, m_pointer, Pub)
        .TORVO_RT_FIELD(W, m_wheelBody, Pub)
        .TORVO_RT_FIELD(W, m_wheelTransform, Pub)
        .TORVO_RT_FIELD(W, m_slots, Pub)
        .TORVO_RT_FIELD(W, m_rewardReveal, Pub)
        .TORVO_RT_FIELD(W, m_mascot, Pub)
        .TORVO_RT_FIELD(W, m_holderAnimation, Pub)
        .TORVO_RT_FIELD(W, m_celebrateAnimation, Pub)
        .TORVO_RT_FIELD(W, m_partAnchor3, Pub)
        .TORVO_RT_FIELD(W, m_partAnchor2, Pub)
        .TORVO_RT_FIELD(W, m_partAnchor1, Pub)
        .TORVO_RT_FIELD(W, m_partHolder3, Pub)
        .TORVO_RT_FIELD(W, m_partHolder2, Pub)
        .TORVO_RT_FIELD(W, m_partHolder1, Pub)
        .TORVO_RT_FIELD(W, m_dialog, Pub)
        .TORVO_RT_FIELD(W, m_freeSpinObject, Pub)
        .TORVO_RT_FIELD(W, m_paidSpinObject, Pub)
        .TORVO_RT_FIELD(W, m_currencyModelPrefab, Pub)
        .TORVO_RT_FIELD(W, m_amountLabelPrefab, Pub)
        .TORVO_RT_FIELD(W, m_spinUpTime, Pub)
        .TORVO_RT_FIELD(W, m_deceleration, Pub)
        .TORVO_RT_FIELD(W, m_topSpeed, Pub)
        .TORVO_RT_FIELD(W, m_tickAngle, Pub)
        .TORVO_RT_FIELD(W, m_maxSpins, Pub)
        .TORVO_RT_FIELD(W, m_spinner, Priv)
        .TORVO_RT_FIELD(W, m_rewardTable, Priv)
        .TORVO_RT_FIELD(W, m_ready, Priv)
        .TORVO_RT_FIELD(W, m_holderHandlersAdded, Priv)
        .TORVO_RT_FIELD(W, m_partModel3, Priv)
        .TORVO_RT_FIELD(W, m_partModel2, Priv)
        .TORVO_RT_FIELD(W, m_partModel1, Priv)
        .TORVO_RT_FIELD(W, m_spinCount, Priv)
        .TORVO_RT_FIELD(W, m_price, Priv)
        .TORVO_RT_FIELD(W, m_pendingHolderCallback, Priv)
        .TORVO_RT_FIELD(W, m_holderSkeleton3, Priv)
        .TORVO_RT_FIELD(W, m_holderSkeleton2, Priv)
        .TORVO_RT_FIELD(W, m_holderSkeleton1, Priv)
        .TORVO_RT_FIELD(W, m_setupPending, Priv)
        .TORVO_RT_STATIC_FIELD(W, s_isShown, rt::FieldAttr::Private)
        .constructor<&W::Ctor>()
        .TORVO_RT_METHOD(W, Awake)
        .TORVO_RT_METHOD(W, OnDestroy)
        .TORVO_RT_METHOD(W, Show)
        .TORVO_RT_METHOD(W, Setup)
        .TORVO_RT_METHOD(W, OnTableLoaded)
        .TORVO_RT_METHOD(W, Spin)
        .TORVO_RT_METHOD(W, OnSpinFinished)
        .TORVO_RT_METHOD(W, GiveReward)
        .TORVO_RT_METHOD(W, PresentReward)
        .TORVO_RT_METHOD(W, OfferNextSpin)
        .TORVO_RT_METHOD(W, GetSpinPrice)
        .TORVO_RT_METHOD(W, ChooseReward)
        .TORVO_RT_METHOD(W, get_IsReady)
        .TORVO_RT_METHOD(W, get_HasSpun)
        .TORVO_RT_METHOD(W, get_TotalRewards)
        .TORVO_RT_METHOD(W, get_RemainingRewards)
        .TORVO_RT_METHOD(W, HighlightHolder)
        .TORVO_RT_METHOD(W, ShowHolderMarker)
        .TORVO_RT_METHOD(W, ShowRewardReveal)
        .TORVO_RT_METHOD(W, OnHolderAnimationComplete)
        .TORVO_RT_METHOD(W, get_IsShown, S);
    // The small callback objects are registered as well, as they are created with rt::NewObject
    // and bound into delegates like the other runtime classes.
    rt::ClassBuilder<SpinDone>(image, game::kGameNamespace, "LootWheelSpinDone", 0)
        .TORVO_RT_FIELD(SpinDone, m_wheel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(SpinDone, m_slot, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(SpinDone, m_amount, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(SpinDone, m_kind, rt::FieldAttr::Public)
        .constructor<&SpinDone::Ctor>()
        .TORVO_RT_METHOD(SpinDone, Run);
    rt::ClassBuilder<CelebrateAction>(image, game::kGameNamespace, "LootWheelCelebrateAction", 0)
        .TORVO_RT_FIELD(CelebrateAction, m_wheel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(CelebrateAction, m_slot, rt::FieldAttr::Public)
        .constructor<&CelebrateAction::Ctor>()
        .TORVO_RT_METHOD(CelebrateAction, Run)
        .TORVO_RT_METHOD(CelebrateAction, Highlight);
    rt::ClassBuilder<HolderRevealAction>(image, game::kGameNamespace, "LootWheelHolderRevealAction",
                                         0)
        .TORVO_RT_FIELD(HolderRevealAction, m_wheel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(HolderRevealAction, m_slot, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(HolderRevealAction, m_number, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(HolderRevealAction, m_amount, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(HolderRevealAction, m_kind, rt::FieldAttr::Public)
        .constructor<&HolderRevealAction::Ctor>()
        .TORVO_RT_METHOD(HolderRevealAction, Run)
        .TORVO_RT_METHOD(HolderRevealAction, Marker);
    rt::ClassBuilder<ReactivateAction>(image, game::kGameNamespace, "LootWheelReactivateAction", 0)
        .TORVO_RT_FIELD(ReactivateAction, m_dialog, rt::FieldAttr::Public)
        .constructor<&ReactivateAction::Ctor>()
        .TORVO_RT_METHOD(ReactivateAction, Run);
}
