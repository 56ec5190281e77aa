#include "platform/audio/audio_engine.h"

#include "platform/audio/audio_decoder.h"
#include "platform/audio/pulse_output.h"
#include "platform/audio/seqlock.h"
#include "platform/audio/spsc_ring.h"
#include "platform/logging.h"

#include <QByteArray>
#include <QCoroFuture>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace orvelle::platform {

namespace detail {

namespace {

// About 43 ms at 48 kHz per block, 40 blocks (1.7 s) decoded ahead: more than the server asks
// for at a time, so that each of its requests is answered at once, and 640 KiB a voice.
// A new voice starts after its first few blocks; the rest follow right after.
constexpr int blockFrames = 2048;
constexpr int blocksPerVoice = 40;
constexpr int blocksBeforeStart = 3;
constexpr std::size_t maxMixedVoices = 64;
static_assert(blocksPerVoice <= 64, "the block rings hold 64");
// Steps of a volume fade sent to the server.
constexpr auto fadeStep = std::chrono::milliseconds(25);

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct SourceData {
    std::uint64_t id = 0;
    QString path;
    std::shared_ptr<const QByteArray> bytes;
    std::optional<std::chrono::microseconds> duration;
    std::atomic<bool> disposed{false};
};

struct Block {
    std::array<float, blockFrames * AudioDecoder::channels> samples{};
    int frames = 0;
    std::int64_t start = 0;
    std::uint32_t generation = 0;
    bool end = false;
};

// Where a voice's sound went into the stream, so that the frame heard can be told: its frames up
// to voiceEnd were written up to the stream's frame streamEnd, in one run since the frame `floor`
// (where the last seek, start or loop placed it).
struct Placement {
    std::uint32_t generation = 0;
    bool ended = false; // the end of this generation was written
    std::int64_t floor = 0;
    std::int64_t voiceEnd = 0;
    std::int64_t streamEnd = 0;
};

struct Voice {
    VoiceHandle handle = 0;
    // Let go by the engine's thread once the voice is stopped.
    std::shared_ptr<SourceData> source;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    bool looping = false;
    std::unique_ptr<Block[]> blocks;
    SpscRing<Block *, 64> filled; // engine thread → mixer
    SpscRing<Block *, 64> spare;  // mixer → engine thread

    std::atomic<bool> paused{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> finished{false}; // its end was heard (set by the engine's thread)
    std::atomic<std::uint32_t> seekGeneration{0};
    std::atomic<std::int64_t> seekTarget{0};
    SeqLock<Placement> placement; // written by the mixer
    std::atomic<std::int64_t> firstOutputNs{0};

    // Gapless hand-over. A follower is never handed to the mixer on its own: the mixer takes it
    // from its lead at the lead's last frame, or the engine's thread starts it as an ordinary
    // voice when the lead can no longer reach its end. Whoever exchanges `follower` away owns it.
    std::shared_ptr<Voice> lead;            // engine thread only
    std::atomic<Voice *> follower{nullptr}; // engine thread → mixer
    std::atomic<bool> awaitingLead{false};  // a follower not yet sounding
    std::atomic<bool> leadEnded{false};     // set by the mixer before it looks for a follower

    // Engine thread only.
    std::unique_ptr<AudioDecoder> decoder;
    std::uint32_t decoderGeneration = 0;
    bool endQueued = false;

    // UI thread only: the position shown while paused.
    std::optional<std::int64_t> heldAt;

    // Mixer only.
    Block *current = nullptr;
    int offset = 0;
    Placement placed;

    // Neither stopped, failed nor heard to its end; it may still be sought or paused.
    [[nodiscard]] bool alive() const {
        return !stopRequested.load(std::memory_order_acquire) && !failed.load(std::memory_order_acquire) &&
               !finished.load(std::memory_order_acquire);
    }

    // The frame heard, given the stream's written frame number heard now; nullopt when the last
    // seek has not reached the mixer yet.
    [[nodiscard]] std::optional<std::int64_t> heardFrame(std::int64_t streamHeard) const {
        const Placement p = placement.read();
        if (p.generation != seekGeneration.load(std::memory_order_acquire))
            return std::nullopt;
        return std::max(p.floor, p.voiceEnd - std::max<std::int64_t>(0, p.streamEnd - streamHeard));
    }

    // Its last frame was heard.
    [[nodiscard]] bool endHeard(std::int64_t streamHeard) const {
        if (finished.load(std::memory_order_acquire))
            return true;
        const Placement p = placement.read();
        return p.ended && p.generation == seekGeneration.load(std::memory_order_acquire) &&
               streamHeard >= p.streamEnd;
    }
};

// Wakes the engine's thread. Waking never blocks (an atomic exchange and, when the thread sleeps,
// one futex call), so the UI and PulseAudio threads can use it freely; the thread sleeps with a
// time-out when it has something timed to do. A plain futex because libstdc++ 12's timed semaphore wait can
// miss a release.
class WakeFlag {
public:
    void notify() {
        if (_flag.exchange(1, std::memory_order_acq_rel) == 0)
            syscall(SYS_futex, reinterpret_cast<int *>(&_flag), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }

    // Without a time-out, sleeps until notified.
    void wait(std::optional<std::chrono::milliseconds> timeout) {
        if (_flag.exchange(0, std::memory_order_acq_rel) == 1)
            return;
        timespec ts{};
        if (timeout) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*timeout);
            ts = {static_cast<time_t>(seconds.count()),
                  static_cast<long>(std::chrono::nanoseconds(*timeout - seconds).count())};
        }
        syscall(SYS_futex, reinterpret_cast<int *>(&_flag), FUTEX_WAIT_PRIVATE, 0, timeout ? &ts : nullptr,
                nullptr, 0);
        _flag.store(0, std::memory_order_release);
    }

private:
    static_assert(sizeof(std::atomic<int>) == sizeof(int));
    std::atomic<int> _flag{0};
};

// The global volume and its fade, written by the UI thread only and read by the mixer and the UI
// thread through a sequence lock: readers retry instead of ever blocking the writer.
class VolumeRamp {
public:
    void set(double from, double to, std::int64_t startNs, std::int64_t durationNs) {
        const std::uint32_t seq = _seq.load(std::memory_order_relaxed);
        _seq.store(seq + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        _from.store(from, std::memory_order_relaxed);
        _to.store(to, std::memory_order_relaxed);
        _start.store(startNs, std::memory_order_relaxed);
        _duration.store(durationNs, std::memory_order_relaxed);
        _seq.store(seq + 2, std::memory_order_release);
    }

    [[nodiscard]] double at(std::int64_t ns) const {
        double from, to;
        std::int64_t start, duration;
        for (;;) {
            const std::uint32_t before = _seq.load(std::memory_order_acquire);
            from = _from.load(std::memory_order_relaxed);
            to = _to.load(std::memory_order_relaxed);
            start = _start.load(std::memory_order_relaxed);
            duration = _duration.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((before & 1) == 0 && _seq.load(std::memory_order_relaxed) == before)
                break;
        }
        if (duration <= 0 || ns >= start + duration)
            return to;
        if (ns <= start)
            return from;
        return from + (to - from) * double(ns - start) / double(duration);
    }

    [[nodiscard]] bool moving(std::int64_t ns) const {
        return ns < _start.load(std::memory_order_acquire) + _duration.load(std::memory_order_acquire);
    }

private:
    std::atomic<std::uint32_t> _seq{0};
    std::atomic<double> _from{1.0};
    std::atomic<double> _to{1.0};
    std::atomic<std::int64_t> _start{0};
    std::atomic<std::int64_t> _duration{0};
};

// The engine's thread (decoding ahead, starting and retiring voices, corking the stream when
// nothing sounds, sending volume fades to the server) and the mixer that runs on the PulseAudio
// thread. The thread sleeps without a time-out unless a fade, the end of a sound or a reconnect
// is due.
class EngineCore {
public:
    EngineCore(std::shared_ptr<PulseOutput> output, int rate)
        : _output(std::move(output))
        , _rate(rate) {
        _output->setRenderer(
            [this](float *out, int frames, std::int64_t at) { return render(out, frames, at); });
        // The thread sleeps until told; a lost server is one more thing to be told.
        _lost = QObject::connect(_output.get(), &PulseOutput::connectionLost, [this] { wake(); });
        _thread = std::thread([this] { run(); });
    }

    ~EngineCore() {
        QObject::disconnect(_lost);
        _quit.store(true, std::memory_order_release);
        wake();
        _thread.join();
        // From here the mixer no longer sees our voices.
        _output->setRenderer({});
        _output->setCorked(true);
        if (_appliedVolume != 1.0)
            _output->setVolume(1.0);
    }

    void add(std::shared_ptr<Voice> voice) {
        auto *node = new Command{std::move(voice), nullptr};
        node->next = _commands.load(std::memory_order_relaxed);
        while (!_commands.compare_exchange_weak(node->next, node, std::memory_order_release,
                                                std::memory_order_relaxed)) {
        }
        wake();
    }

    void stopped() {
        _stopSeen.store(true, std::memory_order_release);
        wake();
    }

    void wake() { _wakeups.notify(); }

    VolumeRamp volume;
    int rate() const { return _rate; }

private:
    struct Command {
        std::shared_ptr<Voice> voice;
        Command *next;
    };

    void run() {
        pthread_setname_np(pthread_self(), "orvelle-audio");
        while (!_quit.load(std::memory_order_acquire)) {
            _moreWork = false;
            takeCommands();
            takeRetired();
            releaseStopped();
            releaseStrandedFollowers();
            bool seeked = false;
            for (const auto &voice : _voices)
                seeked = service(*voice) || seeked;
            handToMixer();
            std::optional<std::chrono::milliseconds> timeout = updateStream(seeked);
            _output->pump();
            const auto fade = applyVolume();
            if (fade && (!timeout || *fade < *timeout))
                timeout = fade;
            if (_moreWork)
                timeout = std::chrono::milliseconds(0);
            _wakeups.wait(timeout);
        }
        // Drop the voices we still decode for; the mixer has no pointers left once the renderer
        // is cleared, which the destructor does next.
        Command *list = _commands.exchange(nullptr, std::memory_order_acquire);
        while (list) {
            Command *next = list->next;
            delete list;
            list = next;
        }
    }

    void takeCommands() {
        Command *list = _commands.exchange(nullptr, std::memory_order_acquire);
        Command *ordered = nullptr; // the stack pops newest first; play them in call order
        while (list) {
            Command *next = list->next;
            list->next = ordered;
            ordered = list;
            list = next;
        }
        while (ordered) {
            Command *next = ordered->next;
            start(std::move(ordered->voice));
            delete ordered;
            ordered = next;
        }
    }

    void start(std::shared_ptr<Voice> voice) {
        if (voice->stopRequested.load(std::memory_order_acquire))
            return;
        try {
            voice->decoder = std::make_unique<AudioDecoder>(voice->source->bytes, _rate);
        } catch (const AudioDecodeError &e) {
            qCDebug(lcAudio, "Cannot play %s: %s", qPrintable(voice->source->path), e.what());
            voice->failed.store(true, std::memory_order_release);
            return;
        }
        service(*voice, blocksBeforeStart);
        Voice *raw = voice.get();
        _voices.push_back(std::move(voice));
        _moreWork = true; // the rest of its blocks
        if (raw->awaitingLead.load(std::memory_order_acquire)) {
            attachFollower(*raw);
            return;
        }
        _toMixerPending.push_back(raw);
        _freshVoice = true;
    }

    // Counted as mixed from here: the mixer may take it at any frame and retires it as its own.
    void attachFollower(Voice &voice) {
        Voice &lead = *voice.lead;
        ++_mixerCount;
        lead.follower.store(&voice, std::memory_order_seq_cst);
        // Either the mixer sees the follower at the lead's end, or this sees that the end passed.
        if (lead.leadEnded.load(std::memory_order_seq_cst))
            reclaimFollower(lead, false);
        else if (!leadCanReachEnd(lead))
            reclaimFollower(lead, true);
    }

    [[nodiscard]] static bool leadCanReachEnd(const Voice &lead) {
        return !lead.stopRequested.load(std::memory_order_acquire) &&
               !lead.failed.load(std::memory_order_acquire) && !lead.finished.load(std::memory_order_acquire);
    }

    // Takes a waiting follower back from its lead and starts it as an ordinary voice. After a
    // lead that was stopped it must not wait behind what the server holds; after one whose end
    // was written, that end is still to be heard and the follower comes right after it.
    void reclaimFollower(Voice &lead, bool fresh) {
        Voice *follower = lead.follower.exchange(nullptr, std::memory_order_seq_cst);
        if (!follower)
            return;
        --_mixerCount;
        follower->awaitingLead.store(false, std::memory_order_release);
        _toMixerPending.push_back(follower);
        if (fresh)
            _freshVoice = true;
    }

    // A voice stopped from the UI thread, which no longer looks at it, needs its sound no more,
    // though the mixer may hold it until its next round, over a second away: its decoder and its
    // source go now, and with the last of them the file's bytes (the song that handed over).
    void releaseStopped() {
        for (const auto &voice : _voices) {
            if (voice->source && voice->stopRequested.load(std::memory_order_acquire)) {
                voice->decoder.reset();
                voice->source.reset();
            }
        }
    }

    // A follower cannot wait for a lead that stopped or failed, nor may a stopped follower keep
    // its place; a lead whose last frame was written before its follower came lets it go.
    void releaseStrandedFollowers() {
        for (const auto &voice : _voices) {
            if (!voice->awaitingLead.load(std::memory_order_acquire) || !voice->lead)
                continue;
            Voice &lead = *voice->lead;
            if (lead.follower.load(std::memory_order_acquire) != voice.get())
                continue; // not attached yet, or already taken by the mixer
            if (lead.leadEnded.load(std::memory_order_seq_cst))
                reclaimFollower(lead, false);
            else if (!leadCanReachEnd(lead) || voice->stopRequested.load(std::memory_order_acquire))
                reclaimFollower(lead, true);
        }
        // A taken follower no longer needs its lead kept alive.
        for (const auto &voice : _voices) {
            if (voice->lead && !voice->awaitingLead.load(std::memory_order_acquire))
                voice->lead.reset();
        }
    }

    // Decodes ahead into free blocks. True when the voice was moved to a new position.
    bool service(Voice &voice, int limit = blocksPerVoice) {
        if (!voice.decoder || voice.stopRequested.load(std::memory_order_acquire))
            return false;
        bool seeked = false;
        const std::uint32_t generation = voice.seekGeneration.load(std::memory_order_acquire);
        if (generation != voice.decoderGeneration) {
            voice.decoder->seek(voice.seekTarget.load(std::memory_order_relaxed));
            voice.decoderGeneration = generation;
            voice.endQueued = false;
            seeked = true;
        }
        for (int decoded = 0; !voice.endQueued && decoded < limit; ++decoded) {
            const auto spare = voice.spare.pop();
            if (!spare)
                break;
            Block *block = *spare;
            block->start = voice.decoder->position();
            int frames = voice.decoder->read(block->samples.data(), blockFrames);
            if (frames == 0 && voice.looping && block->start > 0) {
                voice.decoder->seek(0);
                block->start = 0;
                frames = voice.decoder->read(block->samples.data(), blockFrames);
            }
            block->frames = frames;
            block->generation = generation;
            block->end = frames == 0;
            voice.filled.push(block);
            voice.endQueued = block->end;
        }
        return seeked;
    }

    void handToMixer() {
        while (!_toMixerPending.empty() && _mixerCount < maxMixedVoices) {
            if (!_toMixer.push(_toMixerPending.front()))
                break;
            _toMixerPending.pop_front();
            ++_mixerCount;
        }
    }

    void takeRetired() {
        while (const auto retired = _retired.pop()) {
            --_mixerCount;
            Voice *gone = *retired;
            const auto it = std::find_if(_voices.begin(), _voices.end(),
                                         [gone](const auto &v) { return v.get() == gone; });
            if (it != _voices.end()) {
                (*it)->decoder.reset();
                reclaimFollower(**it, true);
                _voices.erase(it);
            }
        }
        // Voices stopped before the mixer ever got them.
        for (auto it = _toMixerPending.begin(); it != _toMixerPending.end();) {
            if ((*it)->stopRequested.load(std::memory_order_acquire)) {
                Voice *gone = *it;
                it = _toMixerPending.erase(it);
                std::erase_if(_voices, [gone](const auto &v) { return v.get() == gone; });
            } else {
                ++it;
            }
        }
    }

    // Runs the stream only while something sounds, so an idle or paused player costs nothing.
    // Answers when it must look again (the end of a sound is due to be heard), if ever.
    std::optional<std::chrono::milliseconds> updateStream(bool seeked) {
        const bool stopSeen = _stopSeen.exchange(false, std::memory_order_acq_rel);
        const std::int64_t heard = _output->heardFrame(nowNs());
        bool sounding = false;
        std::int64_t drainLeft = -1;
        for (const auto &voice : _voices) {
            if (!voice->alive() || voice->paused.load(std::memory_order_acquire) ||
                voice->awaitingLead.load(std::memory_order_acquire))
                continue;
            const Placement p = voice->placement.read();
            if (p.ended && p.generation == voice->seekGeneration.load(std::memory_order_acquire)) {
                if (heard >= p.streamEnd) {
                    voice->finished.store(true, std::memory_order_release);
                    continue;
                }
                drainLeft = std::max(drainLeft, p.streamEnd - heard);
            }
            sounding = true;
        }
        if (sounding && !_output->isOpen())
            reconnect();
        // A new voice or a jump must not wait behind what the server still holds; nor may a jump
        // made while paused play the old sound first on resume.
        if (_freshVoice || seeked) {
            if (_corked)
                _output->flush();
            else if (sounding)
                _output->restart();
        }
        _freshVoice = false;
        if (sounding && _corked) {
            _output->setCorked(false);
            _corked = false;
        } else if (!sounding && !_corked) {
            // Paused: what the server still holds plays on resume. Stopped: it is dropped.
            _output->setCorked(true);
            _corked = true;
            if (stopSeen)
                _output->flush();
        }
        std::optional<std::chrono::milliseconds> timeout;
        if (sounding && !_output->isOpen())
            timeout = std::chrono::seconds(1);
        if (drainLeft >= 0) {
            const auto due = std::chrono::milliseconds(drainLeft * 1000 / _rate + 5);
            timeout = timeout ? std::min(*timeout, due) : due;
        }
        return timeout;
    }

    // Sends the fade's volume to the server; answers when the next step is due while it moves.
    std::optional<std::chrono::milliseconds> applyVolume() {
        const std::int64_t now = nowNs();
        const double target = volume.at(now);
        if (target != _appliedVolume) {
            _output->setVolume(target);
            _appliedVolume = target;
        }
        if (volume.moving(now))
            return fadeStep;
        return std::nullopt;
    }

    // The sound server went away (restarted, crashed): try again, at most once a second, while
    // something should sound. The new stream starts corked.
    void reconnect() {
        const auto now = std::chrono::steady_clock::now();
        if (_lastReconnect && now - *_lastReconnect < std::chrono::seconds(1))
            return;
        _lastReconnect = now;
        try {
            _output->open();
            _corked = true;
        } catch (const AudioOutputError &e) {
            qCDebug(lcAudio, "Sound server still unreachable: %s", e.what());
        }
    }

    // ---- PulseAudio thread from here on ----

    int render(float *out, int frames, std::int64_t at) {
        while (_mixingCount < _mixing.size()) {
            const auto voice = _toMixer.pop();
            if (!voice)
                break;
            _mixing[_mixingCount++] = *voice;
        }
        bool changed = false;
        int produced = 0;
        for (std::size_t i = 0; i < _mixingCount;) {
            Voice *voice = _mixing[i];
            const bool drop = voice->stopRequested.load(std::memory_order_acquire) ||
                              voice->finished.load(std::memory_order_acquire);
            if (drop) {
                _retiring[_retiringCount++] = voice;
                _mixing[i] = _mixing[--_mixingCount];
                continue;
            }
            if (!voice->paused.load(std::memory_order_acquire))
                produced = std::max(produced, mix(*voice, out, frames, at, changed));
            ++i;
        }
        // Followers that began in this write were mixed by their lead; from the next they are voices.
        for (std::size_t j = 0; j < _joinedCount && _mixingCount < _mixing.size(); ++j)
            _mixing[_mixingCount++] = _joined[j];
        _joinedCount = 0;
        while (_retiringCount > 0 && _retired.push(_retiring[_retiringCount - 1])) {
            --_retiringCount;
            changed = true;
        }
        if (changed)
            wake();
        return produced;
    }

    // Mixes what is decoded of the voice, up to `frames`; answers how many frames it gave.
    // `freed` is set when a block went back for decoding, which is when the engine's thread has
    // work.
    int mix(Voice &voice, float *out, int frames, std::int64_t at, bool &freed) {
        const std::uint32_t generation = voice.seekGeneration.load(std::memory_order_acquire);
        Placement &placed = voice.placed;
        const Placement before = placed;
        int done = 0;
        while (done < frames) {
            if (!voice.current) {
                const auto next = voice.filled.pop();
                if (!next)
                    break; // decoding is behind
                voice.current = *next;
                voice.offset = 0;
            }
            Block *block = voice.current;
            if (block->generation != generation || block->end) {
                const bool end = block->end && block->generation == generation;
                voice.current = nullptr;
                voice.spare.push(block);
                freed = true;
                if (end) {
                    if (placed.generation != generation) {
                        // Sought to the very end: nothing of this generation was written.
                        placed = {generation, false, block->start, block->start, at + done};
                    }
                    placed.ended = true;
                    done += startFollower(voice, out, frames, done, at, freed);
                    break; // nothing more until a seek
                }
                continue;
            }
            const std::int64_t from = block->start + voice.offset;
            if (placed.generation != generation)
                voice.leadEnded.store(false, std::memory_order_seq_cst); // sought back from its end
            if (placed.generation != generation || from != placed.voiceEnd || at + done != placed.streamEnd)
                placed = {generation, false, from, from, at + done};
            const int n = std::min(frames - done, block->frames - voice.offset);
            const float *src = block->samples.data() + std::size_t(voice.offset) * 2;
            float *dst = out + std::size_t(done) * 2;
            for (int k = 0; k < n; ++k) {
                dst[2 * k] += src[2 * k] * voice.gainLeft;
                dst[2 * k + 1] += src[2 * k + 1] * voice.gainRight;
            }
            voice.offset += n;
            done += n;
            placed.voiceEnd = from + n;
            placed.streamEnd = at + done;
            if (voice.offset >= block->frames) {
                voice.current = nullptr;
                voice.spare.push(block);
                freed = true;
            }
        }
        if (before.generation != placed.generation || before.ended != placed.ended ||
            before.floor != placed.floor || before.voiceEnd != placed.voiceEnd ||
            before.streamEnd != placed.streamEnd)
            voice.placement.write(placed);
        if (done > 0 && voice.firstOutputNs.load(std::memory_order_relaxed) == 0)
            voice.firstOutputNs.store(nowNs(), std::memory_order_release);
        return done;
    }

    // At the lead's last frame: its follower, if one waits, sounds from the next frame of this
    // same write. Answers the frames it gave.
    int startFollower(Voice &lead, float *out, int frames, int done, std::int64_t at, bool &freed) {
        lead.leadEnded.store(true, std::memory_order_seq_cst);
        Voice *follower = lead.follower.exchange(nullptr, std::memory_order_seq_cst);
        if (!follower)
            return 0;
        follower->awaitingLead.store(false, std::memory_order_release);
        freed = true; // the engine's thread has a voice to note as sounding
        if (_joinedCount < _joined.size())
            _joined[_joinedCount++] = follower;
        if (follower->stopRequested.load(std::memory_order_acquire) || frames <= done)
            return 0;
        return mix(*follower, out + std::size_t(done) * 2, frames - done, at + done, freed);
    }

    std::shared_ptr<PulseOutput> _output;
    const int _rate;
    QMetaObject::Connection _lost;
    std::thread _thread;
    std::atomic<bool> _quit{false};
    std::atomic<bool> _stopSeen{false};
    WakeFlag _wakeups;
    std::atomic<Command *> _commands{nullptr};

    // Engine thread.
    std::vector<std::shared_ptr<Voice>> _voices;
    std::deque<Voice *> _toMixerPending;
    std::size_t _mixerCount = 0;
    bool _corked = true;
    bool _freshVoice = false;
    bool _moreWork = false;
    double _appliedVolume = 1.0;
    std::optional<std::chrono::steady_clock::time_point> _lastReconnect;

    // Between the two.
    SpscRing<Voice *, maxMixedVoices> _toMixer;
    SpscRing<Voice *, maxMixedVoices> _retired;

    // Mixer.
    std::array<Voice *, maxMixedVoices> _mixing{};
    std::size_t _mixingCount = 0;
    std::array<Voice *, maxMixedVoices> _retiring{};
    std::size_t _retiringCount = 0;
    std::array<Voice *, maxMixedVoices> _joined{};
    std::size_t _joinedCount = 0;
};

} // namespace detail

using detail::SourceData;
using detail::Voice;

bool AudioSource::isValid() const {
    return _data && !_data->disposed.load();
}
std::uint64_t AudioSource::id() const {
    return _data ? _data->id : 0;
}
std::optional<std::chrono::microseconds> AudioSource::duration() const {
    return _data ? _data->duration : std::nullopt;
}
qint64 AudioSource::byteSize() const {
    return _data && _data->bytes ? _data->bytes->size() : 0;
}

namespace {

// Bytes of sounds given back to the kernel on a worker thread (AudioEngine::bytesReleasedAside).
std::atomic<qint64> releasedAside{0};

// Unmapping a large sound takes milliseconds (about 1 ms for 30 MiB in huge pages, 3–4 ms in small
// ones), which the thread that lets its last copy go, the UI thread as one song hands over to the
// next, is not to spend. Small ones go at once: a worker would cost more than the unmapping.
void unmapAside(void *address, std::size_t length) {
    constexpr std::size_t largeSound = std::size_t(1) << 20;
    QThreadPool *pool = length >= largeSound ? QThreadPool::globalInstance() : nullptr;
    if (!pool) {
        munmap(address, length);
        return;
    }
    pool->start([address, length] {
        munmap(address, length);
        releasedAside.fetch_add(qint64(length), std::memory_order_relaxed);
    });
}

struct Loaded {
    std::shared_ptr<const QByteArray> bytes;
    std::optional<std::chrono::microseconds> duration;
    QString error;
};

// Reads the whole file into memory that asks the kernel for huge pages: faulting in thousands of
// small fresh pages costs more than the read itself (about 60 ms for 20 MB on a small VM against
// 3 ms). Only the whole huge pages of the file are advised, so the tail does not round resident
// memory up by almost 2 MiB. Falls back to an ordinary buffer where that memory cannot be had.
std::shared_ptr<const QByteArray> readWhole(QFile &file) {
    const qint64 size = file.size();
    constexpr std::size_t huge = std::size_t(2) << 20;
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t length = (std::size_t(std::max<qint64>(size, 1)) + page - 1) / page * page;
    void *raw = mmap(nullptr, length + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        auto bytes = std::make_shared<QByteArray>(file.readAll());
        return file.error() == QFileDevice::NoError ? bytes : nullptr;
    }
    auto *base = static_cast<char *>(raw);
    auto *aligned =
        reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(base) + huge - 1) & ~(huge - 1));
    if (aligned > base)
        munmap(base, std::size_t(aligned - base));
    char *end = base + length + huge;
    if (end > aligned + length)
        munmap(aligned + length, std::size_t(end - (aligned + length)));
    // Hints; fine if refused.
    const std::size_t whole = std::size_t(size) / huge * huge;
    if (whole > 0)
        madvise(aligned, whole, MADV_HUGEPAGE);
    if (length > whole)
        madvise(aligned + whole, length - whole, MADV_NOHUGEPAGE);

    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(aligned + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (file.error() != QFileDevice::NoError) {
        munmap(aligned, length);
        return nullptr;
    }
    // The array only borrows the memory; the last owner of the pointer gives it back.
    return std::shared_ptr<const QByteArray>(new QByteArray(QByteArray::fromRawData(aligned, got)),
                                             [aligned, length](const QByteArray *bytes) {
                                                 delete bytes;
                                                 unmapAside(aligned, length);
                                             });
}

Loaded readAndProbe(const QString &path, int rate) {
    Loaded loaded;
    QFile file(path);
    if (!QFileInfo(path).isFile()) {
        loaded.error = QStringLiteral("No such file: ") + path;
        return loaded;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return loaded;
    }
    std::shared_ptr<const QByteArray> bytes = readWhole(file);
    if (!bytes) {
        loaded.error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
        return loaded;
    }
    try {
        AudioDecoder probe(bytes, rate);
        loaded.duration = probe.duration();
    } catch (const AudioDecodeError &e) {
        loaded.error = QStringLiteral("Cannot play %1: %2").arg(path, QString::fromUtf8(e.what()));
        return loaded;
    }
    loaded.bytes = std::move(bytes);
    return loaded;
}

} // namespace

AudioEngine::AudioEngine(std::shared_ptr<PulseOutput> output, QObject *parent)
    : QObject(parent)
    , _output(std::move(output)) {}

AudioEngine::~AudioEngine() {
    deinit();
}

QCoro::Task<void> AudioEngine::init() {
    if (_core)
        co_return;
    QPointer<AudioEngine> self(this);
    std::shared_ptr<PulseOutput> output = _output;
    QFuture<QString> opened = PulseOutput::openInBackground(output);
    // The future is awaited as a named value: GCC 12 mishandles temporaries inside co_await.
    const QString failure = co_await opened;
    if (!self)
        co_return;
    if (!failure.isEmpty())
        throw AudioEngineException(failure);
    if (_core)
        co_return; // a concurrent init got there first
    _rate = output->sampleRate();
    _core = std::make_unique<detail::EngineCore>(output, _rate);
}

qint64 AudioEngine::bytesReleasedAside() {
    return releasedAside.load(std::memory_order_relaxed);
}

bool AudioEngine::isInitialized() const {
    return _core != nullptr;
}

void AudioEngine::deinit() {
    if (!_core)
        return;
    for (auto &[handle, voice] : _voices)
        voice->stopRequested.store(true, std::memory_order_release);
    _core.reset();
    _voices.clear();
    for (auto &source : _sources)
        source->disposed.store(true);
    _sources.clear();
}

QCoro::Task<AudioSource> AudioEngine::loadFile(const QString &path) {
    QPointer<AudioEngine> self(this);
    const int rate = _rate > 0 ? _rate : 48000;
    QFuture<Loaded> reading = QtConcurrent::run(&readAndProbe, path, rate);
    Loaded loaded = co_await reading;
    if (!loaded.error.isEmpty())
        throw AudioEngineException(loaded.error);
    if (!self)
        throw AudioEngineException(QStringLiteral("The audio engine was shut down"));
    auto data = std::make_shared<SourceData>();
    data->id = _nextSourceId++;
    data->path = path;
    data->bytes = std::move(loaded.bytes);
    data->duration = loaded.duration;
    _sources.push_back(data);
    co_return AudioSource(std::move(data));
}

std::shared_ptr<Voice> AudioEngine::makeVoice(const AudioSource &source, const PlayOptions &options) {
    if (!_core)
        throw AudioEngineException(QStringLiteral("The audio engine is not initialised"));
    if (!source.isValid())
        throw AudioEngineException(QStringLiteral("The sound is not loaded"));
    prune();
    auto voice = std::make_shared<Voice>();
    voice->source = source._data;
    const double volume = std::clamp(options.volume, 0.0, 1.0);
    const double pan = std::clamp(options.pan, -1.0, 1.0);
    voice->gainLeft = static_cast<float>(volume * (pan > 0 ? 1.0 - pan : 1.0));
    voice->gainRight = static_cast<float>(volume * (pan < 0 ? 1.0 + pan : 1.0));
    voice->looping = options.looping;
    voice->paused.store(options.paused);
    voice->blocks = std::make_unique<detail::Block[]>(detail::blocksPerVoice);
    for (int i = 0; i < detail::blocksPerVoice; ++i)
        voice->spare.push(&voice->blocks[i]);
    if (_nextHandle == 0)
        _nextHandle = 1;
    voice->handle = _nextHandle++;
    _voices.emplace(voice->handle, voice);
    return voice;
}

VoiceHandle AudioEngine::play(const AudioSource &source, const PlayOptions &options) {
    auto voice = makeVoice(source, options);
    _core->add(voice);
    return voice->handle;
}

VoiceHandle AudioEngine::playAfter(VoiceHandle lead, const AudioSource &source, const PlayOptions &options) {
    std::shared_ptr<Voice> leadVoice = voice(lead);
    PlayOptions unpaused = options;
    unpaused.paused = false;
    auto voice = makeVoice(source, unpaused);
    if (leadVoice && leadVoice->alive()) {
        voice->lead = std::move(leadVoice);
        voice->awaitingLead.store(true, std::memory_order_release);
    }
    _core->add(voice);
    return voice->handle;
}

std::shared_ptr<Voice> AudioEngine::voice(VoiceHandle handle) const {
    const auto it = _voices.find(handle);
    return it == _voices.end() ? nullptr : it->second;
}

void AudioEngine::prune() {
    std::erase_if(_voices, [](const auto &entry) {
        return entry.second->stopRequested.load() || entry.second->failed.load() ||
               entry.second->finished.load();
    });
}

void AudioEngine::setPause(VoiceHandle handle, bool paused) {
    const auto v = voice(handle);
    if (!v || !isValidVoiceHandle(handle))
        return;
    // A paused voice shows where it was paused, from that moment on: the server stops a moment
    // later, and what it then says it played may differ by as much.
    v->heldAt = paused ? std::optional<std::int64_t>(heardFrames(*v)) : std::nullopt;
    v->paused.store(paused, std::memory_order_release);
    if (_core)
        _core->wake();
}

bool AudioEngine::getPause(VoiceHandle handle) const {
    const auto v = voice(handle);
    return v && v->paused.load(std::memory_order_acquire);
}

void AudioEngine::seek(VoiceHandle handle, std::chrono::microseconds position) {
    const auto v = voice(handle);
    if (!v || !isValidVoiceHandle(handle) || !_core)
        return;
    const std::int64_t frames = std::max<std::int64_t>(position.count(), 0) * _rate / 1'000'000;
    v->seekTarget.store(frames, std::memory_order_relaxed);
    v->seekGeneration.fetch_add(1, std::memory_order_release);
    if (v->heldAt)
        v->heldAt = frames;
    _core->wake();
}

std::chrono::microseconds AudioEngine::position(VoiceHandle handle) const {
    const auto v = voice(handle);
    if (!v || _rate <= 0)
        return std::chrono::microseconds::zero();
    const std::int64_t frames = v->heldAt ? *v->heldAt : heardFrames(*v);
    return std::chrono::microseconds(frames * 1'000'000 / _rate);
}

std::int64_t AudioEngine::heardFrames(const Voice &v) const {
    const std::optional<std::int64_t> heard = v.heardFrame(_output->heardFrame(detail::nowNs()));
    return heard ? *heard : v.seekTarget.load(std::memory_order_relaxed);
}

bool AudioEngine::isValidVoiceHandle(VoiceHandle handle) const {
    const auto v = voice(handle);
    return v && v->alive() && !v->endHeard(_output->heardFrame(detail::nowNs()));
}

int AudioEngine::activeVoiceCount() const {
    const std::int64_t heard = _output->heardFrame(detail::nowNs());
    return static_cast<int>(std::count_if(_voices.begin(), _voices.end(), [heard](const auto &entry) {
        return entry.second->alive() && !entry.second->endHeard(heard);
    }));
}

void AudioEngine::stopVoice(const std::shared_ptr<Voice> &v) {
    v->stopRequested.store(true, std::memory_order_release);
    if (_core)
        _core->stopped();
}

void AudioEngine::stop(VoiceHandle handle) {
    const auto it = _voices.find(handle);
    if (it == _voices.end())
        return;
    stopVoice(it->second);
    _voices.erase(it);
}

void AudioEngine::disposeSource(const AudioSource &source) {
    if (!source._data)
        return;
    source._data->disposed.store(true);
    std::erase_if(_voices, [&](const auto &entry) {
        if (entry.second->source != source._data)
            return false;
        stopVoice(entry.second);
        return true;
    });
    std::erase(_sources, source._data);
}

void AudioEngine::disposeAllSources() {
    for (auto &source : _sources)
        source->disposed.store(true);
    std::erase_if(_voices, [&](const auto &entry) {
        if (!entry.second->source->disposed.load())
            return false;
        stopVoice(entry.second);
        return true;
    });
    _sources.clear();
}

void AudioEngine::fadeGlobalVolume(double to, std::chrono::milliseconds time) {
    if (!_core)
        return;
    const std::int64_t now = detail::nowNs();
    const double from = _core->volume.at(now);
    _core->volume.set(from, std::clamp(to, 0.0, 1.0), now,
                      std::chrono::duration_cast<std::chrono::nanoseconds>(time).count());
    _core->wake();
}

void AudioEngine::setGlobalVolume(double volume) {
    fadeGlobalVolume(volume, std::chrono::milliseconds::zero());
}

double AudioEngine::globalVolume() const {
    return _core ? _core->volume.at(detail::nowNs()) : 1.0;
}

std::optional<std::chrono::steady_clock::time_point> AudioEngine::firstOutputTime(VoiceHandle handle) const {
    const auto v = voice(handle);
    if (!v)
        return std::nullopt;
    const std::int64_t ns = v->firstOutputNs.load(std::memory_order_acquire);
    if (ns == 0)
        return std::nullopt;
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

} // namespace orvelle::platform
