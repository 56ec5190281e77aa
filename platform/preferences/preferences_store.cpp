/*
 * Keeps settings in a hash in memory and mirrors them to one JSON file. Getters read memory alone;
 * setters change memory first and then hand a snapshot of every setting to a single writer thread.
 * _onDisk remembers what the file last held and _lastChange the number of each key's latest
 * change, and with these two a finished write, good or failed, brings memory back in line with the
 * file without undoing newer changes.
 */
#include "platform/preferences/preferences_store.h"

#include "platform/logging.h"
#include <QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace orvelle::platform {

namespace {

// Runs on the writer thread. Returns an error text, empty on success.
QString writeFile(const QString &path, const QByteArray &bytes) {
    // The result is not checked because a folder that could not be made shows up as a failure to
    // open the file just below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        // The text is taken before cancelling, since cancelWriting() sets an error of its own.
        const QString err = file.errorString();
        file.cancelWriting();
        return err;
    }
    // Until the commit succeeds the earlier file stays in place, so a failed write leaves the old
    // settings readable.
    if (!file.commit())
        return file.errorString();
    return {};
}

// A write replaces the file through a temporary file beside it (the file's name, a dot and six
// letters or digits), renamed over it once complete; a process killed between the two leaves
// that temporary behind. Only one program runs at a time, so any such file is a dead one.
void removeDeadTemporaries(const QString &path) {
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    const QString prefix = target.fileName() + QLatin1Char('.');
    for (const QFileInfo &entry :
         folder.entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden)) {
        // The pattern's six question marks match any characters, so the tail is checked too:
        // "settings.json.aB3xY9" is removed, "settings.json.ab-cde" stays. A quarantined
        // ".corrupt-" file has a longer tail and never matches.
        const QString tail = entry.fileName().mid(prefix.size());
        const bool ours = std::all_of(tail.begin(), tail.end(), [](QChar c) {
            return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                   (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                   (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        });
        if (ours && !entry.isSymLink() && QFile::remove(entry.absoluteFilePath()))
            qCInfo(lcPrefs) << "Removed an unfinished settings write" << entry.fileName();
    }
}

} // namespace

PreferencesStore::PreferencesStore(QString filePath, QObject *parent)
    : QObject(parent)
    , _filePath(std::move(filePath))
    , _writer(std::make_unique<QThreadPool>()) {
    // One thread makes the writes run in the order they were queued; with two, an older snapshot
    // could replace a newer one.
    _writer->setMaxThreadCount(1);
    removeDeadTemporaries(_filePath);
    load();
}

PreferencesStore::~PreferencesStore() {
    // Writes already queued still reach the disk before the store goes away.
    _writer->waitForDone();
}

QString PreferencesStore::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/settings.json");
}

// A missing file just means no settings yet. One that cannot be opened, does not parse (an empty
// file included) or is not an object at the top is moved aside, so that the next write does not
// replace it.
void PreferencesStore::load() {
    QFile file(_filePath);
    if (!file.exists())
        return;
    QJsonParseError err{};
    QJsonDocument doc;
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable)
        doc = QJsonDocument::fromJson(file.readAll(), &err);
    file.close();
    if (readable && err.error == QJsonParseError::NoError && doc.isObject()) {
        const QJsonObject obj = doc.object();
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (it->isString() || it->isBool())
                _values.insert(it.key(), it->toVariant());
            else if (it->isDouble())
                _values.insert(it.key(), it->toDouble());
            else
                qCWarning(lcPrefs) << "Ignoring setting" << it.key() << "of unsupported type";
        }
        _onDisk = _values;
        return;
    }
    _quarantinedPath = _filePath + QStringLiteral(".corrupt-") +
                       QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    if (QFile::rename(_filePath, _quarantinedPath))
        qCWarning(lcPrefs) << "Settings file" << _filePath << "is unreadable; moved it to" << _quarantinedPath
                           << "and started with defaults";
    else {
        qCWarning(lcPrefs) << "Settings file" << _filePath
                           << "is unreadable and could not be moved aside; using defaults";
        // A non-empty path thus means that the file really was moved there.
        _quarantinedPath.clear();
    }
}

// The getters do not convert: a key holding another type reads as if it were absent.
std::optional<QString> PreferencesStore::getString(const QString &key) const {
    const auto it = _values.constFind(key);
    if (it == _values.cend() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const {
    const auto it = _values.constFind(key);
    if (it == _values.cend() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

std::optional<double> PreferencesStore::getDouble(const QString &key) const {
    const auto it = _values.constFind(key);
    if (it == _values.cend() || it->typeId() != QMetaType::Double)
        return std::nullopt;
    return it->toDouble();
}

QCoro::Task<void> PreferencesStore::setDouble(const QString &key, double value) {
    _values.insert(key, value);
    return persist(key);
}

QCoro::Task<void> PreferencesStore::setString(const QString &key, const QString &value) {
    _values.insert(key, value);
    return persist(key);
}

QCoro::Task<void> PreferencesStore::setBool(const QString &key, bool value) {
    _values.insert(key, value);
    return persist(key);
}

QCoro::Task<void> PreferencesStore::remove(const QString &key) {
    _values.remove(key);
    return persist(key);
}

// The key is taken by value because the coroutine uses it after the wait, when a caller's
// reference may be gone.
QCoro::Task<void> PreferencesStore::persist(QString key) {
    // The number is taken before the wait, so numbers follow the order of the setter calls and of
    // the queued writes.
    const quint64 change = ++_changes;
    _lastChange.insert(key, change);
    // Snapshot now, on the caller's thread: the file always holds a state that memory once had.
    const QHash<QString, QVariant> snapshot = _values;
    QJsonObject obj;
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        obj.insert(it.key(), QJsonValue::fromVariant(*it));
    const QByteArray bytes = QJsonDocument(obj).toJson(QJsonDocument::Indented);
    const QString path = _filePath;
    QPointer<PreferencesStore> self(this);
    const QString error = co_await QtConcurrent::run(_writer.get(), writeFile, path, bytes);
    // The store may be destroyed during the wait; from here on members may be touched only if it
    // still exists.
    if (!self)
        co_return;
    if (error.isEmpty()) {
        // The file is this snapshot now; keys nobody changed since follow it, so that a value an
        // earlier failed write took back but this one saved is in force again.
        _onDisk = snapshot;
        // Both key sets are needed: a key only in the snapshot has to come back, and one only in
        // memory has to go, as when a failed removal restored it and this write left it out.
        // Example: change 1 sets A and fails, so A is taken back; change 2 sets B, and its
        // snapshot still holds A, so its success restores A.
        for (const QString &k : QSet<QString>(_values.keyBegin(), _values.keyEnd()) +
                                    QSet<QString>(snapshot.keyBegin(), snapshot.keyEnd())) {
            // Changed again after this snapshot; that change's own write settles the key.
            if (_lastChange.value(k) > change)
                continue;
            if (const auto it = snapshot.constFind(k); it != snapshot.cend())
                _values.insert(k, *it);
            else
                _values.remove(k);
        }
        co_return;
    }
    // Only the key's latest change is rolled back. If changes 3 and 4 both set it and 3 fails, the
    // value from 4 stays.
    if (_lastChange.value(key) == change) {
        if (const auto it = _onDisk.constFind(key); it != _onDisk.cend())
            _values.insert(key, *it);
        else
            _values.remove(key);
    }
    qCWarning(lcPrefs) << "Could not save settings to" << path << ":" << error;
    // Thrown after the rollback, so a caller that catches it already sees the settled value.
    throw PreferencesWriteError(path, error);
}

} // namespace orvelle::platform
