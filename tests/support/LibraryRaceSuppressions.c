/* Linked into test programs of the ThreadSanitizer build only.
 *
 * Mesa's software GL driver and OpenAL Soft are not built for the
 * sanitizer. They run threads of their own (rasteriser, shader cache,
 * mixer) and synchronise them with their own barriers and atomics, which
 * the sanitizer cannot follow: it reports races at, say, the driver's
 * barrier teardown that are none. A race is passed over only when a frame
 * of one of its stacks lies in one of those modules (swrast_dri.so and the
 * other *_dri.so names of the driver, libgallium in newer Mesa, OpenAL
 * Soft), so races between the engine's own threads are still reported. */
const char* __tsan_default_suppressions(void) {
    return "race:_dri.so\n"
           "race:libgallium\n"
           "race:libopenal.so.1\n";
}
