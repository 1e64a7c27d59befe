// A read-only rich-text report that loads a file in a small RTF subset and lets the program find a
// text, select a range and replace the selection keeping the selection's formatting.
//
// The RTF read: groups, \b \i \ul (and their 0 / \ulnone forms), \fsN, \cfN with \colortbl, \plain,
// \par, \line, \tab, \pard with \ql \qc \qr \qj, \'hh (Windows-1252), \uN, \~, \\ \{ \}; the
// destinations \fonttbl, \stylesheet, \info and \* groups are skipped; anything else is ignored.
#pragma once
#include <QTextEdit>

class RichTextBox : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextBox(QWidget* parent = nullptr);

    // Replaces the content with the file read as RTF; false (content emptied) when it cannot be read.
    bool LoadFile(const QString& path);
    // The same from RTF text already in memory.
    void LoadRtf(const QByteArray& rtf);

    // The first position at or after `start` where `text` begins in the shown text, -1 when absent.
    int Find(const QString& text, int start = 0) const;

    int SelStart() const;
    void setSelStart(int start);   // also empties the selection
    int SelLength() const;
    void setSelLength(int length);
    QString SelText() const;
    // Replaces the selection; the new text takes the format of the selection's last character.
    void setSelText(const QString& text);

    QString Text() const { return toPlainText(); }
};
