// The UI library's script image "guisystem": its classes, registered once each into the image when the
// script runtime starts. The player's start-up installs it with the engine's own script modules.
#pragma once

namespace rt
{
struct Image;
}

namespace guisystem
{
inline constexpr const char* kNamespace = "guisystem";
inline constexpr const char* kImageName = "guisystem.dll";

// Registers the library's classes (once, however often it is called).
void RegisterGuiSystem();
// Adds RegisterGuiSystem to the runtime's start-up registrations.
void InstallGuiSystem();
// The image, once registered.
rt::Image* GuiSystemImage();

// A stored field of the library's classes as older data names it: the class whose type-tree node holds
// it, the name it was stored under and the field that reads it now.
struct FormerFieldName
{
    const char* className;
    const char* formerName;
    const char* currentName;
};
// Every such name; the player's start-up hands them to the field serialization.
const FormerFieldName* GuiSystemFormerFieldNames(int* count);
} // namespace guisystem
