#pragma once
// The user-authorization dialog: while the process-wide record is active, the immediate-mode GUI keeps
// a hidden game object carrying the dialog component and draws it each pass; when the record turns
// inactive the game object is destroyed.
#include <cstdint>

namespace Torvo
{
class Component;
}

// The class ID the dialog component is found by on its game object.
constexpr int32_t kUserAuthorizationDialogClassID = 114;

struct UserAuthorizationDialogRecord
{
    int32_t active;
    int32_t gameObjectInstanceID;
};

UserAuthorizationDialogRecord& GetUserAuthorizationDialogRecord();
void SetUserAuthorizationDialogActive(bool active);

// Called on every GUI pass. Active: makes the game object ("Transform" and "UserAuthorizationDialog")
// when it does not exist and answers its dialog component. Inactive: destroys an existing game
// object and answers null.
Torvo::Component* GetUserAuthorizationDialogComponent();
