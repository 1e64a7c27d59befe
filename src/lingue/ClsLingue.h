// The dictionary: every text of every language, read from Dm3.diz; the current language lives in Dm3.con.
#pragma once
#include <QString>
#include <QStringList>
#include <cstddef>
#include <iterator>
#include <vector>

class ClsLingue {
public:
    struct Lingua {
        int Id = 0;
        QString Nome;
        int Charset = 0;
        QString Font;
        QStringList Voci;
    };

    ClsLingue();

    // The current language, read from Dm3.con at every call so that a change made by anyone is seen
    // at once; -1 when none is chosen yet (also for a missing file or one that holds no number).
    int IdLingua() const;
    void SetIdLingua(int newVal);     // rewrites Dm3.con; nothing when the file does not exist
    QString NomeLingua(int id) const;
    int UboundLingue() const;
    int UboundVoci() const;
    int UboundVociLingua(int idL) const;
    // Loads the dictionary file. Returns false with a reason ("line N: what is wrong") when the file
    // is malformed (a missing file is not malformed: every text then reads empty).
    bool LoadDizionario(QString* errore = nullptr);
    // Rewrites the dictionary file (only when it exists) from the table in memory; false when it
    // could not be written, in which case the old file is left as it was.
    bool SaveDizionario();
    QString PathDizionario() const { return pathDizionario_; }
    void SetPathDizionario(const QString& p) { pathDizionario_ = p; }
    QString PathAttualeLingua() const { return pathAttualeLingua_; }
    void SetPathAttualeLingua(const QString& p);
    QString VoceDizionario(int idLng, int idVoce) const;
    void SetVoceDizionario(int idLng, int idVoce, const QString& text);
    void NuovaLingua(const QString& newStr);
    void NuovaVoce(const QString& strVoce, int idRow);
    void EliminaVoce(int idRow);
    void EliminaLingua(int idLng);
    int CharsetLingua(int id) const;
    QString FontLingua(int id) const;

    // Index of the first entry whose whole text is the marker (such as "[FrmGenerale]"), scanning
    // the current language over entries 0 to UboundVoci(); -1 when there is none.
    int IndiceSezione(const QString& marker) const;
    // Text at `offset` after the marker in the current language; empty when the marker is missing.
    QString VoceSezione(const QString& marker, int offset) const;
    // Text N of the current language.
    QString Voce(int n) const { return VoceDizionario(IdLingua(), n); }
    // Text at `offset` after the marker, or `riserva` when the dictionary cannot give a usable one
    // (no such text, the empty-text placeholder, or a text that lost one of the placeholders %1..%9
    // that `riserva` has), so a message is never empty or incomplete.
    QString VoceSezioneOppure(const QString& marker, int offset, const QString& riserva) const;

    static constexpr const char* FontPredefinito = "MS Sans Serif";
    static constexpr int CharsetPredefinito = 1;

private:
    bool esisteLingua(int id) const { return id >= 0 && id < static_cast<int>(lingue_.size()); }
    void azzeraTabella();

    int indiceUltimaLingua_ = 0;
    std::vector<Lingua> lingue_;
    QString pathDizionario_;
    QString pathAttualeLingua_;
};

// A section the program reads: its marker and the furthest text it reads after it. A section of our
// own messages is sized by its module's table of English texts, so the two cannot drift apart.
struct SezioneLetta {
    QString marcatore;
    int ultimo = 0;
};

// The one dictionary of the program.
extern ClsLingue Lingue;

// A section of our own messages read through its module's table of English texts: the text at `offset`
// (from 1), the English standing in, and the section as far as the table goes.
template <typename Tabella>
QString VoceSezionePropria(const QString& marker, const Tabella& inglesi, int offset) {
    return Lingue.VoceSezioneOppure(marker, offset, QString::fromUtf8(inglesi[static_cast<std::size_t>(offset - 1)]));
}
template <typename Tabella>
SezioneLetta SezionePropria(const QString& marker, const Tabella& inglesi) {
    return {marker, static_cast<int>(std::size(inglesi))};
}
