/*
 * Brings the library's script classes up a single time and hands out the image that holds them.
 * InstallGuiSystem only queues RegisterGuiSystem with the runtime; when that runs, RegisterAll
 * creates the image, adds the classes in dependency order, sets the image up, runs the static
 * set-up of some classes and hooks the release of shared objects into the engine's clean-up. The
 * image pointer is the one piece of state shared between these functions. The table of former
 * field names stands apart from this sequence and can be read at any time.
 */
#include "engine/ui/guisystem/GuiSystem.h"

#include <mutex>

#include "engine/core/utilities/CallbackArray.h"

#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"
#include "engine/ui/guisystem/controls/Button.h"
#include "engine/ui/guisystem/controls/Dropdown.h"
#include "engine/ui/guisystem/controls/InputField.h"
#include "engine/ui/guisystem/controls/Navigation.h"
#include "engine/ui/guisystem/controls/Selectable.h"
#include "engine/ui/guisystem/controls/ScrollRect.h"
#include "engine/ui/guisystem/controls/Scrollbar.h"
#include "engine/ui/guisystem/controls/Slider.h"
#include "engine/ui/guisystem/controls/StateColors.h"
#include "engine/ui/guisystem/controls/Toggle.h"
#include "engine/ui/guisystem/core/ClipRegistry.h"
#include "engine/ui/guisystem/core/PropertyAssign.h"
#include "engine/ui/guisystem/core/Graphic.h"
#include "engine/ui/guisystem/core/Image.h"
#include "engine/ui/guisystem/core/Mask.h"
#include "engine/ui/guisystem/core/MaskAwareGraphic.h"
#include "engine/ui/guisystem/core/MeshEffects.h"
#include "engine/ui/guisystem/core/RawImage.h"
#include "engine/ui/guisystem/core/RectMask2D.h"
#include "engine/ui/guisystem/core/StencilMaterialCache.h"
#include "engine/ui/guisystem/core/Text.h"
#include "engine/ui/guisystem/core/Tweens.h"
#include "engine/ui/guisystem/core/VertexHelper.h"
#include "engine/ui/guisystem/events/EventDispatch.h"
#include "engine/ui/guisystem/events/EventRecords.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/events/EventTrigger.h"
#include "engine/ui/guisystem/events/GraphicRaycaster.h"
#include "engine/ui/guisystem/events/PhysicsRaycaster.h"
#include "engine/ui/guisystem/events/InputModule.h"
#include "engine/ui/guisystem/events/PointerInputBase.h"
#include "engine/ui/guisystem/events/Raycaster.h"
#include "engine/ui/guisystem/events/StandaloneInputModule.h"
#include "engine/ui/guisystem/events/TouchInputModule.h"
#include "engine/ui/guisystem/events/UIComponent.h"
#include "engine/ui/guisystem/layout/CanvasScaler.h"
#include "engine/ui/guisystem/layout/GridLayoutGroup.h"
#include "engine/ui/guisystem/layout/LayoutElement.h"
#include "engine/ui/guisystem/layout/LayoutGroup.h"
#include "engine/ui/guisystem/layout/LayoutInterfaces.h"
#include "engine/ui/guisystem/layout/SizeFitters.h"
#include "engine/ui/guisystem/layout/LayoutRebuildTask.h"
#include "platform/runtime/Runtime.h"

namespace guisystem
{
namespace
{
// Null until RegisterAll reaches its last statement. The clean-up callback does not reset it.
rt::Image* g_image = nullptr;

// The objects the library made and keeps loaded go before the engine destroys its objects.
void ReleaseLibraryObjects()
{
    // Reached through the beforeObjectsCleanup callback that RegisterAll registers. An object the
    // library newly keeps loaded for itself needs its release added here.
    Graphic::ReleaseSharedObjects();
    StencilMaterialCache::ReleaseAll();
}

// The one list of the library's classes, bases first.
void RegisterAll()
{
    // The helpers below all add to this one image, so it has to exist before the first of them
    // runs.
    rt::Image* image = rt::ImageGetOrCreate(kImageName);
    UIComponent::RegisterClass(image);
    RegisterEventRecordClasses(image);
    RegisterEventDispatchClasses(image);
    RegisterRaycasterClasses(image);
    RegisterEventSystemClasses(image);
    RegisterInputModuleClasses(image);
    RegisterPointerInputClasses(image);
    RegisterStandaloneInputModuleClasses(image);
    RegisterTouchInputModuleClasses(image);
    RegisterEventTriggerClasses(image);
    RegisterStateColorClasses(image);
    RegisterPropertyAssignClasses(image);
    RegisterRebuildRegistryClasses(image);
    RegisterClipRegistryClasses(image);
    RegisterVertexHelperClasses(image);
    RegisterTweenClasses(image);
    RegisterGraphicClasses(image);
    RegisterStencilMaterialClasses(image);
    RegisterMaskAwareGraphicClasses(image);
    RegisterMaskClasses(image);
    RegisterRectMask2DClasses(image);
    RegisterRawImageClasses(image);
    RegisterImageClasses(image);
    RegisterTextClasses(image);
    RegisterMeshEffectClasses(image);
    RegisterGraphicRaycasterClasses(image);
    RegisterPhysicsRaycasterClasses(image);
    RegisterNavigationClasses(image);
    // Selectable has to come before the controls built on it: RegisterButtonClasses, for one,
    // names Selectable as the base of Button. A new control goes below the line that registers its
    // base.
    RegisterSelectableClasses(image);
    RegisterButtonClasses(image);
    RegisterToggleClasses(image);
    RegisterSliderClasses(image);
    RegisterScrollbarClasses(image);
    RegisterLayoutInterfaceClasses(image);
    RegisterLayoutRebuildTaskClasses(image);
    RegisterLayoutGroupClasses(image);
    RegisterLayoutElementClasses(image);
    RegisterGridLayoutGroupClasses(image);
    RegisterSizeFitterClasses(image);
    RegisterCanvasScalerClasses(image);
    RegisterScrollRectClasses(image);
    RegisterInputFieldClasses(image);
    RegisterDropdownClasses(image);
    // Set-up covers the image as a whole, so it waits until the last class has been added. A class
    // registered below this line would miss it.
    rt::ImageSetupAll(image);
    // The static steps use the classes and therefore follow the image set-up. Since RegisterAll
    // runs under a once flag, the subscription here and the clean-up callback below are made one
    // time only.
    LayoutRebuildTask::SubscribeToDrivenProperties();
    Graphic::StaticSetup();
    Image::StaticSetup();
    GraphicRaycaster::StaticSetup();
    GetGlobalCallbacks().beforeObjectsCleanup.Register(&ReleaseLibraryObjects);
    // Published last, so a non-null image means that registration and static set-up are both
    // complete.
    g_image = image;
}
} // namespace

void RegisterGuiSystem()
{
    // The first caller runs RegisterAll, and a caller arriving meanwhile on another thread waits
    // until it is done, so the classes are registered whenever this function returns. If
    // RegisterAll threw, the flag would stay unset and the next call would try again.
    static std::once_flag once;
    std::call_once(once, RegisterAll);
}

void InstallGuiSystem()
{
    // Only the function pointer is handed over; no class is registered yet. The call has to come
    // before the runtime works through its start-up registrations.
    rt::RuntimeAddStartupRegistration(&RegisterGuiSystem);
}

rt::Image* GuiSystemImage()
{
    // A caller that asks before registration has finished gets null.
    return g_image;
}

// Returns a static table that the caller must not free and writes its length through count, which
// must not be null. A row applies to its class only: m_Alignment is the current name in
// FontSettings but a former one in the layout groups, so a lookup by field name alone would mix
// them up.
const FormerFieldName* GuiSystemFormerFieldNames(int* count)
{
    // Several former names may lead to one field, as m_EndEdit, m_OnSubmit and onSubmit all lead
    // to onEditEnded. The last column must match the registered field name, such as Button's
    // clickEvent, so renaming a field means changing its existing rows and adding one for the name
    // it had.
    static constexpr FormerFieldName kNames[] = {
        {"EventSystem", "m_Selected", "initialSelection"},
        {"StandaloneInputModule", "m_AllowActivationOnMobileDevice", "forceModuleActive"},
        {"TouchInputModule", "m_AllowActivationOnStandalone", "forceModuleActive"},
        {"EventTrigger", "delegates", "triggers"},
        {"StateColors", "m_SelectedColor", "highlightedColor"},
        {"AnimationTriggerSet", "m_SelectedTrigger", "highlightedTrigger"},
        // A stored object is read under its own class, so each concrete class has its row.
        {"Graphic", "m_Mat", "m_AssignedMaterial"},
        {"RawImage", "m_Mat", "m_AssignedMaterial"},
        {"RawImage", "m_Tex", "m_Texture"},
        {"Image", "m_Mat", "m_AssignedMaterial"},
        {"Image", "m_Frame", "m_SourceSprite"},
        {"Mask", "m_ShowGraphic", "m_ShowMaskGraphic"},
        {"Text", "m_Mat", "m_AssignedMaterial"},
        {"FontSettings", "font", "m_Font"},
        {"FontSettings", "fontSize", "m_FontSize"},
        {"FontSettings", "fontStyle", "m_FontStyle"},
        {"FontSettings", "alignment", "m_Alignment"},
        {"FontSettings", "richText", "m_RichText"},
        {"HorizontalLayoutGroup", "m_Alignment", "childAlignment"},
        {"VerticalLayoutGroup", "m_Alignment", "childAlignment"},
        {"GridLayoutGroup", "m_Alignment", "childAlignment"},
        {"GraphicRaycaster", "ignoreReversedGraphics", "m_IgnoreReversedGraphics"},
        {"GraphicRaycaster", "blockingObjects", "m_BlockingObjects"},
        {"Navigation", "mode", "m_Mode"},
        {"Navigation", "selectOnUp", "m_SelectOnUp"},
        {"Navigation", "selectOnDown", "m_SelectOnDown"},
        {"Navigation", "selectOnLeft", "m_SelectOnLeft"},
        {"Navigation", "selectOnRight", "m_SelectOnRight"},
        {"SpriteState", "m_SelectedSprite", "m_HighlightedSprite"},
        {"SpriteState", "highlightedSprite", "m_HighlightedSprite"},
        {"SpriteState", "pressedSprite", "m_PressedSprite"},
        {"SpriteState", "disabledSprite", "m_DisabledSprite"},
        {"Selectable", "m_HighlightGraphic", "stateGraphic"},
        {"Selectable", "highlightGraphic", "stateGraphic"},
        {"Button", "m_HighlightGraphic", "stateGraphic"},
        {"Button", "highlightGraphic", "stateGraphic"},
        {"Button", "onClick", "clickEvent"},
        {"Toggle", "m_HighlightGraphic", "stateGraphic"},
        {"Toggle", "highlightGraphic", "stateGraphic"},
        {"Toggle", "m_IsActive", "switchedOn"},
        {"Slider", "m_HighlightGraphic", "stateGraphic"},
        {"Slider", "highlightGraphic", "stateGraphic"},
        {"InputField", "m_HighlightGraphic", "stateGraphic"},
        {"InputField", "highlightGraphic", "stateGraphic"},
        // The text graphic's older name "text" is the string's current name: a stored string would be
        // taken for the graphic, so that one older name is not read.
        {"InputField", "validation", "characterFilter"},
        {"InputField", "m_EndEdit", "onEditEnded"},
        {"InputField", "m_OnSubmit", "onEditEnded"},
        {"InputField", "onSubmit", "onEditEnded"},
        {"InputField", "onValueChange", "onValueChanged"},
        {"InputField", "m_OnValueChange", "onValueChanged"},
        {"InputField", "mValue", "text"},
        {"Dropdown", "m_HighlightGraphic", "stateGraphic"},
        {"Dropdown", "highlightGraphic", "stateGraphic"},
    };
    *count = static_cast<int>(sizeof(kNames) / sizeof(kNames[0]));
    return kNames;
}
} // namespace guisystem
