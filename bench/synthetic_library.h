#pragma once

// What the benches over the program's screens share: the reference server with a generated library
// of a chosen size, the test user's login on it, and the program started with that login stored.
#include "support/ui_app.h"

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace orvelle::bench {

// The reference server on a free port of 127.0.0.1, its test seed joined by a generated library.
class SyntheticServer {
public:
    SyntheticServer() = default;
    ~SyntheticServer();
    SyntheticServer(const SyntheticServer &) = delete;
    SyntheticServer &operator=(const SyntheticServer &) = delete;

    // No songs: the seed's small library alone. False when the server did not come up.
    bool start(int songs, int playlists, int folders);
    void stop();
    [[nodiscard]] QString baseUrl() const { return _baseUrl; }

    // One exchange with a JSON body; the answer's body, empty when none came.
    QByteArray call(const QByteArray &method, const QString &path, const QByteArray &body = {}) const;

private:
    QProcess _process;
    QString _baseUrl;
};

struct Login {
    QString userId;
    QString token; // empty when the login failed
};

// The test user logged in on the server at that address.
[[nodiscard]] Login logIn(const QString &baseUrl);

// The program in `folder` with the terms accepted and the test user's login stored, the token
// inside the stored entry (start-up moves it into the keyring); null when it did not start.
[[nodiscard]] std::unique_ptr<test::UiApp> startLoggedIn(const QString &folder, const QString &baseUrl);

// Waits up to `timeoutMs` until the library's tree has loaded and its first row is shown.
[[nodiscard]] bool waitLibraryShown(const test::UiApp &ui, int timeoutMs);

[[nodiscard]] double median(std::vector<double> values);

} // namespace orvelle::bench
