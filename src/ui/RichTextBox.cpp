// A read-only rich-text report with a small RTF reader and find / select / replace.
#include "ui/RichTextBox.h"
#include <QFile>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Each open RTF group has its own copy, so formatting set inside braces ends with them.
struct StatoGruppo {
    bool bold = false, italic = false, underline = false;
    // RTF gives font sizes in half points: 24 is 12 pt.
    int halfPoints = 24;
    int colour = 0;
    bool skip = false;
    bool colourTable = false;
};

// Colours and alignment belong to the reader, not to the group, so they outlive a closing brace.
class LettoreRtf {
public:
    LettoreRtf(const QByteArray& src, QTextDocument* doc) : src_(src), cursor_(doc) {}

    // Every branch must move `i_` forward, or the loop never ends; controllo shares the same
    // index.
    void leggi() {
        std::vector<StatoGruppo> pila{StatoGruppo{}};
        bool primoGruppo = true;
        for (i_ = 0; i_ < src_.size();) {
            const char c = src_[i_];
            if (c == '{') {
                pila.push_back(pila.back());
                // `skip` is inherited, which keeps groups nested in a skipped destination silent;
                // `colourTable` is not, so a nested closing brace adds no colour.
                pila.back().colourTable = false;
                ++i_;
                if (!primoGruppo && i_ + 1 < src_.size() && src_[i_] == '\\' && src_[i_ + 1] == '*') pila.back().skip = true;
                primoGruppo = false;
            } else if (c == '}') {
                // An entry without its final semicolon is still stored. After
                // `{\colortbl;\red255;}` the table holds black, red and one more black at the end,
                // which shifts no index.
                if (pila.back().colourTable) chiudiColore();
                // The base state stays on the stack even with surplus closing braces, because
                // `pila.back()` needs an element.
                if (pila.size() > 1) pila.pop_back();
                ++i_;
            } else if (c == '\\') {
                controllo(pila.back());
            } else if (c == '\r' || c == '\n') {
                ++i_;
            } else {
                StatoGruppo& s = pila.back();
                ++i_;
                if (s.colourTable) {
                    if (c == ';') chiudiColore();
                } else if (!s.skip) {
                    testo(s, QString::fromLatin1(&c, 1));
                }
            }
        }
        // The last paragraph may have no \par after it, so its alignment is set here.
        applicaAllineamento();
    }

private:
    // Reads one control from its backslash on; its bytes are consumed even in a skipped group,
    // otherwise they would come back as text.
    void controllo(StatoGruppo& s) {
        ++i_;   // the backslash
        if (i_ >= src_.size()) return;
        const char c = src_[i_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i_;
            if (c == '\'' && i_ + 1 < src_.size()) {
                const QByteArray hex = src_.mid(i_, 2);
                i_ += 2;
                const char byte = static_cast<char>(hex.toInt(nullptr, 16));
                QStringDecoder d("windows-1252");
                // Qt may lack a Windows-1252 decoder; the byte then counts as Latin-1, which
                // differs only from 0x80 to 0x9F.
                if (!s.skip && !s.colourTable)
                    testo(s, d.isValid() ? QString(d.decode(QByteArray(1, byte))) : QString(QChar(uchar(byte))));
            } else if (c == '~') {
                if (!s.skip) testo(s, QString(QChar(0xA0)));
            } else if (c == '*') {
                s.skip = true;
            } else if (c == '\\' || c == '{' || c == '}') {
                if (!s.skip && !s.colourTable) testo(s, QString(QChar(c)));
            }
            return;
        }
        int inizio = i_;
        while (i_ < src_.size() && std::isalpha(static_cast<unsigned char>(src_[i_]))) ++i_;
        const QByteArray parola = src_.mid(inizio, i_ - inizio);
        bool haNumero = false;
        int numero = 0;
        inizio = i_;
        if (i_ < src_.size() && (src_[i_] == '-' || std::isdigit(static_cast<unsigned char>(src_[i_])))) {
            ++i_;
            while (i_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[i_]))) ++i_;
            numero = src_.mid(inizio, i_ - inizio).toInt(&haNumero);
        }
        // One space after a control word is its delimiter; a second one is text.
        if (i_ < src_.size() && src_[i_] == ' ') ++i_;

        if (parola == "fonttbl" || parola == "stylesheet" || parola == "info") { s.skip = true; return; }
        // Clearing drops the default black, so that the table's own first entry takes index 0.
        if (parola == "colortbl") { s.colourTable = true; colori_.clear(); return; }   // its first, empty entry is "auto"
        if (s.colourTable) {
            if (parola == "red") r_ = numero;
            else if (parola == "green") g_ = numero;
            else if (parola == "blue") b_ = numero;
            return;
        }
        if (s.skip) return;
        // `\b` and `\b1` switch on, `\b0` switches off.
        const bool acceso = !haNumero || numero != 0;
        if (parola == "b") s.bold = acceso;
        else if (parola == "i") s.italic = acceso;
        else if (parola == "ul") s.underline = acceso;
        else if (parola == "ulnone") s.underline = false;
        else if (parola == "fs" && haNumero && numero > 0) s.halfPoints = numero;
        else if (parola == "cf" && haNumero) s.colour = numero;
        else if (parola == "plain") { s.bold = s.italic = s.underline = false; s.halfPoints = 24; s.colour = 0; }
        else if (parola == "par") { applicaAllineamento(); cursor_.insertBlock(); }
        else if (parola == "line") testo(s, QString(QChar::LineSeparator));
        else if (parola == "tab") testo(s, QStringLiteral("\t"));
        else if (parola == "pard") allineamento_ = Qt::AlignLeft;
        else if (parola == "ql") allineamento_ = Qt::AlignLeft;
        else if (parola == "qc") allineamento_ = Qt::AlignHCenter;
        else if (parola == "qr") allineamento_ = Qt::AlignRight;
        else if (parola == "qj") allineamento_ = Qt::AlignJustify;
        else if (parola == "u" && haNumero) {
            // RTF writes the code as a signed 16-bit number: -3913 + 65536 = 61623, which is
            // U+F0B7.
            testo(s, QString(QChar(static_cast<char16_t>(numero < 0 ? numero + 65536 : numero))));
            if (i_ < src_.size() && src_[i_] != '\\' && src_[i_] != '{' && src_[i_] != '}') ++i_;   // its stand-in
        }
    }

    // The format is built whole from the group's state, so nothing carries over from the previous
    // run. Colour 0 or an index outside the table sets no foreground and leaves the default text
    // colour.
    void testo(const StatoGruppo& s, const QString& t) {
        QTextCharFormat f;
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        f.setFontPointSize(s.halfPoints / 2.0);
        if (s.colour > 0 && s.colour < static_cast<int>(colori_.size())) f.setForeground(colori_[s.colour]);
        cursor_.insertText(t, f);
    }

    void chiudiColore() {
        colori_.push_back(QColor(r_, g_, b_));
        // Components missing from the next entry must count as 0.
        r_ = g_ = b_ = 0;
    }

    // Runs when a paragraph ends, before the next block is inserted, so the last alignment word in
    // a paragraph wins.
    void applicaAllineamento() {
        QTextBlockFormat bf = cursor_.blockFormat();
        bf.setAlignment(allineamento_);
        cursor_.setBlockFormat(bf);
    }

    // Only a reference: the bytes must outlive the reader.
    const QByteArray& src_;
    QTextCursor cursor_;
    qsizetype i_ = 0;
    std::vector<QColor> colori_{QColor(Qt::black)};
    int r_ = 0, g_ = 0, b_ = 0;
    Qt::Alignment allineamento_ = Qt::AlignLeft;
};

}  // namespace

RichTextBox::RichTextBox(QWidget* parent) : QTextEdit(parent) {
    // This stops the user's typing only; setSelText still edits through a cursor.
    setReadOnly(true);
    setUndoRedoEnabled(false);
}

bool RichTextBox::LoadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        clear();
        return false;
    }
    LoadRtf(f.readAll());
    return true;
}

void RichTextBox::LoadRtf(const QByteArray& rtf) {
    // The reader inserts at the document's start, so old content would otherwise remain behind the
    // new.
    clear();
    LettoreRtf(rtf, document()).leggi();
    moveCursor(QTextCursor::Start);
}

// Case-sensitive. Plain text has one character per document position, so the result can go
// straight to setSelStart; a no-break space appears there as an ordinary space.
int RichTextBox::Find(const QString& text, int start) const {
    if (start < 0 || text.isEmpty()) return -1;
    return static_cast<int>(toPlainText().indexOf(text, start));
}

int RichTextBox::SelStart() const { return textCursor().selectionStart(); }

void RichTextBox::setSelStart(int start) {
    QTextCursor c = textCursor();
    // characterCount includes the final paragraph separator, so the last valid position is one
    // less; an empty document gives 0.
    c.setPosition(std::clamp(start, 0, static_cast<int>(document()->characterCount()) - 1));
    setTextCursor(c);
}

int RichTextBox::SelLength() const { return textCursor().selectionEnd() - textCursor().selectionStart(); }

void RichTextBox::setSelLength(int length) {
    QTextCursor c = textCursor();
    const int inizio = c.selectionStart();
    // With "abc" and a start of 1, a length of 10 ends at 3; a negative length selects nothing.
    const int fine = std::clamp(inizio + std::max(length, 0), 0, static_cast<int>(document()->characterCount()) - 1);
    c.setPosition(inizio);
    c.setPosition(fine, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

// Paragraph breaks come back as U+2029, not as the newline that Find and Text use.
QString RichTextBox::SelText() const { return textCursor().selectedText(); }

void RichTextBox::setSelText(const QString& text) {
    QTextCursor c = textCursor();
    // The format of the character just before the selection's end is the selection's own.
    QTextCursor ultimo(document());
    // charFormat describes the character before the cursor, hence the selection's end; it must be
    // read before insertText removes that character.
    ultimo.setPosition(c.selectionEnd());
    const QTextCharFormat f = ultimo.charFormat();
    c.insertText(text, f);
    // The cursor now stands behind the new text with nothing selected.
    setTextCursor(c);
}
