#pragma once

#include "app/service/api/artwork/artwork_cubit.h"
#include "app/service/api/artwork/artwork_data.h"
#include "app/util/errors.h"
#include "app/util/qml_singleton.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace orvelle {

namespace detail {

// One request in flight that later callers for the same key wait on instead of repeating it.
class PendingArtwork : public QObject {
    Q_OBJECT

public:
    std::optional<Result<QString>> file;
    std::optional<Result<ArtworkData>> data;
    std::exception_ptr failure;
    [[nodiscard]] bool isDone() const { return file || data || failure; }

Q_SIGNALS:
    void done();
};

} // namespace detail

class ArtworkApi;

// Album covers: their server addresses, the disk cache under the app support directory (kept for
// good, one file per album and quality) and the colours derived from them, kept in memory for the
// run. Covers are keyed by the SHA-256 of the album id, so server-given ids never reach a path.
class ArtworkRepository : public QObject, public QmlSingleton<ArtworkRepository> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Cache = QHash<QString, ArtworkData>;

    // `cache` is the in-memory map from album id to data (empty at start-up).
    ArtworkRepository(Cache cache, ArtworkApi &api, QObject *parent = nullptr);
    ~ArtworkRepository() override;

    // The hq cover's address on the server (see ArtworkApi::fullApiURL).
    Q_INVOKABLE QString fullApiURL(const QString &albumId) const;
    [[nodiscard]] static QString cacheKey(const QString &albumId);
    [[nodiscard]] static QString getRelativePath(const QString &albumId, ArtQuality quality);
    [[nodiscard]] static QString getAbsolutePath(const QString &albumId, ArtQuality quality);

    // The cached file's absolute path, downloading it first when missing. Never throws: failures are
    // Error("Failed to get artwork: …"). Concurrent calls for one file share one download. After a
    // download that could not reach the server (refused, host not found, timed out, no network),
    // files not on disk fail at once with that reason, without asking, for unreachableMemory or
    // until serverReachable: a player moving through a queue would otherwise try again at every
    // song.
    QCoro::Task<Result<QString>> getArtworkFile(QString albumId, ArtQuality quality);
    // Files and colours of the album. Answers from memory when the entry has the asked file. A
    // cover that cannot be decoded is an error like a missing one, and its file is deleted so the
    // next request downloads it again. Concurrent calls for one album and quality share one load.
    QCoro::Task<Result<ArtworkData>> getArtworkData(QString albumId, ArtQuality quality);

    // A state holder for one list image, owned by `owner` (the QML item showing it) and destroyed
    // with it. Without an owner the caller (or the QML engine) owns it.
    Q_INVOKABLE orvelle::ArtworkCubit *createCubit(QObject *owner);

    // The server answered again: covers are asked for from now on.
    void serverReachable();
    // How long a server that could not be reached is not asked again; tests shorten it.
    void setUnreachableMemory(std::chrono::milliseconds memory) { _unreachableMemory = memory; }
    static constexpr std::chrono::milliseconds defaultUnreachableMemory{30000};

private:
    QCoro::Task<Result<QString>> fetchArtworkFile(QString albumId, ArtQuality quality, QString path);
    QCoro::Task<Result<ArtworkData>> loadArtworkData(QString albumId, ArtQuality quality);

    Cache _cache;
    ArtworkApi &_api;
    QHash<QString, std::shared_ptr<detail::PendingArtwork>> _pendingFiles; // by absolute path
    QHash<QString, std::shared_ptr<detail::PendingArtwork>> _pendingData;  // by quality and album id
    std::chrono::milliseconds _unreachableMemory = defaultUnreachableMemory;
    // Running while the last download found the server out of reach, with the reason it gave.
    QDeadlineTimer _unreachableUntil;
    QString _unreachableReason;
};

} // namespace orvelle
