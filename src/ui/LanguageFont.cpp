// Applying the current language's font name and character set to every control of a window.
#include "ui/LanguageFont.h"

#include "lingue/ClsLingue.h"

#include <QFontDatabase>
#include <QWidget>

namespace ModMain {

QString FontDisponibile(const QString& fontName) {
    if (!fontName.isEmpty() && QFontDatabase::hasFamily(fontName)) return fontName;
    QFont sans;
    sans.setStyleHint(QFont::SansSerif);
    const QString predefinito = sans.defaultFamily();
    if (!predefinito.isEmpty() && QFontDatabase::hasFamily(predefinito)) return predefinito;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

namespace {

// Every control inside `contenitore`, in creation order; a window of its own (a dialog owned by the
// window) is not one of its controls and keeps its font.
void applica(QWidget* contenitore, int charset, const QString& famiglia) {
    const auto figli = contenitore->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* c : figli) {
        if (c->isWindow()) continue;
        c->setProperty("Charset", charset);
        QFont f = c->font();
        f.setFamily(famiglia);
        c->setFont(f);
        applica(c, charset, famiglia);
    }
}

}  // namespace

void ImpostaFontForm(QWidget* window, int charset, const QString& fontName) {
    if (!window) return;
    applica(window, charset, FontDisponibile(fontName));
}

void ImpostaFontForm(QWidget* window) {
    const int lingua = Lingue.IdLingua();
    ImpostaFontForm(window, Lingue.CharsetLingua(lingua), Lingue.FontLingua(lingua));
}

}  // namespace ModMain
