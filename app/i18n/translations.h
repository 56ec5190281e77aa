#pragma once

#include <QLocale>

class QCoreApplication;

namespace orvelle {

// Installs on `app` the interface's translation for the first of the user's languages that has
// one, and Qt's own translations for that language. Nothing is installed when English comes first
// (the texts are written in English) or no language has a translation; the locale returned is
// then English. Call it before anything reads a text.
QLocale installTranslations(QCoreApplication &app);

} // namespace orvelle
