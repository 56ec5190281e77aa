#include "app/model/model_readers.h"

#include "platform/http/http_client.h"

#include <QJsonArray>
#include <QStringDecoder>

#include <simdjson.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>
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

// String values' texts. Without an escape that is the bytes between the quotes, taken where they
// stand instead of copied out; the document's UTF-8 and control characters were checked when it was
// indexed. Escaped texts are unescaped by the parser into a buffer of this read, where they stay as
// long as it (the shared texts keep pointing at them).
class StringValues {
public:
    StringValues(od::parser &parser, std::size_t jsonSize)
        : _parser(parser)
        , _jsonSize(jsonSize) {}

    std::string_view operator()(od::value &value) {
        const od::raw_json_string raw = take(value.get_raw_json_string());
        const char *const start = raw.raw();
        // Eight bytes at a time to the first quote or backslash. Reading past the closing quote stays
        // inside the answer and its padding.
        constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
        for (const char *p = start;; p += 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            const std::uint64_t quotes = word ^ (ones * '"'), backslashes = word ^ (ones * '\\');
            // The lowest flagged byte is exact; flags above it may not be.
            const std::uint64_t hits =
                ((quotes - ones) & ~quotes & highs) | ((backslashes - ones) & ~backslashes & highs);
            if (hits != 0) {
                const char *const at = p + std::countr_zero(hits) / 8;
                if (*at != '"')
                    return unescape(raw);
                return {start, std::size_t(at - start)};
            }
        }
    }

private:
    std::string_view unescape(od::raw_json_string raw) {
        // All texts unescaped together are no longer than the answer; the parser may write up to a
        // block of SIMD width past the last.
        if (!_buffer) {
            _buffer.reset(new std::uint8_t[_jsonSize + 2 * simdjson::SIMDJSON_PADDING]);
            _next = _buffer.get();
        }
        return take(_parser.unescape(raw, _next));
    }

    od::parser &_parser;
    std::size_t _jsonSize;
    std::unique_ptr<std::uint8_t[]> _buffer;
    std::uint8_t *_next = nullptr;
};

bool isAscii(std::string_view s) {
    const char *p = s.data();
    const char *const end = p + s.size();
    std::uint64_t high = 0;
    for (; end - p >= 8; p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; p < end; ++p)
        high |= std::uint8_t(*p);
    return (high & 0x8080808080808080ULL) == 0;
}

QString toQString(std::string_view s) {
    // Widening is all ASCII needs; the UTF-8 decoder is only for the rest.
    if (isAscii(s))
        return QString::fromLatin1(s.data(), qsizetype(s.size()));
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A value nobody reads, checked as Qt's parser would check it.
void checkIgnored(od::value &value, std::size_t &depth, StringValues &text) {
    switch (take(value.type())) {
    case od::json_type::object: {
        const Nest nest(depth);
        for (auto result : take(value.get_object())) {
            od::field field = take(std::move(result));
            plainKey(field);
            checkIgnored(field.value(), depth, text);
        }
        break;
    }
    case od::json_type::array: {
        const Nest nest(depth);
        for (auto result : take(value.get_array())) {
            od::value element = take(std::move(result));
            checkIgnored(element, depth, text);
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

// The parser reads up to SIMDJSON_PADDING bytes past the answer's end; what they hold does not
// matter. When those bytes lie on the page of the answer's last byte they can be read where they
// stand, which is nearly always. Otherwise the answer is copied with a zeroed tail; a large copy gets
// pages of its own, so that it goes back to the system as soon as it is dropped instead of staying in
// (and breaking up) the heap. Under AddressSanitizer, which rightly flags such reads, it is always
// copied.
class PaddedInput {
public:
    explicit PaddedInput(QByteArrayView json)
        : _size(std::size_t(json.size()))
        , _capacity(_size + simdjson::SIMDJSON_PADDING) {
        if (!copyNeeded(json.data(), _size)) {
            _data = const_cast<char *>(json.data());
            return;
        }
        if (_capacity >= ownPagesFrom) {
            // Populated at once: one call instead of a page fault for every 4 KiB.
            void *pages = mmap(nullptr, _capacity, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (pages == MAP_FAILED)
                throw std::bad_alloc();
            _data = static_cast<char *>(pages);
            _owned = Owned::Pages;
        } else {
            _data = new char[_capacity]();
            _owned = Owned::Heap;
        }
        std::memcpy(_data, json.data(), _size);
    }
    ~PaddedInput() {
        if (_owned == Owned::Pages)
            munmap(_data, _capacity);
        else if (_owned == Owned::Heap)
            delete[] _data;
    }
    PaddedInput(const PaddedInput &) = delete;
    PaddedInput &operator=(const PaddedInput &) = delete;

    [[nodiscard]] std::size_t size() const { return _size; }

    // The parser only reads through this view.
    [[nodiscard]] simdjson::padded_string_view view() const {
        return simdjson::padded_string_view(_data, _size, _capacity);
    }

private:
    enum class Owned { No, Heap, Pages };

    static bool copyNeeded(const char *data, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
        return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return true;
#endif
#endif
        static const std::size_t pageSize = std::size_t(sysconf(_SC_PAGESIZE));
        const auto last = reinterpret_cast<std::uintptr_t>(data + size - 1);
        return size == 0 || last % pageSize >= pageSize - simdjson::SIMDJSON_PADDING;
    }

    static constexpr std::size_t ownPagesFrom = 256 * 1024;
    std::size_t _size;
    std::size_t _capacity;
    char *_data = nullptr;
    Owned _owned = Owned::No;
};

// The texts each song, playlist and folder has of its own (ids, titles, names) are carved out of
// shared blocks of about 4 KiB instead of getting an allocation each: a large tree has hundreds of
// thousands. A block is freed with the last text that uses it, so a song kept after its tree is gone
// keeps one block alive, no more.
class TextBlocks {
public:
    QString make(std::string_view s) {
        if (s.empty() || s.size() > maxCarved)
            return toQString(s);
        // UTF-16 takes at most one unit per byte of UTF-8; Qt expects a terminator after the text.
        if (_end - _next < std::ptrdiff_t(s.size()) + 1)
            newBlock();
        char16_t *const start = _next;
        char16_t *end = start;
        if (isAscii(s)) {
            for (const char c : s)
                *end++ = char16_t(std::uint8_t(c));
        } else {
            // Stateless, it reads each text as QString::fromUtf8 does (a leading BOM dropped).
            end = reinterpret_cast<char16_t *>(_utf8.appendToBuffer(reinterpret_cast<QChar *>(start), s));
        }
        *end = u'\0';
        _next = end + 1;
        // As in anotherHolder: only this thread knows the block yet.
        _header->ref_.storeRelaxed(_header->ref_.loadRelaxed() + 1);
        return QString(QString::DataPointer(_header, start, end - start));
    }

private:
    static constexpr std::size_t maxCarved = 256;
    // With Qt's header and the allocator's, a block takes 4 KiB.
    static constexpr qsizetype blockUnits = 2032;

    void newBlock() {
        _block = QString(blockUnits, Qt::Uninitialized); // lets the previous block go with its texts
        _next = reinterpret_cast<char16_t *>(_block.data());
        _end = _next + blockUnits;
        _header = _block.data_ptr().d_ptr();
    }

    QString _block;
    QTypedArrayData<char16_t> *_header = nullptr;
    char16_t *_next = nullptr;
    char16_t *_end = nullptr;
    QStringDecoder _utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

// A copy of a text this read made itself. Until the read returns, only this thread knows such a
// text, so its count of holders goes up without an atomic operation (thousands of songs share one).
QString anotherHolder(const QString &text) {
    auto &data = const_cast<QString::DataPointer &>(text.data_ptr());
    QTypedArrayData<char16_t> *const header = data.d_ptr();
    if (header == nullptr)
        return text;
    header->ref_.storeRelaxed(header->ref_.loadRelaxed() + 1);
    return QString(QString::DataPointer(header, data.data(), data.size));
}

// The texts shared within one answer, by their bytes. The keys point into the answer (or its copy)
// or the buffer of unescaped texts, which outlive the table.
class Interned {
public:
    void reserve(std::size_t count) {
        _entries.reserve(count);
        rehash(tableSizeFor(count));
    }

    const QString &intern(std::string_view s) {
        if (2 * (_entries.size() + 1) > _table.size())
            rehash(tableSizeFor(_entries.size() + 1) * 2);
        const std::uint32_t h = hash(s);
        for (std::size_t i = h & _mask;; i = (i + 1) & _mask) {
            const std::uint32_t slot = _table[i];
            if (slot == 0) {
                _entries.push_back({s, h, toQString(s)});
                _table[i] = std::uint32_t(_entries.size());
                return _entries.back().value;
            }
            const Entry &e = _entries[slot - 1];
            if (e.hash == h && e.key.size() == s.size() && std::memcmp(e.key.data(), s.data(), s.size()) == 0)
                return e.value;
        }
    }

private:
    struct Entry {
        std::string_view key;
        std::uint32_t hash;
        QString value;
    };

    // FNV-1a: the texts are short, and any spread of them does.
    static std::uint32_t hash(std::string_view s) {
        std::uint64_t h = 0xcbf29ce484222325ULL;
        for (const char c : s)
            h = (h ^ std::uint8_t(c)) * 0x100000001b3ULL;
        return std::uint32_t(h ^ (h >> 32));
    }

    static std::size_t tableSizeFor(std::size_t count) {
        std::size_t size = 64;
        while (size < count * 2)
            size *= 2;
        return size;
    }

    // The table holds entry numbers (0 for none), so probing stays within a few cache lines.
    void rehash(std::size_t size) {
        _table.assign(size, 0);
        _mask = size - 1;
        for (std::size_t n = 0; n < _entries.size(); ++n) {
            std::size_t i = _entries[n].hash & _mask;
            while (_table[i] != 0)
                i = (i + 1) & _mask;
            _table[i] = std::uint32_t(n + 1);
        }
    }

    std::vector<std::uint32_t> _table;
    std::vector<Entry> _entries;
    std::size_t _mask = 0;
};

class Reader {
public:
    explicit Reader(QByteArrayView json)
        : _padded(json) {
        if (_parser.capacity() < std::size_t(json.size()) || _parser.max_depth() != qtNestingLimit)
            if (_parser.allocate(std::size_t(json.size()), qtNestingLimit) != simdjson::SUCCESS)
                throw NotAccepted{};
        _doc = take(_parser.iterate(_padded.view()));
        // About one shared text per kilobyte of a large tree; the table grows past that.
        _strings.reserve(std::size_t(json.size()) / 1024 + 32);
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
                f.id = own(value);
                hasId = true;
            } else if (isKey(key, "Name")) {
                f.name = own(value);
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
                checkIgnored(value, _depth, _text);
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
                p.id = own(value);
                hasId = true;
            } else if (isKey(key, "Name")) {
                p.name = own(value);
                hasName = true;
            } else if (isKey(key, "PlaylistFolderID")) {
                if (isNull(value))
                    p.playlistFolderId.reset();
                else
                    p.playlistFolderId = shared(_text(value), _lastFolderId);
            } else if (isKey(key, "Songs")) {
                p.songs = list(value, _songs, [this](od::object o, Song &s) { song(o, s); });
            } else {
                plainKey(field);
                checkIgnored(value, _depth, _text);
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
                s.id = own(value);
                hasId = true;
            } else if (isKey(key, "Title")) {
                s.title = own(value);
                hasTitle = true;
            } else if (isKey(key, "Album")) {
                album(take(value.get_object()), s);
                hasAlbum = true;
            } else if (isKey(key, "SongFiles")) {
                s.songFiles = list(value, _files, [this](od::object o, RemoteFile &f) { file(o, f); });
            } else {
                plainKey(field);
                checkIgnored(value, _depth, _text);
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
                s.albumId = shared(_text(value), _lastAlbumId);
                hasId = true;
            } else if (isKey(key, "Title")) {
                s.album = shared(_text(value), _lastAlbum);
                hasTitle = true;
            } else if (isKey(key, "Artist")) {
                artist(take(value.get_object()), s);
                hasArtist = true;
            } else {
                plainKey(field);
                checkIgnored(value, _depth, _text);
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
                s.artist = shared(_text(value), _lastArtist);
                hasName = true;
            } else {
                plainKey(field);
                checkIgnored(value, _depth, _text);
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
                f.id = own(value);
                hasId = true;
            } else if (isKey(key, "Format")) {
                f.format = shared(_text(value), _lastFormat);
                hasFormat = true;
            } else {
                plainKey(field);
                checkIgnored(value, _depth, _text);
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
        QList<T> out(std::make_move_iterator(scratch.begin() + std::ptrdiff_t(mark)),
                     std::make_move_iterator(scratch.end()));
        scratch.resize(mark);
        return out;
    }

    template <typename T> static QList<T> toList(std::vector<T> &scratch) {
        QList<T> out(std::make_move_iterator(scratch.begin()), std::make_move_iterator(scratch.end()));
        scratch.clear();
        return out;
    }

    QString own(od::value &value) { return _texts.make(_text(value)); }

    // Album, artist, format and folder texts repeat across thousands of songs: one copy each, shared.
    // Runs of songs from one album make the last text of each kind the likeliest match.
    QString shared(std::string_view s, LastShared &last) {
        if (!last.valid || last.key.size() != s.size() ||
            std::memcmp(last.key.data(), s.data(), s.size()) != 0) {
            last.key = s;
            last.value = _strings.intern(s);
            last.valid = true;
        }
        return anotherHolder(last.value);
    }

public:
    // After an answer larger than this the parser is not kept: its index of the answer takes about
    // four fifths of the answer's size in resident memory (some 90 MiB for a 500,000-song tree),
    // which would stay until the thread ends.
    static constexpr std::size_t keepParserUpTo = 16 * 1024 * 1024;

    // Frees the parser's buffers when they were grown for an answer larger than keepParserUpTo.
    static void releaseLargeParser() {
        if (_parser.capacity() > keepParserUpTo)
            _parser = od::parser{simdjson::SIMDJSON_MAXSIZE_BYTES};
    }

private:
    PaddedInput _padded;
    // One parser per reader thread, kept between reads of answers of up to keepParserUpTo bytes:
    // allocating and first touching its index costs about a tenth of the read. It goes with the
    // thread, which the pool ends after 30 s without work.
    static inline thread_local od::parser _parser{simdjson::SIMDJSON_MAXSIZE_BYTES};
    od::document _doc;
    StringValues _text{_parser, _padded.size()};
    Interned _strings;
    TextBlocks _texts;
    std::size_t _depth = 0;
    LastShared _lastAlbumId, _lastAlbum, _lastArtist, _lastFormat, _lastFolderId;
    std::vector<Playlist> _playlists;
    std::vector<Song> _songs;
    std::vector<RemoteFile> _files;
};

template <typename T, typename Body> std::optional<T> readFast(QByteArrayView json, Body body) {
    if (json.isEmpty())
        return std::nullopt;
    std::optional<T> value;
    try {
        Reader reader(json);
        T read = body(reader);
        if (reader.atEnd())
            value = std::move(read);
    } catch (const NotAccepted &) {
    } catch (const simdjson::simdjson_error &) {
    }
    Reader::releaseLargeParser();
    return value;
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
