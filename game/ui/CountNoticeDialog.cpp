/*
 * Fills the dialog's two sets of texts from one number. SetCount looks up the localised message,
 * inserts the value, writes and wraps the message, then writes the bare number.
 */
#include "game/ui/CountNoticeDialog.h"

#include <string>

#include "game/core/GameConstants.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/TextMeshHelper.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

void CountNoticeDialog::SetCount(int32_t value)
{
    LocalizationManager* manager = Singleton<LocalizationManager>::get_Instance();
    // The key itself is the fallback, shown when there is no manager or no entry for the current
    // language.
    rt::String* text = m_messageKey;
    if (!TE::Object::RtIsNull(manager))
    {
        LocalizationEntry* entry = manager->GetEntry(m_messageKey, manager->get_CurrentLanguage());
        if (entry != nullptr)
            text = entry->m_text;
    }
    rt::String* message = text;
    // Formats just the texts that contain the placeholder: "Got {0}" with 3 becomes "Got 3", while
    // a text without it is shown unchanged. The null test is needed because an entry may hold no
    // text.
    if (text != nullptr && rt::StringToUtf8(text).find(kPlaceholder) != std::string::npos)
        message = rt::StringFormat(text, {rt::BoxValue(value)}, true);
    // The message has to be set before the wrapping, which works on what the text meshes hold.
    TextMeshHelper::SetTextOnAll(m_messageTexts, message, false);
    TextLocalization::WrapTextOnAll(m_messageTexts,
                                    TextLocalization::IsCurrentLanguageSpecial() ? kLineLengthSpecial : kLineLength);
    TextMeshHelper::SetTextOnAll(m_countTexts, rt::StringNew(std::to_string(value).c_str()), false);
}

void CountNoticeDialog::RegisterClass(rt::Image* image)
{
    using C = CountNoticeDialog;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<C, DialogWindow>(image, game::kGameNamespace, "CountNoticeDialog",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_countTexts, Pub)
        .TORVO_RT_FIELD(C, m_messageTexts, Pub)
        .TORVO_RT_FIELD(C, m_messageKey, Pub)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, CloseDialog)
        .TORVO_RT_METHOD(C, SetCount);
}
