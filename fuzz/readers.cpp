#include "readers.h"

#include "app/model/model_readers.h"
#include "app/service/api/auth/auth_api.h"
#include "app/service/api/status/server_status_cubit.h"
#include "app/util/errors.h"
#include "http_server.h"
#include "platform/discord/discord_rpc.h"
#include "platform/http/http_client.h"
#include "platform/preferences/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace orvelle::fuzz {

namespace {

// A reader broke a promise it makes to its callers: a finding, like a crash.
void require(bool holds, const char *what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
        std::abort();
    }
}

// The bytes as a 200 answer's body, decoded as the client decodes every answer; the faults the
// program turns into a message (a wrong shape, a body that is not JSON) end the read quietly.
template <typename Read> void readAnswer(const QByteArray &bytes, Read read) {
    platform::HttpResponse response;
    response.status = 200;
    response.body = bytes;
    try {
        read(response.json());
    } catch (const ParseException &) {
    } catch (const platform::HttpException &) {
    }
}

// The large answers have two readers: a single pass that gives a value or leaves the answer to
// the Qt reader, which gives the value or the error. What the single pass reads, the Qt reader
// must read the same; the reader the program calls must end like the Qt reader.
template <typename T>
Result<T> bothAgree(const QByteArray &bytes, std::optional<T> (*fast)(QByteArrayView),
                    Result<T> (*qt)(QByteArrayView), Result<T> (*program)(QByteArrayView)) {
    const std::optional<T> quick = fast(bytes);
    const Result<T> slow = qt(bytes);
    if (quick)
        require(slow.isOk() && slow.value() == *quick, "the single pass reads what the Qt reader reads");
    Result<T> read = program(bytes);
    require(read.isOk() == slow.isOk(), "the program's reader ends like the Qt reader");
    if (read.isOk())
        require(read.value() == slow.value(), "the program's reader reads what the Qt reader reads");
    return read;
}

int depth(const PlaylistFolder &folder) {
    int deepest = 0;
    for (const PlaylistFolder &child : folder.folders)
        deepest = std::max(deepest, depth(child) + 1);
    return deepest;
}

// How many bytes the stream readers are handed at a time, taken from the input's first byte so
// that the fuzzer also explores frames and requests split across reads.
qsizetype chunkSize(const QByteArray &bytes) {
    return bytes.isEmpty() ? 1 : qsizetype(static_cast<unsigned char>(bytes.front()) % 64) + 1;
}

} // namespace

void readLibraryTree(const QByteArray &bytes) {
    const Result<PlaylistFolder> tree =
        bothAgree(bytes, &detail::readLibraryTreeFast, &detail::readLibraryTreeQt, &orvelle::readLibraryTree);
    if (tree.isOk())
        require(depth(tree.value()) <= PlaylistFolder::maxDepth, "the tree is no deeper than its limit");
}

void readPlaylist(const QByteArray &bytes) {
    (void)bothAgree(bytes, &detail::readPlaylistContentsFast, &detail::readPlaylistContentsQt,
                    &orvelle::readPlaylistContents);
}

void readSearchResults(const QByteArray &bytes) {
    (void)bothAgree(bytes, &detail::readSearchResultsFast, &detail::readSearchResultsQt,
                    &orvelle::readSearchResults);
}

void readLoginAnswer(const QByteArray &bytes) {
    readAnswer(bytes, [](const QJsonValue &json) {
        const Result<LoggedInUser> login = AuthApi::readLogin(json);
        if (!login.isOk())
            return;
        // The token goes into a header: only printable ASCII may pass.
        for (const QChar c : login.value().token)
            require(c.unicode() >= 0x20 && c.unicode() < 0x7f, "the token fits in a header");
    });
}

void readServerInfo(const QByteArray &bytes) {
    readAnswer(bytes, [](const QJsonValue &json) {
        if (json.isObject())
            (void)ServerStatusCubit::readInfo(json.toObject());
    });
}

void readSettingsFile(const QByteArray &bytes) {
    // One folder for the whole run, in memory when the system has one.
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        const QString shm = QStringLiteral("/dev/shm");
        auto dir = QDir(shm).exists()
                       ? std::make_unique<QTemporaryDir>(shm + QStringLiteral("/orvelle-fuzz-XXXXXX"))
                       : std::make_unique<QTemporaryDir>();
        require(dir->isValid(), "a temporary folder for the settings file");
        return dir;
    }();
    const QString path = folder->filePath(QStringLiteral("settings.json"));
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
                "the settings file is written");
    }
    {
        platform::PreferencesStore store(path);
        const QStringList keys = store.keys();
        for (const QString &key : keys)
            require(store.getString(key).has_value() || store.getBool(key).has_value(),
                    "every kept setting is a text or a boolean");
        if (!store.quarantinedPath().isEmpty()) {
            require(keys.isEmpty(), "an unreadable file starts the store empty");
            require(!QFile::exists(path), "an unreadable file is moved aside");
            QFile::remove(store.quarantinedPath());
        }
    }
    QFile::remove(path);
}

void readDiscordFrames(const QByteArray &bytes) {
    using Rpc = platform::DiscordRpc;
    const qsizetype chunk = chunkSize(bytes);
    QByteArray buffer;
    Rpc::Frame frame;
    for (qsizetype at = 1; at < bytes.size();) {
        buffer.append(bytes.mid(at, chunk));
        at += chunk;
        for (;;) {
            const qsizetype before = buffer.size();
            const Rpc::Take taken = Rpc::takeFrame(buffer, frame);
            if (taken == Rpc::Take::oversized)
                return;
            if (taken == Rpc::Take::incomplete) {
                require(buffer.size() == before, "an incomplete frame stays buffered");
                break;
            }
            require(buffer.size() == before - 8 - frame.payload.size(), "a frame leaves the buffer whole");
            if (frame.opcode == quint32(Rpc::Opcode::frame)) {
                QString error;
                (void)Rpc::frameEvent(frame.payload, &error);
            }
        }
    }
}

void readRequests(const QByteArray &bytes) {
    using refserver::RequestParse;
    const qsizetype chunk = chunkSize(bytes) * 16;
    QByteArray buffer;
    for (qsizetype at = 1; at < bytes.size();) {
        buffer.append(bytes.mid(at, chunk));
        at += chunk;
        for (;;) {
            const qsizetype before = buffer.size();
            const RequestParse parse = refserver::takeRequest(buffer);
            if (parse.outcome == RequestParse::Outcome::Fault)
                return; // the connection answers and closes
            if (parse.outcome == RequestParse::Outcome::Incomplete) {
                require(buffer.size() == before, "an incomplete request stays buffered");
                break;
            }
            require(buffer.size() < before, "a request is taken off the buffer");
            require(parse.request.target.startsWith('/'), "a request's target is a path");
            (void)parse.request.queryValue(QStringLiteral("q"));
            (void)parse.request.header("authorization");
        }
    }
}

void quietLogging() {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

} // namespace orvelle::fuzz
