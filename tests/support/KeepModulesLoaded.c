/* Linked into test programs of the AddressSanitizer build only.
 *
 * Also names the libraries whose lifetime allocations LeakSanitizer passes over.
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
 * process and never free them; only the web tests load them. */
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
