// A full-screen overlay panel of the level code. Whether one is open is class-wide: set when one opens,
// cleared when it closes; screens that take drags by themselves ignore them while it shows. Closing a
// panel hides it, hands the game-state access back the state the panel keeps and runs its follow-ups.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/ui/ScreenServices.h"
#include "platform/runtime/ClassBuilder.h"

struct OverlayPanel : TorvoEngine::MonoBehaviour
{
    static inline bool s_isOpen = false;
    // A locked panel stays open; the state the game-state access gets back when it closes (1: playing);
    // the closing follow-ups.
    bool m_locked;
    int32_t m_storedState;
    GameAction* m_closed;
    bool m_closing;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_storedState = 1;
    }
    static bool get_IsOpen() { return s_isOpen; }
    static void MarkOpen(bool open) { s_isOpen = open; }
    // A panel that shows is open; one that goes away (closed, or its scene unloaded) is not.
    void OnEnable() { s_isOpen = true; }
    void OnDisable() { s_isOpen = false; }
    // Unless locked or already closing: the panel's object hidden, the stored state handed to the
    // game-state access (when there is one), the open flag cleared and the follow-ups run.
    void Close()
    {
        if (m_locked || m_closing)
            return;
        m_closing = true;
        get_gameObject()->SetActive(false);
        if (GameStateAccess* access = GameStateAccess::get_Instance(); access != nullptr)
            access->SetState(m_storedState);
        s_isOpen = false;
        if (m_closed != nullptr)
            m_closed->Invoke();
        m_closing = false;
    }

    static void RegisterClass(rt::Image* image)
    {
        using O = OverlayPanel;
        rt::ClassBuilder<O, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "OverlayPanel",
                                                        rt::TypeAttr::Public)
            .TORVO_RT_FIELD(O, m_locked, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(O, m_storedState, rt::FieldAttr::Public)
            .TORVO_RT_FIELD(O, m_closed, rt::FieldAttr::Public | rt::FieldAttr::NotSerialized)
            .TORVO_RT_FIELD(O, m_closing, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
            .constructor<&O::Ctor>()
            .TORVO_RT_METHOD(O, Close)
            .TORVO_RT_METHOD(O, OnEnable)
            .TORVO_RT_METHOD(O, OnDisable)
            .TORVO_RT_METHOD(O, get_IsOpen, rt::MethodAttr::Public | rt::MethodAttr::Static);
    }
};
