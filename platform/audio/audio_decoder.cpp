/*
 * Forwards all decoding to a decoder obtained through codecs::load, turning null results and their
 * error strings into exceptions at construction.
 */
#include "platform/audio/audio_decoder.h"

#include "platform/codecs/codecs.h"

#include <QCoreApplication>

namespace orvelle::platform {

// Throws unless _decoder is set, so the methods below use it without a null check.
AudioDecoder::AudioDecoder(std::shared_ptr<const QByteArray> bytes, int outputRate)
    : _outputRate(outputRate) {
    QString error;
    const codecs::Codecs *codecs = codecs::load(&error);
    if (!codecs)
        throw AudioDecodeError(
            QCoreApplication::translate("AudioDecoder", "The audio decoder cannot be loaded (%1)")
                .arg(error));
    _decoder = codecs->openDecoder(std::move(bytes), outputRate, &error);
    if (!_decoder)
        throw AudioDecodeError(error);
    _duration = _decoder->duration();
    _codecName = _decoder->codecName();
}

// Defined here because unique_ptr needs the complete codecs::Decoder to delete it; the header only
// forward-declares it.
AudioDecoder::~AudioDecoder() = default;

int AudioDecoder::read(float *out, int maxFrames) {
    return _decoder->read(out, maxFrames);
}

void AudioDecoder::seek(std::int64_t frame) {
    _decoder->seek(frame);
}

std::int64_t AudioDecoder::position() const {
    return _decoder->position();
}

} // namespace orvelle::platform
