/* Linked into test programs of the AddressSanitizer build only.
 *
 * Mesa unloads its GL driver when the EGL display closes; LeakSanitizer then
 * no longer sees the driver's globals and reports what they still point at as
 * leaked, from a module it cannot name. Keeping every loaded module mapped
 * until the process ends leaves only real leaks in the report. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
