// The developer overlay's drawing pass: styles on the first pass, a scrolling grid of buttons, the
// version label and the close button. Each button runs its testing action in the pass that reports its
// press; labels read the stores in every pass. Actions whose services this build does not have (the
// content version tracker, the linked service) log one line naming the button and change nothing.
#include "game/map/DebugOverlay.h"
#include "game/map/VariantConfig.h"
#include "game/ui/LevelResult.h"
#include "game/ui/menus/LevelPackData.h"

#include <cstdio>
#include <functional>
#include <string>

#include "engine/imgui/script/GUIAutoLayout.h"
#include "engine/imgui/script/GUILayoutItems.h"
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Random.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/GameProgress.h"
#include "game/core/ProgressKeys.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/OnlineServicesManager.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/liveops/VideoRewardTimer.h"
#include "game/render/level/LevelReference.h"
#include "game/ui/GameData.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/lib/Time.h"

namespace TE = TorvoEngine;

namespace debug_overlay
{
// The store that the helpers below pass on each call, so a key written by one of them is found
// again by the others.
constexpr int32_t L = GameProgress::kLocal;
rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}
int32_t GetI(const char* key, int32_t fallback)
{
    return GameProgress::GetInt(S(key), fallback, L, nullptr);
}
void SetI(const char* key, int32_t value)
{
    GameProgress::SetInt(S(key), value, L);
}
bool GetB(const char* key, bool fallback)
{
    return GameProgress::GetBool(S(key), fallback, L, nullptr);
}
void SetB(const char* key, bool value)
{
    GameProgress::SetBool(S(key), value, L);
}
bool Has(const char* key)
{
    return GameProgress::HasKey(S(key), L, nullptr);
}
void Delete(const char* key)
{
    GameProgress::DeleteKey(S(key), L);
}
// A button whose service this build lacks: one log line, nothing changed.
void Unavailable(const char* label)
{
    TE::Debug::Log(S(std::string("Debug overlay: ") + label + ": not available in this build"));
}
// Every level list of the game data: the episodes' level lists.
void ForEachLevelList(const std::function<void(rt::List<LevelReference*>*)>& visit)
{
    // Visitors get a list that is not null: missing episodes and episodes without levels are
    // passed over here. The list may still be empty, so visitors must cope with a count of 0.
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    rt::List<EpisodeRecord*>* episodes = TE::Deref(data)->get_Episodes();
    for (int32_t e = 0; episodes != nullptr && e < episodes->get_Count(); ++e)
        if (EpisodeRecord* episode = episodes->get_Item(e); TE::Object::op_Implicit(episode) && episode->get_Levels())
            visit(episode->get_Levels());
}
// Every pack of the game data's level table (the list of every pack), in its order.
void ForEachPack(const std::function<void(LevelPackEntry*)>& visit)
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    LevelTable* table = TE::Deref(data)->m_levelTable;
    // A missing level table counts as no packs, and null entries are passed over below, so
    // visitors can use their pack without checking it.
    rt::List<LevelPackEntry*>* packs = TE::Object::op_Implicit(table) ? table->get_Levels() : nullptr;
    for (int32_t i = 0; packs != nullptr && i < packs->get_Count(); ++i)
        if (LevelPackEntry* pack = packs->get_Item(i); pack != nullptr)
            visit(pack);
}
std::string TierName(int32_t tier)
{
    static constexpr const char* kNames[7] = {"None", "Bronze", "Silver", "Gold", "Platinum", "Diamond", "Champion"};
    // A tier outside 0 to 6 is shown as its number, so a stored 7 reads "7" instead of indexing
    // past the names.
    return tier >= 0 && tier < 7 ? kNames[tier] : std::to_string(tier);
}
} // namespace debug_overlay

using namespace debug_overlay;

void DebugOverlay::SetLevelStars(LevelReference* entry, int32_t stars)
{
    LevelResult::StoreResult(TE::Deref(entry)->get_LevelName(), stars);
}

// Has to run in each pass before the first AddButton. The count is what tells AddButton to open
// the first row; left over from the pass before, it would place buttons without an opened row.
void DebugOverlay::ResetButtonCount()
{
    m_buttonCount = 0;
}

void DebugOverlay::EndRow()
{
    TE::GUIAutoLayout::EndRow();
}

bool DebugOverlay::AddButton(const std::string& label, const std::function<void()>& action)
{
    // With 4 columns, button 0 opens the first row, and buttons 4 and 8 each close a full row and
    // open the next. The last row stays open, because no later button closes it; OnGUI does that
    // after the grid.
    const int32_t step = RowStepBefore(m_buttonCount, m_columns);
    if (step == 2)
        EndRow();
    if (step != 0)
        TE::GUIAutoLayout::BeginRow(rt::NewArray<TE::GUILayoutHint*>(0));
    auto* hints = rt::NewArray<TE::GUILayoutHint*>(2);
    (*hints)[0] = TE::GUIAutoLayout::WidthFixedHint(m_buttonWidth);
    (*hints)[1] = TE::GUIAutoLayout::HeightFixedHint(m_buttonHeight);
    const bool pressed = TE::GUIAutoLayout::Button(S(label), hints);
    ++m_buttonCount;
    // The action runs before this call returns, so the lambdas passed in and what they capture
    // need to live only for the call. A null action makes a plain label: a press is neither logged
    // nor acted on.
    if (pressed && action)
    {
        TE::Debug::Log(S("Debug overlay: " + label));
        action();
    }
    return pressed;
}

void DebugOverlay::SetUpStyles()
{
    auto* skin = TE::GUI::get_skin();
    m_skin = skin;
    const float dpi = TE::Screen::get_dpi();
    // The font grows with the screen's density: 160 dpi gives 16 + 2 = 18, and 96 dpi gives 11.6,
    // floored to 11. At 1 dpi or less, where the reading is no use, the size is 15.
    const float f = dpi > 1.0f ? dpi * 0.1f + 2.0f : 15.0f;
    const int32_t size = TE::Mathf::FloorToInt(f);
    TE::Deref(skin)->get_labelStyle()->set_fontSize(size);
    skin->get_buttonStyle()->set_fontSize(size);
    // Lets long labels, such as the one with the test device's name, break over several lines
    // inside the fixed button width.
    skin->get_buttonStyle()->set_wordWrap(true);
    // A twentieth of the screen's width, 54 pixels on a screen 1080 wide. The bar and its thumb
    // take the same width so that they line up.
    const float width = static_cast<float>(TE::Screen::get_width()) * 0.05f;
    skin->get_verticalScrollBarStyle()->set_fixedWidth(width);
    skin->GetSlot(16)->set_fixedWidth(width); // the vertical scroll bar's thumb
    m_stylesReady = true;
}

void DebugOverlay::OnGUI()
{
    // The styles are changed inside the pass, not in Start, because they belong to the skin that
    // is current while the GUI draws. The flag keeps this to one time per overlay.
    if (!m_stylesReady)
        SetUpStyles();
    const float w = static_cast<float>(TE::Screen::get_width());
    const float h = static_cast<float>(TE::Screen::get_height());
    // The scroll area takes the upper 90 percent of the screen. At a height of 1000 it ends at 900
    // and the close button runs from 920 to 1000, so the grid never covers it.
    auto* area = rt::NewArray<TE::GUILayoutHint*>(2);
    (*area)[0] = TE::GUIAutoLayout::WidthFixedHint(w);
    (*area)[1] = TE::GUIAutoLayout::HeightFixedHint(h + h * -0.1f);
    // The area takes the old position and returns the new one; without storing it, the grid would
    // jump back in the next pass.
    m_scrollPosition = TE::GUIAutoLayout::BeginScrollArea(m_scrollPosition, area);
    ResetButtonCount();
    DrawProgressButtons();
    DrawCounterButtons();
    DrawServiceButtons();
    DrawTierButtons();
    // Closes the row the last button left open. It has to come before EndScrollArea, since the
    // rows are nested in the scroll area.
    EndRow();
    TE::GUIAutoLayout::EndScrollArea();
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    const std::string version = std::string(kVersionPrefix) + rt::StringToUtf8(TE::Deref(config)->get_AppVersion()) +
                                kVersionSeparator + rt::StringToUtf8(config->get_Text1()) + kVersionSuffix;
    TE::GUI::Label(TE::Rect{0.9f * w, 0.93f * h, 0.1f * w, 0.1f * h}, S(version));
    if (TE::GUI::Button(TE::Rect{0.2f * w, 0.92f * h, 0.6f * w, 0.08f * h}, S(kCloseLabel)))
    {
        GameSession* session = Singleton<GameSession>::get_Instance();
        rt::String* back = TE::Deref(session)->get_ReturnScene();
        // Without a stored scene to return to, null or empty, the session's mode 1 scene is
        // loaded, so the close button has a target in either case.
        if (back != nullptr && rt::StringLength(back) > 0)
            session->LoadNamedScene(back, false);
        else
            session->LoadMode1Scene(false);
    }
    TE::GUI::set_skin(nullptr);
}

void DebugOverlay::DrawProgressButtons()
{
    // A missing key reads as 0. Pressing at 0 stores 1; pressing at 1 gets -1 from NextOption and
    // deletes the key, which reads as 0 again. A stored index outside 0 and 1 hides the button.
    const int32_t option = UserSettings::GetInt(S(kOptionKey), 0);
    if (IsOptionShown(option))
        AddButton(std::string("Option: ") + kOptionNames[option],
                  [option]
                  {
                      const int32_t next = NextOption(option);
                      if (next >= 0)
                          UserSettings::SetInt(S(kOptionKey), next);
                      else
                          UserSettings::DeleteKey(S(kOptionKey));
                  });
    AddButton("Recheck bundle versions", [] { Unavailable("Recheck bundle versions"); });
    AddButton("Reset all progress",
              []
              {
                  // The fresh progress is set up after the old is deleted and before the save, so
                  // the store on disk ends up with the initial values. The settings are a separate
                  // store with its own delete and save; the option chosen by the button above is
                  // lost with them.
                  GameProgress::DeleteAll();
                  GameProgress::InitializeNewProgress();
                  if (Singleton<SessionTimerManager>::IsInstantiated())
                      Singleton<SessionTimerManager>::s_instance->ExpireAll();
                  GameProgress::Save();
                  UserSettings::DeleteAll();
                  UserSettings::Save();
                  ResetAchievements(false);
              });
    AddButton("All levels 1 star", [] { ForEachLevelList([](auto* list) { for (auto* e : *list) SetLevelStars(e, 1); }); });
    AddButton("Levels 3 stars but one",
              []
              {
                  ForEachLevelList(
                      [](rt::List<LevelReference*>* list)
                      {
                          // With 10 levels, r is 0 to 6 and the loop covers indexes 0 to 7, so
                          // seven levels get 3 stars. The level at r and the last two keep what
                          // they had. With 3 levels only index 0 is visited and r is 0, so nothing
                          // changes; with fewer the loop does not run.
                          const int32_t n = list->get_Count();
                          const int32_t r = DrawRange(0, n - 3);
                          for (int32_t i = 0; i < n - 2; ++i)
                              if (i != r)
                                  SetLevelStars(list->get_Item(i), 3);
                      });
              });
    AddButton("All levels 3 stars", [] { ForEachLevelList([](auto* list) { for (auto* e : *list) SetLevelStars(e, 3); }); });
    AddButton("Collect level items", [] { CollectLevelItems(); });
    AddButton("Reset achievements", [] { ResetAchievements(true); });
    AddButton("99 of every part",
              []
              {
                  // Tops up to 99 instead of adding 99: a total of 40 gets 59 more, and a total of
                  // 99 gets 0. Types 37 and 38 and types without a name are left out.
                  for (int32_t type = 1; type < 50; ++type)
                      if (type != 37 && type != 38 && vehicle::PartTypeName(type) != nullptr)
                          GameProgress::AddParts(type, 99 - GameProgress::GetPartTotal(type), false);
              });
    // The label names the rate a press will set, not the current one. Any rate other than 60
    // offers 60.
    if (TE::Application::get_targetFrameRate() == 60)
        AddButton("Frame rate 25", [] { TE::Application::set_targetFrameRate(25); });
    else
        AddButton("Frame rate 60", [] { TE::Application::set_targetFrameRate(60); });
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    if (TE::Deref(config)->get_IsAnalyticsEnabled())
        AddButton(AnalyticsEvents::get_DebugLogging() ? "Analytics file log on" : "Analytics file log off",
                  [] { ToggleAnalyticsLog(); });
    else
    {
        // The colour is shared GUI state that applies to whatever is drawn next, so it is set back
        // to white after this one label; otherwise the rest of the grid would be grey too.
        TE::GUI::set_color(TE::Color{0.5f, 0.5f, 0.5f, 1.0f});
        AddButton("Analytics off", nullptr);
        TE::GUI::set_color(TE::Color{1.0f, 1.0f, 1.0f, 1.0f});
    }
}

void DebugOverlay::DrawCounterButtons()
{
    AddButton("Unlock all levels", [] { SetB(game::kUnlockAllAKey, true); });
    AddButton("Refresh linked service", [] { Unavailable("Refresh linked service"); });
    AddButton("Flag 14", [] { SetB(kFlag14Key, true); });
    AddButton("Counter A +10", [] { GameProgress::AddToCounter(0, 10); });
    // k is captured by value, so each of the three buttons adds to the counter named in its own
    // label.
    for (int32_t k = 0; k < 3; ++k)
        AddButton("Kind counter " + std::to_string(k) + " +1", [k] { GameProgress::AddToKindCounter(k, 1); });
    AddButton("Counters B to E +10",
              []
              {
                  // Counter 0 has its own button above; this one adds to counters 1 to 4.
                  for (int32_t which = 1; which <= 4; ++which)
                      GameProgress::AddToCounter(which, 10);
              });
    AddButton("Open every entry", [] { OpenEveryEntry(); });
    AddButton("Special entry A", [] { GameProgress::SetPrefixedFlag(S(kSpecialEntryA), true); });
    AddButton("Special entry B", [] { GameProgress::SetPrefixedFlag(S(kSpecialEntryB), true); });
    AddButton("Old version",
              []
              {
                  GameProgress::SetString(S(game::kInstallBuildKey), S(kOldVersion), L);
                  Delete(kKey23);
              });
    AddButton("First episode 3 stars", [] { MarkFirstLevels(); });
    AddButton("Random gifts", [] { GiveRandomGifts(); });
    AddButton("Flag 26", [] { SetB(kFlag26Key, true); });
    AddButton("State 3", [] { SetI(kStateKey, 3); });
    AddButton("State 1", [] { SetI(kStateKey, 1); });
    AddButton("State 2 for a minute",
              []
              {
                  // The deadline is stored as text, one minute from the press. The other two state
                  // buttons write only the state and leave an earlier deadline in the store.
                  SetI(kStateKey, 2);
                  const rt::DateTime deadline = rt::DateTime::get_Now().Add(rt::TimeSpan::FromTicks(60 * rt::kTicksPerSecond));
                  GameProgress::SetString(S(kDeadlineKey), deadline.ToString(), L);
              });
    AddButton("Unlock open levels", [] { SetB(game::kUnlockAllBKey, true); });
}

rt::String* DebugOverlay::ItemKey(int32_t index)
{
    // Both formats give two digits up to 99: index 9 becomes "item09" and index 10 becomes
    // "item10". The keys have to match those of the level items, or the collected marks would land
    // under other names.
    return S((index < 10 ? kItemKeyFormat : kLongItemKeyFormat) + std::to_string(index));
}

void DebugOverlay::CollectLevelItems()
{
    ForEachPack(
        [](LevelPackEntry* pack)
        {
            for (int32_t i = 0; i < pack->m_count; ++i)
                GameProgress::CollectLevelItem(pack->get_LevelName(), ItemKey(i), false);
        });
}

void DebugOverlay::OpenEveryEntry()
{
    GameProgress::EnsureEntryState(S(kOpenEntryName));
    ForEachPack(
        [](LevelPackEntry* pack)
        {
            rt::String* name = pack->get_LevelName();
            // The two special entries have buttons of their own and keep whatever flag they have;
            // this neither sets nor clears them.
            if (!rt::StringEquals(name, S(kSpecialEntryA)) && !rt::StringEquals(name, S(kSpecialEntryB)))
                GameProgress::SetPrefixedFlag(name, true);
        });
}

void DebugOverlay::TierFromRules()
{
    // With the override and its extra gone, DrawTierButtons goes back to its plain "up" button in
    // the next pass and shows the tier stored below.
    if (Has(kTierOverrideKey))
        Delete(kTierOverrideKey);
    if (Has(kExtraKey))
        Delete(kExtraKey);
    SetI(kTierKey, LeagueRules::ComputeTier());
}

void DebugOverlay::MarkFirstLevels()
{
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    rt::List<EpisodeRecord*>* episodes = TE::Deref(data)->get_Episodes();
    if (episodes == nullptr || episodes->get_Count() == 0 || !TE::Object::op_Implicit(episodes->get_Item(0)))
        return;
    rt::List<LevelReference*>* levels = episodes->get_Item(0)->get_Levels();
    // A missing list counts as 0 levels. The loop's end is then -1 and nothing is marked; a single
    // level gives 0 and is left alone as well, being the last.
    const int32_t count = levels != nullptr ? levels->get_Count() : 0;
    for (int32_t i = 0; i < count - 1; ++i)
    {
        rt::String* name = TE::Deref(levels->get_Item(i))->get_LevelName();
        // Writes the star key directly under the level's name plus the suffix, unlike
        // SetLevelStars, which goes through LevelResult.
        GameProgress::SetInt(S(rt::StringToUtf8(name) + game::kStarsSuffix), 3, L);
        GameProgress::SetSuffixedFloat(name, 10.0f);
        GameProgress::SetMark(name, true);
    }
}

void DebugOverlay::DrawServiceButtons()
{
    if (Singleton<VariantConfig>::IsInstantiated())
    {
        // A variant without a name shows as "Variant " alone; the null must not reach the string
        // concatenation.
        const char* name = VariantConfig::VariantName(VariantConfig::get_Current());
        AddButton(std::string("Variant ") + (name != nullptr ? name : ""),
                  [] { Singleton<VariantConfig>::s_instance->CycleCurrent(); });
    }
    AddButton("Variant pair", [] { DrawVariantPair(); });
    // Read once for both the label and the press, so the request goes the way this pass's label
    // says. While a request waits, "Registering" replaces either word, also when the request is to
    // unregister.
    const bool registered = GetB(kRegisteredKey, false);
    AddButton(std::string(m_registering ? "Registering" : registered ? "Unregister" : "Register") + kDeviceSeparator +
                  rt::StringToUtf8(OnlineServicesManager::get_TestDeviceName()),
              [this, registered] { PressTestDevice(registered); });
    AddButton("Key 34 to 0", [] { SetI(kKey34, 0); });
    AddButton("+1000 coins", [] { GameProgress::AddToStoredCount(1000); });
    AddButton("+100 gems", [] { GameProgress::AddToSecondBalance(100); });
    AddButton("Clear video watch",
              []
              {
                  // The watch time is changed whether or not a timer exists; only the request for
                  // the server's time needs a live timer.
                  VideoRewardTimer::SetVideoWatchTime(-1);
                  if (VideoRewardTimer* timer = Singleton<VideoRewardTimer>::s_instance; TE::Object::op_Implicit(timer))
                      timer->RequestServerTime();
              });
    AddButton("Video debug",
              []
              {
                  if (VideoRewardTimer* timer = Singleton<VideoRewardTimer>::s_instance; TE::Object::op_Implicit(timer))
                      timer->OnDebugCommand(0);
              });
    AddButton("Video watch -5 min",
              []
              {
                  // Moves the stored time back by 300 seconds, so 1000 becomes 700.
                  VideoRewardTimer::SetVideoWatchTime(VideoRewardTimer::GetVideoWatchTime() - 300);
                  if (VideoRewardTimer* timer = Singleton<VideoRewardTimer>::s_instance; TE::Object::op_Implicit(timer))
                      timer->RequestServerTime();
              });
    AddButton("Collect all",
              []
              {
                  for (int32_t k = 1; k <= 4; ++k)
                      CollectAllOfKind(k);
              });
    for (int32_t k = 1; k <= 4; ++k)
        AddButton("Collect kind " + std::to_string(k), [k] { CollectAllOfKind(k); });
    AddButton("Collect matching",
              []
              {
                  // 3 sets bits 0 and 1 only, so unlike the "Collect kind" buttons this leaves out
                  // the bit for the event draw's pool.
                  for (int32_t k = 1; k <= 4; ++k)
                      CollectMatching(k, 3);
              });
    AddButton("Delete key 46", [] { Delete(kKey46); });
    AddButton("Key 47 off", [] { SetB(kKey47, false); });
    // A missing key counts as on here and as off for toggle 2 below, so the first press stores
    // false for this one and true for the other. Each press stores the opposite of the value its
    // label was drawn from.
    const bool toggle1 = GetB(kToggle1Key, true);
    AddButton(toggle1 ? "Toggle 1 on" : "Toggle 1 off", [toggle1] { SetB(kToggle1Key, !toggle1); });
    AddButton("Script error", [] { rt::RaiseNullReferenceException(); });
    AddButton("Collect garbage", [] { rt::CollectGarbage(); });
    for (int32_t seconds : {60, 90, 120})
        AddButton("Notify in " + std::to_string(seconds) + " s", [seconds] { ScheduleTestNotification(seconds); });
    const bool toggle2 = GetB(kToggle2Key, false);
    AddButton(toggle2 ? "Toggle 2 on" : "Toggle 2 off", [toggle2] { SetB(kToggle2Key, !toggle2); });
    if (Has(kInfoKey))
        AddButton("Info: " + rt::StringToUtf8(GameProgress::GetString(S(kInfoKey), S("none"), L, nullptr)), nullptr);
    AddButton("Delete player prefs", [] { TE::PlayerPrefs::DeleteAll(); });
    // One button stands here in each of the three cases, so the buttons after it keep their place
    // in the grid. Only the middle case has an action.
    if (!Singleton<NotificationScheduler>::IsInstantiated())
        AddButton("No scheduler", nullptr);
    else if (NotificationScheduler::HasStoredPrompt())
        AddButton("Forget the prompts shown", [] { Delete(NotificationScheduler::kPromptCountKey); });
    else
        AddButton("No stored prompt", nullptr);
    AddButton("Collect all but last", [] { CollectAllButLast(); });
    // An empty action is not the same as none: AddButton still logs the press, which it does not
    // do for the labels passed nullptr.
    AddButton("Nothing", [] {});
    AddButton("Race at 1", [] { SetRace(1); });
    AddButton("Race at 5", [] { SetRace(5); });
    AddButton(std::string("Status ") + (GetB(kStatusKey, false) ? "True" : "False") + " (read only)", [] {});
}

// The three keys are written together so that nothing from an earlier race stays mixed in: "Race
// at 5" leaves 5, 0 and -1.
void DebugOverlay::SetRace(int32_t first)
{
    SetI(kRaceKey1, first);
    SetI(kRaceKey2, 0);
    SetI(kRaceKey3, -1);
}

void DebugOverlay::DrawTierButtons()
{
    const int32_t tier = GetI(kTierKey, 1);
    // While an override is stored, the grid shows both tiers and a button for the extra value;
    // without one it offers a single step up, and the extra value has no button.
    if (Has(kTierOverrideKey))
    {
        AddButton("Tier " + TierName(tier) + " as " + TierName(GetI(kTierOverrideKey, 1)), [] {});
        const int32_t extra = GetI(kExtraKey, 0);
        // A missing extra reads as 0 but is labelled "No extra", so a stored 0 can be told apart
        // from none. The press steps on from the value shown.
        AddButton(Has(kExtraKey) ? "Extra " + std::to_string(extra) + " more" : std::string("No extra"),
                  [extra] { SetI(kExtraKey, NextExtra(extra)); });
    }
    else
        AddButton("Tier " + TierName(tier) + " up",
                  [tier]
                  {
                      // The step goes into the override key and leaves the stored tier alone: tier
                      // 3 gives an override of 4, and tier 6 stays at 6. An extra value left from
                      // an earlier override is dropped, so the new one starts without it.
                      SetI(kTierOverrideKey, TE::Mathf::Clamp(tier + 1, 1, 6));
                      if (Has(kExtraKey))
                          Delete(kExtraKey);
                  });
    AddButton("Tier from rules", [] { TierFromRules(); });
    // A missing key reads as -1, which means not started. Counter B is shown only while A runs,
    // and "Counters off" deletes both keys, which brings the start button back.
    const int32_t a = GetI(kCounterAKey, -1);
    if (a < 0)
        AddButton("Counter A start", [] { SetI(kCounterAKey, 0); });
    else
    {
        AddButton("Counter A " + std::to_string(a), [a] { SetI(kCounterAKey, NextCounterA(a)); });
        const int32_t b = GetI(kCounterBKey, -1);
        // The label is one above the stored value: a missing key (-1) shows 0 and a stored 0 shows
        // 1. The press passes on the stored value, not the one shown.
        AddButton("Counter B " + std::to_string(b + 1), [b] { SetI(kCounterBKey, NextCounterB(b)); });
        AddButton("Counters off",
                  []
                  {
                      Delete(kCounterAKey);
                      Delete(kCounterBKey);
                  });
    }
    AddButton("Delete key 69",
              []
              {
                  if (Has(kKey69))
                      Delete(kKey69);
              });
    AddButton("Keys 70 off",
              []
              {
                  // Only keys that already exist are switched off; a missing one stays missing, so
                  // Has still tells the two cases apart.
                  if (Has(kKey70a))
                      SetB(kKey70a, false);
                  if (Has(kKey70b))
                      SetB(kKey70b, false);
              });
    AddButton("Key 71 at 7",
              []
              {
                  // Raises the value to 7 but never lowers it: a missing key or a 3 becomes 7,
                  // while a 9 stays 9.
                  if (GetI(kKey71, 0) <= 6)
                      SetI(kKey71, 7);
              });
}
