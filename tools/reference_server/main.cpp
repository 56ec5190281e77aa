// The reference music server: the peer that tests and the demo talk to over real HTTP on 127.0.0.1.

#include "http_server.h"
#include "library.h"
#include "reference_api.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

using namespace orvelle::refserver;

namespace {

// Reports to standard error, so standard output carries nothing but a result: the hash entry or
// the address line. It returns the exit code instead of exiting, which lets main end with `return
// fail(...)` and unwind its locals normally.
int fail(const QString &message) {
    std::fprintf(stderr, "reference_server: %s\n", qPrintable(message));
    return 2;
}

// std::getline drops the newline but keeps the carriage return of a CRLF line, which would
// otherwise become part of the password. End of input gives an empty string, the same as a blank
// line, and both callers reject that. The bytes are decoded as UTF-8.
QString readStdinLine() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace

// Runs as a chain of checks, each ending with exit code 2 on failure, and opens the port last. A
// client can therefore connect only once the seed, the options, any synthetic catalogue and any
// new password are all in place.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("reference_server"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Reference music server for tests and the demo."));
    parser.addHelpOption();
    // Options with a default value, like this one, can be read with value() whether or not they
    // were given. Those without one, such as the seed, are tested with isSet() first.
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1; 0 picks a free one."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed file (JSON)."),
                                        QStringLiteral("file"));
    const QCommandLineOption mediaOption(QStringLiteral("media"),
                                         QStringLiteral("Media folder (default: the seed file's folder)."),
                                         QStringLiteral("dir"));
    const QCommandLineOption requireAuthOption(
        QStringLiteral("require-auth"), QStringLiteral("Search, info, mails, downloads and covers need a "
                                                       "token (the default)."));
    const QCommandLineOption noRequireAuthOption(
        QStringLiteral("no-require-auth"), QStringLiteral("Search, info, mails, downloads and covers answer "
                                                          "without a token."));
    const QCommandLineOption downloadModeOption(QStringLiteral("download-mode"),
                                                QStringLiteral("length (default), chunked or gzip."),
                                                QStringLiteral("mode"), QStringLiteral("length"));
    const QCommandLineOption syntheticOption(
        QStringLiteral("synthetic"), QStringLiteral("Generate a large library: SONGS,PLAYLISTS,FOLDERS."),
        QStringLiteral("shape"));
    const QCommandLineOption syntheticAudioOption(
        QStringLiteral("synthetic-audio"),
        QStringLiteral("Audio file (relative to the media folder) that synthetic songs point to."),
        QStringLiteral("path"));
    const QCommandLineOption treeWithoutSongsOption(
        QStringLiteral("tree-without-songs"), QStringLiteral("Playlists in the folder tree carry no songs."));
    const QCommandLineOption searchLimitOption(QStringLiteral("search-limit"),
                                               QStringLiteral("Most songs a search answers with."),
                                               QStringLiteral("n"), QStringLiteral("200"));
    const QCommandLineOption saveToOption(
        QStringLiteral("save-to"),
        QStringLiteral("Where POST /_control/save writes the current library as a seed."),
        QStringLiteral("file"));
    const QCommandLineOption passwordStdinOption(
        QStringLiteral("password-from-stdin"),
        QStringLiteral("Read one line from standard input and make it the password of this user name."),
        QStringLiteral("username"));
    const QCommandLineOption hashPasswordOption(
        QStringLiteral("hash-password"),
        QStringLiteral("Read a password from standard input, print its seed entry and exit."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Log every request to standard error."));
    parser.addOptions({portOption, seedOption, mediaOption, requireAuthOption, noRequireAuthOption,
                       downloadModeOption, syntheticOption, syntheticAudioOption, treeWithoutSongsOption,
                       searchLimitOption, saveToOption, passwordStdinOption, hashPasswordOption,
                       verboseOption});
    // Does not return for --help or for an unknown option or missing value: Qt prints its text and
    // ends the process itself.
    parser.process(app);

    // Handled before the seed check so that a hash can be made without any library at hand.
    if (parser.isSet(hashPasswordOption)) {
        const QString password = readStdinLine();
        if (password.isEmpty())
            return fail(QStringLiteral("empty password"));
        std::printf("%s\n", QJsonDocument(PasswordHash::create(password).toJson())
                                .toJson(QJsonDocument::Compact)
                                .constData());
        return 0;
    }

    if (!parser.isSet(seedOption))
        return fail(QStringLiteral("--seed is required"));
    // Made absolute because the default media folder is derived from it and error messages then
    // show the full location.
    const QString seedPath = QFileInfo(parser.value(seedOption)).absoluteFilePath();
    QFile seedFile(seedPath);
    if (!seedFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(seedPath, seedFile.errorString()));
    QJsonParseError parseError{};
    const QJsonDocument seedDoc = QJsonDocument::fromJson(seedFile.readAll(), &parseError);
    // A document can parse without error and still be refused here, for example when its top level
    // is an array.
    if (parseError.error != QJsonParseError::NoError || !seedDoc.isObject())
        return fail(QStringLiteral("%1 is not a JSON object: %2").arg(seedPath, parseError.errorString()));
    QString seedError;
    std::optional<Library> library = Library::fromSeed(seedDoc.object(), &seedError);
    if (!library)
        return fail(QStringLiteral("bad seed %1: %2").arg(seedPath, seedError));

    ServerConfig config;
    // Without --media the folder that holds the seed is used: /data/demo/seed.json gives
    // /data/demo.
    config.mediaDir = parser.isSet(mediaOption) ? QFileInfo(parser.value(mediaOption)).absoluteFilePath()
                                                : QFileInfo(seedPath).absolutePath();
    if (!QFileInfo(config.mediaDir).isDir())
        return fail(QStringLiteral("media folder %1 does not exist").arg(config.mediaDir));
    if (parser.isSet(saveToOption))
        config.savePath = QFileInfo(parser.value(saveToOption)).absoluteFilePath();
    if (parser.isSet(requireAuthOption) && parser.isSet(noRequireAuthOption))
        return fail(QStringLiteral("--require-auth and --no-require-auth exclude each other"));
    // Authentication is on unless it is switched off. --require-auth merely states the default,
    // and its one effect is the conflict check above.
    config.requireAuth = !parser.isSet(noRequireAuthOption);
    config.treeSongs = !parser.isSet(treeWithoutSongsOption);
    config.verbose = parser.isSet(verboseOption);
    bool ok = false;
    // toInt sets ok to false for text such as "many" or a number too big for int. Zero and
    // negative numbers do convert, hence the separate range test.
    config.searchLimit = parser.value(searchLimitOption).toInt(&ok);
    if (!ok || config.searchLimit <= 0)
        return fail(QStringLiteral("--search-limit needs a positive number"));
    // The names are compared exactly, so "Gzip" is refused.
    const QString mode = parser.value(downloadModeOption);
    if (mode == QLatin1String("length"))
        config.downloadMode = Transfer::Length;
    else if (mode == QLatin1String("chunked"))
        config.downloadMode = Transfer::Chunked;
    else if (mode == QLatin1String("gzip"))
        config.downloadMode = Transfer::Gzip;
    else
        return fail(QStringLiteral("--download-mode must be length, chunked or gzip"));

    if (parser.isSet(syntheticOption)) {
        const QStringList parts = parser.value(syntheticOption).split(QLatin1Char(','));
        SyntheticShape shape;
        // These stay false when the value does not have exactly three parts, so "1000,20" fails
        // the same test as "1000,x,5". "1000,20,5" sets all three and gives 1000 songs, 20
        // playlists and 5 folders.
        bool a = false, b = false, c = false;
        if (parts.size() == 3) {
            shape.songs = parts[0].toInt(&a);
            shape.playlists = parts[1].toInt(&b);
            shape.folders = parts[2].toInt(&c);
        }
        // Songs and folders may be zero, but at least one playlist is needed. The upper limits are
        // themselves still accepted.
        if (!a || !b || !c || shape.songs < 0 || shape.playlists <= 0 || shape.folders < 0 ||
            shape.songs > 10'000'000 || shape.playlists > 1'000'000 || shape.folders > 1'000'000)
            return fail(QStringLiteral("--synthetic needs SONGS,PLAYLISTS,FOLDERS (PLAYLISTS at least 1)"));
        shape.audioPath = parser.value(syntheticAudioOption);
        if (shape.audioPath.isEmpty())
            return fail(QStringLiteral("--synthetic needs --synthetic-audio"));
        // Resolved against the media folder, so this block has to come after config.mediaDir is
        // set.
        if (!QFileInfo(QDir(config.mediaDir).filePath(shape.audioPath)).isFile())
            return fail(QStringLiteral("synthetic audio %1 is not in the media folder").arg(shape.audioPath));
        library->makeSynthetic(shape);
    }

    if (parser.isSet(passwordStdinOption)) {
        // Looked up before standard input is read, so an unknown name fails at once instead of
        // waiting for a password. The pointer refers into the library and must not be kept past
        // this block.
        const User *user = library->userByName(parser.value(passwordStdinOption));
        if (!user)
            return fail(QStringLiteral("no user named %1").arg(parser.value(passwordStdinOption)));
        const QString password = readStdinLine();
        if (password.isEmpty())
            return fail(QStringLiteral("empty password on standard input"));
        library->setPassword(user->id, password);
    }

    // toUInt refuses negative text, and the upper bound keeps the later cast to quint16 exact.
    // Without it 65536 would wrap to 0 and silently ask for a free port.
    const uint portValue = parser.value(portOption).toUInt(&ok);
    if (!ok || portValue > 65535)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"));

    // The library is handed over by move, so every change made from the command line has to happen
    // above, and `library` must not be read below.
    auto *api = new ReferenceApi(std::move(*library), config, &app);
    // The handler captures the bare pointer, so the API object has to outlive the server. The
    // server is declared after app and is therefore destroyed before it.
    HttpServer server(
        [api](const HttpRequest &request, Responder respond) { api->handle(request, respond); });
    if (!server.listen(QHostAddress::LocalHost, static_cast<quint16>(portValue)))
        return fail(
            QStringLiteral("cannot listen on 127.0.0.1:%1: %2").arg(portValue).arg(server.errorString()));

    // The first line tells a parent process which port was picked.
    std::printf("Listening on http://127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
    // Standard output is usually fully buffered when it is a pipe. Without the flush a waiting
    // parent would not see the port, because the event loop below keeps the process running.
    std::fflush(stdout);
    return QCoreApplication::exec();
}
