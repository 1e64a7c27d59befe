// Qt's own texts (the buttons of message boxes, the file dialogs) in the language the dictionary shows.
#pragma once
#include <QLocale>
#include <QString>
#include <optional>

namespace ui {

// The locale whose language a dictionary language's name names, in that language or in English
// ("Italiano", "Deutsch", "Italian"); none for a name no locale carries.
std::optional<QLocale> LocaleDellaLingua(const QString& nome);

// Installs Qt's translations for the dictionary's language `idLingua` in place of the ones installed
// before; Qt's own English stays for English, for a language Qt has no translation for, and for no
// language chosen. True when a translation was installed.
bool UsaTraduzioniQt(int idLingua);

}  // namespace ui
