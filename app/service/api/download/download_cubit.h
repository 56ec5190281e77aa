#pragma once

#include "app/model/remote_file.h"
#include "app/service/api/download/download_repository.h"
#include "app/service/api/download/download_state.h"
#include "app/util/qml_singleton.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QJSValue>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

// Downloads and deletions of song files, for the song tiles. One for the whole application.
class DownloadCubit : public ORVELLE_STATE_HOLDER(DownloadState), public QmlSingleton<DownloadCubit> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(orvelle::DownloadStateKind::Kind kind READ kind NOTIFY stateChanged)
    // The file the current state concerns; empty for DownloadInitial and DownloadError.
    Q_PROPERTY(QString fileId READ fileId NOTIFY stateChanged)
    // A number in [0, 1] while loading with a known size; undefined otherwise.
    Q_PROPERTY(QVariant progress READ progressValue NOTIFY stateChanged)

public:
    explicit DownloadCubit(DownloadRepository &repository, QObject *parent = nullptr);

    [[nodiscard]] QString fileId() const;
    [[nodiscard]] QVariant progressValue() const;

    // Never fail towards the caller: every failure ends in DownloadError.
    QCoro::Task<void> downloadAndPrepareFile(RemoteFile file);
    QCoro::Task<void> deleteFile(RemoteFile file);

    // For screens, which do not wait for the outcome. `done`, when a function, is called once the
    // deletion has ended; the state then tells how (DownloadDeleted or DownloadError).
    Q_INVOKABLE void requestDownload(const orvelle::RemoteFile &file);
    Q_INVOKABLE void requestDelete(const orvelle::RemoteFile &file, const QJSValue &done = {});

private:
    DownloadRepository &_repository;
};

} // namespace orvelle
