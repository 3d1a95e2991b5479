/* Linked into every program of the AddressSanitizer build: the test programs
 * and the programs they start (see cmake/Sanitizers.cmake).
 *
 * Mesa unloads its GL driver when the EGL display closes; LeakSanitizer then
 * no longer sees the driver's globals and reports what they still point at as
 * leaked, from a module it cannot name. Keeping every loaded module mapped
 * until the process ends leaves only real leaks in the report. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}

/* GTK and WebKit keep caches and singletons for the life of the process and
 * never free them, some referenced only from heaps of their own, which
 * LeakSanitizer does not scan. Only the programs that show web pages load
 * them. Each entry matches a block when any frame of its allocation stack
 * lies in the library or function named, so none names a library our code
 * calls itself (fontconfig, GLib, GObject, GIO, D-Bus through GIO): a block
 * we make through those and lose stays reported, wherever it is made (the
 * sanitizer pass-over test, tests/kit/SanitizerPassOverTest.cpp, checks it).
 * These libraries are built without frame pointers: the fast unwinder stops
 * at their first frame, so the programs that load them record whole stacks
 * (the slow unwinder, set where the tests set their environment,
 * tests/CMakeLists.txt). */
const char* __lsan_default_suppressions(void) {
    /* Pango: GTK's and WebKit's text layout. Its font maps load their own
     * fontconfig configuration and keep every font pattern they matched;
     * our code never calls Pango. */
    return "leak:libpango\n"
           /* The accessibility bridge GTK starts in gtk_init: its
            * connection to the accessibility bus, kept open to the end. */
           "leak:atk_bridge_adaptor_init\n"
           /* WebKit's own allocator (WTF's fastMalloc lives in the
            * JavaScriptCore library), which our code never calls: WebKit's
            * process pool and per-process singletons. */
           "leak:libjavascriptcoregtk-\n";
}
