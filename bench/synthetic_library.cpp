/*
 * Runs the reference server as a child process and brings the program up already logged in to it.
 * A bench first calls start, which learns the server's address from its output; requests, the
 * login and the program all use that address. startLoggedIn then trades the test credentials for a
 * token, writes it into a profile folder and starts the program there. The waits here run the Qt
 * event loop or block on the process, each with a time limit.
 */
#include "synthetic_library.h"

#include "app/service/api/playlists/playlists_cubit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <algorithm>

namespace orvelle::bench {

namespace {

// A 500,000-song library takes the server a while to generate.
constexpr int serverStartMs = 120'000;
constexpr int exchangeMs = 30'000;

QByteArray exchange(const QString &baseUrl, const QByteArray &method, const QString &path,
                    const QByteArray &body) {
    QNetworkAccessManager nam;
    QNetworkRequest request(QUrl(baseUrl + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> reply(nam.sendCustomRequest(request, method, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // The spy sees only signals sent after it was made, so waiting on a reply that has already
    // finished would last the full timeout.
    if (!reply->isFinished())
        finished.wait(exchangeMs);
    return reply->readAll();
}

} // namespace

SyntheticServer::~SyntheticServer() {
    stop();
}

bool SyntheticServer::start(int songs, int playlists, int folders) {
    // Port 0 lets the system pick a free port, so the address has to be read back from the
    // server's output.
    QStringList args{QStringLiteral("--seed"), QStringLiteral(ORVELLE_FIXTURES_DIR "/seed_test.json"),
                     QStringLiteral("--port"), QStringLiteral("0")};
    // With songs at 0, playlists and folders are ignored; start(2000, 1, 0) passes "2000,1,0".
    if (songs > 0)
        args << QStringLiteral("--synthetic")
             << QStringLiteral("%1,%2,%3").arg(songs).arg(playlists).arg(folders)
             << QStringLiteral("--synthetic-audio") << QStringLiteral("audio/melody_cbr.mp3");
    // Errors go straight to the bench's own stderr, which leaves only standard output for the
    // address line read below.
    _process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _process.start(QStringLiteral(ORVELLE_REFERENCE_SERVER), args);
    if (!_process.waitForStarted() || !_process.waitForReadyRead(serverStartMs))
        return false;
    const QString line = QString::fromUtf8(_process.readLine()).trimmed();
    _baseUrl = line.mid(line.indexOf(QStringLiteral("http://")));
    return !_baseUrl.isEmpty();
}

void SyntheticServer::stop() {
    if (_process.state() == QProcess::NotRunning)
        return;
    _process.terminate();
    _process.waitForFinished();
}

QByteArray SyntheticServer::call(const QByteArray &method, const QString &path,
                                 const QByteArray &body) const {
    return exchange(_baseUrl, method, path, body);
}

Login logIn(const QString &baseUrl) {
    const QJsonObject answer =
        QJsonDocument::fromJson(
            exchange(baseUrl, "POST", QStringLiteral("/api/users/login"),
                     QByteArrayLiteral(R"({"username":"tester","password":"orvelle-test-pass"})")))
            .object();
    return {answer[QStringLiteral("id")].toString(), answer[QStringLiteral("token")].toString()};
}

std::unique_ptr<test::UiApp> startLoggedIn(const QString &folder, const QString &baseUrl) {
    const Login login = logIn(baseUrl);
    if (login.token.isEmpty())
        return nullptr;
    // The login must be in the folder before the program starts from it.
    test::UiApp::prepare(folder, baseUrl, test::UiApp::loginEntry(login.userId, login.token));
    auto ui = std::make_unique<test::UiApp>(folder);
    if (!ui->start())
        return nullptr;
    return ui;
}

bool waitLibraryShown(const test::UiApp &ui, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            // Both are checked because loaded data does not yet mean that a row exists on screen.
            return ui.app().playlistsCubit().kind() == PlaylistsState::Kind::Loaded &&
                   ui.item(QStringLiteral("libraryRow0"));
        },
        timeoutMs);
}

// Takes a copy, so sorting leaves the caller's order alone. Needs at least one value; of four, it
// gives the third smallest.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace orvelle::bench
