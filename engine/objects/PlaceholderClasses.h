#pragma once
// Components that so far take only their place in the class tree (class ID, base, registered name), so
// that the add, remove and conflict rules and loading know them. A subsystem lists its classes once, in
// an X-macro of rows X(class, base, class ID, declaration, implementation), and expands the list three
// times: TORVO_PLACEHOLDER_DECLARE in its header, TORVO_PLACEHOLDER_IMPLEMENT and
// TORVO_PLACEHOLDER_REGISTER in its source file.
//   declaration: PLAIN (a constructor only) or BEHAVIOUR (a behaviour that no manager updates);
//   implementation: CLASS or ABSTRACT_CLASS.
#include "engine/objects/ClassRegistry.h"

#define TORVO_PLACEHOLDER_DECLARE_PLAIN(Class, Base, ID)                                                   \
    class Class : public Base                                                                              \
    {                                                                                                      \
        TORVO_DECLARE_CLASS(Class, Base, ID)                                                               \
                                                                                                           \
    public:                                                                                                \
        Class(MemoryLabel label, CreationRegistration mode) : Base(label, mode) {}                          \
    };
#define TORVO_PLACEHOLDER_DECLARE_BEHAVIOUR(Class, Base, ID)                                               \
    class Class : public Base                                                                              \
    {                                                                                                      \
        TORVO_DECLARE_CLASS(Class, Base, ID)                                                               \
                                                                                                           \
    public:                                                                                                \
        Class(MemoryLabel label, CreationRegistration mode) : Base(label, mode) {}                          \
        void AddToManager() override {}                                                                    \
        void RemoveFromManager() override {}                                                               \
    };

#define TORVO_PLACEHOLDER_DECLARE(Class, Base, ID, Declaration, Implementation)                            \
    TORVO_PLACEHOLDER_DECLARE_##Declaration(Class, Base, ID)
#define TORVO_PLACEHOLDER_IMPLEMENT(Class, Base, ID, Declaration, Implementation)                          \
    TORVO_IMPLEMENT_##Implementation(Class, #Class)
#define TORVO_PLACEHOLDER_REGISTER(Class, Base, ID, Declaration, Implementation)                           \
    RegisterClassCallbacks(Class::kClassID, &Class::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
