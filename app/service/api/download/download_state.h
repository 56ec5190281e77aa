#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace orvelle {

// The kinds of state: DownloadState::Kind in C++, DownloadState.Initial and so on in QML.
namespace DownloadStateKind {
Q_NAMESPACE
QML_NAMED_ELEMENT(DownloadState)
enum class Kind { Initial, Loading, Loaded, Deleted, Error };
Q_ENUM_NS(Kind)
} // namespace DownloadStateKind

// The most recent download or deletion. No equality: every emitted state is a new object.
class DownloadState {
public:
    using Kind = DownloadStateKind::Kind;

    virtual ~DownloadState() = default;
    [[nodiscard]] Kind kind() const { return _kind; }

protected:
    explicit DownloadState(Kind kind)
        : _kind(kind) {}

private:
    Kind _kind;
};

class DownloadInitial final : public DownloadState {
public:
    DownloadInitial()
        : DownloadState(Kind::Initial) {}
};

class DownloadLoading final : public DownloadState {
public:
    DownloadLoading(std::optional<double> progress, QString fileId)
        : DownloadState(Kind::Loading)
        , _progress(progress)
        , _fileId(std::move(fileId)) {}
    // Received ÷ total; absent until the server has told the total size.
    [[nodiscard]] std::optional<double> progress() const { return _progress; }
    [[nodiscard]] const QString &fileId() const { return _fileId; }

private:
    std::optional<double> _progress;
    QString _fileId;
};

class DownloadLoaded final : public DownloadState {
public:
    explicit DownloadLoaded(QString fileId)
        : DownloadState(Kind::Loaded)
        , _fileId(std::move(fileId)) {}
    [[nodiscard]] const QString &fileId() const { return _fileId; }

private:
    QString _fileId;
};

class DownloadDeleted final : public DownloadState {
public:
    explicit DownloadDeleted(QString fileId)
        : DownloadState(Kind::Deleted)
        , _fileId(std::move(fileId)) {}
    [[nodiscard]] const QString &fileId() const { return _fileId; }

private:
    QString _fileId;
};

// Carries neither message nor file id.
class DownloadError final : public DownloadState {
public:
    DownloadError()
        : DownloadState(Kind::Error) {}
};

} // namespace orvelle
