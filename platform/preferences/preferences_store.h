#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <stdexcept>

class QThreadPool;

namespace orvelle::platform {

class PreferencesWriteError : public std::runtime_error {
public:
    PreferencesWriteError(const QString &path, QString reason)
        : std::runtime_error(
              QStringLiteral("Could not save settings to %1: %2").arg(path, reason).toStdString())
        , _reason(std::move(reason)) {}

    // What the file system said, without the path ("Permission denied").
    [[nodiscard]] const QString &reason() const { return _reason; }

private:
    QString _reason;
};

// Key-value preferences (texts, booleans and numbers) in one JSON file. Reads come from memory and see a
// written value at once; a write completes when the whole file has been atomically replaced on
// disk, so a crash leaves either the old or the new file, never a torn one.
class PreferencesStore : public QObject {
    Q_OBJECT

public:
    // Opens (or starts) the store at filePath. A file that cannot be read as a JSON object is
    // moved aside, never overwritten, and the store starts empty.
    explicit PreferencesStore(QString filePath, QObject *parent = nullptr);
    ~PreferencesStore() override;

    // The store in the user's config folder ($XDG_CONFIG_HOME/Orvelle/settings.json).
    static QString defaultFilePath();

    [[nodiscard]] const QString &filePath() const { return _filePath; }
    [[nodiscard]] bool contains(const QString &key) const { return _values.contains(key); }
    [[nodiscard]] std::optional<QString> getString(const QString &key) const;
    [[nodiscard]] std::optional<bool> getBool(const QString &key) const;
    [[nodiscard]] std::optional<double> getDouble(const QString &key) const;
    [[nodiscard]] QStringList keys() const { return _values.keys(); }

    // Readers see the new value at once. When the file cannot be written they throw
    // PreferencesWriteError, and memory goes back to what the file holds for that key unless the
    // key was set again meanwhile: a value that is not on disk does not stay in force.
    QCoro::Task<void> setString(const QString &key, const QString &value);
    QCoro::Task<void> setBool(const QString &key, bool value);
    QCoro::Task<void> setDouble(const QString &key, double value);
    QCoro::Task<void> remove(const QString &key);

    // Where a corrupt file was moved at open, if it was.
    [[nodiscard]] const QString &quarantinedPath() const { return _quarantinedPath; }

private:
    void load();
    // `key` is the one this write changes.
    QCoro::Task<void> persist(QString key);

    QString _filePath;
    QString _quarantinedPath;
    QHash<QString, QVariant> _values;
    // What the file holds, as far as this store wrote or read it.
    QHash<QString, QVariant> _onDisk;
    // The number of the newest change of each key; changes are numbered in the order issued.
    QHash<QString, quint64> _lastChange;
    quint64 _changes = 0;
    std::unique_ptr<QThreadPool> _writer; // one thread: writes land in the order issued
};

} // namespace orvelle::platform
