// Reading a large library tree: the model's byte reader against Qt's parse (alone and with the
// fromJson readers, the way the tree was read before) and simdjson's DOM parse of the same bytes.
#include "app/model/model_readers.h"
#include "app/model/playlist_folder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

namespace {

// 50,000 songs in 5,000 playlists in 500 folders (10 songs a playlist, 10 playlists a folder),
// folders nested five to a chain under the root so the reader also walks depth.
const QByteArray &libraryJson() {
    // Built once, on the first call, and shared afterwards. Each benchmark calls this before its
    // timing loop, so building the text is never timed and all of them read the same bytes.
    static const QByteArray bytes = [] {
        constexpr int folders = 500, playlistsPerFolder = 10, songsPerPlaylist = 10;
        QJsonArray chains;
        QJsonObject chain;
        int songNo = 0;
        // Counts down so that the deepest folder of a chain is built first and each later one
        // wraps it. Folder 499 starts a chain, 498 takes it in, and so on to 495, which is then
        // the outermost of five.
        for (int f = folders - 1; f >= 0; --f) {
            QJsonArray playlists;
            for (int p = 0; p < playlistsPerFolder; ++p) {
                QJsonArray songs;
                for (int s = 0; s < songsPerPlaylist; ++s, ++songNo) {
                    // Integer division groups the songs: 12 to an album and 60 to an artist, so an
                    // artist has five albums and no album is split between two. Song 130 is on
                    // album 10 by artist 2.
                    const QString album = QStringLiteral("album-%1").arg(songNo / 12);
                    songs.append(QJsonObject{
                        {"ID", QStringLiteral("song-%1").arg(songNo)},
                        {"Title", QStringLiteral("Song number %1").arg(songNo)},
                        {"Album",
                         QJsonObject{{"ID", album},
                                     {"Title", QStringLiteral("Album %1").arg(songNo / 12)},
                                     {"Artist",
                                      QJsonObject{{"Name", QStringLiteral("Artist %1").arg(songNo / 60)}}}}},
                        {"SongFiles", QJsonArray{QJsonObject{{"ID", QStringLiteral("file-%1").arg(songNo)},
                                                             {"Format", "flac"}}}}});
                }
                playlists.append(QJsonObject{{"ID", QStringLiteral("pl-%1-%2").arg(f).arg(p)},
                                             {"Name", QStringLiteral("Playlist %1.%2").arg(f).arg(p)},
                                             {"PlaylistFolderID", QStringLiteral("folder-%1").arg(f)},
                                             {"Songs", songs}});
            }
            QJsonObject folder{{"ID", QStringLiteral("folder-%1").arg(f)},
                               {"Name", QStringLiteral("Folder %1").arg(f)},
                               {"Playlists", playlists}};
            // An index with remainder 4 starts a new chain: at 494 the finished chain headed by
            // 495 goes to the root's list. At 499 there is no chain yet, so neither branch runs.
            if (f % 5 != 4 && !chain.isEmpty())
                folder.insert(QStringLiteral("Folders"), QJsonArray{chain});
            else if (!chain.isEmpty())
                chains.append(chain);
            chain = folder;
        }
        // The loop stores a chain only when the next one begins, so the last one, headed by folder
        // 0, is added here. That makes 100 chains.
        chains.append(chain);
        const QJsonObject root{
            {"ID", "root"}, {"Name", "Library"}, {"Folders", chains}, {"Playlists", QJsonArray()}};
        return QJsonDocument(root).toJson(QJsonDocument::Compact);
    }();
    return bytes;
}

void BM_QJsonDocumentOnly(benchmark::State &state) {
    const QByteArray &bytes = libraryJson();
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(bytes);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Walks the whole tree, folders within folders included. The callers compare the result with
// 50,000, so a reader that skips part of the tree cannot pass for a fast one.
std::size_t countSongs(const orvelle::PlaylistFolder &f) {
    std::size_t songs = 0;
    for (const auto &p : f.playlists)
        songs += std::size_t(p.songs.size());
    for (const auto &c : f.folders)
        songs += countSongs(c);
    return songs;
}

// The client frees a replaced tree on an idle thread and then trims the heap; neither is part of
// reading the new one.
void dropTree(orvelle::PlaylistFolder folder) {
    { const orvelle::PlaylistFolder gone = std::move(folder); }
    // Comes after the inner block, at whose end the moved tree is destroyed; trimming earlier
    // would find its memory still in use.
    malloc_trim(0);
}

void BM_ReadIntoModelQt(benchmark::State &state) {
    const QByteArray &bytes = libraryJson();
    std::size_t songs = 0;
    for (auto _ : state) {
        // The temporary document is destroyed at the end of this statement, so freeing it is timed
        // together with the parse and the model's readers.
        auto folder = orvelle::PlaylistFolder::fromJson(QJsonDocument::fromJson(bytes).object());
        benchmark::DoNotOptimize(folder);
        // Counting and freeing happen with the clock stopped, so the figure covers reading alone.
        state.PauseTiming();
        songs = countSongs(folder);
        dropTree(std::move(folder));
        state.ResumeTiming();
    }
    if (songs != 50000)
        state.SkipWithError("the model does not hold 50,000 songs");
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// What the client does now: readLibraryTree from the answer's bytes.
void BM_ReadIntoModel(benchmark::State &state) {
    const QByteArray &bytes = libraryJson();
    // Tried once before the loop, outside the timing. If the fast reader returns nothing for this
    // text, the benchmark is marked as failed and no time is reported under its name.
    if (!orvelle::detail::readLibraryTreeFast(bytes)) {
        state.SkipWithError("the single pass declined the tree; this would time the Qt reader");
        return;
    }
    std::size_t songs = 0;
    for (auto _ : state) {
        auto folder = orvelle::readLibraryTree(bytes);
        benchmark::DoNotOptimize(folder);
        state.PauseTiming();
        // An answer that could not be read counts as 0 songs, which trips the check after the
        // loop. value() and takeValue() are called only on a good result.
        songs = folder.isOk() ? countSongs(folder.value()) : 0;
        if (folder.isOk())
            dropTree(folder.takeValue());
        state.ResumeTiming();
    }
    if (songs != 50000)
        state.SkipWithError("the model does not hold 50,000 songs");
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_SimdjsonDom(benchmark::State &state) {
    const QByteArray &bytes = libraryJson();
    // One parser serves all iterations, so its buffers are allocated by the first parse and
    // reused. The element points into the parser's memory and is valid only until the next parse.
    simdjson::dom::parser parser;
    // simdjson reads a little past the end of its input and needs padding there. The padded copy
    // is made once, outside the loop, so copying is not part of the time.
    const simdjson::padded_string padded(bytes.constData(), bytes.size());
    for (auto _ : state) {
        simdjson::dom::element doc;
        // get() returns an error code, where anything but zero is a failure. SkipWithError does
        // not leave the loop by itself, so the break is needed.
        if (parser.parse(padded).get(doc)) {
            state.SkipWithError("simdjson failed");
            break;
        }
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

} // namespace

BENCHMARK(BM_QJsonDocumentOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIntoModelQt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadIntoModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonDom)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
