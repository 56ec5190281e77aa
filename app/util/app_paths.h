#pragma once

#include <QString>

namespace orvelle {

// The per-user application support directory followed by "/", set once at start-up.
[[nodiscard]] const QString &appSupportDirectory();
void setAppSupportDirectory(const QString &path);

} // namespace orvelle
