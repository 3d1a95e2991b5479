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

/* Allocation stacks are unwound through the libraries' own frames (they are
 * built without frame pointers, so the fast unwinder stops at the first of
 * them); only a whole stack shows which function of a library allocated,
 * and the entries below name functions, not libraries. */
const char* __asan_default_options(void) {
    return "fast_unwind_on_malloc=0";
}

/* GTK, WebKit and the libraries under them (fontconfig, D-Bus, GLib's type
 * system, JavaScriptCore) keep what they set up at start for the life of the
 * process and never free it; only the programs that show web pages or draw
 * system-font text set them up. Each entry names a function that does such
 * set-up: a block is passed over when that function is on its allocation
 * stack. A library call of ours that leaks (a fontconfig pattern we make
 * and never destroy) has none of them on its stack and is reported; the
 * sanitizer pass-over test checks it (tests/kit/SanitizerPassOverTest.cpp). */
const char* __lsan_default_suppressions(void) {
    return
        /* fontconfig: its configuration, font sets and caches, loaded once. */
        "leak:FcInitLoadConfigAndFonts\n"
        "leak:FcInitLoadConfig\n"
        "leak:FcInit\n"
        /* GLib and GObject: types, classes and interfaces registered for
         * good, interned strings and quarks, the default main context. */
        "leak:g_type_register_static\n"
        "leak:g_type_register_fundamental\n"
        "leak:g_type_add_interface_static\n"
        "leak:g_type_class_ref\n"
        "leak:g_type_default_interface_ref\n"
        "leak:g_quark_from_static_string\n"
        "leak:g_quark_from_string\n"
        "leak:g_intern_static_string\n"
        "leak:g_intern_string\n"
        "leak:g_main_context_default\n"
        /* GTK and GDK: the display, its settings and theme, opened once. */
        "leak:gtk_init_check\n"
        /* WebKitGTK: the default web context and its process pool. */
        "leak:webkit_web_context_get_default\n";
}
