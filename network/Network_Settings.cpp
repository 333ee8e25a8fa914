/*
 * Holds one process-wide Settings record, filled on first access from three environment variables
 * and otherwise left at its defaults; GetSettings returns a copy and SetSettings overwrites the
 * whole record, both under one mutex, which also covers that first initialisation.
 */
#include "Network_Settings.h"

#include <cstdlib>
#include <mutex>

namespace Network {

namespace {

std::mutex g_settingsMutex;

Core::String FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable becomes an empty string.
    return Core::String(value ? value : "");
}

Settings& CurrentSettings() {
    static Settings settings = [] {
        Settings s;
        s.bindAddress = FromEnvironment("ENGINE_NETWORK_BIND_ADDRESS");
        s.hostAddress = FromEnvironment("ENGINE_NETWORK_HOST_ADDRESS");
        s.broadcastDestination = FromEnvironment("ENGINE_NETWORK_BROADCAST_DESTINATION");
        return s;
    }();
    return settings;
}

}  // namespace

Settings GetSettings() {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    return CurrentSettings();
}

void SetSettings(const Settings& settings) {
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    CurrentSettings() = settings;
}

}  // namespace Network
