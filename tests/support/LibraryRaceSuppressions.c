/* Linked into every program of the ThreadSanitizer build: the test programs
 * and the programs they start (see cmake/Sanitizers.cmake).
 *
 * Some libraries under us are not built for the sanitizer and run threads of
 * their own, synchronised by means the sanitizer cannot follow (their own
 * futexes, atomics and thread pools): it then reports races between two of
 * their accesses that are none. The sanitizer's suppression entries cannot
 * say "both accesses": an entry matches a race when any frame of either
 * stack matches, so `race:libopenal.so.1` also hid a race on our own buffer
 * handed to alBufferData. Instead this file answers the runtime's report
 * hook and passes over a data race only when each of its two accesses was
 * made by the same family of libraries below. Which code made an access is
 * read from its stack: the first frame outside the sanitizer runtime and
 * the C and C++ runtimes (whose copy and free functions do the actual access
 * on a library's behalf).
 *
 * The sanitizer keeps a bounded history and cannot always restore the stack
 * of the earlier access. Such an access is counted as a family's in two
 * cases only, and these are all that is passed over beyond races whose two
 * stacks are the family's:
 *   - the report names the thread that made it and the family started that
 *     thread (a library thread pool's, or a thread from g_thread_new: one
 *     that runs a function of ours counts as the library's), and the other
 *     access is that family's on memory that is the family's (a heap block
 *     it allocated, one of its globals) or that the report names no place
 *     for (a block being freed);
 *   - the thread has ended and the report keeps no record of it (its number
 *     went to a newer thread), and the other access is JavaScriptCore's
 *     allocator freeing a block that allocator made: the free (or realloc)
 *     called from inside libjavascriptcoregtk, the block allocated from
 *     inside it (WebKit's work queue threads end as a page closes, and the
 *     allocator frees what they wrote). A thread of ours that wrote into
 *     such a block (the characters of a JSStringRef, say), ended, and left
 *     no record before the free is passed over too.
 * Every other race with an access of ours, or with a lost stack, is reported
 * as usual; so is every report that is not a data race. The check that it
 * stays so: the sanitizer pass-over test (tests/kit/SanitizerPassOverTest.cpp)
 * runs races of our own against these libraries, from threads of ours whose
 * record is kept and from threads whose number was reused, and expects each
 * reported, and the JavaScriptCore case above passed over. */
#include <sanitizer/common_interface_defs.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

/* What each entry passes over: races between two accesses made inside one
 * family of libraries, never one made by our code or on its behalf by
 * another family. Matched against the start of the module's file name. */
struct LibraryFamily {
    const char* name;
    const char* modules[8];
};

static const struct LibraryFamily s_families[] = {
    /* Mesa's software GL driver: its rasteriser and shader-compiler threads
     * and their queues, fences and barrier teardown (the driver is named
     * swrast_dri.so or <gpu>_dri.so, libgallium-* in newer Mesa; its JIT is
     * LLVM's). */
    {"Mesa", {"swrast_dri.so", "kms_swrast_dri.so", "libgallium", "libLLVM", "libglapi.so", "libEGL_mesa.so",
              NULL}},
    /* OpenAL Soft: its mixer and event threads and their ring buffers. */
    {"OpenAL Soft", {"libopenal.so", NULL}},
    /* WebKitGTK with JavaScriptCore and the libraries its threads live in
     * (GLib's main contexts and thread pools, GObject's type system, GIO's
     * workers, fontconfig's caches filled from WebKit's font threads). */
    {"WebKitGTK", {"libwebkit2gtk-", "libjavascriptcoregtk-", "libglib-2.0.so", "libgobject-2.0.so",
                   "libgio-2.0.so", "libfontconfig.so", NULL}},
};

static const char* const kJavaScriptCore = "libjavascriptcoregtk-";

/* Modules that make an access for their caller: the sanitizer runtime (its
 * interceptors of memcpy, free and the like), the C and C++ runtimes. */
static const char* const s_runtimeModules[] = {"libtsan.so", "libc.so", "libstdc++.so", "libgcc_s.so",
                                               "ld-linux", NULL};

static bool startsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

static const char* baseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

static bool isRuntimeModule(const char* name) {
    for (const char* const* module = s_runtimeModules; *module; ++module) {
        if (startsWith(name, *module)) return true;
    }
    return false;
}

/* The file name of the module of the first frame of this stack outside the
 * runtimes, written to `name`; false when there is none or it lies in no
 * module (generated code). */
static bool callerModule(void* const* trace, size_t frames, char* name, size_t size) {
    char path[512];
    for (size_t i = 0; i < frames && trace[i]; ++i) {
        void* offset = NULL;
        if (!__sanitizer_get_module_and_offset_for_pc(trace[i], path, sizeof path, &offset)) return false;
        const char* base = baseName(path);
        if (isRuntimeModule(base)) continue;
        strncpy(name, base, size - 1);
        name[size - 1] = '\0';
        return true;
    }
    return false;
}

/* The family whose code made the access of this stack, or -1: ours, unknown
 * (no module, as for generated code) or no stack at all. */
static int familyOfAccess(void* const* trace, size_t frames) {
    char name[256];
    if (!callerModule(trace, frames, name, sizeof name)) return -1;
    for (size_t family = 0; family < sizeof s_families / sizeof s_families[0]; ++family) {
        for (const char* const* module = s_families[family].modules; *module; ++module) {
            if (startsWith(name, *module)) return (int)family;
        }
    }
    return -1;
}

static bool madeInside(void* const* trace, size_t frames, const char* module) {
    char name[256];
    return callerModule(trace, frames, name, sizeof name) && startsWith(name, module);
}

/* The runtime's report inspection functions (its debugger interface); a
 * report is the runtime's own description of it. */
int __tsan_get_report_data(void* report, const char** description, int* count, int* stack_count,
                           int* mop_count, int* loc_count, int* mutex_count, int* thread_count,
                           int* unique_tid_count, void** sleep_trace, size_t trace_size);
int __tsan_get_report_mop(void* report, size_t index, int* tid, void** address, int* size, int* write,
                          int* atomic, void** trace, size_t trace_size);
int __tsan_get_report_loc(void* report, size_t index, const char** type, void** address, size_t* start,
                          size_t* size, int* tid, int* fd, int* suppressable, void** trace, size_t trace_size);
int __tsan_get_report_thread(void* report, size_t index, int* tid, uint64_t* os_id, int* running,
                             const char** name, int* parent_tid, void** trace, size_t trace_size);

size_t __sanitizer_get_allocated_size(const volatile void* block);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
int __tsan_get_alloc_stack(uintptr_t address, uintptr_t* trace, uintptr_t size, int* thread_id, uint64_t* os_id);

enum { kFrames = 64 };

/* The block this thread last freed (or reallocated) and the innermost frames
 * of the stack that allocated it, kept by the free hook, which runs before
 * the runtime frees: the runtime drops a block's record before it checks the
 * freeing against earlier accesses, so the report of such a race names no
 * place, and no allocation stack can be asked for then. */
enum { kAllocationFrames = 8 };
static __thread uintptr_t t_freeing;
static __thread size_t t_freeingSize;
static __thread void* t_allocation[kAllocationFrames];

static void onMalloc(const volatile void* block, size_t size) {
    (void)block;
    (void)size;
}

static void onFree(const volatile void* block) {
    uintptr_t trace[kAllocationFrames] = {0};
    int tid = 0;
    uint64_t osId = 0;
    const int frames = __tsan_get_alloc_stack((uintptr_t)block, trace, kAllocationFrames, &tid, &osId);
    t_freeing = (uintptr_t)block;
    t_freeingSize = frames > 0 ? __sanitizer_get_allocated_size(block) : 0;
    for (int i = 0; i < kAllocationFrames; ++i) t_allocation[i] = i < frames ? (void*)trace[i] : NULL;
}

__attribute__((constructor)) static void watchFrees(void) {
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
}

/* Whether this access, under way on this thread, is JavaScriptCore's
 * allocator freeing a block that allocator made (WTF's fastFree: under the
 * sanitizer it hands blocks to the C library's malloc and free). It is when
 * it lies in the block this thread last freed, which the runtime no longer
 * holds (so no other block has been allocated there since: the access is
 * the free itself, as any later one would be a use after free), was made from
 * inside libjavascriptcoregtk, and the block was allocated from inside it. */
static bool javaScriptCoreFreesItsOwn(void* const* trace, const void* address) {
    const uintptr_t at = (uintptr_t)address;
    return t_freeingSize > 0 && at >= t_freeing && at < t_freeing + t_freeingSize &&
           __sanitizer_get_allocated_size((const void*)t_freeing) == 0 && madeInside(trace, kFrames, kJavaScriptCore) &&
           madeInside(t_allocation, kAllocationFrames, kJavaScriptCore);
}

static bool isDataRace(const char* description) {
    return strcmp(description, "data-race") == 0 || strcmp(description, "data-race-vptr") == 0 ||
           strcmp(description, "heap-use-after-free") == 0 ||
           strcmp(description, "heap-use-after-free-vptr") == 0;
}

/* The family that started the report's thread tid, -1 for anyone else (our
 * code), or kThreadGone when the report holds no record of it: the
 * sanitizer leaves out a thread that has ended and whose number a newer
 * thread now has. */
enum { kThreadGone = -3 };

static int familyOfThread(void* report, int threads, int tid) {
    for (int i = 0; i < threads; ++i) {
        void* trace[kFrames] = {0};
        int threadTid = -1, running = 0, parent = 0;
        uint64_t osId = 0;
        const char* name = NULL;
        if (__tsan_get_report_thread(report, (size_t)i, &threadTid, &osId, &running, &name, &parent, trace,
                                     kFrames) &&
            threadTid == tid) {
            return familyOfAccess(trace, kFrames);
        }
    }
    return kThreadGone;
}

/* The family whose memory the race is on: a heap block it allocated or one
 * of its globals (kLocationUnknown when the report names no place, as when
 * the block is being freed), else -1. */
enum { kLocationUnknown = -2 };

static int familyOfModule(const void* address) {
    void* const trace[1] = {(void*)address};
    return familyOfAccess(trace, 1);
}

static int familyOfLocation(void* report, int locations) {
    for (int i = 0; i < locations; ++i) {
        void* trace[kFrames] = {0};
        const char* type = NULL;
        void* address = NULL;
        size_t start = 0, size = 0;
        int tid = 0, fd = 0, suppressable = 0;
        if (!__tsan_get_report_loc(report, (size_t)i, &type, &address, &start, &size, &tid, &fd, &suppressable,
                                   trace, kFrames) ||
            !type) {
            continue;
        }
        if (strcmp(type, "heap") == 0) return familyOfAccess(trace, kFrames);
        if (strcmp(type, "global") == 0) return familyOfModule((const void*)start);
        return -1;
    }
    return kLocationUnknown;
}

static bool madeWithinOneFamily(void* report) {
    const char* description = NULL;
    int count = 0, stacks = 0, mops = 0, locations = 0, mutexes = 0, threads = 0, uniqueThreads = 0;
    void* sleepTrace[1];
    if (!__tsan_get_report_data(report, &description, &count, &stacks, &mops, &locations, &mutexes, &threads,
                                &uniqueThreads, sleepTrace, 1)) {
        return false;
    }
    if (!description || !isDataRace(description) || mops != 2) return false;
    int families[2];
    int tids[2];
    bool restored[2];
    void* traces[2][kFrames] = {{0}};
    void* addresses[2] = {NULL, NULL};
    for (int i = 0; i < 2; ++i) {
        int size = 0, write = 0, atomic = 0;
        if (!__tsan_get_report_mop(report, (size_t)i, &tids[i], &addresses[i], &size, &write, &atomic, traces[i],
                                   kFrames)) {
            return false;
        }
        restored[i] = traces[i][0] != NULL;
        families[i] = familyOfAccess(traces[i], kFrames);
    }
    /* An access whose stack was lost: the two cases of the file's comment.
     * The first access of a report is the one under way on this thread, the
     * only one whose free the free hook has just recorded. */
    for (int i = 0; i < 2; ++i) {
        const int other = 1 - i;
        if (restored[i] || !restored[other] || families[other] < 0) continue;
        const int thread = familyOfThread(report, threads, tids[i]);
        if (thread == families[other]) {
            const int owner = familyOfLocation(report, locations);
            if (owner == families[other] || owner == kLocationUnknown) families[i] = families[other];
        } else if (thread == kThreadGone && other == 0 && strcmp(description, "data-race") == 0 &&
                   locations == 0 && javaScriptCoreFreesItsOwn(traces[other], addresses[other])) {
            families[i] = families[other];
        }
    }
    return families[0] >= 0 && families[0] == families[1];
}

/* __tsan::OnReport(const __tsan::ReportDesc*, bool), the runtime's weak C++
 * hook that decides whether a report is printed (true: passed over), under
 * its C++ name. It runs with the report built and symbolised. */
bool _ZN6__tsan8OnReportEPKNS_10ReportDescEb(const void* report, bool suppressed) {
    if (suppressed) return true;
    return report && madeWithinOneFamily((void*)report);
}
