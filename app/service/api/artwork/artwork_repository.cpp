/*
 * Gets album covers onto the disk and works out their colours, doing each download and palette run
 * only when needed. getArtworkData answers from the memory cache; otherwise loadArtworkData gets
 * the file through getArtworkFile, reads its colours and caches the entry. getArtworkFile answers
 * from disk, joins a running download or starts one in fetchArtworkFile. Both share running work
 * through a map of pending requests. A coroutine can outlive the repository, so after a wait a
 * QPointer is checked before members are touched.
 */
#include "app/service/api/artwork/artwork_repository.h"

#include "app/service/api/artwork/artwork_api.h"
#include "app/service/api/artwork/artwork_cubit.h"
#include "app/util/app_paths.h"
#include "platform/http/http_client.h"
#include "platform/palette/palette_extractor.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>

namespace orvelle {
namespace {

QString qualityName(ArtQuality quality) {
    return quality == ArtQuality::hq ? QStringLiteral("hq") : QStringLiteral("lq");
}

QString failedText() {
    return QCoreApplication::translate("ArtworkRepository", "Failed to get artwork: ");
}

} // namespace

ArtworkRepository::ArtworkRepository(Cache cache, ArtworkApi &api, QObject *parent)
    : QObject(parent)
    , _cache(std::move(cache))
    , _api(api) {}

ArtworkRepository::~ArtworkRepository() = default;

QString ArtworkRepository::fullApiURL(const QString &albumId) const {
    return _api.fullApiURL(albumId);
}

// Hashing turns whatever the id holds, slashes included, into 64 hex digits, so the result is a
// valid file name of fixed length.
QString ArtworkRepository::cacheKey(const QString &albumId) {
    return QString::fromLatin1(
        QCryptographicHash::hash(albumId.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Two folder levels taken from the hash spread the files out: a key starting with "ab12" gives
// "album_covers_hq/ab/12/ab12….jpg" for hq. Changing this layout orphans the covers already on
// disk.
QString ArtworkRepository::getRelativePath(const QString &albumId, ArtQuality quality) {
    const QString key = cacheKey(albumId);
    return QStringLiteral("album_covers_") + qualityName(quality) + QLatin1Char('/') + key.left(2) +
           QLatin1Char('/') + key.mid(2, 2) + QLatin1Char('/') + key + QStringLiteral(".jpg");
}

QString ArtworkRepository::getAbsolutePath(const QString &albumId, ArtQuality quality) {
    return appSupportDirectory() + QLatin1Char('/') + getRelativePath(albumId, quality);
}

QCoro::Task<Result<QString>> ArtworkRepository::getArtworkFile(QString albumId, ArtQuality quality) {
    const QString path = getAbsolutePath(albumId, quality);
    // Checked before the unreachable memory below, so covers on disk are still served while the
    // server cannot be reached.
    if (QFileInfo(path).isFile())
        co_return Result<QString>::ok(path);

    // Two downloads must never write one file at once: later callers wait for the first.
    if (const auto it = _pendingFiles.constFind(path); it != _pendingFiles.cend()) {
        // Holds its own reference: the first caller takes the map entry out before it signals
        // done, and the iterator must not be used after the wait.
        const std::shared_ptr<detail::PendingArtwork> pending = *it;
        if (!pending->isDone())
            co_await qCoro(pending.get(), &detail::PendingArtwork::done);
        // A copy on purpose: co_return of an lvalue would move the shared answer away.
        co_return Result<QString>(*pending->file);
    }
    // For a while after a failed connection, new downloads fail at once with the remembered reason
    // instead of each waiting for its own failure.
    if (!_unreachableReason.isEmpty() && !_unreachableUntil.hasExpired())
        co_return Result<QString>::err(failedText() + _unreachableReason);

    QPointer<ArtworkRepository> self(this);
    const auto pending = std::make_shared<detail::PendingArtwork>();
    // Entered before the first suspension, so a second call for this path finds it and waits.
    _pendingFiles.insert(path, pending);
    Result<QString> result = co_await fetchArtworkFile(albumId, quality, path);
    if (self)
        _pendingFiles.remove(path);
    // The answer must be in place before done is emitted, because the waiting callers read it as
    // soon as they resume.
    pending->file = result;
    Q_EMIT pending->done();
    co_return result;
}

QCoro::Task<Result<QString>> ArtworkRepository::fetchArtworkFile(QString albumId, ArtQuality quality,
                                                                 QString path) {
    QPointer<ArtworkRepository> self(this);
    QString failure;
    try {
        const QString directory = QFileInfo(path).absolutePath();
        // The exception is caught below and becomes an error result like a failed download.
        if (!QDir().mkpath(directory))
            throw std::runtime_error(
                QStringLiteral("Cannot create the folder %1").arg(directory).toStdString());
        // A failed download leaves no file, so a later request tries again.
        co_await _api.downloadCover(albumId, quality, path);
        if (self)
            serverReachable();
        co_return Result<QString>::ok(path);
    } catch (const platform::HttpException &e) {
        failure = e.message();
        // Only an unreachable server starts the waiting time; a failure with a status shows that
        // it answered and ends it.
        if (self && e.isUnreachable()) {
            _unreachableReason = failure;
            _unreachableUntil.setRemainingTime(_unreachableMemory);
        } else if (self && e.status()) {
            serverReachable(); // an answer, even a refusal
        }
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }
    co_return Result<QString>::err(failedText() + failure);
}

void ArtworkRepository::serverReachable() {
    _unreachableReason.clear();
    // A default-constructed deadline has already expired, so the next request goes out.
    _unreachableUntil = QDeadlineTimer();
}

QCoro::Task<Result<ArtworkData>> ArtworkRepository::getArtworkData(QString albumId, ArtQuality quality) {
    // An entry may hold only one quality: with just the lq file cached, a request for hq still
    // goes on to load.
    if (const auto it = _cache.constFind(albumId); it != _cache.cend() && it->file(quality))
        co_return Result<ArtworkData>::ok(*it);

    // The quality is part of the key, so hq and lq loads of one album can run side by side;
    // loadArtworkData merges their entries.
    const QString key = qualityName(quality) + QLatin1Char('/') + albumId;
    if (const auto it = _pendingData.constFind(key); it != _pendingData.cend()) {
        const std::shared_ptr<detail::PendingArtwork> pending = *it;
        if (!pending->isDone())
            co_await qCoro(pending.get(), &detail::PendingArtwork::done);
        if (pending->failure)
            std::rethrow_exception(pending->failure);
        co_return Result<ArtworkData>(*pending->data); // a copy, as above
    }

    QPointer<ArtworkRepository> self(this);
    const auto pending = std::make_shared<detail::PendingArtwork>();
    _pendingData.insert(key, pending);
    std::optional<Result<ArtworkData>> result;
    try {
        result = co_await loadArtworkData(albumId, quality);
        pending->data = result;
    } catch (...) {
        // Kept rather than thrown right away, so that the map is tidied and done is emitted first;
        // otherwise the waiting callers would never resume. They rethrow the same exception.
        pending->failure = std::current_exception();
    }
    if (self)
        _pendingData.remove(key);
    Q_EMIT pending->done();
    if (pending->failure)
        std::rethrow_exception(pending->failure);
    co_return std::move(*result);
}

QCoro::Task<Result<ArtworkData>> ArtworkRepository::loadArtworkData(QString albumId, ArtQuality quality) {
    QPointer<ArtworkRepository> self(this);
    const Result<QString> file = co_await getArtworkFile(albumId, quality);
    if (file.isErr())
        co_return Result<ArtworkData>::err(file.error());
    const QString path = file.value();

    // Only the first quality loaded for an album gets here; the second takes over its colours at
    // the end.
    if (self && !_cache.contains(albumId)) {
        // Decoding and the palette run on the thread pool; an undecodable file fails at once. It
        // counts as no cover at all and goes from disk, so the next request fetches it again.
        std::optional<platform::Palette> decoded;
        QString undecodable;
        try {
            decoded = co_await platform::PaletteExtractor::extractFromFile(path);
        } catch (const platform::PaletteException &e) {
            undecodable = QString::fromUtf8(e.what());
        }
        if (!decoded) {
            QFile::remove(path);
            if (self)
                _cache.remove(albumId);
            co_return Result<ArtworkData>::err(
                QCoreApplication::translate("ArtworkRepository", "Failed to get artwork: ") + undecodable);
        }
        const platform::Palette &palette = *decoded;
        const QColor lightMuted =
            palette.lightMuted ? palette.lightMuted->color : QColor::fromRgb(ArtworkData::kGrey);
        // Without a dominant colour the dark grey is used; its luminance of about 0.015 is below
        // 0.5, so the contrast colour becomes white.
        const QColor dominant =
            palette.dominant ? palette.dominant->color : QColor::fromRgb(ArtworkData::kGrey900);
        const bool hq = quality == ArtQuality::hq;
        ArtworkData entry(hq ? std::optional<QString>(path) : std::nullopt,
                          hq ? std::nullopt : std::optional<QString>(path), lightMuted, dominant,
                          ArtworkData::contrastFor(dominant));
        // With the repository gone there is no cache to fill, but the caller still gets its
        // finished value.
        if (!self)
            co_return Result<ArtworkData>::ok(entry);
        // The other quality may have landed while the palette was computed: its colours came first.
        if (const auto it = _cache.constFind(albumId); it != _cache.cend())
            entry = it->withFile(quality, path);
        _cache.insert(albumId, entry);
        co_return Result<ArtworkData>::ok(entry);
    }
    if (!self)
        co_return Result<ArtworkData>::err(
            QCoreApplication::translate("ArtworkRepository", "Failed to get artwork: cancelled"));

    // Colours stay those of whichever quality was loaded first; no second palette.
    ArtworkData entry = _cache.value(albumId).withFile(quality, path);
    // Replaces the entry, since values are immutable: after hq, an lq request adds the lq file and
    // keeps the hq file and colours.
    _cache.insert(albumId, entry);
    co_return Result<ArtworkData>::ok(entry);
}

ArtworkCubit *ArtworkRepository::createCubit(QObject *owner) {
    auto *cubit = new ArtworkCubit(*this, owner);
    // The owner deletes the cubit as its QObject parent; C++ ownership keeps the QML garbage
    // collector from deleting it as well. The cubit refers to this repository, which must outlive
    // it.
    if (owner)
        QQmlEngine::setObjectOwnership(cubit, QQmlEngine::CppOwnership);
    return cubit;
}

} // namespace orvelle
