// guisystem.Dropdown: the selectable that shows one option of a list in its caption and, when activated,
// opens the whole list as rows copied from a template, on its own sorting canvas above everything else,
// with an invisible full-screen blocker just below it that closes the list when clicked. A click on a
// row makes its option the value; the list fades in and out.
// guisystem.DropdownOption, DropdownOptionList: the options (a text, a sprite, or both).
// guisystem.DropdownRow: the component every row of the shown list carries.
#pragma once

#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "engine/ui/guisystem/controls/Selectable.h"
#include "engine/ui/guisystem/core/Tweens.h"
#include "platform/runtime/Coroutine.h"

namespace guisystem
{
struct Image;
struct Text;
struct Toggle;

struct DropdownOption : rt::Object
{
    rt::String* text;
    TorvoEngine::Sprite* image;

    void Ctor() {}
    void Ctor(rt::String* value) { text = value; }
    void Ctor(TorvoEngine::Sprite* value) { image = value; }
    rt::String* get_text() { return text; }
    void set_text(rt::String* value) { text = value; }
    TorvoEngine::Sprite* get_image() { return image; }
    void set_image(TorvoEngine::Sprite* value) { image = value; }
};

struct DropdownOptionList : rt::Object
{
    rt::List<DropdownOption*>* options;

    void Ctor() { options = rt::NewObject<rt::List<DropdownOption*>>(); }
    rt::List<DropdownOption*>* get_options() { return options; }
    void set_options(rt::List<DropdownOption*>* value) { options = value; }
};

struct DropdownValueEvent : TorvoEngine::EngineEventOf<int32_t>
{
};

struct DropdownRow : UIComponent
{
    Text* text;
    Image* image;
    TorvoEngine::RectTransform* rectTransform;
    Toggle* toggle;

    void Ctor() { UIComponent::Ctor(); }
    Text* get_text() { return text; }
    void set_text(Text* value) { text = value; }
    Image* get_image() { return image; }
    void set_image(Image* value) { image = value; }
    TorvoEngine::RectTransform* get_rectTransform() { return rectTransform; }
    void set_rectTransform(TorvoEngine::RectTransform* value) { rectTransform = value; }
    Toggle* get_toggle() { return toggle; }
    void set_toggle(Toggle* value) { toggle = value; }

    void HandlePointerEnter(PointerEventRecord* record);
    void HandleCancel(UIEventRecord* record);
    // The row toggle's value-changed listener: whatever the new value, the dropdown above hears of it.
    void OnToggleChanged(bool);
};

struct Dropdown : Selectable
{
    TorvoEngine::RectTransform* m_Template;
    Text* captionText;
    Image* captionImage;
    Text* itemText;
    Image* itemImage;
    int32_t m_Value;
    DropdownOptionList* optionList;
    DropdownValueEvent* valueChanged;
    TorvoEngine::GameObject* shownList;
    TorvoEngine::GameObject* blocker;
    rt::List<DropdownRow*>* rows;
    TweenPlayer<FloatTween>* fadePlayer;
    bool templateValid;

    static inline DropdownOption* emptyOption = nullptr;

    static constexpr const char* kComponentMenu = "UI/Dropdown";
    static constexpr int32_t kComponentMenuOrder = 35;
    // 0x3E19999A: the fades in and out, and the delay before the shown list goes.
    static constexpr float kFadeTime = 0.15f;
    static constexpr int32_t kListSortingOrder = 30000;
    static constexpr const char* kShownListName = "Dropdown List";
    static constexpr const char* kBlockerName = "Blocker";
    static constexpr const char* kRowPrefix = "Item ";
    static constexpr const char* kRowSeparator = ": ";
    static constexpr const char* kNoTemplate = "The dropdown template is not assigned. The template needs to be assigned and must have a child GameObject with a Toggle component serving as the item.";
    static constexpr const char* kNoRowToggle = "The dropdown template is not valid. The template must have a child GameObject with a Toggle component serving as the item.";
    static constexpr const char* kRowParentNotRect = "The dropdown template is not valid. The child GameObject with a Toggle component (the item) must have a RectTransform on its parent.";
    static constexpr const char* kRowTextOutside = "The dropdown template is not valid. The Item Text must be on the item GameObject or children of it.";
    static constexpr const char* kRowImageOutside = "The dropdown template is not valid. The Item Image must be on the item GameObject or children of it.";

    void Ctor();
    static DropdownOption* EmptyOption();

    TorvoEngine::RectTransform* get_template() { return m_Template; }
    void set_template(TorvoEngine::RectTransform* value);
    Text* get_captionText() { return captionText; }
    void set_captionText(Text* value);
    Image* get_captionImage() { return captionImage; }
    void set_captionImage(Image* value);
    Text* get_itemText() { return itemText; }
    void set_itemText(Text* value);
    Image* get_itemImage() { return itemImage; }
    void set_itemImage(Image* value);
    DropdownValueEvent* get_valueChanged() { return valueChanged; }
    void set_valueChanged(DropdownValueEvent* value) { valueChanged = value; }
    rt::List<DropdownOption*>* get_options() { return optionList->options; }
    void set_options(rt::List<DropdownOption*>* value);
    int32_t get_value() { return m_Value; }
    void set_value(int32_t v);

    void AddOptions(rt::List<DropdownOption*>* options);
    void AddOptionTexts(rt::List<rt::String*>* texts);
    void AddOptionSprites(rt::List<TorvoEngine::Sprite*>* sprites);
    void ClearOptions();
    void RefreshShownValue();

    void AwakeOverride();
    void HandlePointerClick(PointerEventRecord* record);
    void HandleSubmit(UIEventRecord* record);
    void HandleCancel(UIEventRecord* record);

    // The shown list.
    void Show();
    void Hide();
    void CheckTemplate();
    // Virtual: each calls the override of the object's class.
    TorvoEngine::GameObject* CreateBlocker(TorvoEngine::Canvas* canvas);
    void DestroyBlocker(TorvoEngine::GameObject* obj);
    TorvoEngine::GameObject* CreateShownList(TorvoEngine::GameObject* templateObject);
    void DestroyShownList(TorvoEngine::GameObject* obj);
    DropdownRow* CreateRow(DropdownRow* rowTemplate);
    void DestroyRow(DropdownRow* row);
    TorvoEngine::GameObject* CreateBlockerBody(TorvoEngine::Canvas* canvas);
    void DestroyBlockerBody(TorvoEngine::GameObject* obj) { TorvoEngine::Object::Destroy(obj); }
    TorvoEngine::GameObject* CreateShownListBody(TorvoEngine::GameObject* templateObject);
    void DestroyShownListBody(TorvoEngine::GameObject* obj) { TorvoEngine::Object::Destroy(obj); }
    DropdownRow* CreateRowBody(DropdownRow* rowTemplate);
    void DestroyRowBody(DropdownRow*) {}

    DropdownRow* AddRow(DropdownOption* option, bool selected, DropdownRow* rowTemplate, rt::List<DropdownRow*>* into);
    void AlphaFade(float duration, float target);
    void AlphaFade(float duration, float start, float end);
    void SetAlpha(float alpha);
    void OnRowToggled(Toggle* toggle);
    rt::IEnumerator* DelayedDestroy(float delay);
    // The destroy routine's second step: the rows and the shown list go.
    void DestroyShownRows();
};

void RegisterDropdownClasses(rt::Image* image);
} // namespace guisystem
