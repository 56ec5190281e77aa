#pragma once

#include <QString>

#include <optional>

namespace orvelle {

// The most recent download or deletion. No equality: every emitted state is a new object.
class DownloadState {
public:
    virtual ~DownloadState() = default;
    [[nodiscard]] virtual QString kind() const = 0;

protected:
    DownloadState() = default;
};

class DownloadInitial final : public DownloadState {
public:
    [[nodiscard]] QString kind() const override { return QStringLiteral("DownloadInitial"); }
};

class DownloadLoading final : public DownloadState {
public:
    DownloadLoading(std::optional<double> progress, QString fileId)
        : _progress(progress)
        , _fileId(std::move(fileId)) {}
    [[nodiscard]] QString kind() const override { return QStringLiteral("DownloadLoading"); }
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
        : _fileId(std::move(fileId)) {}
    [[nodiscard]] QString kind() const override { return QStringLiteral("DownloadLoaded"); }
    [[nodiscard]] const QString &fileId() const { return _fileId; }

private:
    QString _fileId;
};

class DownloadDeleted final : public DownloadState {
public:
    explicit DownloadDeleted(QString fileId)
        : _fileId(std::move(fileId)) {}
    [[nodiscard]] QString kind() const override { return QStringLiteral("DownloadDeleted"); }
    [[nodiscard]] const QString &fileId() const { return _fileId; }

private:
    QString _fileId;
};

// Carries neither message nor file id.
class DownloadError final : public DownloadState {
public:
    [[nodiscard]] QString kind() const override { return QStringLiteral("DownloadError"); }
};

} // namespace orvelle
