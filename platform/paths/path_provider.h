#pragma once

#include <QString>

namespace orvelle::platform {

// Where per-user application data lives ($XDG_DATA_HOME/Orvelle on Linux).
class PathProvider {
public:
    virtual ~PathProvider() = default;
    [[nodiscard]] virtual QString applicationSupportDirectory() const;
};

} // namespace orvelle::platform
