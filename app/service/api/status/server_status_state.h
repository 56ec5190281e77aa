#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace orvelle {

// The kinds of state: ServerStatusState::Kind in C++, ServerStatusState.Initial and so on in QML.
namespace ServerStatusStateKind {
Q_NAMESPACE
QML_NAMED_ELEMENT(ServerStatusState)
enum class Kind { Initial, Loading, Loaded, Error };
Q_ENUM_NS(Kind)
} // namespace ServerStatusStateKind

// What the server told about itself. Every state but the loaded one carries no values.
class ServerStatusState {
public:
    using Kind = ServerStatusStateKind::Kind;

    virtual ~ServerStatusState() = default;

    [[nodiscard]] Kind kind() const { return _kind; }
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

} // namespace orvelle
