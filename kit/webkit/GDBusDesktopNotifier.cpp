/*
 * Posts notifications with blocking D-Bus calls, carrying the id from each successful reply into
 * the next request so that the new notification replaces the old.
 */
#include "kit/webkit/GDBusDesktopNotifier.h"

#include <cstdio>

#include <gio/gio.h>

namespace kit {

std::shared_ptr<GDBusDesktopNotifier> GDBusDesktopNotifier::create(const std::string& appName) {
    // Without a session bus address GLib would try to autolaunch one.
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return nullptr;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::fprintf(stderr, "GDBusDesktopNotifier::create: no session bus (%s)\n", error ? error->message : "");
        if (error) g_error_free(error);
        return nullptr;
    }
    // The constructor is private, which rules out make_shared; the object takes over the reference
    // that g_bus_get_sync returned.
    return std::shared_ptr<GDBusDesktopNotifier>(new GDBusDesktopNotifier(bus, appName));
}

// Drops only this object's reference: GLib shares one session connection across the process, so it
// is not closed here.
GDBusDesktopNotifier::~GDBusDesktopNotifier() { g_object_unref(_bus); }

// Blocks the caller for up to 2000 ms; a failure leaves _lastId as it was.
bool GDBusDesktopNotifier::show(const std::string& title, const std::string& body) {
    GVariantBuilder actions;
    // Both builders stay empty, and g_variant_new consumes them, so neither needs clearing.
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    GError* error = nullptr;
    // Replacing the last one keeps at most one of ours on the desktop.
    GVariant* reply = g_dbus_connection_call_sync(
        _bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify",
        g_variant_new("(susssasa{sv}i)", _appName.c_str(), _lastId, "", title.c_str(), body.c_str(), &actions,
                      &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    if (!reply) {
        std::fprintf(stderr, "GDBusDesktopNotifier::show error: %s\n", error ? error->message : "no answer");
        if (error) g_error_free(error);
        return false;
    }
    // _lastId starts at 0, which replaces nothing; if the service answers 7, the next call sends
    // 7.
    g_variant_get(reply, "(u)", &_lastId);
    g_variant_unref(reply);
    return true;
}

}  // namespace kit
