// Qt's translations chosen by the dictionary language's name.
#include "ui/QtTranslations.h"

#include "lingue/ClsLingue.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace ui {

std::optional<QLocale> LocaleDellaLingua(const QString& nome) {
    const QString cercato = nome.trimmed();
    if (cercato.isEmpty()) return std::nullopt;
    for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
        const auto lingua = static_cast<QLocale::Language>(l);
        const QLocale locale(lingua);
        if (locale.language() != lingua) continue;   // a language Qt has no locale data for
        // Some native names carry the country too ("español de España"): their first word names the language.
        const QString nativo = locale.nativeLanguageName();
        for (const QString& nome : {nativo, nativo.section(u' ', 0, 0), QLocale::languageToString(lingua)})
            if (nome.compare(cercato, Qt::CaseInsensitive) == 0) return locale;
    }
    return std::nullopt;
}

bool UsaTraduzioniQt(int idLingua) {
    static QPointer<QTranslator> installata;
    if (installata) {
        QCoreApplication::removeTranslator(installata);
        delete installata;
    }
    const std::optional<QLocale> locale = LocaleDellaLingua(Lingue.NomeLingua(idLingua));
    if (!locale || locale->language() == QLocale::English || !QCoreApplication::instance()) return false;
    auto* traduzione = new QTranslator(QCoreApplication::instance());
    if (!traduzione->load(*locale, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traduzione;
        return false;
    }
    QCoreApplication::installTranslator(traduzione);
    installata = traduzione;
    return true;
}

}  // namespace ui
