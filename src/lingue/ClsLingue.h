// The dictionary: every text of every language, read from Dm3.diz; the current language lives in Dm3.con.
#pragma once
#include <QString>
#include <QStringList>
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

    int IdLingua() const;             // -1 when none chosen yet
    void SetIdLingua(int newVal);     // rewrites Dm3.con; nothing when the file does not exist
    QString NomeLingua(int id) const;
    int UboundLingue() const;
    int UboundVoci() const;
    int UboundVociLingua(int idL) const;
    // Loads the dictionary file. Returns false with a reason when the file is malformed
    // (a missing file is not malformed: every text then reads empty).
    bool LoadDizionario(QString* errore = nullptr);
    void SaveDizionario();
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

    // Index of the entry whose whole text is the marker (such as "[FrmGenerale]") in language 0, or -1.
    int IndiceSezione(const QString& marker) const;
    // Text at `offset` after the marker in the current language; empty when the marker is missing.
    QString VoceSezione(const QString& marker, int offset) const;
    // Text N of the current language.
    QString Voce(int n) const { return VoceDizionario(IdLingua(), n); }

private:
    int indiceUltimaLingua_ = 0;
    std::vector<Lingua> lingue_;
    QString pathDizionario_;
    QString pathAttualeLingua_;
    mutable bool idCached_ = false;
    mutable int idCache_ = -1;
};

// The one dictionary of the program.
extern ClsLingue Lingue;
