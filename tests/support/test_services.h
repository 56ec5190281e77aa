#pragma once

#include "platform/paths/path_provider.h"
#include "platform/registry/service_registry.h"

#include <QString>

namespace orvelle::test {

// The application's data folder where a test wants it.
class TempPaths : public platform::PathProvider {
public:
    explicit TempPaths(QString dir)
        : _dir(std::move(dir)) {}
    [[nodiscard]] QString applicationSupportDirectory() const override { return _dir; }

private:
    QString _dir;
};

// The services the host registers, made the host's way, with the data folder and the settings
// file where the test wants them. A test swaps one by registering its own of the same type.
[[nodiscard]] platform::ServiceRegistry hostServices(const QString &supportDir, const QString &settingsFile);

} // namespace orvelle::test
