/*
 * Supplies the host's icon, asking the theme on each call and building the embedded fallback only
 * once.
 */
#include "host/views/ApplicationIcon.h"

namespace corvane::ApplicationIcon {

QIcon icon() {
    static const QIcon builtIn(QStringLiteral(":/corvane/dev.corvane.host.svg"));
    return QIcon::fromTheme(QStringLiteral("dev.corvane.host"), builtIn);
}

}  // namespace corvane::ApplicationIcon
