// Timed sales of the shop: the configuration's sales section lists, per entry, a key that starts with a
// product's sale key and a value "start" or "start-end" of dates in one of eight fixed formats. A sale runs
// from its start to the end of its end day (one day from the start without a valid end), by the server's
// time; bought sales no longer count. Sales yet to begin get a local notification 12 hours after they
// start, and entering game mode 1 shows up to two promotion dialogs, each at most once per 12 hours.
#include <algorithm>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/services/AnalyticsEvents.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/shop/ItemListScreen.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace shop_sales
{
rt::String* SaleS(const char* text)
{
    return rt::StringNew(text);
}

// True only when the text begins with the prefix: rfind from position 0 can match nowhere else. A
// null text never matches, while an empty prefix matches any other text, which is why IsSaleActive
// turns empty sale keys away first.
bool SaleStartsWith(rt::String* text, const char* prefix)
{
    return text != nullptr && rt::StringToUtf8(text).rfind(prefix, 0) == 0;
}

// The month must be 1 to 12, since it indexes the table as month - 1; TryParseSaleDate tests that
// range before it calls. February gets 29 days in 2024 and 2000 but 28 in 1900, which divides by
// 100 and not by 400.
int32_t SaleDaysInMonth(int32_t year, int32_t month)
{
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

rt::String* SaleLocalized(const char* key)
{
    rt::String* text = SaleS(key);
    if (LocalizationManager* localization = LocalizationManager::get_Instance();
        !TE::Object::RtIsNull(localization))
        if (LocalizationEntry* entry = localization->GetEntry(text, nullptr); entry != nullptr)
            return entry->m_text;
    return text;
}

int32_t SaleServerSeconds()
{
    SessionTimerManager* timers = SessionTimerManager::get_Instance();
    return TE::Object::RtIsNull(timers) ? 0 : timers->GetServerUnixTime();
}

// Without a session timer manager this is the date of Unix time 0, so a start after 1970 then
// counts as still to come in ScheduleSaleNotifications.
rt::DateTime SaleServerDate()
{
    SessionTimerManager* timers = SessionTimerManager::get_Instance();
    return TE::Object::RtIsNull(timers) ? SessionTimerManager::UnixTimeToDate(0)
                                        : timers->GetServerDateTime();
}

// The stored date of a promotion dialog's last showing (the minimum date when none or unparsable).
rt::DateTime SaleStoredDate(const char* key)
{
    rt::String* text = GameProgress::GetString(SaleS(key), nullptr, GameProgress::kLocal, nullptr);
    rt::DateTime date{};
    if (text == nullptr || !rt::DateTime::TryParse(text, &date))
        return rt::DateTime::get_MinValue();
    return date;
}

rt::String* SaleSortableText(rt::DateTime date)
{
    return date.ToString(SaleS("yyyy-MM-dd HH:mm:ss"));
}
} // namespace shop_sales

using namespace shop_sales;

// Walks the format one run of equal letters at a time and consumes the text alongside it: runs of
// M, d, H, m and s and a run of four y read digits, and any other run has to stand in the text
// literally. The date is written only on success, and a format without time letters gives
// midnight.
bool ItemListScreen::TryParseSaleDate(const std::u16string& text, const char* format, rt::DateTime* date)
{
    int32_t year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0;
    size_t at = 0;
    const std::string f = format;
    size_t fi = 0;
    // Reads between min and max digits at `at`.
    auto digits = [&](size_t min, size_t max, int32_t* value) -> bool
    {
        // Takes digits greedily up to max and moves `at` only when at least min were found. With
        // min 1 and max 2, "7." reads 7 and stops at the dot, and "123" reads 12 and leaves the 3
        // to the next run. At most four digits are read, so the value cannot overflow.
        size_t n = 0;
        int32_t v = 0;
        while (n < max && at + n < text.size() && text[at + n] >= u'0' && text[at + n] <= u'9')
        {
            v = v * 10 + (text[at + n] - u'0');
            ++n;
        }
        if (n < min)
            return false;
        at += n;
        *value = v;
        return true;
    };
    while (fi < f.size())
    {
        const char c = f[fi];
        // The run length sets the strictness: "dd" demands two digits, so "5" fails, while "d"
        // takes one or two, so "5" and "05" both pass.
        size_t run = 1;
        while (fi + run < f.size() && f[fi + run] == c)
            ++run;
        bool ok = true;
        if (c == 'y' && run == 4)
            ok = digits(4, 4, &year);
        else if (c == 'M')
            ok = digits(run == 2 ? 2 : 1, 2, &month);
        else if (c == 'd')
            ok = digits(run == 2 ? 2 : 1, 2, &day);
        else if (c == 'H')
            ok = digits(run == 2 ? 2 : 1, 2, &hour);
        else if (c == 'm')
            ok = digits(run == 2 ? 2 : 1, 2, &minute);
        else if (c == 's')
            ok = digits(run == 2 ? 2 : 1, 2, &second);
        else
        {
            for (size_t k = 0; k < run && ok; ++k)
                ok = at < text.size() && text[at++] == static_cast<char16_t>(c);
        }
        if (!ok)
            return false;
        fi += run;
    }
    // Text left over after the last run is rejected, which keeps a date-only format from accepting
    // a text that also has a time. The month is range-checked before SaleDaysInMonth uses it as a
    // table index. Year, month and day start at -1, so a format lacking one of them fails here.
    if (at != text.size() || year < 1 || month < 1 || month > 12 || day < 1 ||
        day > SaleDaysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return false;
    *date = rt::DateTime::Create(year, month, day, hour, minute, second);
    return true;
}

// The formats are tried in the order of kSaleDateFormats and the first that fits the whole text
// wins, so where a text suits two of them the order decides its meaning. Empty or unreadable text
// gives the minimum date.
rt::DateTime ItemListScreen::ParseSaleDate(rt::String* text)
{
    if (rt::StringLength(text) == 0)
        return rt::DateTime::get_MinValue();
    const std::u16string chars(rt::StringChars(text), rt::StringLength(text));
    rt::DateTime date{};
    for (const char* format : kSaleDateFormats)
        if (TryParseSaleDate(chars, format, &date))
            return date;
    return rt::DateTime::get_MinValue();
}

// Returns the seconds until the sale ends, or -1 when it is not running. Both bounds are strict,
// so a running sale has at least 1 second left and IsSaleActive can test for more than 0.
int32_t ItemListScreen::GetSaleSecondsLeft(rt::String* startText, rt::String* endText)
{
    const int64_t s = SessionTimerManager::ToUnixTime(ParseSaleDate(startText));
    // The added day makes the end day part of the sale: 1 May to 3 May, both at midnight, ends at
    // midnight of 4 May and runs 72 hours. An empty end parses to the minimum date and lands
    // before the start, which the next test turns into start plus 86400 seconds. An end of 30
    // April for a start of 1 May gives equal bounds and is treated the same way.
    int64_t e = SessionTimerManager::ToUnixTime(ParseSaleDate(endText).AddDays(1.0));
    if (s >= e && s > 0)
        e = s + 86400;
    const int64_t now = SaleServerSeconds();
    if (s < now && now < e)
        return static_cast<int32_t>(std::min<int64_t>(e - now, INT32_MAX));
    return -1;
}

ConfigData* ItemListScreen::SalesSection()
{
    return GameConfiguration::GetSection(SaleS(kSalesSection));
}

// Cuts at the first dash and ignores whatever follows a second one: "a-b-c" gives start "a" and
// end "b", and "a" gives an empty end. A null value is treated as an empty one. The dates
// themselves cannot contain dashes.
void ItemListScreen::SplitSaleValue(rt::String* value, rt::String** start, rt::String** end, int32_t* parts)
{
    const std::string text = value != nullptr ? rt::StringToUtf8(value) : std::string();
    const size_t dash = text.find('-');
    *parts = dash == std::string::npos ? 1 : 2;
    *start = SaleS(text.substr(0, dash).c_str());
    if (dash == std::string::npos)
        *end = rt::StringEmpty();
    else
    {
        const size_t next = text.find('-', dash + 1);
        *end = SaleS(
            text.substr(dash + 1, next == std::string::npos ? std::string::npos : next - dash - 1).c_str());
    }
}

// Looks for one entry that is running and not bought among the keys that start with the sale key,
// so a product may have several entries for different periods. Expired or bought entries are
// passed over, but a matching key with an empty value ends the search with false.
bool ItemListScreen::IsSaleActive(rt::String* saleKey)
{
    if (rt::StringLength(saleKey) == 0)
        return false;
    ConfigData* section = SalesSection();
    if (section == nullptr)
        return false;
    const std::string prefix = rt::StringToUtf8(saleKey);
    for (int32_t i = 0; i < section->get_Count(); ++i)
    {
        rt::String* key = (*section->m_keys)[i];
        if (!SaleStartsWith(key, prefix.c_str()))
            continue;
        rt::String* value = (*section->m_values)[i];
        if (rt::StringLength(value) == 0)
            return false;
        rt::String *start = nullptr, *end = nullptr;
        int32_t parts = 0;
        SplitSaleValue(value, &start, &end, &parts);
        if (GetSaleSecondsLeft(start, end) <= 0)
            continue;
        // The bought mark is kept under the entry's full key, not the product's sale key, so a
        // purchase uses up this entry and leaves later ones of the same product open.
        if (GameProgress::GetBool(SaleS((rt::StringToUtf8(key) + kBoughtSuffix).c_str()), false,
                                  GameProgress::kLocal, nullptr))
            continue;
        return true;
    }
    return false;
}

void ItemListScreen::ScheduleSaleNotifications()
{
    ConfigData* section = SalesSection();
    if (section == nullptr)
        return;
    const rt::DateTime server = SaleServerDate();
    for (int32_t i = 0; i < section->get_Count(); ++i)
    {
        rt::String *start = nullptr, *end = nullptr;
        int32_t parts = 0;
        SplitSaleValue((*section->m_values)[i], &start, &end, &parts);
        const rt::DateTime date = ParseSaleDate(start);
        if (server.CompareTo(date) < 0)
            ScheduleSaleNotification((*section->m_keys)[i], date, i);
    }
}

// Only keys that begin with sale key 0, 1 or 4 have texts; for others nothing is scheduled. Keys 0
// and 1 share base 100, so the entry's index in the section is what tells their notifications
// apart, as in 100 with 0 and 100 with 3.
void ItemListScreen::ScheduleSaleNotification(rt::String* key, rt::DateTime start, int32_t index)
{
    const char* title = nullptr;
    const char* body = nullptr;
    int32_t base = 0;
    if (SaleStartsWith(key, kSaleKeys[0]))
        title = kSaleTitle1, body = kSaleText1, base = 100;
    else if (SaleStartsWith(key, kSaleKeys[1]))
        title = kSaleTitle1, body = kSaleText2, base = 100;
    else if (SaleStartsWith(key, kSaleKeys[4]))
        title = kSaleTitle2, body = kSaleText3, base = 200;
    else
        return;
    NotificationScheduler::Schedule(SaleLocalized(title), SaleLocalized(body), start.AddDays(0.5), base,
                                    index);
}

void ItemListScreen::OnNotificationsEnabledChanged(bool enabled)
{
    if (enabled)
        ScheduleSaleNotifications();
}

void ItemListScreen::SetSaleIndicator(bool shown)
{
    if (TE::Object::op_Implicit(m_saleIndicator))
        m_saleIndicator->SetActive(shown);
}

// m_promoAnalyticsPending is set when a dialog opens and cleared by the first logged action, so a
// dialog that reports both navigated and closed yields one event. Both promotion dialogs share the
// flag.
void ItemListScreen::LogPromoAction(rt::String* saleKey, rt::String* action)
{
    BuildConfig* config = BuildConfig::get_Instance();
    if (TE::Object::RtIsNull(config) || !config->get_IsAnalyticsEnabled() || !m_promoAnalyticsPending)
        return;
    m_promoAnalyticsPending = false;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->Add(SaleS(kPromoProductParam), saleKey);
    parameters->Add(SaleS(kPromoActionParam), action);
    AnalyticsEvents::LogEvent(SaleS(kPromoEvent), parameters);
}

// The sale is named from the flag that OnGameModeChanged stored: sale key 2 if that was active,
// else key 3, since one of the two had to be active for the dialog to appear.
void ItemListScreen::OnPromoAClosed()
{
    LogPromoAction(SaleS(m_promoSaleKey3Active ? kSaleKeys[2] : kSaleKeys[3]), SaleS(kPromoClosed));
}
void ItemListScreen::OnPromoANavigated()
{
    LogPromoAction(SaleS(m_promoSaleKey3Active ? kSaleKeys[2] : kSaleKeys[3]), SaleS(kPromoNavigated));
}
void ItemListScreen::OnPromoBClosed()
{
    LogPromoAction(SaleS(m_promoSaleKey1Active ? kSaleKeys[0] : kSaleKeys[1]), SaleS(kPromoClosed));
}
void ItemListScreen::OnPromoBNavigated()
{
    LogPromoAction(SaleS(m_promoSaleKey1Active ? kSaleKeys[0] : kSaleKeys[1]), SaleS(kPromoNavigated));
}

void ItemListScreen::OnGameModeChanged(int32_t mode)
{
    if (mode != 1)
        return;
    m_promoSaleKey3Active = IsSaleActive(SaleS(kSaleKeys[2]));
    m_promoSaleKey1Active = IsSaleActive(SaleS(kSaleKeys[0]));
    const bool sale2 = IsSaleActive(SaleS(kSaleKeys[1]));
    bool noPopup = true;
    TE::Camera* camera = get_MainCamera();
    auto inFront = [&](float distance)
    {
        if (!TE::Object::op_Implicit(camera))
            return TE::Vector3{0.0f, 0.0f, 0.0f};
        TE::Transform* t = camera->get_transform();
        return t->get_position() + t->get_forward() * distance;
    };
    if (IsSaleActive(SaleS(kSaleKeys[3])) || m_promoSaleKey3Active)
    {
        const rt::DateTime last = SaleStoredDate(kPromoAShownKey);
        // Today is midnight of the local clock, and that is also what gets stored. On the same day
        // the difference is 0 hours and on the next day 24, so this dialog comes at most once per
        // calendar day.
        const rt::DateTime today = rt::DateTime::get_Today();
        if (today.Subtract(last).get_TotalHours() > 12.0)
        {
            if (TE::Object::op_Implicit(m_promoDialogAPrefab))
            {
                auto* made = rt::As<TE::GameObject>(TE::Object::Instantiate(
                    m_promoDialogAPrefab, inFront(2.0f), TE::Quaternion::get_identity()));
                if (auto* dialog =
                        TE::Object::op_Implicit(made) ? made->GetComponent<DialogWindow>() : nullptr;
                    TE::Object::op_Implicit(dialog))
                {
                    m_promoAnalyticsPending = true;
                    dialog->add_Closed(
                        rt::NewDelegate<DialogNotification, &ItemListScreen::OnPromoAClosed>(this));
                    dialog->add_Navigated(
                        rt::NewDelegate<DialogNotification, &ItemListScreen::OnPromoANavigated>(this));
                }
            }
            GameProgress::SetString(SaleS(kPromoAShownKey), SaleSortableText(today), GameProgress::kLocal);
            noPopup = false;
        }
    }
    if (sale2 || m_promoSaleKey1Active)
    {
        const rt::DateTime last = SaleStoredDate(kPromoBShownKey);
        const rt::DateTime now = rt::DateTime::get_Now();
        // This dialog goes by the time of day: last shown at 09:00, it stays away up to and
        // including 21:00. Without its prefab nothing is stored, so it remains due.
        if (now.Subtract(last).get_TotalHours() > 12.0 && TE::Object::op_Implicit(m_promoDialogBPrefab))
        {
            auto* made = rt::As<TE::GameObject>(
                TE::Object::Instantiate(m_promoDialogBPrefab, inFront(5.0f), TE::Quaternion::get_identity()));
            if (auto* dialog = TE::Object::op_Implicit(made) ? made->GetComponent<DialogWindow>() : nullptr;
                TE::Object::op_Implicit(dialog))
            {
                m_promoAnalyticsPending = true;
                dialog->add_Closed(
                    rt::NewDelegate<DialogNotification, &ItemListScreen::OnPromoBClosed>(this));
                dialog->add_Navigated(
                    rt::NewDelegate<DialogNotification, &ItemListScreen::OnPromoBNavigated>(this));
            }
            GameProgress::SetString(SaleS(kPromoBShownKey), SaleSortableText(now), GameProgress::kLocal);
            if (TE::Object::op_Implicit(made))
                if (TE::Transform* child = made->get_transform()->Find(SaleS(kPromoTextChild));
                    TE::Object::op_Implicit(child))
                {
                    auto* mesh = child->get_gameObject()->GetComponent<TE::TextMesh>();
                    auto* helper = child->get_gameObject()->GetComponent<TextMeshHelper>();
                    if (TE::Object::op_Implicit(mesh) && TE::Object::op_Implicit(helper))
                    {
                        mesh->set_text(SaleS(sale2 ? kSaleText2 : kSaleText1));
                        helper->SetText(nullptr);
                    }
                }
            noPopup = false;
        }
        SetSaleIndicator(true);
    }
    // The advertising overlay stays allowed only when no promotion dialog was shown.
    if (GameStateAccess* access = GameStateAccess::get_Instance(); access != nullptr)
        access->SetState(noPopup ? 1 : 0);
}
