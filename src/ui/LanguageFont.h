// Applying the current language's font name and character set to every control of a window.
#pragma once
#include <QString>

class QWidget;

namespace ModMain {

// Gives each control inside `window` (not the window itself) the font name and character set. A font
// name the machine lacks, such as "MS Sans Serif", falls back to the default sans-serif face. The
// character set is kept on each control as the dynamic property "Charset" (Qt draws every script
// from Unicode, so it needs no more than that). Sizes, weight and slant are left as they are.
void ImpostaFontForm(QWidget* window, int charset, const QString& fontName);

// The same with the current language's character set and font from the dictionary.
void ImpostaFontForm(QWidget* window);

// The face actually used for a requested font name (the name itself when installed).
QString FontDisponibile(const QString& fontName);

}  // namespace ModMain
