#include "app/model/model_readers.h"

#include "platform/http/http_client.h"

#include <QJsonArray>

#include <simdjson.h>
#include <sys/mman.h>

#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvelle {

// ---- The Qt reader: decodes the whole answer, then reads it with the fromJson readers. ----

namespace {

PlaylistFolder folderFromValue(const QJsonValue &json) {
    if (!json.isObject())
        throw ParseException(QStringLiteral("PlaylistFolder: the answer is not a JSON object"));
    return PlaylistFolder::fromJson(json.toObject());
}

Playlist playlistFromValue(const QJsonValue &json) {
    if (!json.isObject())
        throw ParseException(QStringLiteral("Playlist: the answer is not a JSON object"));
    return Playlist::fromJson(json.toObject());
}

QList<Song> songsFromValue(const QJsonValue &json) {
    if (!json.isArray())
        throw ParseException(QStringLiteral("the answer is not a JSON array"));
    const QJsonArray array = json.toArray();
    QList<Song> songs;
    songs.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            throw ParseException(QStringLiteral("an element of the answer is not a JSON object"));
        songs.append(Song::fromJson(element.toObject()));
    }
    return songs;
}

template <typename T, typename Read> Result<T> readWithQt(QByteArrayView json, Read read) {
    try {
        // The HTTP client's own decoding, so that bad JSON reads exactly as it always has.
        platform::HttpResponse response;
        response.body = json.toByteArray();
        return Result<T>::ok(read(response.json()));
    } catch (const ParseException &e) {
        return Result<T>::err(e.text());
    } catch (const platform::HttpException &e) {
        return Result<T>::err(e.message());
    }
}

} // namespace

namespace detail {

Result<PlaylistFolder> readLibraryTreeQt(QByteArrayView json) {
    return readWithQt<PlaylistFolder>(json, &folderFromValue);
}

Result<Playlist> readPlaylistContentsQt(QByteArrayView json) {
    return readWithQt<Playlist>(json, &playlistFromValue);
}

Result<QList<Song>> readSearchResultsQt(QByteArrayView json) {
    return readWithQt<QList<Song>>(json, &songsFromValue);
}

} // namespace detail

// ---- The single pass: simdjson's On-Demand iterator straight into the model. ----
//
// It accepts an answer only where the Qt reader would accept it and read the same value: every
// value it does not use is still checked the way Qt's parser checks it, keys are compared as they
// stand (an escaped key is left to the Qt reader), duplicate keys keep the last value as in
// QJsonObject, and the nesting limit is Qt's. Anything else, right or wrong, goes to the Qt reader,
// which also words every error.

namespace {

namespace od = simdjson::ondemand;

struct NotAccepted {};

template <typename T> T take(simdjson::simdjson_result<T> &&result) {
    T value;
    if (std::move(result).get(value) != simdjson::SUCCESS)
        throw NotAccepted{};
    return value;
}

// Qt's parser refuses to go deeper than this many arrays and objects.
constexpr std::size_t qtNestingLimit = 1024;

// One level of arrays or objects: the iterator itself does not count them.
class Nest {
public:
    explicit Nest(std::size_t &depth)
        : _depth(depth) {
        if (++_depth > qtNestingLimit) {
            --_depth;
            throw NotAccepted{};
        }
    }
    ~Nest() { --_depth; }
    Nest(const Nest &) = delete;
    Nest &operator=(const Nest &) = delete;

private:
    std::size_t &_depth;
};

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A number's text exactly as Qt's parser takes it: its own grammar, then QByteArray's conversions.
void checkNumber(std::string_view token) {
    while (!token.empty() && isJsonSpace(token.back()))
        token.remove_suffix(1);
    const char *p = token.data();
    const char *const end = p + token.size();
    bool isInt = true;
    if (p < end && *p == '-')
        ++p;
    if (p < end && *p == '0') {
        ++p;
    } else {
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && *p >= '0' && *p <= '9') {
            isInt = isInt && *p == '0';
            ++p;
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        isInt = false;
        ++p;
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
    }
    if (p != end)
        throw NotAccepted{};
    const QByteArray number = QByteArray::fromRawData(token.data(), qsizetype(token.size()));
    bool ok = false;
    if (isInt)
        (void)number.toLongLong(&ok);
    if (!ok)
        (void)number.toDouble(&ok);
    if (!ok)
        throw NotAccepted{};
}

// The key as it stands in the text.
std::string_view plainKey(od::field &field) {
    const char *const start = field.key().raw();
    const char *p = start;
    while (*p != '"') {
        if (*p == '\\')
            throw NotAccepted{};
        ++p;
    }
    return {start, std::size_t(p - start)};
}

// A known key as it stands in the text; an escaped spelling never matches (plainKey sends it to Qt).
// The comparison may read past a shorter key, which stays inside the answer and its padding.
template <std::size_t N> bool isKey(const char *key, const char (&name)[N]) {
    return std::memcmp(key, name, N - 1) == 0 && key[N - 1] == '"';
}

std::string_view text(od::value &value) {
    return take(value.get_string());
}

QString qtext(od::value &value) {
    const std::string_view s = text(value);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A value nobody reads, checked as Qt's parser would check it.
void checkIgnored(od::value &value, std::size_t &depth) {
    switch (take(value.type())) {
    case od::json_type::object: {
        const Nest nest(depth);
        for (auto result : take(value.get_object())) {
            od::field field = take(std::move(result));
            plainKey(field);
            checkIgnored(field.value(), depth);
        }
        break;
    }
    case od::json_type::array: {
        const Nest nest(depth);
        for (auto result : take(value.get_array())) {
            od::value element = take(std::move(result));
            checkIgnored(element, depth);
        }
        break;
    }
    case od::json_type::string:
        text(value);
        break;
    case od::json_type::number:
        checkNumber(value.raw_json_token());
        break;
    case od::json_type::boolean:
        take(value.get_bool());
        break;
    case od::json_type::null:
        if (!take(value.is_null()))
            throw NotAccepted{};
        break;
    }
}

bool isNull(od::value &value) {
    if (take(value.type()) != od::json_type::null)
        return false;
    if (!take(value.is_null()))
        throw NotAccepted{};
    return true;
}

// The answer copied with the zeroed tail the parser may read past the end. A large copy gets pages
// of its own, so that it goes back to the system as soon as it is dropped instead of staying in
// (and breaking up) the heap.
class PaddedCopy {
public:
    explicit PaddedCopy(QByteArrayView json)
        : _size(std::size_t(json.size()))
        , _capacity(_size + simdjson::SIMDJSON_PADDING) {
        if (_capacity >= ownPagesFrom) {
            // Populated at once: one call instead of a page fault for every 4 KiB.
            void *pages = mmap(nullptr, _capacity, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (pages == MAP_FAILED)
                throw std::bad_alloc();
            _data = static_cast<char *>(pages);
            _mapped = true;
        } else {
            _data = new char[_capacity]();
        }
        std::memcpy(_data, json.data(), _size);
    }
    ~PaddedCopy() {
        if (_mapped)
            munmap(_data, _capacity);
        else
            delete[] _data;
    }
    PaddedCopy(const PaddedCopy &) = delete;
    PaddedCopy &operator=(const PaddedCopy &) = delete;

    [[nodiscard]] simdjson::padded_string_view view() const {
        return simdjson::padded_string_view(_data, _size, _capacity);
    }

private:
    static constexpr std::size_t ownPagesFrom = 256 * 1024;
    std::size_t _size;
    std::size_t _capacity;
    char *_data = nullptr;
    bool _mapped = false;
};

class Reader {
public:
    explicit Reader(QByteArrayView json)
        : _padded(json) {
        if (_parser.allocate(std::size_t(json.size()), qtNestingLimit) != simdjson::SUCCESS)
            throw NotAccepted{};
        _doc = take(_parser.iterate(_padded.view()));
        // About one shared text per kilobyte of a large tree; growing the table costs more.
        _strings.reserve(std::size_t(json.size()) / 1024 + 64);
    }

    od::object topObject() { return take(_doc.get_object()); }
    od::array topArray() { return take(_doc.get_array()); }
    // Nothing but white space after the top value.
    bool atEnd() { return _doc.current_location().error() == simdjson::OUT_OF_BOUNDS; }

    PlaylistFolder folder(od::object object, int depth) {
        if (depth > PlaylistFolder::maxDepth)
            throw NotAccepted{};
        const Nest nest(_depth);
        PlaylistFolder f;
        bool hasId = false, hasName = false;
        for (auto result : object) {
            od::field field = take(std::move(result));
            const char *const key = field.key().raw();
            od::value &value = field.value();
            if (isKey(key, "ID")) {
                f.id = qtext(value);
                hasId = true;
            } else if (isKey(key, "Name")) {
                f.name = qtext(value);
                hasName = true;
            } else if (isKey(key, "Folders")) {
                // Folders nest, so each level keeps its own list.
                f.folders.clear();
                if (!isNull(value)) {
                    const Nest inArray(_depth);
                    for (auto element : take(value.get_array())) {
                        od::value v = take(std::move(element));
                        f.folders.append(folder(take(v.get_object()), depth + 1));
                    }
                    f.folders.squeeze();
                }
            } else if (isKey(key, "Playlists")) {
                f.playlists = list(value, _playlists, [this](od::object o, Playlist &p) { playlist(o, p); });
            } else {
                plainKey(field);
                checkIgnored(value, _depth);
            }
        }
        if (!hasId || !hasName)
            throw NotAccepted{};
        return f;
    }

    void playlist(od::object object, Playlist &p) {
        const Nest nest(_depth);
        bool hasId = false, hasName = false;
        for (auto result : object) {
            od::field field = take(std::move(result));
            const char *const key = field.key().raw();
            od::value &value = field.value();
            if (isKey(key, "ID")) {
                p.id = qtext(value);
                hasId = true;
            } else if (isKey(key, "Name")) {
                p.name = qtext(value);
                hasName = true;
            } else if (isKey(key, "PlaylistFolderID")) {
                if (isNull(value))
                    p.playlistFolderId.reset();
                else
                    p.playlistFolderId = shared(text(value), _lastFolderId);
            } else if (isKey(key, "Songs")) {
                p.songs = list(value, _songs, [this](od::object o, Song &s) { song(o, s); });
            } else {
                plainKey(field);
                checkIgnored(value, _depth);
            }
        }
        if (!hasId || !hasName)
            throw NotAccepted{};
    }

    QList<Song> songs(od::array array) {
        const Nest nest(_depth);
        std::vector<Song> &scratch = _songs;
        scratch.clear();
        for (auto element : array) {
            od::value v = take(std::move(element));
            song(take(v.get_object()), scratch.emplace_back());
        }
        return toList(scratch);
    }

private:
    struct LastShared {
        std::string_view key;
        QString value;
        bool valid = false;
    };

    void song(od::object object, Song &s) {
        const Nest nest(_depth);
        bool hasId = false, hasTitle = false, hasAlbum = false;
        for (auto result : object) {
            od::field field = take(std::move(result));
            const char *const key = field.key().raw();
            od::value &value = field.value();
            if (isKey(key, "ID")) {
                s.id = qtext(value);
                hasId = true;
            } else if (isKey(key, "Title")) {
                s.title = qtext(value);
                hasTitle = true;
            } else if (isKey(key, "Album")) {
                album(take(value.get_object()), s);
                hasAlbum = true;
            } else if (isKey(key, "SongFiles")) {
                s.songFiles = list(value, _files, [this](od::object o, RemoteFile &f) { file(o, f); });
            } else {
                plainKey(field);
                checkIgnored(value, _depth);
            }
        }
        if (!hasId || !hasTitle || !hasAlbum)
            throw NotAccepted{};
    }

    void album(od::object object, Song &s) {
        const Nest nest(_depth);
        bool hasId = false, hasTitle = false, hasArtist = false;
        for (auto result : object) {
            od::field field = take(std::move(result));
            const char *const key = field.key().raw();
            od::value &value = field.value();
            if (isKey(key, "ID")) {
                s.albumId = shared(text(value), _lastAlbumId);
                hasId = true;
            } else if (isKey(key, "Title")) {
                s.album = shared(text(value), _lastAlbum);
                hasTitle = true;
            } else if (isKey(key, "Artist")) {
                artist(take(value.get_object()), s);
                hasArtist = true;
            } else {
                plainKey(field);
                checkIgnored(value, _depth);
            }
        }
        if (!hasId || !hasTitle || !hasArtist)
            throw NotAccepted{};
    }

    void artist(od::object object, Song &s) {
        const Nest nest(_depth);
        bool hasName = false;
        for (auto result : object) {
            od::field field = take(std::move(result));
            const char *const key = field.key().raw();
            od::value &value = field.value();
            if (isKey(key, "Name")) {
                s.artist = shared(text(value), _lastArtist);
                hasName = true;
            } else {
                plainKey(field);
                checkIgnored(value, _depth);
            }
        }
        if (!hasName)
            throw NotAccepted{};
    }

    void file(od::object object, RemoteFile &f) {
        const Nest nest(_depth);
        bool hasId = false, hasFormat = false;
        for (auto result : object) {
            od::field field = take(std::move(result));
            const char *const key = field.key().raw();
            od::value &value = field.value();
            if (isKey(key, "ID")) {
                f.id = qtext(value);
                hasId = true;
            } else if (isKey(key, "Format")) {
                f.format = shared(text(value), _lastFormat);
                hasFormat = true;
            } else {
                plainKey(field);
                checkIgnored(value, _depth);
            }
        }
        if (!hasId || !hasFormat)
            throw NotAccepted{};
    }

    // Missing or null gives an empty list, otherwise an array of objects. The elements are read in
    // place into a scratch vector first, so that the list is allocated once, at its final size.
    template <typename T, typename ReadOne>
    QList<T> list(od::value &value, std::vector<T> &scratch, ReadOne readOne) {
        if (isNull(value))
            return {};
        const Nest nest(_depth);
        const std::size_t mark = scratch.size();
        for (auto element : take(value.get_array())) {
            od::value v = take(std::move(element));
            readOne(take(v.get_object()), scratch.emplace_back());
        }
        QList<T> out;
        out.reserve(qsizetype(scratch.size() - mark));
        for (std::size_t i = mark; i < scratch.size(); ++i)
            out.append(std::move(scratch[i]));
        scratch.resize(mark);
        return out;
    }

    template <typename T> static QList<T> toList(std::vector<T> &scratch) {
        QList<T> out;
        out.reserve(qsizetype(scratch.size()));
        for (T &element : scratch)
            out.append(std::move(element));
        scratch.clear();
        return out;
    }

    // Album, artist, format and folder texts repeat across thousands of songs: one copy each, shared.
    // The keys point into the parser's string buffer, which lives as long as the reader.
    QString shared(std::string_view s, LastShared &last) {
        if (last.valid && last.key == s)
            return last.value;
        auto [it, inserted] = _strings.try_emplace(s);
        if (inserted)
            it->second = QString::fromUtf8(s.data(), qsizetype(s.size()));
        last.key = s;
        last.value = it->second;
        last.valid = true;
        return it->second;
    }

    PaddedCopy _padded;
    od::parser _parser;
    od::document _doc;
    std::unordered_map<std::string_view, QString> _strings;
    std::size_t _depth = 0;
    LastShared _lastAlbumId, _lastAlbum, _lastArtist, _lastFormat, _lastFolderId;
    std::vector<Playlist> _playlists;
    std::vector<Song> _songs;
    std::vector<RemoteFile> _files;
};

template <typename T, typename Body> std::optional<T> readFast(QByteArrayView json, Body body) {
    if (json.isEmpty())
        return std::nullopt;
    try {
        Reader reader(json);
        T value = body(reader);
        if (!reader.atEnd())
            return std::nullopt;
        return value;
    } catch (const NotAccepted &) {
        return std::nullopt;
    } catch (const simdjson::simdjson_error &) {
        return std::nullopt;
    }
}

} // namespace

namespace detail {

std::optional<PlaylistFolder> readLibraryTreeFast(QByteArrayView json) {
    return readFast<PlaylistFolder>(json, [](Reader &r) { return r.folder(r.topObject(), 0); });
}

std::optional<Playlist> readPlaylistContentsFast(QByteArrayView json) {
    return readFast<Playlist>(json, [](Reader &r) {
        Playlist p;
        r.playlist(r.topObject(), p);
        return p;
    });
}

std::optional<QList<Song>> readSearchResultsFast(QByteArrayView json) {
    return readFast<QList<Song>>(json, [](Reader &r) { return r.songs(r.topArray()); });
}

} // namespace detail

Result<PlaylistFolder> readLibraryTree(QByteArrayView json) {
    if (auto fast = detail::readLibraryTreeFast(json))
        return Result<PlaylistFolder>::ok(std::move(*fast));
    return detail::readLibraryTreeQt(json);
}

Result<Playlist> readPlaylistContents(QByteArrayView json) {
    if (auto fast = detail::readPlaylistContentsFast(json))
        return Result<Playlist>::ok(std::move(*fast));
    return detail::readPlaylistContentsQt(json);
}

Result<QList<Song>> readSearchResults(QByteArrayView json) {
    if (auto fast = detail::readSearchResultsFast(json))
        return Result<QList<Song>>::ok(std::move(*fast));
    return detail::readSearchResultsQt(json);
}

} // namespace orvelle
