#pragma once

#include <QJSEngine>

#include <type_traits>

class QQmlEngine;

namespace orvelle {

// Hands QML the one object start-up built, for a type declared with QML_SINGLETON: every engine
// that asks gets that object and never owns it. QML prefers a default constructor to `create`, so
// such a type must not have one.
template <typename T> class QmlSingleton {
public:
    static T *create(QQmlEngine *, QJSEngine *) {
        static_assert(!std::is_default_constructible_v<T>, "QML would build its own instance");
        if (_instance)
            QJSEngine::setObjectOwnership(_instance, QJSEngine::CppOwnership);
        return _instance;
    }
    // Start-up calls this before it loads any QML; a later application (tests) replaces it.
    static void setQmlInstance(T *instance) { _instance = instance; }

private:
    static inline T *_instance = nullptr;
};

} // namespace orvelle
