// The dictionary: loading Dm3.diz into memory, answering for texts, names, fonts and character sets,
// the current-language file Dm3.con, section lookup, and the editing members with their saving.
#include "lingue/ClsLingue.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>
#include <optional>

ClsLingue Lingue;

namespace {

constexpr int MinInt16 = -32768;
constexpr int MaxInt16 = 32767;

// The whole file as lines, decoded from UTF-8; a leading byte-order mark is dropped, CR LF and bare LF
// both end a line, and a final line end does not make an extra empty line.
std::optional<QStringList> leggiRighe(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QString testo = QString::fromUtf8(f.readAll());
    if (testo.startsWith(QChar(0xFEFF))) testo.remove(0, 1);
    QStringList righe = testo.split(QLatin1Char('\n'));
    if (!righe.isEmpty() && righe.last().isEmpty()) righe.removeLast();
    for (QString& r : righe)
        if (r.endsWith(QLatin1Char('\r'))) r.chop(1);
    return righe;
}

// A text that reads as a number, rounded to the nearest whole value (halves to even) and kept within
// the 16-bit range the dictionary's numbers live in. Blanks around the number are allowed.
std::optional<int> numero16(const QString& testo, bool* fuoriIntervallo = nullptr) {
    bool ok = false;
    const double v = testo.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    const double r = std::nearbyint(v);
    if (r < MinInt16 || r > MaxInt16) {
        if (fuoriIntervallo) *fuoriIntervallo = true;
        return std::nullopt;
    }
    return static_cast<int>(r);
}

ClsLingue::Lingua nuovoRecord(int id) {
    ClsLingue::Lingua l;
    l.Id = id;
    l.Voci = QStringList{QString()};
    return l;
}

}  // namespace

ClsLingue::ClsLingue() { azzeraTabella(); }

void ClsLingue::azzeraTabella() {
    lingue_.assign(1, nuovoRecord(0));
    indiceUltimaLingua_ = 0;
}

int ClsLingue::IdLingua() const {
    const auto righe = leggiRighe(pathAttualeLingua_);
    if (!righe) return -1;
    for (const QString& r : *righe) {
        bool fuori = false;
        const auto n = numero16(r, &fuori);
        if (fuori) return -1;  // a number no language can have: as if none were chosen
        if (!n) continue;
        // Any negative number means "no language chosen": the chooser must then be offered again
        // rather than leaving every text empty for good.
        return *n < 0 ? -1 : *n;
    }
    return -1;
}

void ClsLingue::SetIdLingua(int newVal) {
    if (pathAttualeLingua_.isEmpty() || !QFileInfo::exists(pathAttualeLingua_)) return;
    QFile f(pathAttualeLingua_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    f.write(QByteArray::number(newVal) + "\r\n");
}

void ClsLingue::SetPathAttualeLingua(const QString& p) { pathAttualeLingua_ = p; }

QString ClsLingue::NomeLingua(int id) const {
    if (!esisteLingua(id)) return QString();
    const QString& nome = lingue_[id].Nome;
    if (nome.size() < 2 || !nome.startsWith(QLatin1Char('#'))) return QString();
    return nome.mid(1);
}

int ClsLingue::UboundLingue() const { return indiceUltimaLingua_; }

int ClsLingue::UboundVoci() const { return static_cast<int>(lingue_[0].Voci.size()) - 1; }

int ClsLingue::UboundVociLingua(int idL) const {
    if (!esisteLingua(idL)) return -1;
    return static_cast<int>(lingue_[idL].Voci.size()) - 1;
}

bool ClsLingue::LoadDizionario(QString* errore) {
    auto fallisci = [&](int riga, const QString& motivo) {
        azzeraTabella();
        if (errore)
            *errore = QStringLiteral("line %1: %2").arg(riga).arg(motivo);
        return false;
    };

    const auto righe = pathDizionario_.isEmpty() ? std::nullopt : leggiRighe(pathDizionario_);
    if (righe) {
        indiceUltimaLingua_ = -1;
        lingue_.assign(1, nuovoRecord(0));
        int contatore = 0;
        for (int i = 0; i < righe->size(); ++i) {
            const QString& r = righe->at(i);
            if (r.isEmpty()) continue;
            if (r == QLatin1String("###")) {
                if (i + 1 >= righe->size()) break;  // a closing marker on the last line opens nothing
                ++indiceUltimaLingua_;
                if (indiceUltimaLingua_ >= static_cast<int>(lingue_.size()))
                    lingue_.push_back(nuovoRecord(indiceUltimaLingua_));
                else
                    lingue_[indiceUltimaLingua_] = nuovoRecord(indiceUltimaLingua_);
                Lingua& l = lingue_[indiceUltimaLingua_];
                const QString intestazione = righe->at(++i);
                const QStringList campi = intestazione.split(QLatin1Char('&'));
                const QString campoCharset = campi.value(1);
                const QString campoFont = campi.value(2);
                l.Nome = campi.value(0);
                if (campoCharset.isEmpty()) {
                    l.Charset = CharsetPredefinito;
                } else {
                    bool fuori = false;
                    const auto cs = numero16(campoCharset, &fuori);
                    if (!cs)
                        return fallisci(i + 1, fuori ? QStringLiteral("the character set \"%1\" is out of range").arg(campoCharset)
                                                     : QStringLiteral("the character set \"%1\" is not a number").arg(campoCharset));
                    l.Charset = *cs;
                }
                l.Font = campoFont.isEmpty() ? QString::fromLatin1(FontPredefinito) : campoFont;
                contatore = 0;
                continue;
            }
            if (indiceUltimaLingua_ < 0)
                return fallisci(i + 1, QStringLiteral("a text comes before the first \"###\" line"));
            QStringList& voci = lingue_[indiceUltimaLingua_].Voci;
            if (contatore < voci.size())
                voci[contatore] = r;
            else
                voci.append(r);
            ++contatore;
        }
    }

    if (!pathAttualeLingua_.isEmpty() && QFileInfo::exists(pathAttualeLingua_)) {
        if (IdLingua() > indiceUltimaLingua_) SetIdLingua(0);  // a language that disappeared
    } else if (!pathDizionario_.isEmpty()) {
        // The current-language file always sits beside the dictionary and takes its base name.
        pathAttualeLingua_ = pathDizionario_.left(pathDizionario_.size() - 3) + QStringLiteral("con");
        QFile f(pathAttualeLingua_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(" \r\n");
            f.close();
        }
        SetIdLingua(-1);
    }
    if (errore) errore->clear();
    return true;
}

bool ClsLingue::SaveDizionario() {
    if (pathDizionario_.isEmpty() || !QFileInfo::exists(pathDizionario_)) return false;
    QByteArray out;
    auto riga = [&out](const QString& s) { out += s.toUtf8() + "\r\n"; };
    for (const Lingua& l : lingue_) {
        riga(QStringLiteral("###"));
        // The character set and the font are written too, so that saving and loading again keeps them.
        riga(QStringLiteral("%1&%2&%3").arg(l.Nome).arg(l.Charset).arg(l.Font));
        for (const QString& v : l.Voci) riga(v.isEmpty() ? QStringLiteral("_BLANK_") : v);
    }
    QSaveFile f(pathDizionario_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(out);
    return f.commit();
}

QString ClsLingue::VoceDizionario(int idLng, int idVoce) const {
    if (!esisteLingua(idLng) || idVoce < 0) return QString();
    return lingue_[idLng].Voci.value(idVoce);
}

void ClsLingue::SetVoceDizionario(int idLng, int idVoce, const QString& text) {
    if (!esisteLingua(idLng) || idVoce < 0) return;
    QStringList& voci = lingue_[idLng].Voci;
    while (voci.size() <= idVoce) voci.append(QString());
    voci[idVoce] = text;
}

void ClsLingue::NuovaLingua(const QString& newStr) {
    for (const Lingua& l : lingue_)
        if (l.Nome == newStr) return;
    // The first record without a name is reused (the languages after it are kept), else one is added.
    int indice = static_cast<int>(lingue_.size());
    for (int i = 0; i < static_cast<int>(lingue_.size()); ++i)
        if (lingue_[i].Nome.isEmpty()) {
            indice = i;
            break;
        }
    if (indice == static_cast<int>(lingue_.size())) lingue_.push_back(nuovoRecord(indice));
    Lingua& l = lingue_[indice];
    l.Id = indice;
    l.Nome = newStr;
    const QString prima = l.Voci.value(0);
    l.Voci = QStringList{prima};
}

void ClsLingue::NuovaVoce(const QString& /*strVoce*/, int idRow) {
    if (idRow < 0) return;
    for (Lingua& l : lingue_) {
        while (l.Voci.size() < idRow) l.Voci.append(QString());
        l.Voci.insert(idRow, QString());
    }
}

void ClsLingue::EliminaVoce(int idRow) {
    if (idRow < 0) return;
    for (Lingua& l : lingue_) {
        if (idRow >= l.Voci.size()) continue;
        l.Voci.removeAt(idRow);
        l.Voci.append(QString());  // the entry count stays
    }
}

void ClsLingue::EliminaLingua(int idLng) {
    if (!esisteLingua(idLng)) return;
    lingue_.erase(lingue_.begin() + idLng);
    if (lingue_.empty()) lingue_.push_back(nuovoRecord(0));  // the table always keeps one record
    for (int i = idLng; i < static_cast<int>(lingue_.size()); ++i) lingue_[i].Id = i;
}

int ClsLingue::CharsetLingua(int id) const {
    return esisteLingua(id) ? lingue_[id].Charset : CharsetPredefinito;
}

QString ClsLingue::FontLingua(int id) const {
    return esisteLingua(id) ? lingue_[id].Font : QString::fromLatin1(FontPredefinito);
}

int ClsLingue::IndiceSezione(const QString& marker) const {
    const int lingua = IdLingua();  // read once for the whole scan
    const int ultima = UboundVoci();
    for (int i = 0; i <= ultima; ++i)
        if (VoceDizionario(lingua, i) == marker) return i;
    return -1;
}

QString ClsLingue::VoceSezione(const QString& marker, int offset) const {
    const int m = IndiceSezione(marker);
    // A missing marker gives empty texts rather than whatever happens to lie past the scanned entries.
    if (m < 0) return QString();
    return VoceDizionario(IdLingua(), m + offset);
}

QString ClsLingue::VoceSezioneOppure(const QString& marker, int offset, const QString& riserva) const {
    const QString voce = VoceSezione(marker, offset);
    if (voce.trimmed().isEmpty() || voce == QLatin1String("_BLANK_")) return riserva;
    for (int n = 1; n <= 9; ++n) {
        const QString segnaposto = QLatin1Char('%') + QString::number(n);
        if (riserva.contains(segnaposto) && !voce.contains(segnaposto)) return riserva;
    }
    return voce;
}
