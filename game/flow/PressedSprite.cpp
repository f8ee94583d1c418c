/*
 * Swaps a button's sprites to their pressed drawings and back, driven by the button's Pressed
 * event. Awake subscribes, OnPressed sorts the touch types into Press and Release, and Press
 * records each swapped sprite with its former id in two parallel lists. Release walks those lists
 * to undo the swap and then empties them. A non-empty m_swapped is what counts as "showing
 * pressed", so after a successful swap Press does nothing until Release has run.
 */
#include "game/flow/PressedSprite.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/flow/PressButton.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/sprites/SpriteAtlasData.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

void PressedSprite::Ctor()
{
    MonoBehaviour::Ctor();
    m_suffix = rt::StringNew(kDefaultSuffix);
    m_swapped = rt::NewObject<rt::List<ScreenRelativeSprite*>>();
    m_restIds = rt::NewObject<rt::List<rt::String*>>();
}

void PressedSprite::Awake()
{
    m_button = GetComponent<PressButton>();
    if (!TE::Object::op_Implicit(m_button))
        return;
    m_button->add_Pressed(rt::NewDelegate<PressedHandler, &PressedSprite::OnPressed>(this));
    m_subscribed = true;
}

void PressedSprite::OnDestroy()
{
    if (!TE::Object::op_Implicit(m_button) || !m_subscribed)
        return;
    // This delegate is a new object, so the removal relies on delegates being matched by target
    // and method, not by identity.
    m_button->remove_Pressed(rt::NewDelegate<PressedHandler, &PressedSprite::OnPressed>(this));
    m_subscribed = false;
}

void PressedSprite::OnPressed(int32_t type, rt::Object*)
{
    if (type == PressButton::kDown || type == PressButton::kBackOn)
        Press();
    else if (type == PressButton::kUp || type == PressButton::kCancel)
        Release();
}

void PressedSprite::Press()
{
    // A down followed by a back-on without a release between them must not record the sprites
    // twice.
    if (get_IsShowingPressed())
        return;
    SharedLookupTable* table = SharedLookupTable::get_Instance();
    if (table == nullptr)
        return;
    rt::Array<ScreenRelativeSprite*>* sprites = get_gameObject()->GetComponentsInChildren<ScreenRelativeSprite>();
    for (int32_t i = 0; sprites != nullptr && i < sprites->Length(); ++i)
    {
        ScreenRelativeSprite* sprite = sprites->Data()[i];
        rt::String* rest = sprite->m_spriteId;
        // An id that already ends in the suffix has no further pressed form; without this test
        // `button-green-pressed` would be looked up as `button-green-pressed-pressed`.
        if (rest == nullptr || rt::StringEndsWith(rest, m_suffix))
            continue;
        SpriteAtlasData* pressed = table->TryGet(rt::StringConcat(rest, m_suffix));
        if (pressed == nullptr)
            continue;
        sprite->SetSprite(pressed, false);
        // Both lists grow together, after a swap that took place, so index i names the same sprite
        // in each.
        m_swapped->Add(sprite);
        m_restIds->Add(rest);
    }
}

void PressedSprite::Release()
{
    // OnDisable also comes here, often with no press showing.
    if (!get_IsShowingPressed())
        return;
    SharedLookupTable* table = SharedLookupTable::get_Instance();
    for (int32_t i = 0; i < m_swapped->get_Count(); ++i)
    {
        ScreenRelativeSprite* sprite = m_swapped->get_Item(i);
        // A sprite destroyed meanwhile, or given another drawing by its screen, keeps what it has.
        if (!TE::Object::op_Implicit(sprite) || table == nullptr ||
            !rt::StringEquals(sprite->m_spriteId, rt::StringConcat(m_restIds->get_Item(i), m_suffix)))
            continue;
        if (SpriteAtlasData* rest = table->TryGet(m_restIds->get_Item(i)))
            sprite->SetSprite(rest, false);
    }
    // Skipped sprites are forgotten too; an entry left behind would keep get_IsShowingPressed true
    // and block the next Press.
    m_swapped->Clear();
    m_restIds->Clear();
}

void PressedSprite::RegisterClass(rt::Image* image)
{
    using P = PressedSprite;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, game::kGameNamespace, "PressedSprite",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_suffix, Stored)
        .TORVO_RT_FIELD(P, m_button, H)
        .TORVO_RT_FIELD(P, m_subscribed, H)
        .TORVO_RT_FIELD(P, m_swapped, H)
        .TORVO_RT_FIELD(P, m_restIds, H)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, OnDestroy)
        .TORVO_RT_METHOD(P, OnDisable)
        .TORVO_RT_METHOD(P, Press)
        .TORVO_RT_METHOD(P, Release)
        .TORVO_RT_METHOD(P, get_IsShowingPressed);
}
