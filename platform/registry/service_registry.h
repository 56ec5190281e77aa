#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace orvelle::platform {

// The native services the host registers before the application starts. The application takes
// them by type, so tests can register real services or substitutes. A service registered again
// under the same type replaces the first in its place: a test takes the host's set and swaps one.
class ServiceRegistry {
public:
    template <typename T> void registerService(const QString &name, std::shared_ptr<T> service) {
        const std::type_index type(typeid(T));
        const auto it = _byType.find(type);
        if (it != _byType.end()) {
            it->second.service = std::move(service);
            _names[it->second.position] = name;
            return;
        }
        _byType.emplace(type, Entry{std::move(service), _names.size()});
        _names.append(name);
    }

    template <typename T> [[nodiscard]] std::shared_ptr<T> get() const {
        const auto it = _byType.find(std::type_index(typeid(T)));
        if (it == _byType.end())
            return nullptr;
        return std::static_pointer_cast<T>(it->second.service);
    }

    // Names in registration order.
    [[nodiscard]] const QList<QString> &names() const { return _names; }

private:
    struct Entry {
        std::shared_ptr<void> service;
        qsizetype position = 0; // in _names
    };

    std::unordered_map<std::type_index, Entry> _byType;
    QList<QString> _names;
};

} // namespace orvelle::platform
