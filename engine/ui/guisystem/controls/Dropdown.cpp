/*
 * Runs a drop-down control from its caption to its pop-up list. The option list and m_Value are
 * the lasting state, and RefreshShownValue copies the option they select into the caption. Show
 * checks the template until it has passed once, clones it, adds rows for the options, lays them
 * out, and finishes with a fade and a click-catching blocker. A row's toggle reports through
 * DropdownRow to OnRowToggled, which turns the row's place among its siblings into a value and
 * calls Hide. Hide drops the blocker at once but keeps shownList until a delayed routine destroys
 * it, and Show refuses to open while that list exists.
 */
#include "engine/ui/guisystem/controls/Dropdown.h"

#include <algorithm>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/BaseTypes.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "platform/runtime/lib/Format.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/controls/Button.h"
#include "engine/ui/guisystem/controls/Toggle.h"
#include "engine/ui/guisystem/core/Image.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/core/Text.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/events/GraphicRaycaster.h"
#include "engine/ui/guisystem/events/ObjectText.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Keeps a component the template already has, with its settings, and adds one only when there is
// none.
template <class T> T* ComponentOrAdd(TE::GameObject* go)
{
    T* c = go->GetComponent<T>();
    if (!Exists(c))
        c = go->AddComponent<T>();
    return c;
}

// Null means either no transform or one that is not a RectTransform; CheckTemplate relies on this
// to reject a row whose parent cannot be measured.
TE::RectTransform* AsRect(TE::Transform* t)
{
    return Exists(t) ? rt::As<TE::RectTransform>(t) : nullptr;
}

// The image is disabled when it ends up without a sprite, so an option that has only text leaves
// no blank graphic behind.
void ShowSprite(Image* image, TE::Sprite* sprite)
{
    image->set_SourceSprite(sprite);
    image->set_enabled(Exists(image->get_SourceSprite()));
}

// The shown list's destroy: a real-time wait of the delay, then the rows and the list go.
rt::Iterator DropdownListDestroyRoutine(Dropdown* owner, float delay)
{
    // The wait is in real time because the fade ignores the time scale too; a paused game still
    // closes its list.
    co_yield rt::NewObject<TE::WaitForRealSeconds>(delay);
    owner->DestroyShownRows();
}
} // namespace

// --- DropdownRow ------------------------------------------------------------------------------------------

void DropdownRow::HandlePointerEnter(PointerEventRecord*)
{
    // Hovering moves the selection to the row, so keyboard or gamepad navigation carries on from
    // the row under the pointer.
    if (EventSystem* system = EventSystem::get_current())
        system->ChangeSelection(get_gameObject());
}

void DropdownRow::HandleCancel(UIEventRecord*)
{
    // A row holds no pointer to its dropdown and finds it through its parents, so the template has
    // to sit somewhere below the dropdown.
    Dropdown* dropdown = get_gameObject()->GetComponentInParent<Dropdown>();
    if (Exists(dropdown))
        dropdown->Hide();
}

// The new state is not passed on, because OnRowToggled reads it from the toggle and treats
// switching off as a choice as well.
void DropdownRow::OnToggleChanged(bool)
{
    Dropdown* dropdown = get_gameObject()->GetComponentInParent<Dropdown>();
    if (Exists(dropdown))
        dropdown->OnRowToggled(toggle);
}

// --- Dropdown: options, value and caption -----------------------------------------------------------------

void Dropdown::Ctor()
{
    optionList = rt::NewObject<DropdownOptionList>();
    valueChanged = rt::NewObject<DropdownValueEvent>();
    rows = rt::NewObject<rt::List<DropdownRow*>>();
    Selectable::Ctor();
}

DropdownOption* Dropdown::EmptyOption()
{
    if (emptyOption == nullptr)
        emptyOption = rt::NewObject<DropdownOption>();
    return emptyOption;
}

void Dropdown::set_template(TE::RectTransform* value)
{
    m_Template = value;
    RefreshShownValue();
}

void Dropdown::set_captionText(Text* value)
{
    captionText = value;
    RefreshShownValue();
}

void Dropdown::set_captionImage(Image* value)
{
    captionImage = value;
    RefreshShownValue();
}

// The item text and image are used by CheckTemplate, which requires them to lie inside the row
// toggle and stores them on the row component that gets copied.
void Dropdown::set_itemText(Text* value)
{
    itemText = value;
    RefreshShownValue();
}

void Dropdown::set_itemImage(Image* value)
{
    itemImage = value;
    RefreshShownValue();
}

// Takes over the caller's list object rather than copying its entries. Later changes made directly
// to that list are seen here, but the caption follows only after RefreshShownValue.
void Dropdown::set_options(rt::List<DropdownOption*>* value)
{
    optionList->options = value;
    RefreshShownValue();
}

void Dropdown::set_value(int32_t v)
{
    const int32_t count = get_options()->get_Count();
    // The equality test compares the argument before it is clamped.
    if (TE::Application::get_isPlaying() && (v == m_Value || count == 0))
        return;
    // With three options, 7 becomes 2 and -4 becomes 0. If the value was already 2, asking for 7
    // still passes the test above, so the event is raised again with 2. Outside play mode the test
    // never returns early.
    m_Value = v < 0 ? 0 : (v > count - 1 ? count - 1 : v);
    RefreshShownValue();
    // Raised after the caption is refreshed, so listeners see the new value and the new caption
    // together.
    valueChanged->Invoke(m_Value);
}

void Dropdown::AddOptions(rt::List<DropdownOption*>* options)
{
    for (int32_t i = 0; i < options->get_Count(); ++i)
        get_options()->Add(options->get_Item(i));
    // Refreshed once after the loop. The first options added to an empty list replace the blank
    // caption, while m_Value itself is not touched.
    RefreshShownValue();
}

// Wraps the strings in text-only options. Scripts see this method and the sprite variant as
// overloads of AddOptions, under the names given at registration.
void Dropdown::AddOptionTexts(rt::List<rt::String*>* texts)
{
    for (int32_t i = 0; i < texts->get_Count(); ++i)
        get_options()->Add(rt::NewObject<DropdownOption>(texts->get_Item(i)));
    RefreshShownValue();
}

void Dropdown::AddOptionSprites(rt::List<TE::Sprite*>* sprites)
{
    for (int32_t i = 0; i < sprites->get_Count(); ++i)
    {
        get_options()->Add(rt::NewObject<DropdownOption>(sprites->get_Item(i)));
    }
    RefreshShownValue();
}

// Empties the current list object in place, so anyone holding that list sees it emptied. m_Value
// is kept: the caption goes blank now, and options added later are shown by the old index,
// clamped.
void Dropdown::ClearOptions()
{
    get_options()->Clear();
    RefreshShownValue();
}

void Dropdown::RefreshShownValue()
{
    DropdownOption* option = EmptyOption();
    const int32_t count = get_options()->get_Count();
    // The clamp affects only what is shown. With m_Value 5 and two options the caption shows
    // option 1, and m_Value stays 5.
    if (count > 0)
        option = get_options()->get_Item(std::clamp(m_Value, 0, count - 1));
    // A missing option or an option without text clears the caption instead of leaving the
    // previous text in place.
    if (Exists(captionText))
        captionText->set_text(option != nullptr && option->text != nullptr ? option->text : rt::StringEmpty());
    if (Exists(captionImage))
        ShowSprite(captionImage, option != nullptr ? option->image : nullptr);
}

void Dropdown::AwakeOverride()
{
    // AlphaFade hands its tweens to this player, so it must exist before the list is first shown.
    fadePlayer = rt::NewObject<TweenPlayer<FloatTween>>();
    fadePlayer->Init(this);
    if (Exists(captionImage))
        captionImage->set_enabled(Exists(captionImage->get_SourceSprite()));
    // The template is only a pattern to copy. It stays hidden except while it is being checked or
    // cloned.
    if (Exists(m_Template))
        m_Template->get_gameObject()->SetActive(false);
}

void Dropdown::HandlePointerClick(PointerEventRecord*)
{
    Show();
}

void Dropdown::HandleSubmit(UIEventRecord*)
{
    Show();
}

void Dropdown::HandleCancel(UIEventRecord*)
{
    Hide();
}

// --- Dropdown: the shown list -----------------------------------------------------------------------------

void Dropdown::CheckTemplate()
{
    // Cleared first so that the early returns leave the template marked as unusable. Show then
    // runs the check, and logs the error, again on the next attempt.
    templateValid = false;
    if (!Exists(m_Template))
    {
        TE::Debug::LogError(rt::StringNew(kNoTemplate), this);
        return;
    }
    TE::GameObject* templateObject = m_Template->get_gameObject();
    // The template is active while it is searched; both the failure path and the normal end switch
    // it off again.
    templateObject->SetActive(true);
    Toggle* rowToggle = templateObject->GetComponentInChildren<Toggle>();
    templateValid = true;
    const char* failure = nullptr;
    // The order matters, since the later tests dereference the toggle that the first one proves
    // present. A toggle on the template root is refused too: the root becomes the list, and the
    // row must be a separate object below it.
    if (!Exists(rowToggle) || rowToggle->get_transform() == static_cast<TE::Transform*>(m_Template))
        failure = kNoRowToggle;
    else if (AsRect(rowToggle->get_transform()->get_parent()) == nullptr)
        failure = kRowParentNotRect;
    else if (Exists(itemText) && !itemText->get_transform()->IsChildOf(rowToggle->get_transform()))
        failure = kRowTextOutside;
    else if (Exists(itemImage) && !itemImage->get_transform()->IsChildOf(rowToggle->get_transform()))
        failure = kRowImageOutside;
    if (failure != nullptr)
    {
        templateValid = false;
        TE::Debug::LogError(rt::StringNew(failure), m_Template);
        templateObject->SetActive(false);
        return;
    }
    // The row component goes onto the template itself, so clones of the template arrive with it.
    // Show skips this check once it has succeeded, which keeps a second component from being
    // added.
    DropdownRow* row = rowToggle->get_gameObject()->AddComponent<DropdownRow>();
    row->text = itemText;
    row->image = itemImage;
    row->toggle = rowToggle;
    row->rectTransform = rt::Cast<TE::RectTransform>(rowToggle->get_transform());

    // Its own sorting canvas lifts the list above other UI wherever it sits in the hierarchy. The
    // raycaster lets that canvas receive pointer events, and the canvas group carries the alpha
    // that the fade changes.
    TE::Canvas* canvas = ComponentOrAdd<TE::Canvas>(templateObject);
    canvas->set_overrideSorting(true);
    canvas->set_sortingOrder(kListSortingOrder);
    ComponentOrAdd<GraphicRaycaster>(templateObject);
    ComponentOrAdd<TE::CanvasGroup>(templateObject);
    templateObject->SetActive(false);
    templateValid = true;
}

void Dropdown::Show()
{
    // A list that is fading out still exists, so a click within the 0.15 seconds after Hide does
    // not open a new one.
    if (!IsOperational() || !CanInteract() || Exists(shownList))
        return;
    if (!templateValid)
    {
        CheckTemplate();
        if (!templateValid)
            return;
    }
    rt::Array<TE::Canvas*>* canvases = get_gameObject()->GetComponentsInParent<TE::Canvas>(false);
    if (canvases == nullptr || canvases->Length() == 0)
        return;
    // This canvas sets the bounds the list is kept within and becomes the parent of the blocker.
    TE::Canvas* canvas = canvases->Data()[0];

    TE::GameObject* templateObject = m_Template->get_gameObject();
    templateObject->SetActive(true);
    shownList = CreateShownList(templateObject);
    shownList->set_name(rt::StringNew(kShownListName));
    shownList->SetActive(true);
    TE::RectTransform* listRect = rt::Cast<TE::RectTransform>(shownList->get_transform());
    // Placed beside the template with its local layout unchanged, so the list opens where the
    // template was laid out.
    listRect->SetParent(m_Template->get_parent(), false);

    // This is the row inside the clone, not the one in the authored template. It is measured and
    // copied below, then switched off but left in place as child 0.
    DropdownRow* rowTemplate = shownList->GetComponentInChildren<DropdownRow>();
    TE::RectTransform* content = AsRect(rowTemplate->rectTransform->get_parent());
    rowTemplate->get_gameObject()->SetActive(true);

    const TE::Rect contentRect = content->get_rect();
    const TE::Rect rowRect = rowTemplate->rectTransform->get_rect();
    const TE::Vector3 p = rowTemplate->rectTransform->get_localPosition();
    // These are the margins between the row and the content edges. For a content 28 high (-14 to
    // 14) and a centred row 20 high (-10 to 10) at y 0, offsetMin.y is -10 + 14 = 4 and
    // offsetMax.y is 10 - 14 = -4.
    const TE::Vector2 offsetMin{rowRect.get_xMin() - contentRect.get_xMin() + p.x,
                                rowRect.get_yMin() - contentRect.get_yMin() + p.y};
    const TE::Vector2 offsetMax{rowRect.get_xMax() - contentRect.get_xMax() + p.x,
                                rowRect.get_yMax() - contentRect.get_yMax() + p.y};
    const TE::Vector2 rowSize = rowRect.get_size();

    rows->Clear();
    Toggle* previous = nullptr;
    rt::List<DropdownOption*>* options = get_options();
    for (int32_t i = 0; i < options->get_Count(); ++i)
    {
        DropdownRow* row = AddRow(options->get_Item(i), false, rowTemplate, rows);
        if (row == nullptr)
            continue;
        // Marks the current value's row. An m_Value outside the options leaves all rows switched
        // off.
        row->toggle->set_switchedOn(i == m_Value);
        // Attached only after the initial state is set. Otherwise marking the current row could be
        // taken for a choice and close the list while it is being built.
        row->toggle->onValueChanged->AddListener(
            rt::NewDelegate<TE::EngineActionOf<bool>, &DropdownRow::OnToggleChanged>(row));
        if (row->toggle->switchedOn)
            row->toggle->TakeSelection();
        if (previous != nullptr)
        {
            // Navigation is read, changed and written back, so a middle row keeps the up link from
            // the previous pass when it gains its down link. The first row gets no up link here
            // and the last no down link.
            Navigation above = previous->get_navigation();
            above.m_Mode = NavigationMode::Explicit;
            above.m_SelectOnDown = above.m_SelectOnRight = row->toggle;
            Navigation below = row->toggle->get_navigation();
            below.m_Mode = NavigationMode::Explicit;
            below.m_SelectOnUp = below.m_SelectOnLeft = previous;
            previous->set_navigation(above);
            row->toggle->set_navigation(below);
        }
        previous = row->toggle;
    }

    const TE::Vector2 contentSize = content->get_sizeDelta();
    // Height for all rows plus both margins: with the figures above and three rows, 20 * 3 + 4 + 4
    // = 68. This equals the real height only if the content's top and bottom anchors coincide.
    content->set_sizeDelta(TE::Vector2{
        contentSize.x, rowSize.y * static_cast<float>(rows->get_Count()) + offsetMin.y - offsetMax.y});
    // A list taller than its content is shrunk to fit: 150 against 68 gives an extra of 82, which
    // is taken off. A shorter list keeps its height.
    const float extra = listRect->get_rect().height - content->get_rect().height;
    if (extra > 0.0f)
    {
        const TE::Vector2 listSize = listRect->get_sizeDelta();
        listRect->set_sizeDelta(TE::Vector2{listSize.x, listSize.y - extra});
    }

    // Kept inside the canvas: a list that would cross an edge opens the other way along that axis.
    auto* corners = rt::NewArray<TE::Vector3>(4);
    // Read after the resize, because the final size decides whether the list crosses an edge.
    listRect->FillWorldCorners(corners);
    TE::RectTransform* canvasRect = rt::Cast<TE::RectTransform>(canvas->get_transform());
    const TE::Rect bounds = canvasRect->get_rect();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        bool outside = false;
        for (int32_t k = 0; k < 4 && !outside; ++k)
        {
            // World corners are brought into the canvas's own space, where its rect is expressed.
            // One corner beyond a bound is enough to flip that axis; a corner exactly on the edge
            // is not.
            const TE::Vector3 local = canvasRect->InverseTransformPoint(corners->Data()[k]);
            const float v = axis == 0 ? local.x : local.y;
            const float lo = axis == 0 ? bounds.get_xMin() : bounds.get_yMin();
            const float hi = axis == 0 ? bounds.get_xMax() : bounds.get_yMax();
            outside = v < lo || v > hi;
        }
        if (outside)
            TE::RectTransformUtility::MirrorLayoutOnAxis(listRect, axis, false, false);
    }

    const int32_t n = rows->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        TE::RectTransform* r = rows->get_Item(i)->rectTransform;
        const TE::Vector2 amin = r->get_anchorMin();
        const TE::Vector2 amax = r->get_anchorMax();
        // Rows are anchored to the bottom of the content before being positioned, because the
        // anchored position is measured from the anchors.
        r->set_anchorMin(TE::Vector2{amin.x, 0.0f});
        r->set_anchorMax(TE::Vector2{amax.x, 0.0f});
        const TE::Vector2 at = r->get_anchoredPosition();
        // The first option gets the highest place. With a margin of 4, height 20, three rows and a
        // pivot of 0.5, row 0 lands at 4 + 40 + 10 = 54 and row 2 at 14.
        r->set_anchoredPosition(TE::Vector2{
            at.x, offsetMin.y + rowSize.y * static_cast<float>(n - 1 - i) + rowSize.y * r->get_pivot().y});
        const TE::Vector2 size = r->get_sizeDelta();
        r->set_sizeDelta(TE::Vector2{size.x, rowSize.y});
    }

    AlphaFade(kFadeTime, 0.0f, 1.0f);
    templateObject->SetActive(false);
    rowTemplate->get_gameObject()->SetActive(false);
    // Created last, since the blocker copies its sorting from the shown list's canvas.
    blocker = CreateBlocker(canvas);
}

// Copies the row template under the same parent and fills the copy from the option. Returns null,
// with nothing added to the list, if CreateRow yields no row.
DropdownRow* Dropdown::AddRow(DropdownOption* option, bool, DropdownRow* rowTemplate, rt::List<DropdownRow*>* into)
{
    DropdownRow* row = CreateRow(rowTemplate);
    if (!Exists(row))
        return nullptr;
    row->rectTransform->SetParent(rowTemplate->rectTransform->get_parent(), false);
    row->get_gameObject()->SetActive(true);
    // The count is read before the row is added, so numbering starts at 0: the third option with
    // text "Red" is named "Item 2: Red", and without text just "Item 2".
    rt::String* name = rt::StringConcat(rt::StringNew(kRowPrefix), rt::Int32ToString(into->get_Count()));
    if (option->text != nullptr)
        name = rt::StringConcat(rt::StringConcat(name, rt::StringNew(kRowSeparator)), option->text);
    row->get_gameObject()->set_name(name);
    // Clears whatever state the copied toggle brought along; Show then switches on the row that
    // matches the value.
    if (Exists(row->toggle))
        row->toggle->set_switchedOn(false);
    if (Exists(row->text))
        row->text->set_text(option->text);
    if (Exists(row->image))
        ShowSprite(row->image, option->image);
    into->Add(row);
    return row;
}

TE::GameObject* Dropdown::CreateBlocker(TE::Canvas* canvas)
{
    return rt::Virtual<&Dropdown::CreateBlockerBody>(this, canvas);
}
void Dropdown::DestroyBlocker(TE::GameObject* obj)
{
    rt::Virtual<&Dropdown::DestroyBlockerBody>(this, obj);
}
TE::GameObject* Dropdown::CreateShownList(TE::GameObject* templateObject)
{
    return rt::Virtual<&Dropdown::CreateShownListBody>(this, templateObject);
}
void Dropdown::DestroyShownList(TE::GameObject* obj)
{
    rt::Virtual<&Dropdown::DestroyShownListBody>(this, obj);
}
DropdownRow* Dropdown::CreateRow(DropdownRow* rowTemplate)
{
    return rt::Virtual<&Dropdown::CreateRowBody>(this, rowTemplate);
}
void Dropdown::DestroyRow(DropdownRow* row)
{
    rt::Virtual<&Dropdown::DestroyRowBody>(this, row);
}

TE::GameObject* Dropdown::CreateBlockerBody(TE::Canvas* canvas)
{
    auto* go = rt::NewObject<TE::GameObject>(rt::StringNew(kBlockerName));
    TE::RectTransform* rect = go->AddComponent<TE::RectTransform>();
    rect->SetParent(canvas->get_transform(), false);
    // Anchors at opposite corners with no extra size make the blocker cover the whole canvas and
    // follow its size.
    rect->set_anchorMin(TE::Vector2{0.0f, 0.0f});
    rect->set_anchorMax(TE::Vector2{1.0f, 1.0f});
    rect->set_sizeDelta(TE::Vector2{0.0f, 0.0f});

    TE::Canvas* blockerCanvas = go->AddComponent<TE::Canvas>();
    blockerCanvas->set_overrideSorting(true);
    TE::Canvas* listCanvas = shownList->GetComponent<TE::Canvas>();
    blockerCanvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
    // One step below the list, 29999 against 30000, so the rows stay clickable while clicks
    // elsewhere on the canvas reach the blocker.
    blockerCanvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);

    go->AddComponent<GraphicRaycaster>();
    // A graphic draws through a canvas renderer, which adding the graphic does not bring along.
    go->AddComponent<TE::CanvasRenderer>();
    // Fully transparent, but still a graphic for the raycaster to hit; without one the button
    // would get no clicks.
    Image* image = go->AddComponent<Image>();
    image->set_TintColor(TE::Color{0.0f, 0.0f, 0.0f, 0.0f});
    Button* button = go->AddComponent<Button>();
    button->get_clickEvent()->AddListener(rt::NewDelegate<TE::EngineAction, &Dropdown::Hide>(this));
    return go;
}

TE::GameObject* Dropdown::CreateShownListBody(TE::GameObject* templateObject)
{
    return TE::Object::Instantiate(templateObject);
}

DropdownRow* Dropdown::CreateRowBody(DropdownRow* rowTemplate)
{
    // Instantiating a component copies its whole game object and returns the matching component on
    // the copy.
    return TE::Object::Instantiate(rowTemplate);
}

void Dropdown::Hide()
{
    if (Exists(shownList))
    {
        // The fade and the destroy delay have the same length, so the list goes when it has faded
        // out.
        AlphaFade(kFadeTime, 0.0f);
        if (IsOperational())
            StartCoroutine(DelayedDestroy(kFadeTime));
    }
    // Removed at once rather than after the fade, so the interface underneath responds again
    // immediately.
    if (Exists(blocker))
        DestroyBlocker(blocker);
    blocker = nullptr;
    // Selection returns to the dropdown, because the row that may have held it is about to
    // disappear.
    TakeSelection();
}

rt::IEnumerator* Dropdown::DelayedDestroy(float delay)
{
    return DropdownListDestroyRoutine(this, delay);
}

// The rows go before the list that contains them. DestroyRow does nothing by default, as row
// objects are children of the list and vanish with it; it exists for overrides that need their own
// cleanup.
void Dropdown::DestroyShownRows()
{
    for (int32_t i = 0; i < rows->get_Count(); ++i)
    {
        DropdownRow* row = rows->get_Item(i);
        if (Exists(row))
            DestroyRow(row);
    }
    rows->Clear();
    if (Exists(shownList))
        DestroyShownList(shownList);
    // Clearing this is what lets Show open a list again.
    shownList = nullptr;
}

void Dropdown::AlphaFade(float duration, float target)
{
    if (!Exists(shownList))
        return;
    // Starts from the present alpha, so closing during the fade-in continues from, say, 0.4
    // instead of jumping to 1. The canvas group is there because CheckTemplate put it on the
    // template.
    AlphaFade(duration, shownList->GetComponent<TE::CanvasGroup>()->get_alpha(), target);
}

void Dropdown::AlphaFade(float duration, float start, float end)
{
    if (end == start)
        return;
    FloatTween tween{};
    tween.duration = duration;
    tween.startValue = start;
    tween.endValue = end;
    tween.ignoreTimeScale = true;
    tween.AddChangeListener(rt::NewDelegate<TE::EngineActionOf<float>, &Dropdown::SetAlpha>(this));
    fadePlayer->StartTween(tween);
}

void Dropdown::SetAlpha(float alpha)
{
    // The list may already be destroyed when a tween step arrives.
    if (Exists(shownList))
        shownList->GetComponent<TE::CanvasGroup>()->set_alpha(alpha);
}

void Dropdown::OnRowToggled(Toggle* toggle)
{
    // Clicking the row already chosen switches it off. It is switched back on and still counts as
    // a choice: in play mode set_value returns early for the same value, and the list closes.
    if (!toggle->switchedOn)
        toggle->set_switchedOn(true);
    TE::Transform* t = toggle->get_transform();
    TE::Transform* parent = t->get_parent();
    // The option is found from the row's place among its siblings, so the rows must stay in option
    // order right after the row template. Child 3 is the third option and gives value 2. A toggle
    // without a parent leaves -1 and is ignored.
    int32_t index = -1;
    for (int32_t i = 0; Exists(parent) && i < parent->get_childCount(); ++i)
        if (parent->GetChild(i) == t)
        {
            index = i;
            break;
        }
    // Child 0 of the content is the inactive row template.
    if (index <= 0)
        return;
    // The value is set first, so value listeners run while the list and blocker still exist.
    set_value(index - 1);
    Hide();
}

// --- registration -----------------------------------------------------------------------------------------

void RegisterDropdownClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t FV = MethodAttr::Family | MethodAttr::Virtual;
    constexpr uint32_t Stored = FieldAttr::Private;
    // Marks the state of an open list and its fade, which is built while running and not saved
    // with the component.
    constexpr uint32_t Runtime = FieldAttr::Private | FieldAttr::NotSerialized;

    using O = DropdownOption;
    ClassBuilder<O>(image, kNamespace, "DropdownOption", TypeAttr::Public | TypeAttr::Serializable)
        .TORVO_RT_FIELD(O, text, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(O, image, Stored, {Attr<TE::SerializeField>()})
        .constructor<static_cast<void (O::*)()>(&O::Ctor)>()
        .constructor<static_cast<void (O::*)(String*)>(&O::Ctor)>()
        .constructor<static_cast<void (O::*)(TE::Sprite*)>(&O::Ctor)>()
        .TORVO_RT_METHOD(O, get_text)
        .TORVO_RT_METHOD(O, set_text)
        .TORVO_RT_METHOD(O, get_image)
        .TORVO_RT_METHOD(O, set_image);
    using L = DropdownOptionList;
    ClassBuilder<L>(image, kNamespace, "DropdownOptionList", TypeAttr::Public | TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, options, Stored, {Attr<TE::SerializeField>()})
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, get_options)
        .TORVO_RT_METHOD(L, set_options);
    ClassBuilder<DropdownValueEvent, TE::EngineEventOf<int32_t>>(image, kNamespace, "DropdownValueEvent",
                                                                 TypeAttr::Public | TypeAttr::Serializable);
    using R = DropdownRow;
    // Show counts on copies of the row template carrying these four references, which
    // CheckTemplate fills in.
    ClassBuilder<R, UIComponent>(image, kNamespace, "DropdownRow", TypeAttr::Public)
        .implements<IPointerEnterReceiver>()
        .implements<ICancelReceiver>()
        .TORVO_RT_FIELD(R, text, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(R, image, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(R, rectTransform, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(R, toggle, Stored, {Attr<TE::SerializeField>()})
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, get_text)
        .TORVO_RT_METHOD(R, set_text)
        .TORVO_RT_METHOD(R, get_image)
        .TORVO_RT_METHOD(R, set_image)
        .TORVO_RT_METHOD(R, get_rectTransform)
        .TORVO_RT_METHOD(R, set_rectTransform)
        .TORVO_RT_METHOD(R, get_toggle)
        .TORVO_RT_METHOD(R, set_toggle)
        .TORVO_RT_METHOD(R, HandlePointerEnter, V)
        .TORVO_RT_METHOD(R, HandleCancel, V)
        .TORVO_RT_METHOD(R, OnToggleChanged);

    using D = Dropdown;
    // The template and value fields are registered under names that differ from their C++ members.
    // The Body methods are registered as virtuals under the plain names, such as CreateRow, so a
    // script class overrides those while the C++ wrappers of the same name dispatch to the
    // override.
    ClassBuilder<D, Selectable>(image, kNamespace, "Dropdown", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(D::kComponentMenu), D::kComponentMenuOrder);
            }))
        .implements<IPointerClickReceiver>()
        .implements<ISubmitReceiver>()
        .implements<ICancelReceiver>()
        .field("template", &D::m_Template, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(D, captionText, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(D, captionImage, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(D, itemText, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(D, itemImage, Stored, {Attr<TE::SerializeField>()})
        .field("value", &D::m_Value, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(D, optionList, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(D, valueChanged, Stored, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(D, shownList, Runtime)
        .TORVO_RT_FIELD(D, blocker, Runtime)
        .TORVO_RT_FIELD(D, rows, Runtime)
        .TORVO_RT_FIELD(D, fadePlayer, Runtime)
        .TORVO_RT_FIELD(D, templateValid, Runtime)
        .TORVO_RT_STATIC_FIELD(D, emptyOption, FieldAttr::Private)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, get_template)
        .TORVO_RT_METHOD(D, set_template)
        .TORVO_RT_METHOD(D, get_captionText)
        .TORVO_RT_METHOD(D, set_captionText)
        .TORVO_RT_METHOD(D, get_captionImage)
        .TORVO_RT_METHOD(D, set_captionImage)
        .TORVO_RT_METHOD(D, get_itemText)
        .TORVO_RT_METHOD(D, set_itemText)
        .TORVO_RT_METHOD(D, get_itemImage)
        .TORVO_RT_METHOD(D, set_itemImage)
        .TORVO_RT_METHOD(D, get_valueChanged)
        .TORVO_RT_METHOD(D, set_valueChanged)
        .TORVO_RT_METHOD(D, get_options)
        .TORVO_RT_METHOD(D, set_options)
        .TORVO_RT_METHOD(D, get_value)
        .TORVO_RT_METHOD(D, set_value)
        .TORVO_RT_METHOD(D, AddOptions)
        .method<&D::AddOptionTexts>("AddOptions")
        .method<&D::AddOptionSprites>("AddOptions")
        .TORVO_RT_METHOD(D, ClearOptions)
        .TORVO_RT_METHOD(D, RefreshShownValue)
        .method<&D::AwakeOverride>("Awake", V)
        .TORVO_RT_METHOD(D, HandlePointerClick, V)
        .TORVO_RT_METHOD(D, HandleSubmit, V)
        .TORVO_RT_METHOD(D, HandleCancel, V)
        .TORVO_RT_METHOD(D, Show)
        .TORVO_RT_METHOD(D, Hide)
        .method<&D::CreateBlockerBody>("CreateBlocker", FV)
        .method<&D::DestroyBlockerBody>("DestroyBlocker", FV)
        .method<&D::CreateShownListBody>("CreateShownList", FV)
        .method<&D::DestroyShownListBody>("DestroyShownList", FV)
        .method<&D::CreateRowBody>("CreateRow", FV)
        .method<&D::DestroyRowBody>("DestroyRow", FV)
        .TORVO_RT_METHOD(D, SetAlpha)
        .TORVO_RT_METHOD(D, OnRowToggled);
}
} // namespace guisystem
