/*
 * Tells the player which levels of the current set come next and fits the wording to that range.
 * Show builds the popup from its prefab and chooses the layout, while OnTextChanged swaps the
 * placeholders of a changed text for numbers. Both take X and N from the session through Values,
 * so the layout and the texts rest on the same figures. OnEnable and OnDisable must stay a pair:
 * what the first registers for input, the second takes back.
 */
#include "game/ui/menus/LevelRangePopup.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/TransformUtil.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace level_range
{
bool Live(TE::Object* o)
{
    return !TE::Object::RtIsNull(o);
}
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty pattern is found at every position, so the loop below would never end.
    if (from.empty())
        return;
    // The search goes on behind the inserted text, so a replacement that contains the pattern is
    // not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}
// X and N of the current set: the session's set index and level count.
void Values(int32_t* x, int32_t* n)
{
    // Without a session N is 0 and X is the stored progress of set 0.
    GameSession* session = Singleton<GameSession>::s_instance;
    const bool live = Live(session);
    *n = live ? session->GetLevelCount() : 0;
    *x = LevelRangePopup::GetLevelValue(live ? session->get_SubIndex() : 0);
}
} // namespace level_range

int32_t LevelRangePopup::GetLevelValue(int32_t set)
{
    std::string key = kProgressKeyFormat;
    // The format must keep its "{0}": replace throws when find returns npos. Set 2 gives the key
    // "LevelSetProgress_2".
    key.replace(key.find("{0}"), 3, std::to_string(set));
    return GameProgress::GetInt(rt::StringNew(key.c_str()), 0, GameProgress::kLocal, nullptr);
}

// The end is nine levels past the progress, capped at the set's size less a fifth. For 50 levels
// the cap is 40: progress 12 gives 21, progress 35 gives 40.
int32_t LevelRangePopup::RangeEnd(int32_t levels, int32_t progress)
{
    // The sums are done in 64 bits so that a huge progress value cannot overflow. The smaller of
    // the two fits 32 bits again.
    return static_cast<int32_t>(std::min<int64_t>(int64_t{levels} - levels / 5, int64_t{progress} + 9));
}

// True exactly when RangeEnd has reached its cap. With 50 levels, progress 30 still gets the long
// layout (40 < 40 fails) and progress 31 the short one (40 < 41).
bool LevelRangePopup::UsesShortLayout(int32_t levels, int32_t progress)
{
    return int64_t{levels} - levels / 5 < int64_t{progress} + 10;
}

std::string LevelRangePopup::FillText(const std::string& source, int32_t x, int32_t y, bool locked,
                                      const std::string& lockedText)
{
    std::string text = source;
    // A text without [X] is returned as it is, even if it holds [Y] or [L]. A text that was filled
    // before therefore passes through unchanged.
    if (text.find(kMarker) == std::string::npos)
        return text;
    // This runs before the numbers are put in, so that an [X] or [Y] inside the locked text is
    // filled as well.
    if (locked)
        level_range::ReplaceAll(text, kLockedPlaceholder, lockedText);
    level_range::ReplaceAll(text, kXPlaceholder, std::to_string(x));
    level_range::ReplaceAll(text, kYPlaceholder, std::to_string(y));
    // Happens when the progress stands on the cap, as with 40 of 50 levels. "40-40" becomes "40",
    // and the spaced form "40 - 40" becomes " 40".
    if (x == y)
    {
        const std::string n = std::to_string(x);
        level_range::ReplaceAll(text, n + " " + kRangeSeparator + " " + n, kShortText + n);
        level_range::ReplaceAll(text, n + kRangeSeparator + n, n);
    }
    return text;
}

// Returns the new popup, or null when the prefab cannot be loaded or copied.
TE::GameObject* LevelRangePopup::Show()
{
    auto* prefab = rt::Cast<TE::GameObject>(TE::Resources::Load(rt::StringNew(kResourcePath)));
    if (!level_range::Live(prefab))
        return nullptr;
    auto* popup = rt::Cast<TE::GameObject>(TE::Object::Instantiate(prefab));
    if (!level_range::Live(popup))
        return nullptr;
    popup->set_name(rt::StringNew(kObjectName));
    if (TE::GameObject* camera = TE::GameObject::FindWithTag(rt::StringNew(kCameraTag)); level_range::Live(camera))
    {
        const TE::Vector3 at = camera->get_transform()->get_position();
        // Only the camera's position counts, not its rotation: the popup goes five units further
        // along z. Without a camera it keeps the prefab's place.
        popup->get_transform()->set_position(TE::Vector3{at.x, at.y, at.z + 5.0f});
    }
    int32_t x = 0, n = 0;
    level_range::Values(&x, &n);
    // Only the short layout switches children; otherwise the prefab's own states stand. Names that
    // are not found are skipped.
    if (UsesShortLayout(n, x))
    {
        TE::Transform* root = popup->get_transform();
        for (const char* name : kHiddenInShortLayout)
            if (TE::Transform* child = TransformUtil::FindChildRecursive(root, rt::StringNew(name)); level_range::Live(child))
                child->get_gameObject()->SetActive(false);
        for (const char* name : kShownInShortLayout)
            if (TE::Transform* child = TransformUtil::FindChildRecursive(root, rt::StringNew(name)); level_range::Live(child))
                child->get_gameObject()->SetActive(true);
    }
    return popup;
}

void LevelRangePopup::OnEnable()
{
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::s_instance; level_range::Live(input))
        input->Register(this);
    InputListenerHub::Push(this);
    // The handler is made once and kept, so that OnDisable removes the very delegate that was
    // added, also after several enables.
    if (m_keyHandler == nullptr)
        m_keyHandler = rt::NewDelegate<KeyCodeHandler, &LevelRangePopup::OnKeyPressed>(this);
    InputListenerHub::add_Event2(m_keyHandler);
    TE::Transform* variant = TransformUtil::FindChildRecursive(get_transform(), rt::StringNew(kVariantChild));
    BuildConfig* config = Singleton<BuildConfig>::s_instance;
    // Everything below is for builds whose third text is "demo"; code meant for all builds has to
    // go above this return.
    if (!level_range::Live(variant) || !level_range::Live(config) || config->m_data == nullptr ||
        config->get_Text3() == nullptr || rt::StringToUtf8(config->get_Text3()) != kVariantText3)
        return;
    if (TE::Transform* button = variant->Find(rt::StringNew(kVariantButton)); level_range::Live(button))
    {
        button->get_gameObject()->SetActive(true);
        button->set_localPosition(TE::Vector3{0.0f, -7.5f, -1.0f});
    }
    if (TE::Transform* frame = variant->Find(rt::StringNew(kVariantFrame)); level_range::Live(frame))
    {
        frame->set_localScale(TE::Vector3{1.0f, 1.2f, 1.0f});
        frame->set_localPosition(TE::Vector3{0.0f, -1.7f, 1.0f});
    }
}

// Undoes OnEnable; the layout changes of the variant stay.
void LevelRangePopup::OnDisable()
{
    if (InputLockRegistry* input = Singleton<InputLockRegistry>::s_instance; level_range::Live(input))
        input->Unregister(this);
    // The hub is asked to remove the popup only while it exists.
    if (Singleton<InputListenerHub>::IsInstantiated())
        InputListenerHub::Remove(this);
    if (m_keyHandler != nullptr)
        InputListenerHub::remove_Event2(m_keyHandler);
}

void LevelRangePopup::OnKeyPressed(int32_t key)
{
    if (key == kEscapeKey)
        Dismiss();
}

// A locked popup ignores the request. The input lock and the listener are not given back here,
// since OnDisable does that.
void LevelRangePopup::Dismiss()
{
    if (!m_locked)
        TE::Object::Destroy(get_gameObject());
}

void LevelRangePopup::OnTextChanged(TE::GameObject* changed)
{
    if (!level_range::Live(changed))
        return;
    TE::TextMesh* mesh = changed->GetComponent<TE::TextMesh>();
    if (!level_range::Live(mesh) || mesh->get_text() == nullptr)
        return;
    // Stays empty when the popup is unlocked or has no locked text. FillText then leaves [L] alone
    // if unlocked and deletes it if locked.
    std::string lockedText;
    if (m_locked)
        if (TE::Transform* child = TransformUtil::FindChildRecursive(get_transform(), rt::StringNew(kLockedTextChild));
            level_range::Live(child))
            if (TE::TextMesh* source = child->get_gameObject()->GetComponent<TE::TextMesh>();
                level_range::Live(source) && source->get_text() != nullptr)
                lockedText = rt::StringToUtf8(source->get_text());
    int32_t x = 0, n = 0;
    level_range::Values(&x, &n);
    const std::string before = rt::StringToUtf8(mesh->get_text());
    const std::string after = FillText(before, x, RangeEnd(n, x), m_locked, lockedText);
    // Written only when something was filled in, so a text without placeholders is not set again.
    if (after != before)
        mesh->set_text(rt::StringNew(after.c_str()));
}

// RangeEnd, UsesShortLayout and FillText are not registered here, so they can be called from C++
// only.
void LevelRangePopup::RegisterClass(rt::Image* image)
{
    using L = LevelRangePopup;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "LevelRangePopup",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_locked, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_keyHandler, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Show, St)
        .TORVO_RT_METHOD(L, OnEnable)
        .TORVO_RT_METHOD(L, OnDisable)
        .TORVO_RT_METHOD(L, OnKeyPressed)
        .TORVO_RT_METHOD(L, Dismiss)
        .TORVO_RT_METHOD(L, OnTextChanged)
        .TORVO_RT_METHOD(L, GetLevelValue, St);
}
