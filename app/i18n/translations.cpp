#include "app/i18n/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvelle {

namespace {

bool install(QCoreApplication &app, const QLocale &language, const QString &catalog, const QString &folder) {
    auto *translator = new QTranslator(&app);
    if (translator->load(language, catalog, QStringLiteral("_"), folder) && app.installTranslator(translator))
        return true;
    delete translator;
    return false;
}

} // namespace

QLocale installTranslations(QCoreApplication &app) {
    // The user's languages in their order of preference: LANGUAGE, then LC_ALL, LC_MESSAGES, LANG.
    for (const QString &name : QLocale().uiLanguages()) {
        const QLocale language(name);
        if (language.language() == QLocale::English || language.language() == QLocale::C)
            break;
        if (!install(app, language, QStringLiteral("orvelle"), QStringLiteral(":/i18n")))
            continue;
        // Qt's texts (the command line's help, standard buttons, input context menus) in the same
        // language, where the system has them; never those of a language the interface is not in.
        const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        for (const QString &catalog : {QStringLiteral("qtbase"), QStringLiteral("qtdeclarative")})
            install(app, language, catalog, qtFolder);
        return language;
    }
    return QLocale(QLocale::English);
}

} // namespace orvelle
