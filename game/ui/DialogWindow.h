// The base of every dialog. A dialog shows and hides itself by activating and deactivating its own game
// object; while it is enabled it holds the global input lock and the top of the key-listener stack, so the
// screens behind it ignore input and only the front-most dialog receives the back key (27), which closes
// it. At start it localises and wraps its fixed texts; it can show one of two alternative panels, hides
// its renderers for the one frame its opening animation takes to pose, and raises Closed, Opened, Confirmed
// and Navigated for the screen that created it. Open and Close are virtual, as are OpenModal and
// CloseModal (the enable and disable handlers) that derived dialogs extend.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct TextMesh;
struct Renderer;
struct Collider;
} // namespace TorvoEngine
struct TextKeyPair;

// The dialog's notifications take no arguments.
struct DialogNotification : rt::TypedDelegate<void()>
{
};
using DialogClosedHandler = DialogNotification;
using DialogConfirmedHandler = DialogNotification;
using DialogEventHandler = DialogNotification;

// Chooses the panel to show: true the primary one.
struct DialogPanelSelector : rt::TypedDelegate<bool()>
{
};

// A name with a 2D vector (per-name overrides that dialogs keep in arrays).
struct NamedVector : rt::Object
{
    rt::String* m_name;
    TorvoEngine::Vector2 m_vector;

    void Ctor() {}
};

struct DialogWindow : GameBehaviour
{
    // The child directly under the dialog whose presence turns the opening animation on, the animation
    // played on track 0, the shop page OpenHostPanel opens, and the skeleton component's type.
    static constexpr const char* kAnimationRootName = "AnimationRoot";
    static constexpr const char* kOpenAnimationName = "open";
    static constexpr const char* kHostPageName = "offers";
    static constexpr const char* kSkeletonTypeName = "SkeletonAnimation";

    int32_t m_lineLength;
    int32_t m_lineLengthSpecial;
    rt::Array<TextKeyPair*>* m_localisedTexts;
    TorvoEngine::GameObject* m_primaryPanel;
    TorvoEngine::GameObject* m_secondaryPanel;
    TorvoEngine::Component* m_skeleton;
    rt::Array<TorvoEngine::TextMesh*>* m_primaryTexts;
    rt::Array<TorvoEngine::TextMesh*>* m_secondaryTexts;
    DialogPanelSelector* m_panelSelector;
    rt::List<TorvoEngine::Renderer*>* m_hiddenRenderers;
    rt::List<TorvoEngine::Collider*>* m_hiddenColliders;
    bool m_contentsHidden;
    TorvoEngine::GameObject* m_animationRoot;
    bool m_isOpen;
    DialogNotification* m_closed;
    DialogNotification* m_opened;
    DialogNotification* m_confirmed;
    DialogNotification* m_navigated;
    // Whether this dialog holds its input lock, listener entry and key handler (taken once per enable).
    bool m_isModal;
    bool m_awake;
    DialogNotification* m_handler; // the one button handler of the simple dialogs (Press)

    static inline bool s_modalOpen = false;

    void Ctor() { GameBehaviour::Ctor(); }

    // Engine messages; derived dialogs call these first in their own.
    void Awake();
    void Start();
    void Open() { rt::Virtual<&DialogWindow::OpenBody>(this); }
    void OpenBody();
    void Close() { rt::Virtual<&DialogWindow::CloseBody>(this); }
    void CloseBody();
    // The enable and disable handlers: take and release the input lock, the top of the listener stack and
    // the back-key handler, and set the shared modal flag.
    void OpenModal() { rt::Virtual<&DialogWindow::OpenModalBody>(this); }
    void OpenModalBody();
    void CloseModal() { rt::Virtual<&DialogWindow::CloseModalBody>(this); }
    void CloseModalBody();
    void OnEnable() { OpenModal(); }
    void OnDisable() { CloseModal(); }
    // Holds the input lock without the rest of the modal state (dialogs that open while their object is
    // already active).
    void HoldInputLock();

    void add_Closed(DialogNotification* handler) { m_closed = rt::Combine(m_closed, handler); }
    void remove_Closed(DialogNotification* handler) { m_closed = rt::Remove(m_closed, handler); }
    void add_Opened(DialogNotification* handler) { m_opened = rt::Combine(m_opened, handler); }
    void remove_Opened(DialogNotification* handler) { m_opened = rt::Remove(m_opened, handler); }
    void add_Confirmed(DialogNotification* handler) { m_confirmed = rt::Combine(m_confirmed, handler); }
    void remove_Confirmed(DialogNotification* handler) { m_confirmed = rt::Remove(m_confirmed, handler); }
    void SetConfirmedHandler(DialogNotification* handler) { m_confirmed = handler; }
    void add_Navigated(DialogNotification* handler) { m_navigated = rt::Combine(m_navigated, handler); }
    void remove_Navigated(DialogNotification* handler) { m_navigated = rt::Remove(m_navigated, handler); }
    DialogPanelSelector* get_PanelSelector() { return m_panelSelector; }
    void set_PanelSelector(DialogPanelSelector* selector) { m_panelSelector = selector; }
    void RegisterHandler(DialogNotification* handler) { m_handler = rt::Combine(m_handler, handler); }
    void RemoveHandler(DialogNotification* handler) { m_handler = rt::Remove(m_handler, handler); }
    // The dialog's button: calls the registered handler, when there is one.
    void Press();

    // The first primary-panel text ("" without one); SetText writes every panel text and tells each mesh.
    rt::String* get_Text();
    void SetText(rt::String* text);
    static bool get_IsModalOpen() { return s_modalOpen; }
    bool get_IsOpen() { return m_isOpen; }

    // Key 27 (escape, the back key) closes the dialog; other keys are ignored.
    void OnKeyPressed(int32_t key);
    void NotifyConfirmed();
    void UpdatePanels();
    void SetPanelState(bool primary);
    void HideContents();
    void ShowContents();
    void OpenHostPanel();
    void GoToHostPage(rt::String* page);
    // Inline icons on every text mesh under the dialog, inactive ones included.
    void RefreshIconTexts();
    // Hides the visible renderers for one frame while the skeleton takes the opening animation's first pose.
    void PlayOpenAnimation();
    void ShowRenderers(rt::List<TorvoEngine::Renderer*>* renderers);

    static bool TryGetNamedVector(rt::Array<NamedVector*>* vectors, rt::String* name,
                                  TorvoEngine::Vector2* vector);

    static void RegisterClass(rt::Image* image);
};

// Shows the renderers an opening animation hid, one frame later.
struct ShowRenderersAction : rt::Object
{
    DialogWindow* m_dialog;
    rt::List<TorvoEngine::Renderer*>* m_renderers;

    void Ctor() {}
    void Run() { m_dialog->ShowRenderers(m_renderers); }
    static void RegisterClass(rt::Image* image);
};

// A dialog that registers one handler of its own when it wakes.
struct ListenerDialog : DialogWindow
{
    int32_t m_pressCount;

    void Ctor() { DialogWindow::Ctor(); }
    void Awake();
    void OnPressed() { ++m_pressCount; }
    void RemoveHandler();

    static void RegisterClass(rt::Image* image);
};
