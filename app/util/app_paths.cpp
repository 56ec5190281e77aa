/*
 * Keeps one process-wide path in a function-local static, empty until the setter stores one.
 */
#include "app/util/app_paths.h"

namespace orvelle {
namespace {
QString &storage() {
    static QString dir;
    return dir;
}
} // namespace

const QString &appSupportDirectory() {
    return storage();
}
void setAppSupportDirectory(const QString &path) {
    storage() = path;
}

} // namespace orvelle
