/*
 * Puts the FFmpeg decoder and the file readers behind the Codecs interface, and hands out one
 * shared, stateless object through an entry point found by name.
 */
#include "platform/codecs/codecs.h"
#include "platform/codecs/module/ffmpeg_decoder.h"
#include "platform/codecs/module/file_readers.h"

namespace orvelle::platform::codecs {
namespace {

class ModuleCodecs final : public Codecs {
public:
    // Compiled into the module, so one built at 1 is refused by an application built at 2.
    [[nodiscard]] int interfaceVersion() const override { return version; }

    [[nodiscard]] std::unique_ptr<Decoder> openDecoder(std::shared_ptr<const QByteArray> bytes,
                                                       int outputRate, QString *error) const override {
        // Callers get null and a reason for these two failures; error must not be null.
        try {
            return std::make_unique<FfmpegDecoder>(std::move(bytes), outputRate);
        } catch (const DecodeError &e) {
            *error = QString::fromUtf8(e.what());
        } catch (const std::bad_alloc &) {
            *error = QStringLiteral("Out of memory");
        }
        return nullptr;
    }

    [[nodiscard]] std::optional<Reading> durationFromTags(const QString &path) const override {
        return durationFromTagLib(path);
    }

    [[nodiscard]] std::optional<Reading> durationFromDemuxer(const QString &path) const override {
        // Without the qualifier the name would find this member and recurse endlessly.
        return codecs::durationFromDemuxer(path);
    }

    [[nodiscard]] Tags tags(const QString &path) const override { return tagsOf(path); }
};

} // namespace
} // namespace orvelle::platform::codecs

extern "C" __attribute__((visibility("default"))) const orvelle::platform::codecs::Codecs *orvelle_codecs() {
    // Built on the first call and kept by the module; callers must not delete it.
    static const orvelle::platform::codecs::ModuleCodecs codecs;
    return &codecs;
}
