#pragma once

#include <QByteArray>

namespace orvelle::refserver {

// Wraps `data` in a gzip member (RFC 1952), as a "Content-Encoding: gzip" answer carries it.
[[nodiscard]] QByteArray gzipCompress(const QByteArray &data);

} // namespace orvelle::refserver
