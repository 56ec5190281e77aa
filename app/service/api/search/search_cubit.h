#pragma once

#include "app/models/song_list_model.h"
#include "app/service/api/search/search_state.h"
#include "app/util/qml_singleton.h"
#include "app/util/state_holder.h"

#include <QCoroTask>
#include <QtQml/qqmlregistration.h>

#include <chrono>

class QTimer;

namespace orvelle {

class AuthRepository;
class OfflineLibrary;
class SongsApi;

// Searches as the user types: loading at once, the request once the text has rested for the
// debounce time. Only the answer to the newest text is ever shown.
class SearchCubit : public ORVELLE_STATE_HOLDER(SearchState), public QmlSingleton<SearchCubit> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(orvelle::SearchStateKind::Kind kind READ kind NOTIFY stateChanged)
    // The results of the search loaded last: kept while the next one loads, changed in place
    // when it has loaded, emptied with the field and by an error.
    Q_PROPERTY(orvelle::SongListModel *results READ results CONSTANT)
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    // What kind of failure the message describes, while the state is an error.
    Q_PROPERTY(orvelle::FailureKind::Kind failure READ failure NOTIFY stateChanged)
    // Whether the results shown were found in the library kept for offline use.
    Q_PROPERTY(bool offline READ isOffline NOTIFY stateChanged)

public:
    static constexpr std::chrono::milliseconds defaultDebounce{300};

    explicit SearchCubit(SongsApi &api, QObject *parent = nullptr);
    // Tests shorten the wait; the program always uses the default.
    SearchCubit(SongsApi &api, std::chrono::milliseconds debounce, QObject *parent = nullptr);

    [[nodiscard]] SongListModel *results() const { return _results; }
    [[nodiscard]] QString message() const { return state()->message(); }
    [[nodiscard]] FailureKind::Kind failure() const { return state()->failure(); }
    [[nodiscard]] bool isOffline() const { return state()->fromKeptLibrary(); }

    // With an offline library: while it is offline, or when the server cannot be reached, the
    // search looks through the user's kept playlists instead; once the server answers again the
    // search shown is made again.
    void setOfflineLibrary(OfflineLibrary *offline, AuthRepository *auth);

    // Every change of the search field, with its whole text (not trimmed).
    Q_INVOKABLE void onSearchChanged(const QString &query);
    // One search at once, without the debounce.
    QCoro::Task<void> searchSongs(QString query);

    // Whether a debounced search is waiting to start.
    [[nodiscard]] bool isDebouncePending() const;

private:
    void onDebounceElapsed();

    SongsApi &_api;
    OfflineLibrary *_offline = nullptr;
    AuthRepository *_auth = nullptr;
    // The text of the search shown, to make it again.
    QString _shownQuery;
    SongListModel *_results;
    std::chrono::milliseconds _debounce;
    QTimer *_timer = nullptr; // created with the first non-empty text
    QString _pendingQuery;
    // Every change of the text takes the next number; an answer is shown only if its search still
    // holds the newest one.
    quint64 _latest = 0;
};

} // namespace orvelle
