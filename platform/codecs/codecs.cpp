#include "platform/codecs/codecs.h"

#include <QFileInfo>

#include <dlfcn.h>

#include <mutex>

namespace orvelle::platform::codecs {

namespace {

constexpr char moduleName[] = "liborvelle_codecs.so";

struct Loaded {
    const Codecs *codecs = nullptr;
    QString error;
};

std::mutex pathMutex;
// Empty unless set before the first load.
QString chosenPath;
bool loadStarted = false;

QString dlError() {
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

// Beside the object that holds this code (the application library, or a program linked with the
// platform library), else where the dynamic linker looks for this object's libraries.
void *openModule(QString *error) {
    QString chosen;
    {
        const std::lock_guard lock(pathMutex);
        loadStarted = true;
        chosen = chosenPath;
    }
    if (!chosen.isEmpty()) {
        void *handle = dlopen(QFile::encodeName(chosen).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            *error = dlError();
        return handle;
    }
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void *>(&openModule), &self) && self.dli_fname) {
        const QString beside = QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath() +
                               QLatin1Char('/') + QLatin1String(moduleName);
        if (QFileInfo::exists(beside)) {
            if (void *handle = dlopen(QFile::encodeName(beside).constData(), RTLD_NOW | RTLD_LOCAL))
                return handle;
            *error = dlError();
            return nullptr;
        }
    }
    void *handle = dlopen(moduleName, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        *error = dlError();
    return handle;
}

Loaded loadOnce() {
    Loaded loaded;
    void *handle = openModule(&loaded.error);
    if (!handle)
        return loaded;
    // The module stays loaded for the life of the process: decoders and their code may be in use
    // on any thread until it ends.
    using Entry = const Codecs *(*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, "orvelle_codecs"));
    if (!entry) {
        loaded.error = dlError();
        return loaded;
    }
    const Codecs *codecs = entry();
    if (!codecs || codecs->interfaceVersion() != Codecs::version) {
        loaded.error = QStringLiteral("%1 is of another version").arg(QLatin1String(moduleName));
        return loaded;
    }
    loaded.codecs = codecs;
    return loaded;
}

} // namespace

void setModulePath(const QString &path) {
    const std::lock_guard lock(pathMutex);
    if (!loadStarted)
        chosenPath = path;
}

const Codecs *load(QString *error) {
    static const Loaded loaded = loadOnce();
    if (!loaded.codecs && error)
        *error = loaded.error;
    return loaded.codecs;
}

} // namespace orvelle::platform::codecs
