// The test script classes of the guisystem tests, registered by one script module after the engine's
// (the player's module table is small; one row serves every test file).
#pragma once

namespace guisystem_tests
{
void RegisterComponentTestClasses();
}
namespace guisystem_rebuild_tests
{
void RegisterTestClasses();
}
namespace guisystem_layout_tests
{
void RegisterTestClasses();
}
namespace guisystem_layout_task_tests
{
void RegisterTestClasses();
}
namespace guisystem_group_tests
{
void RegisterTestClasses();
}
namespace guisystem_event_tests
{
void RegisterTestClasses();
}
namespace guisystem_input_tests
{
void RegisterTestClasses();
}
namespace guisystem_tween_tests
{
void RegisterTestClasses();
}
namespace guisystem_graphic_tests
{
void RegisterTestClasses();
}
namespace guisystem_control_tests
{
void RegisterTestClasses();
}
namespace guisystem_scroll_tests
{
void RegisterTestClasses();
}
namespace guisystem_image_tests
{
void RegisterTestClasses();
}
namespace guisystem_text_tests
{
void RegisterTestClasses();
}
namespace guisystem_raycaster_tests
{
void RegisterTestClasses();
}
