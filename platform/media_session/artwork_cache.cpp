/*
 * Turns a remote cover address into a local file, downloading it on a miss and remembering it in a
 * SQLite index. open() has to succeed first: until it sets _index, remote addresses get an empty
 * answer. localFile() sorts out the easy cases, then runs lookUp() and, if that finds nothing,
 * fetch(), while _inFlight holds the address so that other callers wait for fetchFinished instead
 * of downloading again. Failures end in localFile() as an empty address and are not remembered, so
 * a later request tries again.
 */
#include "platform/media_session/artwork_cache.h"

#include "platform/database/database_service.h"
#include "platform/logging.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent>

#include <memory>

namespace orvelle::platform {

namespace {

// Covers are small; anything far larger is not one.
constexpr qint64 maxCoverBytes = 32 * 1024 * 1024;
constexpr int transferTimeoutMs = 30000;

// QSaveFile writes to a temporary file that commit() renames into place, so a failed or short
// write leaves an earlier cover untouched.
bool writeFile(const QString &path, const QByteArray &data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size())
        return false;
    return file.commit();
}

} // namespace

ArtworkCache::ArtworkCache(std::shared_ptr<DatabaseService> databases, QString folder, QObject *parent)
    : QObject(parent)
    , _databases(std::move(databases))
    , _folder(std::move(folder)) {}

ArtworkCache::~ArtworkCache() = default;

QCoro::Task<void> ArtworkCache::open() {
    if (!QDir().mkpath(_folder))
        throw DatabaseException("Cannot create the artwork folder " + _folder.toStdString());
    auto index = co_await _databases->openDatabase(QDir(_folder).filePath(QStringLiteral("index.sqlite")));
    co_await index->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS artwork ("
                                           "url TEXT PRIMARY KEY NOT NULL, "
                                           "file TEXT NOT NULL, "
                                           "fetched_at INTEGER NOT NULL)"));
    _index = std::move(index);
}

QCoro::Task<QUrl> ArtworkCache::localFile(QUrl art) {
    if (art.isEmpty())
        co_return QUrl();
    if (art.isLocalFile())
        co_return art;
    const QString scheme = art.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        qCDebug(lcArtworkCache) << "Cover address not supported:" << art.toDisplayString();
        co_return QUrl();
    }
    if (!_index) {
        qCDebug(lcArtworkCache) << "No artwork index; remote cover left out:" << art.toDisplayString();
        co_return QUrl();
    }

    QPointer<ArtworkCache> self(this);
    // fetchFinished is emitted for any address, so a waiter loops until its own is named; it then
    // shares that result, empty on failure.
    while (_inFlight.contains(art)) {
        const auto [done, file] = co_await qCoro(this, &ArtworkCache::fetchFinished);
        if (!self)
            co_return QUrl();
        if (done == art)
            co_return file;
    }

    // Nothing suspends between the loop's last check and this line, so two callers cannot both
    // start the same address.
    _inFlight.insert(art, true);
    QUrl file;
    try {
        file = co_await lookUp(art);
        if (self && file.isEmpty())
            file = co_await fetch(art);
    } catch (const std::exception &e) {
        qCDebug(lcArtworkCache) << "Cover not cached:" << art.toDisplayString() << e.what();
        file = QUrl();
    }
    if (!self)
        co_return QUrl();
    // Removed before the signal, so a request made from a slot is not left waiting for a signal
    // that has already gone out.
    _inFlight.remove(art);
    Q_EMIT fetchFinished(art, file);
    co_return file;
}

QCoro::Task<QUrl> ArtworkCache::lookUp(QUrl art) {
    auto index = _index;
    const QVariantList key{art.toString(QUrl::FullyEncoded)};
    const auto rows = co_await index->query(QStringLiteral("SELECT file FROM artwork WHERE url = ?"), key);
    if (rows.isEmpty())
        co_return QUrl();
    const QString path = QDir(_folder).filePath(rows.first().value(QStringLiteral("file")).toString());
    // The cache folder can be emptied behind the index's back; a row without its file counts as a
    // miss and is fetched again.
    if (!QFileInfo::exists(path))
        co_return QUrl();
    co_return QUrl::fromLocalFile(path);
}

QCoro::Task<QUrl> ArtworkCache::fetch(QUrl art) {
    QPointer<ArtworkCache> self(this);
    auto index = _index;
    // Copies of what the last steps need: after the file write, this object may be gone and no
    // member is touched.
    const QString folder = _folder;

    QNetworkRequest request(art);
    request.setTransferTimeout(transferTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(_network.get(request));
    QNetworkReply *raw = reply.get();
    connect(raw, &QNetworkReply::downloadProgress, raw, [raw](qint64 received, qint64) {
        if (received > maxCoverBytes)
            raw->abort();
    });
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError)
        throw std::runtime_error(reply->errorString().toStdString());
    const QByteArray data = reply->readAll();
    if (data.size() > maxCoverBytes)
        throw std::runtime_error("cover too large");
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // Recognises the image format from the content, so an HTML page sent with a success status is
    // not stored.
    if (!QImageReader(&buffer).canRead())
        throw std::runtime_error("the answer is not an image");
    if (!self)
        co_return QUrl();

    const QString name = fileNameFor(art, data);
    const QString path = QDir(folder).filePath(name);
    QFuture<bool> writing = QtConcurrent::run([path, data] { return writeFile(path, data); });
    const bool written = co_await writing;
    if (!written)
        throw std::runtime_error("cannot write " + path.toStdString());
    // The row goes in after the file is complete, so the index does not name a cover still being
    // written.
    const QVariantList row{art.toString(QUrl::FullyEncoded), name, QDateTime::currentMSecsSinceEpoch()};
    co_await index->execute(
        QStringLiteral("INSERT OR REPLACE INTO artwork (url, file, fetched_at) VALUES (?, ?, ?)"), row);
    co_return QUrl::fromLocalFile(path);
}

QString ArtworkCache::fileNameFor(const QUrl &art, const QByteArray &data) const {
    // The name comes from a digest of the address, never from the address itself.
    const QByteArray digest =
        QCryptographicHash::hash(art.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Sha256)
            .toHex();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    // The extension comes from the content: a JPEG is stored as 64 hex digits plus .jpg, whatever
    // its address ends in.
    QByteArray format = QImageReader(&buffer).format().toLower();
    if (format == "jpeg")
        format = "jpg";
    if (format.isEmpty())
        format = "img";
    return QString::fromLatin1(digest + '.' + format);
}

} // namespace orvelle::platform
