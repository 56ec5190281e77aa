#pragma once

#include "app/service/api/artwork/artwork_state.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace orvelle {

class ArtworkRepository;

// The low-quality cover of one list image. Page-owned: made by the image's item (through
// ArtworkRepository.createCubit) and gone with it.
class ArtworkCubit : public ORVELLE_STATE_HOLDER(ArtworkState) {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ArtworkRepository.createCubit")
    Q_PROPERTY(orvelle::ArtworkStateKind::Kind kind READ kind NOTIFY stateChanged)
    // The cover file while ArtworkVisible; empty otherwise.
    Q_PROPERTY(QString file READ file NOTIFY stateChanged)
    Q_PROPERTY(QUrl fileUrl READ fileUrl NOTIFY stateChanged)

public:
    explicit ArtworkCubit(ArtworkRepository &repository, QObject *parent = nullptr);

    [[nodiscard]] QString file() const;
    [[nodiscard]] QUrl fileUrl() const;

    // Completes once the state has settled: visible, or ArtworkError for a cover that is missing
    // or cannot be decoded.
    QCoro::Task<void> loadImage(QString albumId);

    // For QML, which does not wait.
    Q_INVOKABLE void requestImage(const QString &albumId);

private:
    ArtworkRepository &_repository;
    quint64 _generation = 0;
};

} // namespace orvelle
