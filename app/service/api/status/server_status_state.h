#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvelle {

// What the server told about itself. Every state but the loaded one carries no values.
class ServerStatusState {
public:
    enum class Kind { Initial, Loading, Loaded, Error };

    virtual ~ServerStatusState() = default;

    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] QString kindName() const;
    [[nodiscard]] const std::optional<QString> &version() const { return _version; }
    [[nodiscard]] const std::optional<QString> &requestMailAnnouncement() const { return _announcement; }
    [[nodiscard]] const QStringList &requestMailCategories() const { return _categories; }
    // Only for an answer of the wrong shape, which names the problem; a failed exchange keeps none.
    [[nodiscard]] const QString &message() const { return _message; }

protected:
    explicit ServerStatusState(Kind kind, std::optional<QString> version = std::nullopt,
                               std::optional<QString> announcement = std::nullopt,
                               QStringList categories = {}, QString message = {})
        : _kind(kind)
        , _version(std::move(version))
        , _announcement(std::move(announcement))
        , _categories(std::move(categories))
        , _message(std::move(message)) {}

private:
    Kind _kind;
    std::optional<QString> _version;
    std::optional<QString> _announcement;
    QStringList _categories;
    QString _message;
};

class ServerStatusInitial final : public ServerStatusState {
public:
    ServerStatusInitial()
        : ServerStatusState(Kind::Initial) {}
};

class ServerStatusLoading final : public ServerStatusState {
public:
    ServerStatusLoading()
        : ServerStatusState(Kind::Loading) {}
};

class ServerStatusLoaded final : public ServerStatusState {
public:
    ServerStatusLoaded(std::optional<QString> version, std::optional<QString> announcement,
                       QStringList categories)
        : ServerStatusState(Kind::Loaded, std::move(version), std::move(announcement),
                            std::move(categories)) {}
};

class ServerStatusError final : public ServerStatusState {
public:
    explicit ServerStatusError(QString message = {})
        : ServerStatusState(Kind::Error, std::nullopt, std::nullopt, {}, std::move(message)) {}
};

inline QString ServerStatusState::kindName() const {
    switch (_kind) {
    case Kind::Initial:
        return QStringLiteral("ServerStatusInitial");
    case Kind::Loading:
        return QStringLiteral("ServerStatusLoading");
    case Kind::Loaded:
        return QStringLiteral("ServerStatusLoaded");
    case Kind::Error:
        return QStringLiteral("ServerStatusError");
    }
    return {};
}

} // namespace orvelle
