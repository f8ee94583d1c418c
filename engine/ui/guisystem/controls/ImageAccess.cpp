/*
 * Looks up the image class and one of its methods by name on each call, then invokes that method
 * through the runtime; nothing is cached between calls. If the class or the method is missing, the
 * setters do nothing and the getters answer false or zero. SetSwapSprite, IsFilled and the fill
 * fraction calls do not check their graphic, so it has to go through AsImage first.
 */
#include "engine/ui/guisystem/controls/ImageAccess.h"

#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/Graphic.h"
#include "platform/runtime/Runtime.h"

namespace guisystem
{
namespace
{
rt::Class* ImageClass()
{
    rt::Image* image = GuiSystemImage();
    return image == nullptr ? nullptr : rt::ClassFromNameInImage(image, kNamespace, "Image");
}

rt::Method* ImageMethod(const char* name, int paramCount)
{
    rt::Class* klass = ImageClass();
    return klass == nullptr ? nullptr : rt::ClassGetMethodFromName(klass, name, paramCount);
}
} // namespace

Graphic* ImageAccess::AsImage(Graphic* graphic)
{
    rt::Class* klass = ImageClass();
    if (graphic == nullptr || klass == nullptr)
        return nullptr;
    // The equality test lets a graphic of exactly the image class pass, whatever the subclass call
    // answers for a class and itself.
    return rt::ClassIsSubclassOf(rt::ObjectGetClass(graphic), klass) || rt::ObjectGetClass(graphic) == klass
               ? graphic
               : nullptr;
}

void ImageAccess::SetSwapSprite(Graphic* image, TorvoEngine::Sprite* sprite)
{
    if (rt::Method* m = ImageMethod("set_SwapSprite", 1))
    {
        // A reference argument goes in as the object pointer itself, while SetFillFraction passes
        // the address of its float.
        void* args[] = {sprite};
        rt::RuntimeInvoke(m, image, args, nullptr);
    }
}

bool ImageAccess::IsFilled(Graphic* image)
{
    rt::Method* m = ImageMethod("get_Mode", 0);
    if (m == nullptr)
        return false;
    // The mode comes back as a boxed enumeration; its value is the 32-bit number.
    rt::Object* boxed = rt::RuntimeInvoke(m, image, nullptr, nullptr);
    return boxed != nullptr && *static_cast<int32_t*>(rt::Unbox(boxed)) == kFillMode;
}

float ImageAccess::FillFraction(Graphic* image)
{
    rt::Method* m = ImageMethod("get_FillFraction", 0);
    return m == nullptr ? 0.0f : rt::UnboxValue<float>(rt::RuntimeInvoke(m, image, nullptr, nullptr));
}

void ImageAccess::SetFillFraction(Graphic* image, float value)
{
    if (rt::Method* m = ImageMethod("set_FillFraction", 1))
    {
        void* args[] = {&value};
        rt::RuntimeInvoke(m, image, args, nullptr);
    }
}
} // namespace guisystem
