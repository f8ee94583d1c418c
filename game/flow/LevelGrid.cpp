/*
 * Keeps the buttons of a level-selection screen in an ordered list that Add fills and Clear
 * empties, and starts with five columns.
 */
#include "game/flow/LevelGrid.h"

#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

void LevelGrid::Ctor()
{
    m_columns = kDefaultColumns;
    m_buttons = rt::NewObject<rt::List<TorvoEngine::GameObject*>>();
    MonoBehaviour::Ctor();
}

void LevelGrid::Add(TorvoEngine::GameObject* button)
{
    m_buttons->Add(button);
}

void LevelGrid::Clear()
{
    // A held button may be null or already destroyed; op_Implicit skips those before Destroy is
    // called.
    for (int32_t i = 0; i < m_buttons->get_Count(); ++i)
        if (TorvoEngine::Object::op_Implicit(m_buttons->get_Item(i)))
            TorvoEngine::Object::Destroy(m_buttons->get_Item(i));
    // Emptied after the loop, which still reads the items; the next Add then starts again at index
    // 0.
    m_buttons->Clear();
}

void LevelGrid::RegisterClass(rt::Image* image)
{
    using G = LevelGrid;
    rt::ClassBuilder<G, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "LevelGrid",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(G, m_columns, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(G, m_buttons, rt::FieldAttr::Private)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, get_ColumnCount)
        .TORVO_RT_METHOD(G, Add)
        .TORVO_RT_METHOD(G, Clear);
}
