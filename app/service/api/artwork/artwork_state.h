#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// The kinds of state: ArtworkState::Kind in C++, ArtworkState.Initial and so on in QML.
namespace ArtworkStateKind {
Q_NAMESPACE
QML_NAMED_ELEMENT(ArtworkState)
enum class Kind { Initial, Loading, Visible, Error };
Q_ENUM_NS(Kind)
} // namespace ArtworkStateKind

// One list image's cover. No equality: every emitted state is a new object.
class ArtworkState {
public:
    using Kind = ArtworkStateKind::Kind;

    virtual ~ArtworkState() = default;
    [[nodiscard]] Kind kind() const { return _kind; }

protected:
    explicit ArtworkState(Kind kind)
        : _kind(kind) {}

private:
    Kind _kind;
};

class ArtworkInitial final : public ArtworkState {
public:
    ArtworkInitial()
        : ArtworkState(Kind::Initial) {}
};

class ArtworkLoading final : public ArtworkState {
public:
    ArtworkLoading()
        : ArtworkState(Kind::Loading) {}
};

class ArtworkVisible final : public ArtworkState {
public:
    explicit ArtworkVisible(QString file)
        : ArtworkState(Kind::Visible)
        , _file(std::move(file)) {}
    // The low-quality cover file's absolute path.
    [[nodiscard]] const QString &file() const { return _file; }

private:
    QString _file;
};

// No message is kept.
class ArtworkError final : public ArtworkState {
public:
    ArtworkError()
        : ArtworkState(Kind::Error) {}
};

} // namespace orvelle
