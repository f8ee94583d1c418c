// Start-up, threads, the heap (allocation, finalizers, collection) and GC handles.
#include "Internal.h"

#include <condition_variable>
#include <cstring>
#include <thread>

#include "Gc.h"
#include "platform/runtime/RuntimeCommandLine.h"

namespace rt
{

// Boxes of up to this many 16-byte granules come from per-thread free lists.
constexpr size_t kBoxListCount = 4;
// Ties kSmallBlockBytes to the number of lists: it must be the largest size that still fits four
// granules. That is 63, since (63 + 16) / 16 = 4 while (63 + 17) / 16 = 5.
static_assert((kSmallBlockBytes + 16) / 16 == kBoxListCount && (kSmallBlockBytes + 17) / 16 > kBoxListCount);

// State of one attached thread, made by RuntimeInit or ThreadAttach and deleted by ThreadDetach on
// the same thread.
struct Thread
{
    // True only when ThreadAttach itself registered the thread with the collector; ThreadDetach
    // undoes the registration only then.
    bool gcRegistered = false;
    // Heads of this thread's free lists of small blocks for boxes, by granule count, in a block
    // the collector scans: the lists are linked through the blocks' first words, so the scan keeps
    // every block of a list allocated until it is handed out.
    void** boxLists = nullptr;
};

struct Domain
{
    std::string name;
    AppDomain* object = nullptr;
};

namespace detail
{
constinit thread_local ScriptFrameRecord* t_frameTop = nullptr;
}

namespace
{
// Null means the calling thread is not attached: AllocRaw then stops with a fatal error, and
// AllocBox takes its slow path to get there.
constinit thread_local Thread* t_thread = nullptr;

struct StartState
{
    std::mutex lock;
    std::string assemblyDir;
    std::string configDir;
    std::vector<std::string> commandLine;
    // Callbacks added before the start, run by RuntimeInit in the order they were added.
    std::vector<void (*)()> registrations;
};
StartState& Start()
{
    return detail::ProcessLifetime<StartState>();
}
// Guarded by Start().lock. It is not reset by RuntimeShutdown, so a later RuntimeInit skips the
// set-up and returns the same domain.
bool g_gcStarted = false;
std::atomic<bool> g_initialized{false};
Domain* g_domain = nullptr;
// Made during start-up, so that reporting exhausted memory needs no managed allocation.
Object* g_outOfMemory = nullptr;

// --- finalizer thread ---
struct FinalizerState
{
    std::mutex lock;
    std::condition_variable wake;
    // Remembers a notification that arrives while the thread is busy or not yet started. Several
    // notifications before a wake-up merge into one pass.
    bool pending = false;
    bool stop = false;
    std::thread* thread = nullptr;
};
FinalizerState& Finalizers()
{
    return detail::ProcessLifetime<FinalizerState>();
}
// Counts FinalizeProc calls in progress on whichever thread runs them; GCWaitForPendingFinalizers
// waits for it to reach zero.
std::atomic<int> g_finalizersRunning{0};

// The collector calls this when finalizers become ready. It only sets the flag and wakes the
// thread; the finalizers themselves run later, from GC_invoke_finalizers.
void GC_CALLBACK NotifyFinalizers()
{
    FinalizerState& f = Finalizers();
    std::lock_guard<std::mutex> lock(f.lock);
    f.pending = true;
    f.wake.notify_one();
}

void FinalizerThreadMain()
{
    FinalizerState& f = Finalizers();
    // Finalizers may allocate managed objects, which AllocRaw allows only on an attached thread.
    ThreadAttach(DomainGet());
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(f.lock);
            f.wake.wait(lock, [&] { return f.pending || f.stop; });
            // stop is tested before pending, so after a stop request this thread starts no further
            // pass, even if finalizers are ready.
            if (f.stop)
                break;
            f.pending = false;
        }
        // Runs after the lock is released, so NotifyFinalizers can take it while finalizers are
        // running.
        GC_invoke_finalizers();
    }
    ThreadDetach(ThreadCurrent());
}

void GC_CALLBACK FinalizeProc(void* obj, void*)
{
    // Counted before any work on the object: the collector has already taken it off its queue, so
    // this counter is what shows a waiting thread that the finalizer is unfinished.
    g_finalizersRunning.fetch_add(1);
    Object* o = static_cast<Object*>(obj);
    // The most derived finalizer runs first; every base finalizer runs even when one throws.
    for (Class* k = o->m_class; k; k = k->parent)
    {
        if (!k->finalizer)
            continue;
        try
        {
            k->finalizer(o);
        }
        catch (const ManagedException& e)
        {
            // The exception is reported here and the loop goes on with the base class.
            RaiseUnhandledException(e.Get());
        }
        catch (...)
        {
        }
    }
    g_finalizersRunning.fetch_sub(1);
}

void GC_CALLBACK IgnoreWarning(char*, GC_word) {}
} // namespace

namespace detail
{
bool IsAttached()
{
    return t_thread != nullptr;
}

// Returns a zeroed object with its class set. A pointerFree block is not scanned by the collector,
// so the flag may be true only when the object holds no managed references; otherwise their
// targets could be collected while in use.
Object* AllocRaw(Class* klass, size_t size, bool pointerFree)
{
    if (!t_thread) [[unlikely]]
        Fatal("a thread that is not attached to the runtime allocates a managed object of class %s",
              klass ? klass->name.c_str() : "?");
    void* p;
    if (pointerFree)
    {
        // GC_MALLOC_ATOMIC does not clear its memory, unlike GC_MALLOC, hence the memset on this
        // branch only.
        p = GC_MALLOC_ATOMIC(size);
        if (p)
            std::memset(p, 0, size);
    }
    else
        p = GC_MALLOC(size);
    if (!p) [[unlikely]]
        RaiseOutOfMemoryException();
    Object* obj = static_cast<Object*>(p);
    obj->m_class = klass;
    return obj;
}

namespace
{
// Fetches a batch of linked blocks for one granule count and makes it the thread's list. The array
// of heads is created on first use; it arrives cleared, so the other lists start empty.
[[gnu::noinline]] void* RefillBoxList(Thread* t, size_t granules)
{
    if (!t->boxLists)
    {
        t->boxLists = static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(sizeof(void*) * kBoxListCount));
        if (!t->boxLists)
            RaiseOutOfMemoryException();
    }
    // The collector adds one byte past the end of each block, so this request takes exactly
    // `granules` granules; one lock and one accounting step serve a whole batch.
    void* list = GC_malloc_many(granules * 16 - 1);
    if (!list)
        RaiseOutOfMemoryException();
    t->boxLists[granules - 1] = list;
    return list;
}

// A box too large for the lists, on a thread not attached, or with its list empty: the list is
// refilled and the box taken from it again.
[[gnu::noinline]] Object* AllocBoxSlow(Class* valueClass, size_t size, size_t granules)
{
    // The first case also covers the unattached thread: AllocRaw stops with the fatal error that
    // names the class.
    Thread* t = t_thread;
    if (granules > kBoxListCount || !t)
        return AllocRaw(valueClass, size, valueClass->pointerFree);
    RefillBoxList(t, granules);
    // The refill either left a non-empty list or threw, so this call takes the fast path and does
    // not come back here.
    return AllocBox(valueClass, static_cast<int32_t>(size));
}
} // namespace

// Takes a small box from the thread's own list without a lock. Blocks on the lists are in scanned
// memory whatever valueClass->pointerFree says; only the slow path for large boxes looks at that
// flag.
Object* AllocBox(Class* valueClass, int32_t instanceSize)
{
    // A 24-byte box needs (24 + 16) / 16 = 2 granules, but a 32-byte box needs 3, because of the
    // extra byte.
    const size_t size = static_cast<size_t>(instanceSize);
    // One byte more than the box, as the collector counts it.
    const size_t granules = (size + 16) / 16;
    Thread* t = t_thread;
    // The common case calls nothing and saves no registers; every other case is a tail call.
    void* p = granules <= kBoxListCount && t && t->boxLists ? t->boxLists[granules - 1] : nullptr;
    if (!p) [[unlikely]]
        return AllocBoxSlow(valueClass, size, granules);
    // The link lies in the block's first word, so it must be read before the block is turned into
    // an object. A null link leaves the list empty, and the next request refills it.
    void* next = GC_NEXT(p);
    t->boxLists[granules - 1] = next;
    // The heap between collections is far larger than the caches: fetch the next box while
    // this one is in use.
    __builtin_prefetch(next, 1);
    // A granule is two 8-byte words. With 3 granules the switch enters at case 3 and falls
    // through, clearing words 5 down to 1; word 0, which held the link, is not part of the
    // clearing.
    auto* words = static_cast<uint64_t*>(p);
    switch (granules)
    {
    case 4:
        words[7] = 0;
        words[6] = 0;
        [[fallthrough]];
    case 3:
        words[5] = 0;
        words[4] = 0;
        [[fallthrough]];
    case 2:
        words[3] = 0;
        words[2] = 0;
        [[fallthrough]];
    default:
        words[1] = 0;
        break;
    }
    Object* obj = static_cast<Object*>(p);
    obj->m_class = valueClass;
    return obj;
}

// Leaves everything after headerBytes with whatever the memory held, so the caller must fill it
// before it is read. The block is not scanned, so the content must not include managed references.
Object* AllocRawUncleared(Class* klass, size_t size, size_t headerBytes)
{
    if (!t_thread) [[unlikely]]
        Fatal("a thread that is not attached to the runtime allocates a managed object of class %s",
              klass ? klass->name.c_str() : "?");
    void* p = GC_MALLOC_ATOMIC(size);
    if (!p) [[unlikely]]
        RaiseOutOfMemoryException();
    // Capped at size, so a header length larger than the object cannot write past the block.
    std::memset(p, 0, headerBytes < size ? headerBytes : size);
    Object* obj = static_cast<Object*>(p);
    obj->m_class = klass;
    return obj;
}

// The block is cleared and scanned but not reclaimed by the collector, so the object and what it
// refers to stay alive without any other reference.
Object* AllocPermanent(Class* klass, size_t size)
{
    void* p = GC_MALLOC_UNCOLLECTABLE(size);
    if (!p)
        RaiseOutOfMemoryException();
    Object* obj = static_cast<Object*>(p);
    obj->m_class = klass;
    return obj;
}

void RegisterFinalizer(Object* obj)
{
    // The no-order variant also finalizes objects that are part of a cycle, at the price of no set
    // order among objects that refer to each other.
    GC_REGISTER_FINALIZER_NO_ORDER(obj, &FinalizeProc, nullptr, nullptr, nullptr);
}

Object* OutOfMemoryInstance()
{
    return g_outOfMemory;
}

// Does nothing when the thread exists, so repeated calls are harmless.
void StartFinalizerThread()
{
    FinalizerState& f = Finalizers();
    std::lock_guard<std::mutex> lock(f.lock);
    if (f.thread)
        return;
    // Clears the request left by an earlier StopFinalizerThread; otherwise the new thread would
    // leave its loop at once.
    f.stop = false;
    f.thread = new std::thread(&FinalizerThreadMain);
}

void StopFinalizerThread()
{
    FinalizerState& f = Finalizers();
    std::thread* t;
    {
        std::lock_guard<std::mutex> lock(f.lock);
        t = f.thread;
        if (!t)
            return;
        f.stop = true;
        f.wake.notify_one();
    }
    // Joined without the lock, because the thread must take it to see stop. Joining while holding
    // it would hang.
    t->join();
    std::lock_guard<std::mutex> lock(f.lock);
    delete t;
    // Lets a later StartFinalizerThread create a new thread.
    f.thread = nullptr;
}

Object* DomainObjectNoCreate()
{
    return g_domain ? g_domain->object : nullptr;
}
} // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Start and shutdown
// ---------------------------------------------------------------------------------------------

Domain* RuntimeInit(const RuntimeOptions& options)
{
    // Held through the whole start, so a second caller waits and then finds the runtime complete.
    std::lock_guard<std::mutex> lock(Start().lock);
    if (!g_gcStarted)
    {
        // The collector's settings come before GC_INIT, as its first collections and allocations
        // already depend on them.
        GC_set_all_interior_pointers(1);
        // Keeps objects reachable from a finalizable object intact until its finalizer has run.
        GC_set_java_finalization(1);
        // Finalizers then run only when GC_invoke_finalizers is called, not in the middle of some
        // allocation.
        GC_set_finalize_on_demand(1);
        GC_set_finalizer_notifier(&NotifyFinalizers);
        GC_set_warn_proc(&IgnoreWarning);
        GC_INIT();
        // Needed before ThreadAttach can register further threads with the collector.
        GC_allow_register_threads();
        // Only the missing part is added: with 64 MB requested and 16 MB present, the heap grows
        // by 48 MB. The test also keeps the unsigned subtraction from wrapping.
        if (options.initialHeapBytes > GC_get_heap_size())
            GC_expand_hp(options.initialHeapBytes - GC_get_heap_size());
        g_gcStarted = true;
        // GC_INIT registered this thread with the collector.
        t_thread = new Thread;
        // Comes before the objects below, which take their classes from g_core and ClassOf.
        RegisterCorlib();
        g_domain = new Domain;
        g_domain->name = options.rootDomainName ? options.rootDomainName : "";
        // Domain lives on the C++ heap, which the collector does not scan, so the object it points
        // to must be uncollectable.
        g_domain->object = static_cast<AppDomain*>(GC_MALLOC_UNCOLLECTABLE(sizeof(AppDomain)));
        g_domain->object->m_class = g_core.appDomain;
        // StringNew needs the t_thread set above. Interning gives a permanent copy of the name.
        g_domain->object->m_friendlyName = StringIntern(StringNew(g_domain->name.c_str()));
        g_outOfMemory = static_cast<Object*>(GC_MALLOC_UNCOLLECTABLE(sizeof(OutOfMemoryException)));
        g_outOfMemory->m_class = ClassOf<OutOfMemoryException>();
        // Start().lock is still held here, so a registration must not call the functions in this
        // file that take it, such as RuntimeAddStartupRegistration.
        for (void (*registration)() : Start().registrations)
            registration();
    }
    else if (!t_thread)
        ThreadAttach(g_domain);
    // Applies to repeated calls too, so a later RuntimeInit can start the thread that the first
    // one left out.
    if (options.finalizerThread)
        StartFinalizerThread();
    g_initialized.store(true);
    return g_domain;
}

// Before the start the callback is queued; afterwards it runs at once on the calling thread, with
// the lock already released. A null callback is ignored.
void RuntimeAddStartupRegistration(void (*registration)())
{
    if (!registration)
        return;
    {
        std::lock_guard<std::mutex> lock(Start().lock);
        if (!g_gcStarted)
        {
            Start().registrations.push_back(registration);
            return;
        }
    }
    registration();
}

// Stops only the finalizer thread and clears the flag. The heap, the domain and the attached
// threads remain, which is why RuntimeInit can be called again.
void RuntimeShutdown()
{
    StopFinalizerThread();
    g_initialized.store(false);
}

bool RuntimeIsInitialized()
{
    return g_initialized.load();
}

void RuntimeSetCommandLine(int argc, const char* const* argv)
{
    std::lock_guard<std::mutex> lock(Start().lock);
    // Replaces the earlier list. A null argument becomes an empty string, so the list keeps argc
    // entries and later positions do not shift.
    Start().commandLine.clear();
    for (int i = 0; i < argc; ++i)
        Start().commandLine.emplace_back(argv && argv[i] ? argv[i] : "");
}

std::vector<std::string> RuntimeGetCommandLine()
{
    std::lock_guard<std::mutex> lock(Start().lock);
    return Start().commandLine;
}

void RuntimeSetDirectories(const char* assemblyDir, const char* configDir)
{
    std::lock_guard<std::mutex> lock(Start().lock);
    Start().assemblyDir = assemblyDir ? assemblyDir : "";
    Start().configDir = configDir ? configDir : "";
}

const char* RuntimeGetAssemblyDirectory()
{
    // The pointer refers to the stored string and holds only until the next RuntimeSetDirectories.
    return Start().assemblyDir.c_str();
}
const char* RuntimeGetConfigDirectory()
{
    return Start().configDir.c_str();
}

Domain* DomainGet()
{
    return g_domain;
}
const char* DomainGetName(Domain* domain)
{
    return domain ? domain->name.c_str() : "";
}
Object* DomainGetObject(Domain* domain)
{
    return domain ? domain->object : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------------------------

Thread* ThreadCurrent()
{
    return t_thread;
}

// Attaching twice returns the existing record. The domain argument is not used, as there is a
// single domain.
Thread* ThreadAttach(Domain*)
{
    if (t_thread)
        return t_thread;
    // The collector needs the stack's base to scan this thread's stack for references.
    GC_stack_base sb;
    if (GC_get_stack_base(&sb) != GC_SUCCESS)
        Fatal("cannot find the stack of the thread that attaches");
    Thread* t = new Thread;
    // A thread the collector already knows yields another result than GC_SUCCESS; the flag then
    // stays false and ThreadDetach leaves that registration in place.
    t->gcRegistered = GC_register_my_thread(&sb) == GC_SUCCESS;
    t_thread = t;
    return t;
}

// A thread can detach only itself, since the thread-local pointer and the collector's registration
// both belong to the caller. Any other record is ignored.
void ThreadDetach(Thread* thread)
{
    if (!thread || thread != t_thread)
        return;
    t_thread = nullptr;
    // Freeing the heads lets the collector reclaim the blocks still on the lists. It is done while
    // the thread is still registered, as calls into the collector require.
    if (thread->boxLists)
        GC_FREE(thread->boxLists);
    if (thread->gcRegistered)
        GC_unregister_my_thread();
    delete thread;
}

// ---------------------------------------------------------------------------------------------
// Collection
// ---------------------------------------------------------------------------------------------

void CollectGarbage()
{
    GC_gcollect();
}

void GCRunFinalizers()
{
    GC_invoke_finalizers();
}

// Collects once, then helps to run ready finalizers on the calling thread. It returns when none
// are ready and none are still running on another thread.
void GCWaitForPendingFinalizers()
{
    GC_gcollect();
    for (;;)
    {
        GC_invoke_finalizers();
        if (!GC_should_invoke_finalizers() && g_finalizersRunning.load() == 0)
            break;
        std::this_thread::yield();
    }
}

size_t GCGetHeapSize()
{
    return GC_get_heap_size();
}
size_t GCGetUsedSize()
{
    // Dead objects that are not yet reclaimed count as used.
    return GC_get_heap_size() - GC_get_free_bytes();
}
int64_t GCGetCollectionCount()
{
    return static_cast<int64_t>(GC_get_gc_no());
}

// ---------------------------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------------------------

Object* ObjectNew(Class* klass)
{
    if (!klass) [[unlikely]]
        RaiseArgumentNullException("klass");
    // Done before the class's size and flags are read below.
    Ready(klass);
    if (!klass->cctorDone) [[unlikely]]
        ClassRunStaticConstructor(klass);
    if (klass->kind == ClassKind::Interface || klass->kind == ClassKind::Array)
        RaiseInvalidOperationException("Cannot create an instance of %s", klass->name.c_str());
    // The fields are zero; no instance constructor is run here.
    Object* obj = AllocRaw(klass, static_cast<size_t>(klass->instanceSize), klass->pointerFree);
    if (klass->hasFinalizer)
        RegisterFinalizer(obj);
    return obj;
}

// Makes a shallow copy: references inside the object are copied, so both objects share their
// targets. Arrays and strings work too, because ObjectGetSize counts their elements.
Object* ObjectClone(Object* obj)
{
    NullCheck(obj);
    Class* k = obj->m_class;
    Ready(k);
    size_t size = static_cast<size_t>(ObjectGetSize(obj));
    Object* copy = AllocRaw(k, size, k->pointerFree);
    // Skips the header: AllocRaw has set the class, and the rest of the header starts from zero
    // instead of taking over the original's state.
    std::memcpy(reinterpret_cast<char*>(copy) + sizeof(Object), reinterpret_cast<char*>(obj) + sizeof(Object),
                size - sizeof(Object));
    // Finalizers are registered per object, so the copy needs its own registration.
    if (k->hasFinalizer)
        RegisterFinalizer(copy);
    return copy;
}

int32_t ObjectGetSize(Object* obj)
{
    if (!obj)
        return 0;
    Class* k = obj->m_class;
    if (k->kind == ClassKind::Array)
        return kArrayHeaderSize +
               static_cast<int32_t>(static_cast<ArrayBase*>(obj)->m_length) * k->elementClass->valueSize;
    // The text starts at byte 20 and has a terminating unit: three characters take 20 + 2 * 4 = 28
    // bytes.
    if (k == g_core.string)
        return 20 + 2 * (static_cast<String*>(obj)->m_length + 1);
    return k->instanceSize;
}

Object* Box(Class* valueClass, const void* value)
{
    if (!valueClass)
        return nullptr;
    // For a reference class, value points to a reference, which is returned as it is without a new
    // object.
    if (valueClass->kind != ClassKind::Value && valueClass->kind != ClassKind::Enum)
        return value ? *static_cast<Object* const*>(value) : nullptr;
    Ready(valueClass);
    Object* obj = AllocBox(valueClass, valueClass->instanceSize);
    // Without a value the box keeps its zeroed content.
    if (value)
        std::memcpy(Unbox(obj), value, static_cast<size_t>(valueClass->valueSize));
    return obj;
}

void* UnboxChecked(Object* boxed, Class* valueClass)
{
    if (!boxed)
        RaiseNullReferenceException();
    Class* k = boxed->m_class;
    if (k != valueClass)
    {
        // An enum is compared by its element type, so a boxed enum over a 32-bit integer can be
        // unboxed as that integer or as another enum over it, and the other way round.
        Class* a = k->kind == ClassKind::Enum ? ClassGetElementType(k) : k;
        Class* b =
            valueClass && valueClass->kind == ClassKind::Enum ? ClassGetElementType(valueClass) : valueClass;
        // The test of b comes before valueClass->kind is read, so a null valueClass ends in the
        // cast exception.
        if (a != b || !b || (k->kind != ClassKind::Enum && valueClass->kind != ClassKind::Enum))
            RaiseInvalidCastException(k, valueClass);
    }
    return Unbox(boxed);
}

// ---------------------------------------------------------------------------------------------
// GC handles: 32-bit values, index * 4 + kind (1 strong, 2 weak); 0 is no handle.
// ---------------------------------------------------------------------------------------------

namespace
{
// 4096 slots per chunk and 4096 chunks allow 16,777,216 handles per table. An index then fits 24
// bits, leaving room for the two kind bits.
constexpr uint32_t kChunkBits = 12;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kMaxChunks = 4096;

// A chunk is neither moved nor freed once published, so a slot can be found without the lock while
// the table grows.
struct HandleTable
{
    std::mutex lock;
    // Strong slots live in uncollectable, scanned memory; weak slots hold hidden pointers in
    // memory the collector does not scan, registered as disappearing links.
    std::atomic<void**> chunks[kMaxChunks] = {};
    uint32_t used = 0;
    std::vector<uint32_t> freeList;
    // One flag per index below used; it lets GCHandleFree ignore a handle that is already free.
    std::vector<bool> inUse;
};
HandleTable& g_strong = detail::ProcessLifetime<HandleTable>();
HandleTable& g_weak = *new HandleTable();

// Index 5000 is in chunk 1 at slot 904. Returns null for an index out of range or in a chunk not
// yet made. The acquire load pairs with the release store in AllocIndex, so a reader sees the
// chunk already cleared.
void** SlotOf(HandleTable& t, uint32_t index)
{
    uint32_t chunk = index >> kChunkBits;
    if (chunk >= kMaxChunks)
        return nullptr;
    void** c = t.chunks[chunk].load(std::memory_order_acquire);
    return c ? c + (index & (kChunkSize - 1)) : nullptr;
}

// The caller holds t.lock. Freed indexes are reused first, the latest one first.
uint32_t AllocIndex(HandleTable& t, bool weak)
{
    if (!t.freeList.empty())
    {
        uint32_t i = t.freeList.back();
        t.freeList.pop_back();
        t.inUse[i] = true;
        return i;
    }
    uint32_t i = t.used++;
    uint32_t chunk = i >> kChunkBits;
    if (chunk >= kMaxChunks)
        Fatal("out of GC handles");
    if (!t.chunks[chunk].load(std::memory_order_relaxed))
    {
        size_t bytes = kChunkSize * sizeof(void*);
        void* mem = weak ? GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes) : GC_MALLOC_UNCOLLECTABLE(bytes);
        // The unscanned kind arrives uncleared, and a zero slot must mean no target before the
        // chunk is published.
        std::memset(mem, 0, bytes);
        t.chunks[chunk].store(static_cast<void**>(mem), std::memory_order_release);
    }
    t.inUse.push_back(true);
    return i;
}

// Runs under the collector's allocation lock, so the link cannot be cleared between the read and
// the return of a real pointer.
void* RevealWeak(void* slot)
{
    GC_hidden_pointer h = *static_cast<GC_hidden_pointer*>(slot);
    return h ? GC_REVEAL_POINTER(h) : nullptr;
}

// The caller holds g_weak.lock. The old link is removed first; otherwise the death of the former
// target would clear a slot that now belongs to another object.
void SetWeak(void** slot, Object* obj)
{
    GC_unregister_disappearing_link(slot);
    if (obj)
    {
        *reinterpret_cast<GC_hidden_pointer*>(slot) = GC_HIDE_POINTER(obj);
        GC_GENERAL_REGISTER_DISAPPEARING_LINK(slot, obj);
    }
    else
        *slot = nullptr;
}
} // namespace

uint32_t GCHandleNew(Object* obj, bool)
{
    std::lock_guard<std::mutex> lock(g_strong.lock);
    uint32_t i = AllocIndex(g_strong, false);
    *SlotOf(g_strong, i) = obj;
    // Index 0 gives handle 1 and index 3 gives 13, so a valid handle is never 0.
    return i * 4 + 1;
}

uint32_t GCHandleNewWeak(Object* obj, bool)
{
    std::lock_guard<std::mutex> lock(g_weak.lock);
    uint32_t i = AllocIndex(g_weak, true);
    SetWeak(SlotOf(g_weak, i), obj);
    return i * 4 + 2;
}

// Takes no table lock. Returns null for 0, an unknown kind, a freed handle whose index is not
// reused, or a weak target that was collected.
Object* GCHandleGetTarget(uint32_t handle)
{
    const uint32_t kind = handle & 3;
    const uint32_t index = handle >> 2;
    if (kind == 1)
    {
        void** slot = SlotOf(g_strong, index);
        return slot ? static_cast<Object*>(*slot) : nullptr;
    }
    if (kind == 2)
    {
        void** slot = SlotOf(g_weak, index);
        return slot ? static_cast<Object*>(GC_call_with_alloc_lock(&RevealWeak, slot)) : nullptr;
    }
    return nullptr;
}

void GCHandleSetTarget(uint32_t handle, Object* obj)
{
    const uint32_t kind = handle & 3;
    const uint32_t index = handle >> 2;
    if (kind == 1)
    {
        if (void** slot = SlotOf(g_strong, index))
            *slot = obj;
    }
    else if (kind == 2)
    {
        // Replacing a weak target takes several steps on the slot and its link, so it needs the
        // lock; a strong target is a single store.
        std::lock_guard<std::mutex> lock(g_weak.lock);
        if (void** slot = SlotOf(g_weak, index))
            SetWeak(slot, obj);
    }
}

bool GCHandleIsWeak(uint32_t handle)
{
    return (handle & 3) == 2;
}

// After this the index may go to the next new handle, so the old value must not be used again.
void GCHandleFree(uint32_t handle)
{
    const uint32_t kind = handle & 3;
    const uint32_t index = handle >> 2;
    if (kind == 1)
    {
        std::lock_guard<std::mutex> lock(g_strong.lock);
        void** slot = SlotOf(g_strong, index);
        // A second free of the same handle stops here instead of putting the index on the free
        // list twice.
        if (slot && index < g_strong.inUse.size() && g_strong.inUse[index])
        {
            *slot = nullptr;
            g_strong.inUse[index] = false;
            g_strong.freeList.push_back(index);
        }
    }
    else if (kind == 2)
    {
        std::lock_guard<std::mutex> lock(g_weak.lock);
        void** slot = SlotOf(g_weak, index);
        if (slot && index < g_weak.inUse.size() && g_weak.inUse[index])
        {
            // Also unregisters the link, so the collector no longer writes to the slot.
            SetWeak(slot, nullptr);
            g_weak.inUse[index] = false;
            g_weak.freeList.push_back(index);
        }
    }
}

// Throws the one shared instance, so its contents are common to all who catch it. Before start-up
// has made that instance, the process ends with a fatal error.
void RaiseOutOfMemoryException()
{
    if (g_outOfMemory)
        throw ManagedException(g_outOfMemory);
    Fatal("out of memory before the runtime started");
}

} // namespace rt
