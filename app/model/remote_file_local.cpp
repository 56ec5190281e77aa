#include "app/model/remote_file.h"
#include "app/util/app_paths.h"
#include "platform/metadata/metadata_reader.h"

#include <QFileInfo>

namespace orvelle {

QString RemoteFile::fileName() const {
    return id + QLatin1Char('.') + format;
}

// The support directory already ends in "/"; the extra separator is harmless and keeps the text
// identical wherever a local path is formed.
QString RemoteFile::getDownloadDirectory() {
    return appSupportDirectory() + QStringLiteral("/downloaded");
}

QString RemoteFile::localPath() const {
    return getDownloadDirectory() + QLatin1Char('/') + fileName();
}

bool RemoteFile::hasSafeFileName() const {
    const QString name = fileName();
    return !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

bool RemoteFile::isDownloaded() const {
    return hasSafeFileName() && QFileInfo(localPath()).isFile();
}

std::optional<std::chrono::milliseconds> RemoteFile::getDuration() const {
    if (!hasSafeFileName())
        throw platform::MetadataException(QStringLiteral("No such file: %1").arg(localPath()));
    return platform::MetadataReader::duration(localPath());
}

} // namespace orvelle
