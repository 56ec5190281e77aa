#pragma once

#include <QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

namespace orvelle::platform {

class Database;
class DatabaseService;

// Gives the media session a local file for every cover address, since desktop media controls only
// read files reliably. Remote covers are fetched once into a folder; the folder's index (address →
// file) is kept in a SQLite database so that it survives restarts.
class ArtworkCache : public QObject {
    Q_OBJECT

public:
    ArtworkCache(std::shared_ptr<DatabaseService> databases, QString folder, QObject *parent = nullptr);
    ~ArtworkCache() override;

    // Opens (or creates) the index. Throws when the database cannot be used.
    QCoro::Task<void> open();

    [[nodiscard]] const QString &folder() const { return _folder; }

    // A "file:" address for the cover at `art`: local files as they are, remote ones from the
    // cache, fetched on first use. Answers an empty address when the cover cannot be had; the
    // reason goes to the debug log. Requests for the same address while it is being fetched wait
    // for that one fetch.
    QCoro::Task<QUrl> localFile(QUrl art);

Q_SIGNALS:
    void fetchFinished(const QUrl &art, const QUrl &file);

private:
    QCoro::Task<QUrl> lookUp(QUrl art);
    QCoro::Task<QUrl> fetch(QUrl art);
    [[nodiscard]] QString fileNameFor(const QUrl &art, const QByteArray &data) const;

    std::shared_ptr<DatabaseService> _databases;
    QString _folder;
    std::shared_ptr<Database> _index;
    QNetworkAccessManager _network;
    QHash<QUrl, bool> _inFlight;
};

} // namespace orvelle::platform
