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

/* GTK, WebKit and the libraries under them (fontconfig, D-Bus, GLib's type
 * system, JavaScriptCore) keep caches and singletons for the life of the
 * process and never free them, some referenced only from their own private
 * heaps, which LeakSanitizer does not scan; only the programs that show web
 * pages or draw system-font text load them.
 *
 * Each entry matches a block when any frame of its allocation stack lies in
 * the library. Naming the libraries' set-up functions instead would need
 * whole stacks: these libraries are built without frame pointers, so the
 * fast unwinder stops at their first frame (a leak we make through
 * fontconfig and fontconfig's own start-up both show as malloc called from
 * libfontconfig), and the slow unwinder makes a program that draws with
 * Mesa a hundred times slower or more. */
const char* __lsan_default_suppressions(void) {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libjavascriptcoregtk-\n"
           "leak:libwebkit2gtk-\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n";
}
