// Classes, images and their set-up: registration, layout checks, dispatch tables, lookup.
#include "Internal.h"
#include "platform/runtime/MethodAttributes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace rt
{
namespace detail
{

// Holds the runtime's class metadata and answers questions about it. Registration fills a
// ClassDesc, CommitClass turns it into a Class and publishes it in its slot, and EnsureSetup later
// links parents, interfaces and types, checks the field layout and builds the dispatch tables.
// Queries call Ready first when they need something that only setup fills. Registration and setup
// run under one recursive lock, while the ready flag, stored last, lets later readers go without
// it. VirtualEntry, the class tests and the name, method and attribute searches all read these
// finished tables.
CoreClasses g_core;

namespace
{
// The order counts: the first image created is the one GetCorlib returns, so the core library has
// to create its image before any other.
std::vector<Image*>& Images()
{
    return detail::ProcessLifetime<std::vector<Image*>>();
}
std::vector<Class*>& AllClasses()
{
    return detail::ProcessLifetime<std::vector<Class*>>();
}
// Holds bare addresses, so IsKnownClass can test an arbitrary word without reading through it.
std::unordered_set<const void*>& KnownClasses()
{
    return detail::ProcessLifetime<std::unordered_set<const void*>>();
}

// The zero byte keeps the two parts apart: namespace "A" with name "B.C" and namespace "A.B" with
// name "C" give different keys.
std::string NameKey(const std::string& nameSpace, const std::string& name)
{
    std::string key = nameSpace;
    key.push_back('\0');
    key += name;
    return key;
}

// The alignment must be a power of two. For v = 20 and a = 8: 20 + 7 = 27, and clearing the low
// three bits gives 24.
int32_t AlignUp(int32_t v, uint32_t a)
{
    return static_cast<int32_t>((static_cast<uint32_t>(v) + a - 1) & ~(a - 1));
}

// Top-level namespace and "Outer/Inner" path of a class.
void NestedPath(Class* c, std::string& nameSpace, std::string& path)
{
    // Recursion reaches the outermost class first, so C inside B inside A yields "A/B/C". Only the
    // outermost namespace is used, as CommitClass clears that of a nested class.
    if (c->declaringType)
    {
        NestedPath(c->declaringType, nameSpace, path);
        path += "/";
        path += c->name;
    }
    else
    {
        nameSpace = c->nameSpace;
        path = c->name;
    }
}

bool IsReferenceKind(const Class* k)
{
    return k->kind == ClassKind::Reference || k->kind == ClassKind::Interface || k->kind == ClassKind::Array;
}

// Fields of these classes get no entry in refOffsets, but they keep the containing class from
// being pointer-free, so its instances are not allocated as blocks the collector skips.
bool IsNativePointerClass(const Class* k)
{
    return k == g_core.intPtr || k == g_core.uintPtr;
}
} // namespace

std::recursive_mutex& MetadataLock()
{
    return detail::ProcessLifetime<std::recursive_mutex>();
}

void Fatal(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::fputs("runtime: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    // Flushed by hand because abort need not flush open streams.
    std::fflush(stderr);
    std::abort();
}

void ClassNotRegistered(const char* cppName)
{
    Fatal("a C++ type is used as a managed class but was never registered (%s)", cppName);
}

void MethodNotRegistered(const char* cppName)
{
    Fatal("a virtual method is dispatched but was never registered (%s)", cppName);
}

bool IsKnownClass(const void* p)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    return KnownClasses().count(p) != 0;
}

// Returns a snapshot, so a caller can iterate while further classes are registered.
std::vector<Class*> AllClassesCopy()
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    return AllClasses();
}

Class* CoreClass(const char* nameSpace, const char* name)
{
    Class* c = ClassFromNameInImage(GetCorlib(), nameSpace, name);
    if (!c)
        Fatal("core class %s.%s is missing", nameSpace, name);
    return c;
}

// Compares parameter classes and by-ref marks only; the return type plays no part. Both methods
// need resolved params, which setup fills: before that the list is empty and a method would look
// parameterless.
bool SignatureEquals(const Method* a, const Method* b)
{
    if (a->params.size() != b->params.size())
        return false;
    for (size_t i = 0; i < a->params.size(); ++i)
    {
        const Type* x = a->params[i];
        const Type* y = b->params[i];
        if (x->klass != y->klass || x->byref != y->byref)
            return false;
    }
    return true;
}

ClassDesc::~ClassDesc() = default;

void AddField(ClassDesc& desc, const char* name, uint32_t flags, TypeFn type, int32_t offset,
              void* staticAddress, std::initializer_list<AttributeDesc> attrs, const void* literal,
              size_t literalSize)
{
    FieldDesc& f = desc.fields.emplace_back();
    f.name = name;
    f.flags = flags;
    f.type = type;
    f.offset = offset;
    f.staticAddress = staticAddress;
    f.attributes.assign(attrs.begin(), attrs.end());
    // The constant's bytes are copied, so the caller's buffer need not outlive the call.
    if (literal)
    {
        const auto* bytes = static_cast<const uint8_t*>(literal);
        f.literal.assign(bytes, bytes + literalSize);
    }
}

void AddMethod(ClassDesc& desc, const char* name, uint32_t flags, TypeFn returnType, const TypeFn* params,
               int paramCount, Invoker invoker, void* nativeFn, void* delegateFn, std::atomic<Method*>* slot,
               std::initializer_list<AttributeDesc> attrs)
{
    MethodDesc& m = desc.methods.emplace_back();
    m.name = name;
    m.flags = flags;
    m.returnType = returnType;
    // Only the pointer is kept, so the parameter array has to stay alive until CommitClass reads
    // it.
    m.params = params;
    m.paramCount = paramCount;
    m.invoker = invoker;
    m.nativeFn = nativeFn;
    m.delegateFn = delegateFn;
    m.slot = slot;
    m.attributes.assign(attrs.begin(), attrs.end());
}

// Leaves the invoker and both native entries null. A dispatch that ends on such a method finds no
// native entry and raises MissingMethodException in LookedUpEntry.
void AddAbstractMethod(ClassDesc& desc, const char* name, uint32_t flags, TypeFn returnType,
                       const TypeFn* params, int paramCount, Method** out)
{
    MethodDesc& m = desc.methods.emplace_back();
    m.name = name;
    m.flags = flags;
    m.returnType = returnType;
    m.params = params;
    m.paramCount = paramCount;
    m.out = out;
}

void AddGenericMethodDefinition(ClassDesc& desc, const char* name, int paramCount, uint32_t flags)
{
    MethodDesc& m = desc.methods.emplace_back();
    m.name = name;
    m.flags = flags;
    m.returnType = &TypeOf<Object*>;
    // A null list with a count makes CommitClass fill in that many Object parameters. The name and
    // signature searches pass over these definitions.
    m.params = nullptr;
    m.paramCount = paramCount;
    m.genericDefinition = true;
}

// Applies to the method added last, so at least one method must have been added to the description
// before.
void SetParamNames(ClassDesc& desc, std::initializer_list<const char*> names)
{
    desc.methods.back().paramNames.assign(names.begin(), names.end());
}

void SetMethodOut(ClassDesc& desc, Method** out)
{
    desc.methods.back().out = out;
}

void AddInterface(ClassDesc& desc, ClassSlot* slot)
{
    desc.interfaces.push_back(slot);
}

void AddAttribute(ClassDesc& desc, AttributeDesc a)
{
    desc.attributes.push_back(a);
}

void SetGenericArguments(ClassDesc& desc, std::initializer_list<TypeFn> args)
{
    desc.genericArgs.assign(args.begin(), args.end());
}

// Builds the permanent Class from a description and publishes it. Types stay as functions here and
// are called only by EnsureSetup, so classes can refer to each other before all of them are
// registered. Field and method attributes and literals are moved out of desc, which therefore
// serves for one commit.
Class* CommitClass(ClassDesc& desc)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    // Checked under the lock, so of two threads instantiating the same generic class the second
    // gets the first one's record. For an ordinary class a filled slot is a fatal double
    // registration.
    if (desc.self)
    {
        if (Class* existing = desc.self->ptr.load(std::memory_order_acquire))
        {
            if (desc.genericDefinition)
                return existing; // another thread instantiated it first
            Fatal("class %s.%s is registered twice", desc.nameSpace, desc.name);
        }
    }
    Class* c = new Class;
    c->image = desc.image ? desc.image : GetCorlib();
    c->nameSpace = desc.nameSpace ? desc.nameSpace : "";
    c->name = desc.name ? desc.name : "";
    c->flags = desc.flags;
    c->cppSize = desc.cppSize;
    c->cppAlign = desc.cppAlign ? desc.cppAlign : 1;
    c->parentSlot = desc.parent;
    c->declaringSlot = desc.declaring;
    c->interfaceSlots = desc.interfaces;
    c->attributes = desc.attributes;
    c->finalizer = desc.finalizer;
    c->staticCtor = desc.staticCtor;
    // Without a static constructor nothing is left to run, so the lock-free test in
    // StaticConstructorsStarted passes as soon as the class and its parents are set up.
    c->cctorDone = desc.staticCtor == nullptr;
    c->enumUnderlyingFn = desc.enumUnderlying;
    c->genericDefinition = desc.genericDefinition;
    c->genericArgFns = desc.genericArgs;
    c->genericParamCount = desc.genericParamCount;
    c->isDelegate = desc.isDelegate;
    c->isCoroutineIterator = desc.isCoroutineIterator;
    c->skipLayoutCheck = desc.skipLayoutCheck;
    c->cppFieldCount = desc.cppFieldCount;

    // Zero means the description names no type code; each kind below then supplies its default.
    int code = desc.typeCode;
    switch (desc.kind)
    {
    case DescKind::Reference:
        c->kind = ClassKind::Reference;
        // The C++ size of an object already includes the header, whereas a stored reference takes
        // just one pointer.
        c->instanceSize = desc.cppSize;
        c->valueSize = sizeof(void*);
        c->valueAlign = alignof(void*);
        if (!code)
            code = static_cast<int>(TypeCode::Class);
        break;
    case DescKind::Interface:
        c->kind = ClassKind::Interface;
        c->instanceSize = kObjectHeaderSize;
        c->valueSize = sizeof(void*);
        c->valueAlign = alignof(void*);
        c->flags |= TypeAttr::Interface | TypeAttr::Abstract;
        if (!code)
            code = static_cast<int>(TypeCode::Class);
        break;
    case DescKind::Value:
    case DescKind::Enum:
        c->kind = desc.kind == DescKind::Enum ? ClassKind::Enum : ClassKind::Value;
        // The instance size is that of a box: with the 16-byte header, a 12-byte value has
        // instanceSize 28 and valueSize 12.
        c->instanceSize = kObjectHeaderSize + desc.cppSize;
        c->valueSize = desc.cppSize;
        c->valueAlign = c->cppAlign;
        if (!code)
            code = static_cast<int>(TypeCode::ValueType);
        if (!c->parentSlot)
            c->parentSlot = desc.kind == DescKind::Enum ? &g_classSlot<Enum> : &g_classSlot<ValueType>;
        break;
    }
    // Overrides even an explicit code, so a generic instance always reports itself as one.
    if (desc.genericDefinition)
        code = static_cast<int>(TypeCode::GenericInst);
    c->byval = Type{c, static_cast<uint8_t>(code), false};
    c->byref = Type{c, static_cast<uint8_t>(code), true};

    if (desc.kind == DescKind::Enum)
    {
        // The instance field that holds an enum's value.
        Field* f = new Field;
        f->name = "value__";
        f->parent = c;
        f->typeFn = desc.enumUnderlying;
        f->flags = FieldAttr::Public | 0x200 | 0x400; // special name, runtime special name
        f->offset = kObjectHeaderSize;
        c->fields.push_back(f);
    }
    for (FieldDesc& fd : desc.fields)
    {
        Field* f = new Field;
        f->name = fd.name;
        f->parent = c;
        f->typeFn = fd.type;
        f->flags = fd.flags;
        f->offset = fd.offset;
        f->staticAddress = fd.staticAddress;
        f->attributes = std::move(fd.attributes);
        f->literal = std::move(fd.literal);
        if ((f->flags & FieldAttr::Literal) && !f->literal.empty())
        {
            // Constants keep their value in storage that lives as long as the class.
            f->staticAddress = f->literal.data();
        }
        c->fields.push_back(f);
    }
    for (MethodDesc& md : desc.methods)
    {
        Method* m = new Method;
        m->name = md.name;
        m->klass = c;
        m->flags = md.flags;
        m->returnTypeFn = md.returnType;
        // The count comes from the description in both branches, so parameter counts are right
        // before setup has resolved a single type.
        if (md.params)
            m->paramTypeFns.assign(md.params, md.params + md.paramCount);
        else
            m->paramTypeFns.assign(md.paramCount, &TypeOf<Object*>);
        for (const char* n : md.paramNames)
            m->paramNames.emplace_back(n ? n : "");
        m->invoker = md.invoker;
        m->nativeFn = md.nativeFn;
        m->delegateFn = md.delegateFn;
        m->attributes = std::move(md.attributes);
        m->genericDefinition = md.genericDefinition;
        c->methods.push_back(m);
        // Stored with release order once the record is filled, so a thread that loads the pointer
        // with acquire order sees the complete method.
        if (md.slot)
            md.slot->store(m, std::memory_order_release);
        if (md.out)
            *md.out = m;
    }

    if (c->declaringSlot)
    {
        // The outer class must already be in its slot, because the lookup path of the nested class
        // is built from it below.
        Class* outer = c->declaringSlot->ptr.load(std::memory_order_acquire);
        if (!outer)
            Fatal("nested class %s is registered before its declaring class", c->name.c_str());
        c->declaringType = outer;
        outer->nested.push_back(c);
        c->nameSpace.clear();
    }
    // Generic instances stay out of the image's name table and class list, so a name lookup cannot
    // find them; they are reached through their slot or the list of all classes.
    if (!desc.genericDefinition)
    {
        std::string ns, path;
        NestedPath(c, ns, path);
        c->image->byName[NameKey(ns, path)] = c;
        c->image->classes.push_back(c);
    }
    AllClasses().push_back(c);
    KnownClasses().insert(c);
    // Published last: another thread may use the class as soon as it sees the slot filled.
    if (desc.self)
        desc.self->ptr.store(c, std::memory_order_release);
    return c;
}

// Registers an open generic class as a record without fields or methods. It is found by name in
// its image, and its instances point back to it through genericDefinition. The layout check is off
// because no C++ type stands behind it.
Class* RegisterGenericDefinition(Image* image, const char* nameSpace, const char* name, int paramCount,
                                 uint32_t flags, ClassSlot* parent, ClassSlot* self)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    Class* c = new Class;
    c->image = image ? image : GetCorlib();
    c->nameSpace = nameSpace;
    c->name = name;
    c->flags = flags;
    c->kind = (flags & TypeAttr::Interface) ? ClassKind::Interface : ClassKind::Reference;
    c->parentSlot = parent;
    c->genericParamCount = paramCount;
    c->skipLayoutCheck = true;
    c->instanceSize = kObjectHeaderSize;
    c->valueSize = sizeof(void*);
    c->byval = Type{c, static_cast<uint8_t>(TypeCode::Class), false};
    c->byref = Type{c, static_cast<uint8_t>(TypeCode::Class), true};
    c->image->byName[NameKey(c->nameSpace, c->name)] = c;
    c->image->classes.push_back(c);
    AllClasses().push_back(c);
    KnownClasses().insert(c);
    if (self)
        self->ptr.store(c, std::memory_order_release);
    return c;
}

namespace
{
// Setup calls this for links that were allowed to be unregistered at commit time. By now the slot
// has to be filled, and an empty one ends the process with a message naming the relation and the
// user.
Class* SlotClass(ClassSlot* slot, const Class* user, const char* what)
{
    Class* k = slot->ptr.load(std::memory_order_acquire);
    if (!k)
        Fatal("the %s of class %s.%s is not registered", what, user->nameSpace.c_str(), user->name.c_str());
    return k;
}

// Recomputes where C++ places each instance field and stops the process on a difference, since the
// collector and reflection address memory by these offsets. The parent must be set up and the
// field types resolved first.
void CheckLayout(Class* c)
{
    const bool isObject = c->kind == ClassKind::Reference;
    // An object's fields continue at the parent's last field end, not at its padded size. With a
    // parent ending at 20, a 4-byte field is expected at 20 and a reference at 24.
    int32_t cursor = isObject ? (c->parent ? c->parent->dataEnd : kObjectHeaderSize) : kObjectHeaderSize;
    int instanceFields = 0;
    for (Field* f : c->fields)
    {
        if (f->flags & FieldAttr::Static)
            continue;
        ++instanceFields;
        Class* fk = f->type->klass;
        // Size and alignment are set at registration, so the field's class need not be set up
        // here; this lets classes refer to each other through their fields.
        const int32_t size = fk->valueSize;
        const uint32_t align = fk->valueAlign ? fk->valueAlign : 1;
        const int32_t expected = AlignUp(cursor, align);
        if (f->offset != expected)
            Fatal("class %s.%s: field '%s' is at offset %d where %d was expected; register every instance "
                  "field, in declaration order, with its C++ type",
                  c->nameSpace.c_str(), c->name.c_str(), f->name.c_str(), f->offset, expected);
        cursor = f->offset + size;
    }
    // Stored before the early return, since subclasses of classes without a layout check start
    // from it too.
    c->dataEnd = cursor;
    if (c->skipLayoutCheck)
        return; // variable-size objects (strings, arrays)
    // A negative count means the number of C++ members is unknown. A reference class without a
    // parent is left out because it has no base class to count.
    if (c->cppFieldCount >= 0 && (c->parent || !isObject))
    {
        // An aggregate's base class counts as one member.
        const int own = c->cppFieldCount - (isObject ? 1 : 0);
        if (own != instanceFields)
            Fatal("class %s.%s registers %d instance fields but the C++ class declares %d; register every "
                  "instance field, in declaration order",
                  c->nameSpace.c_str(), c->name.c_str(), instanceFields, own);
    }
    if (isObject)
    {
        // The C++ size includes tail padding: fields ending at 20 with alignment 8 must give a
        // class of 24 bytes.
        if (AlignUp(cursor, c->cppAlign) != c->cppSize)
            Fatal("class %s.%s: the registered fields end at %d but the C++ class has %d bytes; a field is "
                  "missing from the registration",
                  c->nameSpace.c_str(), c->name.c_str(), cursor, c->cppSize);
    }
    else if (instanceFields > 0)
    {
        // Value type offsets include the header, which is taken off first: fields ending at 28
        // leave 12 bytes, matching a 12-byte type with alignment 4. A value type that registers no
        // instance fields skips this comparison.
        if (AlignUp(cursor - kObjectHeaderSize, c->cppAlign) != c->cppSize)
            Fatal(
                "value type %s.%s: the registered fields end at %d but the C++ type has %d bytes; a field is "
                "missing from the registration",
                c->nameSpace.c_str(), c->name.c_str(), cursor - kObjectHeaderSize, c->cppSize);
    }
}

// Lists the byte offset of every reference in an instance, inherited ones first, with embedded
// value types flattened. nativePtrs reports possible pointers that have no offset of their own, so
// the caller can still keep the class scanned.
void CollectRefs(Class* c, bool& nativePtrs)
{
    if (c->kind == ClassKind::Reference && c->parent)
    {
        c->refOffsets = c->parent->refOffsets;
        nativePtrs = nativePtrs || !c->parent->pointerFree;
    }
    // Objects count offsets from their start, values from behind the header, because a value may
    // lie unboxed inside another object or an array.
    const int32_t base = c->kind == ClassKind::Reference ? 0 : kObjectHeaderSize;
    for (Field* f : c->fields)
    {
        if (f->flags & FieldAttr::Static)
            continue;
        Class* fk = f->type->klass;
        if (IsReferenceKind(fk))
            c->refOffsets.push_back(f->offset - base);
        else if (IsNativePointerClass(fk))
            nativePtrs = true;
        else if (fk->kind == ClassKind::Value)
        {
            // The embedded type's own offsets exist only after its setup. A struct at offset 24 of
            // an object with a reference at 8 inside it adds 32 to the list.
            Ready(fk);
            for (int32_t r : fk->refOffsets)
                c->refOffsets.push_back(f->offset - base + r);
            nativePtrs = nativePtrs || !fk->pointerFree;
        }
    }
}

// Flattens the inheritance of interfaces depth first. An interface reached by two paths is entered
// once, and leaving early also skips its bases, which were added with it. Each interface must have
// its own list linked already.
void CollectInterfaces(Class* c, Class* iface)
{
    for (Class* x : c->allInterfaces)
        if (x == iface)
            return;
    c->allInterfaces.push_back(iface);
    for (Class* inherited : iface->interfaces)
        CollectInterfaces(c, inherited);
}

// Searches from the class upwards, so the most derived match wins. For method Run of interface
// N.IJob it accepts "Run", "N.IJob.Run" and "IJob.Run", with equal parameters. Null means no
// implementation was found; the interface map keeps that null and the error comes only when the
// method is called.
Method* FindImplementation(Class* c, Class* iface, Method* im)
{
    std::string explicitName = ClassGetFullName(iface) + "." + im->name;
    std::string shortName = iface->name + "." + im->name;
    for (Class* k = c; k; k = k->parent)
    {
        for (Method* m : k->methods)
        {
            if (m->flags & MethodAttr::Static)
                continue;
            if ((m->name == im->name || m->name == explicitName || m->name == shortName) &&
                SignatureEquals(m, im))
                return m;
        }
    }
    return nullptr;
}

void SetupArray(Class* c)
{
    Class* elem = c->elementClass;
    Ready(elem);
    c->parent = g_core.array;
    c->vtable = g_core.array->vtable;
    // Pointer-free arrays need no scan. An array of enums or of plain numbers qualifies, while an
    // array of structs holding a reference or a native pointer does not.
    c->pointerFree = !IsReferenceKind(elem) && !IsNativePointerClass(elem) &&
                     (elem->kind == ClassKind::Enum || (elem->refOffsets.empty() && elem->pointerFree));
    c->dataEnd = kArrayHeaderSize;
}
} // namespace

// Completes a registered class once. Each stage feeds the next: linked parents and resolved types
// are needed for the layout, the layout for subclasses, and resolved parameters for matching
// overrides and interface methods. Setup of one class can set up others, all under the same lock.
void EnsureSetup(Class* c)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    // The lock admits one thread, so settingUp is seen here only when setup led back to the same
    // class. It then returns with the class still unfinished instead of recursing without end.
    if (c->ready.load(std::memory_order_relaxed) || c->settingUp)
        return;
    c->settingUp = true;
    if (c->kind == ClassKind::Array)
    {
        // An array gets no chain, so ClassIsSubclassOf walks its parents instead.
        SetupArray(c);
        c->settingUp = false;
        c->ready.store(true, std::memory_order_release);
        return;
    }
    if (c->parentSlot)
    {
        c->parent = SlotClass(c->parentSlot, c, "parent");
        // The parent comes first because its field end, reference offsets, dispatch table,
        // interfaces and chain are all copied or extended below.
        EnsureSetup(c->parent);
    }
    c->interfaceInParentChain = c->parent != nullptr && (c->parent->kind == ClassKind::Interface ||
                                                         c->parent->interfaceInParentChain);
    if (c->declaringSlot && !c->declaringType)
        c->declaringType = SlotClass(c->declaringSlot, c, "declaring class");
    c->interfaces.clear();
    for (ClassSlot* s : c->interfaceSlots)
    {
        Class* iface = SlotClass(s, c, "interface");
        EnsureSetup(iface);
        c->interfaces.push_back(iface);
    }
    // Registration left only type functions; from here on the layout check, the reference list and
    // the field accessors can read f->type.
    for (Field* f : c->fields)
        if (!f->type)
            f->type = f->typeFn();
    for (Method* m : c->methods)
    {
        if (!m->returnType)
            m->returnType = m->returnTypeFn();
        if (m->params.empty())
            for (TypeFn fn : m->paramTypeFns)
                m->params.push_back(fn());
    }
    // For an enum, elementClass holds the underlying integer class, which ClassGetElementType
    // returns.
    if (c->enumUnderlyingFn && !c->elementClass)
        c->elementClass = c->enumUnderlyingFn()->klass;
    if (c->genericArgs.empty())
        for (TypeFn fn : c->genericArgFns)
            c->genericArgs.push_back(fn()->klass);

    if (c->kind == ClassKind::Reference || c->kind == ClassKind::Value)
        CheckLayout(c);
    else if (c->kind == ClassKind::Enum)
        c->dataEnd = kObjectHeaderSize + c->valueSize;

    bool nativePtrs = false;
    CollectRefs(c, nativePtrs);
    // A coroutine iterator is kept scannable even with no registered reference, because it holds
    // the pointer to its frame.
    c->pointerFree = c->refOffsets.empty() && !nativePtrs && !c->isCoroutineIterator;
    c->hasFinalizer = c->finalizer || (c->parent && c->parent->hasFinalizer);
    c->isDelegate = c->isDelegate || (c->parent && c->parent->isDelegate);

    // Dispatch table: overrides take the slot of the parent's virtual method of the same name
    // and parameter types; new virtual methods append a slot.
    if (c->kind != ClassKind::Interface)
    {
        // Starting from a copy of the parent's table keeps each inherited slot number valid in the
        // subclass. With a parent table of ToString and Equals, an override of Equals takes slot 1
        // and a new virtual method gets slot 2.
        c->vtable = c->parent ? c->parent->vtable : std::vector<Method*>();
        for (Method* m : c->methods)
        {
            if (!(m->flags & MethodAttr::Virtual))
                continue;
            int32_t slot = -1;
            // A method marked NewSlot hides a parent method of the same signature instead of
            // overriding it, so it gets a slot of its own.
            if (!(m->flags & MethodAttr::NewSlot))
                for (size_t i = 0; i < c->vtable.size(); ++i)
                    if (c->vtable[i]->name == m->name && SignatureEquals(c->vtable[i], m))
                    {
                        slot = static_cast<int32_t>(i);
                        break;
                    }
            if (slot < 0)
            {
                slot = static_cast<int32_t>(c->vtable.size());
                c->vtable.push_back(m);
            }
            else
                c->vtable[slot] = m;
            m->slot = slot;
        }
    }
    c->allInterfaces.clear();
    // Inherited interfaces go in first; naming one again on the class adds no second entry.
    if (c->parent)
        for (Class* i : c->parent->allInterfaces)
            CollectInterfaces(c, i);
    for (Class* i : c->interfaces)
        CollectInterfaces(c, i);
    c->interfaceMap.clear();
    if (c->kind != ClassKind::Interface)
        for (Class* iface : c->allInterfaces)
            for (Method* im : iface->methods)
                c->interfaceMap.emplace_back(im, FindImplementation(c, iface, im));
    c->chain.clear();
    if (c->parent == nullptr || !c->parent->chain.empty())
    {
        if (c->parent != nullptr)
            c->chain = c->parent->chain;
        c->chain.push_back(c);
    }

    c->settingUp = false;
    // The release store comes last and pairs with the acquire load in Ready: a thread that sees
    // true also sees every table written above.
    c->ready.store(true, std::memory_order_release);
}

namespace
{
// The lookup through the class's tables; kept out of line so that the plain-method case needs no
// stack frame.
[[gnu::noinline]] void* LookedUpEntry(Object* self, Method* declared)
{
    // Checked before the lookup, as the message below also reads the object's class.
    if (!self) [[unlikely]]
        RaiseNullReferenceException();
    Method* m = ObjectGetVirtualMethod(self, declared);
    // Covers both no method at all and an abstract one, whose native entry is null.
    if (!m || !m->nativeFn)
        RaiseManagedException("System", "MissingMethodException",
                              "Method '%s' has no implementation in class '%s'", declared->name.c_str(),
                              ClassGetFullName(self->m_class).c_str());
    return m->nativeFn;
}

// The native entry a call of `declared` on an object of class `c` reaches (a plain method's own, an
// interface method's implementation or a virtual method's override), kept per thread in a small direct-mapped
// table once found. Only answers for set-up classes are kept: their tables never change afterwards and they
// live as long as the process. Layout, event and collection code calls the same few methods on the same few
// classes over and over (a dictionary's keys' Equals and GetHashCode, an enumerator's MoveNext), and each
// answer is otherwise a scan of the interface map or a walk of the parent chain.
struct DispatchEntry
{
    Class* klass;
    Method* declared;
    void* entry;
};
// Direct mapped: two pairs that fall on the same entry replace each other, which costs a new
// lookup but never gives a wrong answer, as both keys are compared. One table per thread needs no
// lock.
constexpr size_t kDispatchEntries = 256;
thread_local DispatchEntry t_dispatch[kDispatchEntries];

DispatchEntry& DispatchSlot(Class* c, Method* declared)
{
    // Heap addresses are aligned, so their low bits carry little; shifting them out spreads the
    // entries over the table.
    const uintptr_t key =
        (reinterpret_cast<uintptr_t>(c) >> 4) ^ (reinterpret_cast<uintptr_t>(declared) >> 3);
    return t_dispatch[key % kDispatchEntries];
}

// The answer for set-up classes through their tables, or null when the lookup must decide (a
// missing implementation, a class that does not derive from the declaring one).
void* FoundEntry(Class* c, Class* owner, Method* declared)
{
    if (owner->kind == ClassKind::Interface)
    {
        // The map is a plain list, so the search takes time in proportion to the interface methods
        // of the class. A null implementation leads back to the full lookup, which raises the
        // error.
        for (const auto& mapped : c->interfaceMap)
            if (mapped.first == declared)
                return mapped.second ? mapped.second->nativeFn : nullptr;
        return nullptr;
    }
    // A slot of -1 marks a method without a table place. The upper bound covers an object of an
    // unrelated class with a shorter table.
    if (declared->slot < 0 || static_cast<size_t>(declared->slot) >= c->vtable.size())
        return nullptr;
    // The override in the object's vtable slot, when the object's class derives from the declaring
    // one (the walk stops at a parent still to be set up: the lookup sets it up).
    for (Class* k = c; k != nullptr && k->ready.load(std::memory_order_acquire); k = k->parent)
        if (k == owner)
        {
            Method* const m = c->vtable[static_cast<size_t>(declared->slot)];
            return m ? m->nativeFn : nullptr;
        }
    return nullptr;
}
} // namespace

namespace
{
// A call the table does not answer yet: answered with the lookup's own rules and kept, as long as
// every class involved is set up already; anything else (classes still to set up, a missing
// implementation) goes through the lookup, which also raises its errors.
[[gnu::noinline]] void* UnkeptEntry(Object* self, Method* declared, DispatchEntry& kept)
{
    Class* const owner = declared->klass;
    Class* const c = self->m_class;
    // An unfinished class could still change its tables, so its answer comes from the full lookup
    // and is not kept.
    if (!owner->ready.load(std::memory_order_acquire) || !c->ready.load(std::memory_order_acquire))
        return LookedUpEntry(self, declared);
    void* entry = nullptr;
    // A method that is neither virtual nor an interface's is its own implementation.
    if ((declared->flags & MethodAttr::Virtual) == 0 && owner->kind != ClassKind::Interface)
        entry = declared->nativeFn;
    else
        entry = FoundEntry(c, owner, declared);
    // Null is not kept either, so each further call of a missing method reaches the lookup and
    // raises again.
    if (entry == nullptr)
        return LookedUpEntry(self, declared);
    kept = DispatchEntry{c, declared, entry};
    return entry;
}
} // namespace

// Returns the native function that a virtual or interface call has to jump to for this object. It
// tries the thread's table, then the class tables through UnkeptEntry, and last the full lookup
// with its setup and errors.
void* VirtualEntry(Object* self, Method* declared)
{
    // A repeated call is answered from the table at once; the table holds answers for set-up classes
    // only, so a kept answer needs no further check.
    if (self && declared) [[likely]]
    {
        Class* const c = self->m_class;
        DispatchEntry& kept = DispatchSlot(c, declared);
        // Both keys must match, because different pairs share an entry. A still empty entry holds
        // nulls and so cannot match a non-null method.
        if (kept.klass == c && kept.declared == declared) [[likely]]
            return kept.entry;
        return UnkeptEntry(self, declared, kept);
    }
    // A null object comes here so that the null reference exception is raised in one place.
    return LookedUpEntry(self, declared);
}

} // namespace detail

// Without a create function, GetAttrs makes the attribute object itself and runs its constructor
// without arguments.
detail::AttributeDesc AttrByName(detail::ClassSlot* slot)
{
    return detail::AttributeDesc{slot, nullptr};
}

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------------------------

namespace
{
// Accepts both kinds of path separator on every platform; a null name becomes an empty one.
std::string BaseName(const char* fileName)
{
    std::string s = fileName ? fileName : "";
    size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos)
        s = s.substr(slash + 1);
    return s;
}
// The match is case-sensitive, and a name that is just ".dll" stays as it is.
std::string StripDll(const std::string& s)
{
    if (s.size() > 4 && s.compare(s.size() - 4, 4, ".dll") == 0)
        return s.substr(0, s.size() - 4);
    return s;
}
Image* FindImage(const std::string& assembly)
{
    for (Image* img : Images())
        if (img->assemblyName == assembly)
            return img;
    return nullptr;
}
} // namespace

// Path and extension do not matter: "bin/Game.dll" and "Game" both give the image whose assembly
// name is "Game" and whose name is "Game.dll". Check and creation happen under one lock, so a name
// gets one image.
Image* ImageGetOrCreate(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    std::string assembly = StripDll(BaseName(name));
    if (Image* img = FindImage(assembly))
        return img;
    Image* img = new Image;
    img->assemblyName = assembly;
    img->name = assembly + ".dll";
    Images().push_back(img);
    return img;
}

Image* ImageLoaded(const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    return FindImage(StripDll(BaseName(name)));
}

// Reads nothing from disk: it finds an image that registration has already created and returns
// null for an unknown one. The domain is ignored.
Image* AssemblyOpen(Domain*, const char* fileName)
{
    if (!fileName || !*fileName)
        return nullptr;
    return ImageLoaded(fileName);
}

Image* GetCorlib()
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    return Images().empty() ? nullptr : Images()[0];
}

const char* ImageGetName(Image* image)
{
    return image ? image->name.c_str() : "";
}
const char* ImageGetAssemblyName(Image* image)
{
    return image ? image->assemblyName.c_str() : "";
}

int ImageGetCount()
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    return static_cast<int>(Images().size());
}

Image* ImageGetAt(int index)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    if (index < 0 || index >= static_cast<int>(Images().size()))
        return nullptr;
    return Images()[index];
}

int ImageGetClassCount(Image* image)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    return image ? static_cast<int>(image->classes.size()) : 0;
}

Class* ImageGetClassAt(Image* image, int index)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    if (!image || index < 0 || index >= static_cast<int>(image->classes.size()))
        return nullptr;
    return image->classes[index];
}

void ImageSetupAll(Image* image)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    if (!image)
        return;
    // Counts by index and reads the size again on each round, since setup may register classes
    // that extend this vector and would invalidate iterators.
    for (size_t i = 0; i < image->classes.size(); ++i)
        EnsureSetup(image->classes[i]);
}

// A nested class is found by its path, such as "Outer/Inner", together with the namespace of the
// outermost class. A null namespace means the empty one.
Class* ClassFromNameInImage(Image* image, const char* nameSpace, const char* name)
{
    if (!image || !name)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    auto it = image->byName.find(NameKey(nameSpace ? nameSpace : "", name));
    return it == image->byName.end() ? nullptr : it->second;
}

Class* ClassFromName(const char* nameSpace, const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    // Images are searched in creation order, so when two define the same name the earlier one
    // wins, with the core library first.
    for (Image* img : Images())
        if (Class* c = ClassFromNameInImage(img, nameSpace, name))
            return c;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Class queries
// ---------------------------------------------------------------------------------------------

const char* ClassGetName(Class* klass)
{
    return klass ? klass->name.c_str() : "";
}
const char* ClassGetNamespace(Class* klass)
{
    // Empty for a nested class, whose namespace is cleared at registration.
    return klass ? klass->nameSpace.c_str() : "";
}

// Builds names such as "N.Outer/Inner", "N.Item[]" and "N.Box`1<N.Item,N.Other>". Arrays and
// generic arguments recurse, so nested combinations come out complete.
std::string ClassGetFullName(Class* klass)
{
    if (!klass)
        return std::string();
    if (klass->kind == ClassKind::Array)
        return ClassGetFullName(klass->elementClass) + "[]";
    std::string ns, path;
    NestedPath(klass, ns, path);
    std::string s = ns.empty() ? path : ns + "." + path;
    if (klass->genericDefinition)
    {
        // The argument classes are resolved only during setup.
        Ready(klass);
        s += "<";
        for (size_t i = 0; i < klass->genericArgs.size(); ++i)
        {
            if (i)
                s += ",";
            s += ClassGetFullName(klass->genericArgs[i]);
        }
        s += ">";
    }
    return s;
}

Class* ClassGetParent(Class* klass)
{
    if (!klass)
        return nullptr;
    // The parent is linked by setup, so asking for it may set up the class and its ancestors. The
    // declaring class below needs no such call, as registration fills it.
    Ready(klass);
    return klass->parent;
}

Class* ClassGetDeclaringType(Class* klass)
{
    return klass ? klass->declaringType : nullptr;
}
Image* ClassGetImage(Class* klass)
{
    return klass ? klass->image : nullptr;
}
const char* ClassGetImageName(Class* klass)
{
    return klass ? klass->image->name.c_str() : "";
}
const Type* ClassGetType(Class* klass)
{
    return klass ? &klass->byval : nullptr;
}
const Type* ClassGetByRefType(Class* klass)
{
    return klass ? &klass->byref : nullptr;
}

// Makes the type object on first request and keeps it for good, so one class always gives the same
// object and callers may compare type objects by address.
Object* ClassGetTypeObject(Class* klass)
{
    if (!klass)
        return nullptr;
    Object* obj = klass->typeObject.load(std::memory_order_acquire);
    if (obj)
        return obj;
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    // Looked up again under the lock, since another thread may have created the object between the
    // first load and here; a second one would break identity.
    obj = klass->typeObject.load(std::memory_order_relaxed);
    if (!obj)
    {
        // Allocated as never collected, because the Class record that refers to it lies outside
        // the collector's heap.
        obj = AllocPermanent(g_core.runtimeType, sizeof(RuntimeTypeObject));
        static_cast<RuntimeTypeObject*>(obj)->m_impl = klass;
        klass->typeObject.store(obj, std::memory_order_release);
    }
    return obj;
}

Class* ClassFromType(const Type* type)
{
    return type ? type->klass : nullptr;
}

// Only an array is replaced by its element class; an enum stays itself, unlike in
// ClassGetElementType.
Class* ClassFromTypeOrElement(const Type* type)
{
    if (!type)
        return nullptr;
    if (type->klass->kind == ClassKind::Array)
        return type->klass->elementClass;
    return type->klass;
}

Class* ClassFromTypeObject(Object* typeObject)
{
    if (!typeObject)
        return nullptr;
    // The cast is unchecked, so the argument has to be a type object, whose m_impl
    // ClassGetTypeObject set to the class.
    return static_cast<Class*>(static_cast<ReflectionType*>(typeObject)->m_impl);
}

// Counts the class as its own parent. Interfaces that are merely implemented are not found, since
// only the parent chain is walked.
bool ClassHasParent(Class* klass, Class* parent)
{
    if (!klass || !parent)
        return false;
    for (Class* k = klass; k; k = ClassGetParent(k))
        if (k == parent)
            return true;
    return false;
}

// Tests assignability: the class itself, an ancestor, an implemented interface if checkInterfaces
// is set, or an array with assignable reference elements. Class ancestry is answered by one
// comparison in the usual case.
bool ClassIsSubclassOf(Class* klass, Class* parent, bool checkInterfaces)
{
    if (!klass || !parent)
        return false;
    if (klass == parent)
        return true;
    Ready(klass);
    // An interface stands in a parent chain only where the class was set up with one there; otherwise the
    // walk up the chain cannot find it.
    const bool chainMayHold = parent->kind != ClassKind::Interface || klass->interfaceInParentChain;
    if (chainMayHold)
    {
        // A set-up parent with its chain stands at its depth in the class's chain or nowhere in it.
        const std::vector<Class*>& chain = klass->chain;
        if (!chain.empty() && parent->ready.load(std::memory_order_acquire) && !parent->chain.empty())
        {
            // With klass B and the chain Object, A, B, a test for A reads A's own chain length 2,
            // so depth 1, and finds A at chain[1]. A parent deeper than the chain cannot be an
            // ancestor.
            const size_t depth = parent->chain.size() - 1;
            if (depth < chain.size() && chain[depth] == parent)
                return true;
        }
        else if (ClassHasParent(klass, parent))
            return true;
    }
    if (checkInterfaces && parent->kind == ClassKind::Interface)
    {
        for (Class* i : klass->allInterfaces)
            if (i == parent)
                return true;
    }
    // Arrays of references are covariant: Derived[] is a Base[].
    if (klass->kind == ClassKind::Array && parent->kind == ClassKind::Array)
    {
        Class* a = klass->elementClass;
        Class* b = parent->elementClass;
        // Arrays of values match only when equal, which the first comparison already found,
        // because each element class has a single array class.
        if (IsReferenceKind(a) && IsReferenceKind(b))
            return ClassIsSubclassOf(a, b, checkInterfaces);
    }
    return false;
}

bool ClassIsAbstract(Class* klass)
{
    return klass && (klass->flags & TypeAttr::Abstract);
}
bool ClassIsInterface(Class* klass)
{
    return klass && (klass->flags & TypeAttr::Interface);
}
bool ClassIsGenericDefinition(Class* klass)
{
    // An instance always has genericDefinition set, which tells it from the open definition.
    return klass && klass->genericParamCount > 0 && !klass->genericDefinition;
}
bool ClassIsGenericInstance(Class* klass)
{
    return klass && klass->genericDefinition != nullptr;
}
Class* ClassGetGenericDefinition(Class* klass)
{
    return klass ? klass->genericDefinition : nullptr;
}

int ClassGetGenericArgumentCount(Class* klass)
{
    if (!klass)
        return 0;
    Ready(klass);
    return static_cast<int>(klass->genericArgs.size());
}

Class* ClassGetGenericArgument(Class* klass, int index)
{
    if (index < 0 || index >= ClassGetGenericArgumentCount(klass))
        return nullptr;
    return klass->genericArgs[index];
}

bool ClassIsValueType(Class* klass)
{
    return klass && (klass->kind == ClassKind::Value || klass->kind == ClassKind::Enum);
}
bool ClassIsEnum(Class* klass)
{
    return klass && klass->kind == ClassKind::Enum;
}
bool ClassIsArray(Class* klass)
{
    return klass && klass->kind == ClassKind::Array;
}

bool ClassIsDelegate(Class* klass)
{
    if (!klass)
        return false;
    // Setup passes the delegate mark down from the parent, so before it the flag holds only what
    // was registered on the class itself.
    Ready(klass);
    return klass->isDelegate;
}

uint32_t ClassGetFlags(Class* klass)
{
    return klass ? klass->flags : 0;
}
int32_t ClassGetInstanceSize(Class* klass)
{
    return klass ? klass->instanceSize : 0;
}

int32_t ClassGetArrayElementSize(Class* klass)
{
    if (!klass || klass->kind != ClassKind::Array)
        return 0;
    // This is the distance between elements: the value's size for value types and enums, one
    // pointer for references.
    return klass->elementClass->valueSize;
}

int32_t ClassGetValueSize(Class* klass, uint32_t* align)
{
    if (!klass)
        return 0;
    // The alignment is written only for a non-null class, so the caller's variable keeps its old
    // value otherwise.
    if (align)
        *align = klass->valueAlign;
    return klass->valueSize;
}

Class* ClassGetElementType(Class* klass)
{
    if (!klass)
        return nullptr;
    // An enum's underlying class is resolved during setup, while an array's element class is set
    // when the array class is made.
    if (klass->kind == ClassKind::Enum)
        Ready(klass);
    return (klass->kind == ClassKind::Array || klass->kind == ClassKind::Enum) ? klass->elementClass
                                                                               : nullptr;
}

// Creates the array class of an element class on demand, exactly once, so array classes can be
// compared by address. It joins the list of all classes but no image, so name lookups do not
// return it. Its setup waits until the first Ready call.
Class* ArrayClassOf(Class* elementClass)
{
    if (!elementClass)
        return nullptr;
    Class* c = elementClass->arrayClass.load(std::memory_order_acquire);
    if (c)
        return c;
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    // A thread that waited for the lock finds the class its predecessor stored and must not create
    // a second.
    c = elementClass->arrayClass.load(std::memory_order_relaxed);
    if (c)
        return c;
    c = new Class;
    c->kind = ClassKind::Array;
    c->image = elementClass->image;
    c->nameSpace = elementClass->nameSpace;
    c->name = elementClass->name + "[]";
    c->flags = TypeAttr::Public | TypeAttr::Sealed | TypeAttr::Serializable;
    c->elementClass = elementClass;
    c->parent = g_core.array;
    c->instanceSize = kArrayHeaderSize;
    c->valueSize = sizeof(void*);
    c->valueAlign = alignof(void*);
    c->cppSize = kArrayHeaderSize;
    c->byval = Type{c, static_cast<uint8_t>(TypeCode::SzArray), false};
    c->byref = Type{c, static_cast<uint8_t>(TypeCode::SzArray), true};
    AllClasses().push_back(c);
    KnownClasses().insert(c);
    // Stored after all fields above, since readers take the class from here without the lock.
    elementClass->arrayClass.store(c, std::memory_order_release);
    return c;
}

namespace
{
// A null attributeClass matches any attribute. An attribute whose class is not registered counts
// as absent, and a subclass of the requested attribute counts as a match.
bool HasAttr(const std::vector<AttributeDesc>& attrs, Class* attributeClass)
{
    for (const AttributeDesc& a : attrs)
    {
        Class* k = a.klass ? a.klass->ptr.load(std::memory_order_acquire) : nullptr;
        if (k && (!attributeClass || ClassIsSubclassOf(k, attributeClass)))
            return true;
    }
    return false;
}
// Appends newly obtained attribute objects in registration order, under the same matching rules as
// HasAttr.
void GetAttrs(const std::vector<AttributeDesc>& attrs, Class* attributeClass, std::vector<Object*>& out)
{
    for (const AttributeDesc& a : attrs)
    {
        Class* k = a.klass ? a.klass->ptr.load(std::memory_order_acquire) : nullptr;
        if (!k || (attributeClass && !ClassIsSubclassOf(k, attributeClass)))
            continue;
        if (a.create)
            out.push_back(a.create());
        else
        {
            Object* obj = ObjectNew(k);
            ObjectRunConstructor(obj, nullptr);
            out.push_back(obj);
        }
    }
}
} // namespace

bool ClassHasAttribute(Class* klass, Class* attributeClass)
{
    return klass && attributeClass && HasAttr(klass->attributes, attributeClass);
}

void ClassGetAttributes(Class* klass, Class* attributeClass, std::vector<Object*>& out)
{
    if (klass)
        GetAttrs(klass->attributes, attributeClass, out);
}

bool MethodHasAttribute(Method* method, Class* attributeClass)
{
    return method && attributeClass && HasAttr(method->attributes, attributeClass);
}

// Appends the method's own attributes first, then with inherit those of the methods it overrides,
// nearest parent first. Attributes repeated along the chain are appended again.
void MethodGetAttributes(Method* method, Class* attributeClass, std::vector<Object*>& out, bool inherit)
{
    if (!method)
        return;
    GetAttrs(method->attributes, attributeClass, out);
    if (!inherit || !MethodIsVirtual(method))
        return;
    const char* name = MethodGetName(method);
    const int paramCount = MethodGetParameterCount(method);
    for (Class* parent = ClassGetParent(MethodGetClass(method)); parent; parent = ClassGetParent(parent))
    {
        std::vector<Method*> declared;
        ClassGetMethods(parent, declared);
        // An overridden method is recognized by name and parameter count, not by parameter types.
        // The first match in each parent is taken and the search goes on with the next parent.
        for (Method* candidate : declared)
            if (MethodIsVirtual(candidate) && MethodIsInstance(candidate) &&
                std::strcmp(MethodGetName(candidate), name) == 0 && MethodGetParameterCount(candidate) == paramCount)
            {
                GetAttrs(candidate->attributes, attributeClass, out);
                break;
            }
    }
}

bool FieldHasAttribute(Field* field, Class* attributeClass)
{
    return field && attributeClass && HasAttr(field->attributes, attributeClass);
}

void FieldGetAttributes(Field* field, Class* attributeClass, std::vector<Object*>& out)
{
    if (field)
        GetAttrs(field->attributes, attributeClass, out);
}

bool IsGenericList(Class* klass)
{
    // True for the open definition as well as its instances; the image test keeps out a class of
    // the same name from another image.
    return klass && klass->name == "List`1" && klass->image == GetCorlib();
}

Field* GetGenericListItemsField(Class* klass)
{
    if (!IsGenericList(klass))
        return nullptr;
    Ready(klass);
    // Relies on registration order: the items field must be the second one registered for the
    // list. The open definition has no fields and gives null.
    return klass->fields.size() >= 2 ? klass->fields[1] : nullptr;
}

// Appends only the methods declared on this class and keeps what the vector already holds; callers
// who want inherited ones walk the parents.
void ClassGetMethods(Class* klass, std::vector<Method*>& out)
{
    if (!klass)
        return;
    Ready(klass);
    out.insert(out.end(), klass->methods.begin(), klass->methods.end());
}

void ClassGetFields(Class* klass, std::vector<Field*>& out)
{
    if (!klass)
        return;
    Ready(klass);
    out.insert(out.end(), klass->fields.begin(), klass->fields.end());
}

void ClassGetNestedTypes(Class* klass, std::vector<Class*>& out)
{
    if (!klass)
        return;
    // The nested list grows whenever a nested class is registered, even after setup, so reading it
    // needs the lock.
    std::lock_guard<std::recursive_mutex> lock(MetadataLock());
    out.insert(out.end(), klass->nested.begin(), klass->nested.end());
}

void ClassGetInterfaces(Class* klass, std::vector<Class*>& out)
{
    if (!klass)
        return;
    Ready(klass);
    // Gives only directly declared interfaces, not inherited ones or those that the interfaces
    // extend.
    out.insert(out.end(), klass->interfaces.begin(), klass->interfaces.end());
}

// The nearest class wins, so a field hides one of the same name further up. Static and non-public
// fields are found too.
Field* ClassGetFieldFromName(Class* klass, const char* name)
{
    if (!name)
        return nullptr;
    for (Class* k = klass; k; k = ClassGetParent(k))
    {
        Ready(k);
        for (Field* f : k->fields)
            if (f->name == name)
                return f;
    }
    return nullptr;
}

// Returns the first match in registration order, nearest class first, so among overloads of equal
// count the earliest registered wins. A negative paramCount accepts any number of parameters.
Method* ClassGetMethodFromName(Class* klass, const char* name, int paramCount, int flags)
{
    if (!name)
        return nullptr;
    for (Class* k = klass; k; k = ClassGetParent(k))
    {
        Ready(k);
        for (Method* m : k->methods)
        {
            if (m->genericDefinition || m->name != name)
                continue;
            const int count = static_cast<int>(m->paramTypeFns.size());
            if (paramCount >= 0 && count != paramCount)
                continue;
            if (flags & 7)
            {
                const bool isStatic = (m->flags & MethodAttr::Static) != 0;
                if ((flags & MethodLookup::Instance) && isStatic)
                    continue;
                if ((flags & MethodLookup::Static) && !isStatic)
                    continue;
                if ((flags & MethodLookup::NoParameters) && count != 0)
                    continue;
            }
            return m;
        }
        // Tested after the class's own methods, so NoParents still searches klass itself.
        if (flags & MethodLookup::NoParents)
            break;
    }
    return nullptr;
}

// Demands the same class and by-ref mark for each parameter, without conversions;
// ClassGetMethodByBinding is the search that accepts assignable arguments. The params array must
// hold paramCount non-null types.
Method* ClassGetMethodFromSignature(Class* klass, const char* name, const Type* const* params, int paramCount)
{
    if (!name)
        return nullptr;
    for (Class* k = klass; k; k = ClassGetParent(k))
    {
        Ready(k);
        for (Method* m : k->methods)
        {
            if (m->genericDefinition || m->name != name || static_cast<int>(m->params.size()) != paramCount)
                continue;
            bool same = true;
            for (int i = 0; i < paramCount && same; ++i)
                same = m->params[i]->klass == params[i]->klass && m->params[i]->byref == params[i]->byref;
            if (same)
                return m;
        }
    }
    return nullptr;
}

namespace
{
// The class and every parent set up, and their static constructors started or absent: nothing is left to
// run, and no lock is needed to say so (the flags are only ever set, never cleared).
bool StaticConstructorsStarted(const Class* klass)
{
    for (; klass != nullptr; klass = klass->parent)
        if (!klass->ready.load(std::memory_order_acquire) || !klass->cctorDone.load(std::memory_order_acquire))
            return false;
    return true;
}
} // namespace

// Runs parents' static constructors before the class's own, each at most once. A call for a class
// whose constructor is already running returns without waiting, whether it comes from that
// constructor or from another thread.
void ClassRunStaticConstructor(Class* klass)
{
    if (!klass || StaticConstructorsStarted(klass))
        return;
    Ready(klass);
    if (klass->parent)
        ClassRunStaticConstructor(klass->parent);
    StaticCtorFn fn = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(MetadataLock());
        if (klass->cctorDone)
            return;
        // Set before the constructor runs, so a constructor that touches its own class does not
        // start itself again.
        klass->cctorDone = true;
        fn = klass->staticCtor;
    }
    // Called after this function's lock scope has ended, so the constructor does not run under a
    // lock taken here.
    if (fn)
        fn();
}

// ---------------------------------------------------------------------------------------------
// Methods, fields, types
// ---------------------------------------------------------------------------------------------

const char* MethodGetName(Method* method)
{
    return method ? method->name.c_str() : "";
}
Class* MethodGetClass(Method* method)
{
    return method ? method->klass : nullptr;
}
int MethodGetParameterCount(Method* method)
{
    return method ? static_cast<int>(method->paramTypeFns.size()) : 0;
}

const Type* MethodGetParameterType(Method* method, int index)
{
    if (!method || index < 0 || index >= static_cast<int>(method->paramTypeFns.size()))
        return nullptr;
    // The count is known from registration, but the resolved types exist only after setup.
    Ready(method->klass);
    return method->params[index];
}

// Null means no name was registered at that index, whereas a name registered as null comes back as
// an empty string.
const char* MethodGetParameterName(Method* method, int index)
{
    if (!method || index < 0 || index >= static_cast<int>(method->paramNames.size()))
        return nullptr;
    return method->paramNames[index].c_str();
}

const Type* MethodGetReturnType(Method* method)
{
    if (!method)
        return nullptr;
    Ready(method->klass);
    return method->returnType;
}

uint32_t MethodGetFlags(Method* method)
{
    return method ? method->flags : 0;
}
bool MethodIsInstance(Method* method)
{
    return method && !(method->flags & MethodAttr::Static);
}
bool MethodIsVirtual(Method* method)
{
    return method && (method->flags & MethodAttr::Virtual);
}
bool MethodIsGenericDefinition(Method* method)
{
    return method && method->genericDefinition;
}

// Gives a form such as "N.Job:Run (N.Item,N.Other&)", where the ampersand marks a by-ref
// parameter.
std::string MethodGetFullName(Method* method)
{
    if (!method)
        return std::string();
    Ready(method->klass);
    std::string s = ClassGetFullName(method->klass) + ":" + method->name + " (";
    for (size_t i = 0; i < method->params.size(); ++i)
    {
        if (i)
            s += ",";
        char* n = TypeGetName(method->params[i]);
        s += n;
        Free(n);
    }
    s += ")";
    return s;
}

const char* FieldGetName(Field* field)
{
    return field ? field->name.c_str() : "";
}
uint32_t FieldGetFlags(Field* field)
{
    return field ? field->flags : 0;
}
bool FieldIsPublic(Field* field)
{
    // Access is a value within several bits, so the masked part is compared as a whole instead of
    // testing one bit.
    return field && (field->flags & FieldAttr::AccessMask) == FieldAttr::Public;
}
bool FieldIsStatic(Field* field)
{
    return field && (field->flags & FieldAttr::Static);
}
Class* FieldGetParent(Field* field)
{
    return field ? field->parent : nullptr;
}
int32_t FieldGetOffset(Field* field)
{
    return field ? field->offset : 0;
}

const Type* FieldGetType(Field* field)
{
    if (!field)
        return nullptr;
    Ready(field->parent);
    return field->type;
}

// Copies the raw stored bytes: the pointer for a reference, the whole value for a value type. The
// caller's buffer must hold the field type's valueSize bytes and the field must not be null. Since
// offsets include the header, this works for boxed values as well.
void FieldGetValue(Object* obj, Field* field, void* value)
{
    const Type* t = FieldGetType(field);
    std::memcpy(value, reinterpret_cast<char*>(NullCheck(obj)) + field->offset, t->klass->valueSize);
}

void FieldSetValue(Object* obj, Field* field, const void* value)
{
    const Type* t = FieldGetType(field);
    std::memcpy(reinterpret_cast<char*>(NullCheck(obj)) + field->offset, value, t->klass->valueSize);
}

void* FieldGetStaticAddress(Field* field)
{
    return field ? field->staticAddress : nullptr;
}

void FieldGetStaticValue(Field* field, void* value)
{
    const Type* t = FieldGetType(field);
    // A field without storage leaves the caller's buffer untouched. No static constructor is run
    // here.
    if (field->staticAddress)
        std::memcpy(value, field->staticAddress, t->klass->valueSize);
}

void FieldSetStaticValue(Field* field, const void* value)
{
    const Type* t = FieldGetType(field);
    // Constants are left unchanged, as their address points to the literal bytes kept with the
    // field.
    if (field->staticAddress && !(field->flags & FieldAttr::Literal))
        std::memcpy(field->staticAddress, value, t->klass->valueSize);
}

// Null is accepted for any class. A value of the wrong class clears the slot instead of leaving
// the old reference, and false tells the caller so.
bool SetReferenceChecked(Object** slot, Class* slotClass, Object* value)
{
    if (!value || ClassIsSubclassOf(value->m_class, slotClass))
    {
        *slot = value;
        return true;
    }
    *slot = nullptr;
    return false;
}

bool FieldSetObjectChecked(void* data, bool isObject, Field* field, Object* value)
{
    const Type* t = FieldGetType(field);
    if (!t || !IsReferenceKind(t->klass) || (field->flags & FieldAttr::Static))
        return false;
    // For an unboxed value, data points behind where a header would be, so the header size comes
    // off: a field at offset 24 lies 8 bytes into the value.
    const int32_t offset = isObject ? field->offset : field->offset - kObjectHeaderSize;
    Object** slot = reinterpret_cast<Object**>(static_cast<char*>(data) + offset);
    return SetReferenceChecked(slot, t->klass, value);
}

int TypeGetKind(const Type* type)
{
    return type ? type->code : 0;
}
bool TypeIsByRef(const Type* type)
{
    return type && type->byref;
}

// Returns a malloc'd copy that the caller has to release with Free. A null type gives an empty
// string, not null.
char* TypeGetName(const Type* type)
{
    std::string s = type ? ClassGetFullName(type->klass) : std::string();
    if (type && type->byref)
        s += "&";
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

void Free(void* p)
{
    std::free(p);
}

} // namespace rt

// --- method search by binding, primitive test, type lookup by name -------------------------------

namespace rt
{
namespace
{
// Types of equal rank do not widen into each other, so a signed and an unsigned integer of one
// size stay apart. Rank 0 covers everything else, including Boolean, and takes no part in
// widening.
int PrimitiveRank(Class* k)
{
    // The widening order of the default binder: a lower rank widens to a higher one.
    switch (static_cast<TypeCode>(TypeGetKind(ClassGetType(k))))
    {
    case TypeCode::U1:
    case TypeCode::I1:
        return 1;
    case TypeCode::I2:
    case TypeCode::U2:
    case TypeCode::Char:
        return 2;
    case TypeCode::I4:
    case TypeCode::U4:
        return 3;
    case TypeCode::I8:
    case TypeCode::U8:
        return 4;
    case TypeCode::R4:
        return 5;
    case TypeCode::R8:
        return 6;
    default:
        return 0;
    }
}

// 2: the same class, 1: assignable, 0: no match.
int ParameterFit(const Type* param, Class* arg)
{
    // A by-ref parameter never fits, as the argument classes carry no by-ref mark; an unknown
    // argument class fits nothing.
    if (param->byref || !arg)
        return 0;
    Class* p = param->klass;
    if (p == arg)
        return 2;
    if (ClassIsSubclassOf(arg, p, true))
        return 1;
    const int from = PrimitiveRank(arg);
    const int to = PrimitiveRank(p);
    // Int16 has rank 2 and Int32 rank 3, so the first fits the second but not the reverse. Int64
    // with rank 4 also fits Single with rank 5.
    return from > 0 && to > from ? 1 : 0;
}
} // namespace

// Finds a method by argument classes and binding flags. The nearest class with any fitting method
// decides, even if a parent has an exact match. Without Instance or Static, or without Public or
// NonPublic, nothing can match.
Method* ClassGetMethodByBinding(Class* klass, const char* name, Class* const* argClasses, int argCount,
                                int bindingFlags)
{
    if (!name)
        return nullptr;
    const bool wantInstance = (bindingFlags & BindingFlags::Instance) != 0;
    const bool wantStatic = (bindingFlags & BindingFlags::Static) != 0;
    const bool wantPublic = (bindingFlags & BindingFlags::Public) != 0;
    const bool wantNonPublic = (bindingFlags & BindingFlags::NonPublic) != 0;
    for (Class* k = klass; k; k = ClassGetParent(k))
    {
        Ready(k);
        Method* best = nullptr;
        bool bestExact = false;
        for (Method* m : k->methods)
        {
            if (m->genericDefinition || m->name != name || static_cast<int>(m->params.size()) != argCount)
                continue;
            const bool isStatic = (m->flags & MethodAttr::Static) != 0;
            if ((isStatic && !wantStatic) || (!isStatic && !wantInstance))
                continue;
            const bool isPublic = (m->flags & 0x7) == MethodAttr::Public;
            if ((isPublic && !wantPublic) || (!isPublic && !wantNonPublic))
                continue;
            bool exact = true;
            bool fits = true;
            for (int i = 0; i < argCount && fits; ++i)
            {
                const int fit = ParameterFit(m->params[i], argClasses[i]);
                fits = fit > 0;
                exact = exact && fit == 2;
            }
            // The first exact match wins, otherwise the first assignable one. For a String
            // argument, F(Object) is taken first and then replaced by F(String); a later
            // assignable overload replaces neither.
            if (fits && (!best || (exact && !bestExact)))
            {
                best = m;
                bestExact = exact;
            }
        }
        if (best)
            return best;
        if (bindingFlags & BindingFlags::DeclaredOnly)
            break;
    }
    return nullptr;
}

bool ClassIsPrimitive(Class* klass)
{
    // Enums fall out here by their kind, whatever their underlying type is.
    if (!klass || klass->kind != ClassKind::Value)
        return false;
    const int kind = TypeGetKind(ClassGetType(klass));
    return (kind >= static_cast<int>(TypeCode::Boolean) && kind <= static_cast<int>(TypeCode::R8)) ||
           kind == static_cast<int>(TypeCode::I) || kind == static_cast<int>(TypeCode::U);
}

// Resolves names such as "N.Outer+Inner, Game": the part after the first comma names the assembly,
// anything after a second comma is dropped. Without an assembly all images are searched; with one,
// only that image is, and an unknown one gives null.
Class* ClassFromTypeName(const char* typeName)
{
    if (!typeName)
        return nullptr;
    std::string text(typeName);
    std::string assembly;
    if (const size_t comma = text.find(','); comma != std::string::npos)
    {
        assembly = text.substr(comma + 1);
        text.resize(comma);
        if (const size_t next = assembly.find(','); next != std::string::npos)
            assembly.resize(next);
        auto trim = [](std::string& s)
        {
            const size_t b = s.find_first_not_of(' ');
            const size_t e = s.find_last_not_of(' ');
            s = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
        };
        trim(assembly);
        trim(text);
        // A comma with nothing behind it is rejected instead of being treated as a search over all
        // images.
        if (assembly.empty())
            return nullptr;
    }
    // Array, generic, pointer and by-ref forms are not resolved by name and give null.
    if (text.empty() || text.find_first_of("[]<>&*") != std::string::npos)
        return nullptr;
    std::string nameSpace;
    std::string name = text;
    const size_t plus = text.find('+');
    // The namespace ends at the last dot before the first plus. In "N.Outer+Inner" the plus is at
    // 7 and the dot at 1, which gives namespace "N" and name "Outer+Inner".
    const size_t dot = text.rfind('.', plus == std::string::npos ? std::string::npos : plus);
    if (dot != std::string::npos)
    {
        nameSpace = text.substr(0, dot);
        name = text.substr(dot + 1);
    }
    // The name table stores nested classes with a slash, so "Outer+Inner" must become
    // "Outer/Inner" to be found.
    for (char& c : name)
        if (c == '+')
            c = '/';
    if (assembly.empty())
        return ClassFromName(nameSpace.c_str(), name.c_str());
    Image* image = ImageLoaded(assembly.c_str());
    return image ? ClassFromNameInImage(image, nameSpace.c_str(), name.c_str()) : nullptr;
}
} // namespace rt
