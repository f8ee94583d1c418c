// The in-level panel from which the player obtains one of the five consumable item kinds (the shop's
// kinds 1 to 5). The shop places it in front of the camera and opens it: its frame (a modal panel) shows
// with the content hidden; an item button shows the content and asks the shop for the kind; the shop's
// granted or refused answer, or the panel's closing, tells whoever opened the panel, once.
#pragma once

#include <cstdint>

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct GameObject;
}
struct ModalPanel;

struct ItemOfferPanel : TorvoEngine::MonoBehaviour
{
    struct FinishedHandler : rt::TypedDelegate<void()>
    {
    };

    // The names of the frame's child and, below it, the content's.
    static constexpr const char* kFrameChild = "Frame";
    static constexpr const char* kContentChild = "Content";

    TorvoEngine::GameObject* m_content;
    ModalPanel* m_frame;
    FinishedHandler* m_finished;

    void Ctor() { MonoBehaviour::Ctor(); }
    // Each adds or removes one handler; the combined delegate must stay of the event's own type.
    void add_Finished(FinishedHandler* handler);
    void remove_Finished(FinishedHandler* handler);
    void Awake();
    void OnEnable();
    void OnDisable();
    // The scene's five buttons, in this order, stand for kinds 3, 4, 5, 1 and 2.
    void OnItemButton1() { RequestItem(3); }
    void OnItemButton2() { RequestItem(4); }
    void OnItemButton3() { RequestItem(5); }
    void OnItemButton4() { RequestItem(1); }
    void OnItemButton5() { RequestItem(2); }
    void RequestItem(int32_t kind);
    void Open() { SetOpen(true); }
    void Close() { SetOpen(false); }
    void SetOpen(bool open);
    void OnItemGranted(int32_t) { RaiseFinished(); }
    void OnItemRefused() { RaiseFinished(); }
    void OnFrameHidden();
    // Tells every opener once: the handlers run in subscription order, then the event is emptied.
    void RaiseFinished();

    static void RegisterClass(rt::Image* image);
};
