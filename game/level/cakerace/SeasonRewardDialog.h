// The dialog that presents last season's cake race result: the place the player finished in, the coins
// it paid and the item it gives (one icon per item kind; none shown for no item). The hub fills and opens
// it; closing it hands the hub the moment to grant the item.
#pragma once

#include <cstdint>

#include "engine/scripting/api/text/Text.h"
#include "game/ui/DialogWindow.h"

struct SeasonRewardDialog : DialogWindow
{
    static constexpr const char* kPlaceFormat = "#{0}";

    rt::Array<TorvoEngine::TextMesh*>* m_placeTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_amountTexts;
    // The item icons by item kind (index = kind).
    rt::Array<TorvoEngine::GameObject*>* m_itemIcons;
    int32_t m_itemId;
    int32_t m_place;
    int32_t m_amount;

    void Ctor()
    {
        DialogWindow::Ctor();
        m_itemId = -1;
    }
    // Before it is filled: with `clear`, the texts are emptied and every item icon is off.
    void Prepare(bool clear);
    // Fills the place ("#3"), the amount (empty for none) and the item's icon alone, then opens.
    void Show(int32_t itemId, int32_t place, int32_t amount);
    void CloseDialog() { Close(); }

    static void RegisterClass(rt::Image* image);
};
