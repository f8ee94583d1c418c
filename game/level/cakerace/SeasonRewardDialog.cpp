/*
 * Writes a season result into the dialog's texts and icons, keeps the values in fields and opens
 * the window once everything is filled in.
 */
#include "game/level/cakerace/SeasonRewardDialog.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
void ShowIcon(rt::Array<TE::GameObject*>* icons, int32_t shown)
{
    // Exactly the icon at the given index goes on, so -1 or an index past the end turns all of
    // them off. A null array or an empty slot is skipped.
    for (int32_t i = 0; icons != nullptr && i < icons->Length(); ++i)
        if (TE::GameObject* icon = (*icons)[i]; TE::Object::op_Implicit(icon))
            icon->SetActive(i == shown);
}
} // namespace

void SeasonRewardDialog::Prepare(bool clear)
{
    // Without the flag the earlier texts and icon stay as they are.
    if (!clear)
        return;
    TextMeshHelper::SetTextOnAll(m_placeTexts, rt::StringNew(""), false);
    TextMeshHelper::SetTextOnAll(m_amountTexts, rt::StringNew(""), false);
    ShowIcon(m_itemIcons, -1);
}

void SeasonRewardDialog::Show(int32_t itemId, int32_t place, int32_t amount)
{
    m_itemId = itemId;
    m_place = place;
    m_amount = amount;
    std::string placeText = kPlaceFormat;
    // Place 3 becomes "#3". The format must contain "{0}", three characters long: otherwise find
    // returns npos and replace throws std::out_of_range.
    placeText.replace(placeText.find("{0}"), 3, std::to_string(place));
    TextMeshHelper::SetTextOnAll(m_placeTexts, rt::StringNew(placeText.c_str()), false);
    // An amount of 450 shows "450"; zero or less shows an empty text.
    TextMeshHelper::SetTextOnAll(m_amountTexts,
                                 rt::StringNew(amount > 0 ? std::to_string(amount).c_str() : ""), false);
    ShowIcon(m_itemIcons, itemId);
    Open();
}

void SeasonRewardDialog::RegisterClass(rt::Image* image)
{
    using D = SeasonRewardDialog;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<D, DialogWindow>(image, game::kGameNamespace, "SeasonRewardDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_placeTexts, Pub)
        .TORVO_RT_FIELD(D, m_amountTexts, Pub)
        .TORVO_RT_FIELD(D, m_itemIcons, Pub)
        .TORVO_RT_FIELD(D, m_itemId, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(D, m_place, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(D, m_amount, rt::FieldAttr::Private)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Prepare)
        .TORVO_RT_METHOD(D, Show)
        .TORVO_RT_METHOD(D, CloseDialog);
}
