/*
 * Holds the state of one low-quality cover and moves it through loading to visible or error.
 * requestImage starts loadImage detached; loadImage asks the repository and publishes the outcome
 * only if the cubit still exists and no newer request has begun. The file getters read the current
 * state, so they are empty outside the visible one.
 */
#include "app/service/api/artwork/artwork_cubit.h"

#include "app/service/api/artwork/artwork_repository.h"
#include "app/util/detach.h"

#include <QPointer>

namespace orvelle {

ArtworkCubit::ArtworkCubit(ArtworkRepository &repository, QObject *parent)
    : StateHolder(std::make_shared<const ArtworkInitial>(), parent)
    , _repository(repository) {}

QString ArtworkCubit::file() const {
    if (const auto *visible = dynamic_cast<const ArtworkVisible *>(state().get()))
        return visible->file();
    return {};
}

QUrl ArtworkCubit::fileUrl() const {
    const QString path = file();
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}

QCoro::Task<void> ArtworkCubit::loadImage(QString albumId) {
    // The path depends only on album and quality, so an equal path means this cover is already
    // shown, and returning avoids a needless pass through the loading state.
    if (const auto *visible = dynamic_cast<const ArtworkVisible *>(state().get());
        visible && visible->file() == ArtworkRepository::getAbsolutePath(albumId, ArtQuality::lq))
        co_return;

    QPointer<ArtworkCubit> self(this);
    // Only the newest request may settle the state, so a slow answer for an album shown earlier
    // never replaces the one shown now.
    const quint64 generation = ++_generation;
    emitState(std::make_shared<const ArtworkLoading>());
    const Result<ArtworkData> result = co_await _repository.getArtworkData(albumId, ArtQuality::lq);
    // The null check comes first because _generation is read from the cubit itself.
    if (!self || generation != _generation)
        co_return;
    if (result.isOk() && result.value().lqFile())
        emitState(std::make_shared<const ArtworkVisible>(*result.value().lqFile()));
    else
        emitState(std::make_shared<const ArtworkError>());
}

void ArtworkCubit::requestImage(const QString &albumId) {
    detach(loadImage(albumId));
}

} // namespace orvelle
