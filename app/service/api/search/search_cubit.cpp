/*
 * Runs the song search behind a text field: each change shows loading and restarts a timer, and
 * when it fires the server or the user's kept library is asked. Both the typing and the searches
 * draw numbers from one counter, which is how late answers are recognised and dropped. The row
 * model follows the emitted states.
 */
#include "app/service/api/search/search_cubit.h"

#include "app/service/api/auth/auth_repository.h"
#include "app/service/api/songs/songs_api.h"
#include "app/service/offline/offline_library.h"
#include "app/util/detach.h"

#include <QPointer>
#include <QTimer>

namespace orvelle {

SearchCubit::SearchCubit(SongsApi &api, QObject *parent)
    : SearchCubit(api, defaultDebounce, parent) {}

SearchCubit::SearchCubit(SongsApi &api, std::chrono::milliseconds debounce, QObject *parent)
    : StateHolder(std::make_shared<const SearchInitial>(), parent)
    , _api(api)
    , _results(new SongListModel(this))
    , _debounce(debounce) {
    // Connected first, so the rows are current when QML hears of the new state.
    connect(this, &StateHolderBase::stateChanged, this, [this] {
        // Loading is left out on purpose: the old rows stay until the next results or an error
        // arrive.
        if (const auto &songs = state()->results())
            _results->setSongs(*songs);
        else if (kind() != SearchState::Kind::Loading)
            _results->setSongs({});
    });
}

void SearchCubit::setOfflineLibrary(OfflineLibrary *offline, AuthRepository *auth) {
    _offline = offline;
    _auth = auth;
    // Also when the copy shown at start-up ends with the first answer, which asks for no refetch.
    connect(offline, &OfflineLibrary::offlineChanged, this, [this] {
        // Only results that came from the kept library are worth asking for again.
        if (_offline && !_offline->isOffline() && isOffline() && !_shownQuery.isEmpty())
            detach(searchSongs(_shownQuery));
    });
}

bool SearchCubit::isDebouncePending() const {
    return _timer && _timer->isActive();
}

void SearchCubit::onSearchChanged(const QString &query) {
    ++_latest; // whatever was in flight now answers an older text
    if (_timer)
        _timer->stop();
    if (query.isEmpty()) {
        emitState(std::make_shared<const SearchInitial>());
        return;
    }
    emitState(std::make_shared<const SearchLoading>());
    if (!_timer) {
        _timer = new QTimer(this);
        _timer->setSingleShot(true);
        _timer->setTimerType(Qt::PreciseTimer);
        connect(_timer, &QTimer::timeout, this, &SearchCubit::onDebounceElapsed);
    }
    _pendingQuery = query;
    // Starting replaces any earlier wait: with 300 ms, "a" typed at 0 and "ab" at 200 give one
    // search, for "ab", at about 500.
    _timer->start(_debounce);
}

void SearchCubit::onDebounceElapsed() {
    detach(searchSongs(_pendingQuery));
}

QCoro::Task<void> SearchCubit::searchSongs(QString query) {
    QPointer<SearchCubit> self(this);
    // If typing made the counter 1, this search holds 2; the next keystroke makes it 3, and the
    // answer for 2 is dropped.
    const quint64 ticket = ++_latest;
    if (query.isEmpty()) {
        emitState(std::make_shared<const SearchInitial>());
        co_return;
    }
    emitState(std::make_shared<const SearchLoading>());
    _shownQuery = query;
    // Asked only while it is there; the user's kept copy only.
    const QPointer<OfflineLibrary> offline(_offline);
    // Stays empty without an enabled library or a logged-in user, and the kept copy is then not
    // searched.
    std::optional<QString> userId;
    if (offline && _auth && offline->enabled()) {
        if (const std::optional<LoggedInUser> user = _auth->loggedInUser())
            userId = user->id;
    }
    std::optional<QList<Song>> kept;
    // Offline already: the server is not waited for, which may take until its deadline.
    if (userId && offline->isOffline())
        kept = co_await offline->searchKept(*userId, query);
    std::optional<Result<QList<Song>>> outcome;
    // Also reached when offline but the kept search gave nothing back; the server is then tried
    // after all.
    if (!kept && self) {
        try {
            outcome = co_await _api.searchSongs(query);
        } catch (const std::exception &e) {
            outcome = Result<QList<Song>>::err(QString::fromUtf8(e.what()));
        }
        // self comes first because _latest belongs to the cubit; an outdated search does not go on
        // to the kept copy.
        if (self && ticket == _latest && outcome->isErr() && userId && offline &&
            OfflineLibrary::meansOffline(outcome->error().kind()))
            kept = co_await offline->searchKept(*userId, query);
    }
    // Past this check either kept or outcome is set, since the request is skipped only when kept
    // is there or the cubit is gone.
    if (!self || ticket != _latest)
        co_return;
    if (kept)
        emitState(std::make_shared<const SearchLoaded>(std::move(*kept), true));
    else if (outcome->isOk())
        emitState(std::make_shared<const SearchLoaded>(outcome->takeValue()));
    else
        emitState(std::make_shared<const SearchError>(outcome->error().toString(), outcome->error().kind()));
}

} // namespace orvelle
