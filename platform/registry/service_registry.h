#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace orvelle::platform {

// The native services the host registers before the application starts. The application takes
// them by type, so tests can register real services or substitutes.
class ServiceRegistry {
public:
    template <typename T> void registerService(const QString &name, std::shared_ptr<T> service) {
        _byType[std::type_index(typeid(T))] = service;
        _names.append(name);
    }

    template <typename T> [[nodiscard]] std::shared_ptr<T> get() const {
        const auto it = _byType.find(std::type_index(typeid(T)));
        if (it == _byType.end())
            return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

    // Names in registration order.
    [[nodiscard]] const QList<QString> &names() const { return _names; }

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> _byType;
    QList<QString> _names;
};

} // namespace orvelle::platform
