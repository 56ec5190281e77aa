#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <chrono>
#include <optional>

namespace orvelle {

// One audio file of a song as the server stores it.
struct RemoteFile {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString format MEMBER format CONSTANT)

public:
    QString id;
    QString format;

    static RemoteFile fromJson(const QJsonObject &json);
    friend bool operator==(const RemoteFile &, const RemoteFile &) = default;

    // The local copy (remote_file_local.cpp). `id` and `format` come from the server and must form
    // one file-name component: a name with "/" or NUL, or one that is "." or "..", is never used on
    // disk (no read, write or delete happens through it).
    [[nodiscard]] QString fileName() const;  // id + "." + format, verbatim
    [[nodiscard]] QString localPath() const; // <app support>/downloaded/<fileName>
    [[nodiscard]] static QString getDownloadDirectory();
    [[nodiscard]] bool hasSafeFileName() const;
    // True exactly when a regular file is at localPath (the only record of downloads).
    [[nodiscard]] bool isDownloaded() const;
    // The playing time from the file's metadata; nullopt when it carries none. Throws
    // platform::MetadataException for a missing, unreadable or unrecognised file, or an unsafe name.
    [[nodiscard]] std::optional<std::chrono::milliseconds> getDuration() const;
};

} // namespace orvelle

Q_DECLARE_METATYPE(orvelle::RemoteFile)
