#pragma once

#include <QtCore/QUrl>

namespace corvane {

// The user's settings of the host, kept by QSettings in $XDG_CONFIG_HOME/Corvane.
struct HostSettings {
    static constexpr const char* starterDeckURLKey = "starterDeckURL";

    // Where a first run downloads its starter deck; empty (the default) for the built-in one.
    QUrl starterDeckURL;

    static HostSettings load();
};

}  // namespace corvane
