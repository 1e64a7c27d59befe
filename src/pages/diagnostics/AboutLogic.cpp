// The unit-information report's and the production-data panel's decisions, apart from the window.
#include "pages/diagnostics/AboutLogic.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"

namespace diagnostics {

// Turns the production values of block 5 into report text, and turns what is typed into a
// production-data box into a write frame. For the report, ValoriSegnaposto prepares eleven
// optional texts and CompilaReport puts them into the document through its two callbacks. For a
// box, TestoDigitabile judges text still being typed, ValutaConferma parses it with LeggiIntero
// and checks its range, and TramaScritturaBlocco5 builds the frame from a copy of the block.
// Number parsing depends on the decimal separator held in ModMain.
QString BitConfigurazione(int32_t valore) {
    if (valore < 0 || valore > 255) return QString::number(valore);
    QString out;
    for (int bit = 7; bit >= 0; --bit) out += (valore & (1 << bit)) ? QStringLiteral("1 ") : QStringLiteral("0 ");
    return out;
}

std::array<std::optional<QString>, 11> ValoriSegnaposto(const std::vector<int32_t>& produzione,
                                                        const ByteString& firmware,
                                                        const ByteString& firmwareFile) {
    std::array<std::optional<QString>, 11> out;
    for (int i = 0; i < 7; ++i)
        if (i < static_cast<int>(produzione.size())) out[i] = QString::number(produzione[i]);
    // With seven elements or fewer this entry stays empty. A value of 5 gives "0 0 0 0 0 1 0 1 ",
    // the trailing blank included.
    if (produzione.size() > 7) out[7] = BitConfigurazione(produzione[7]);
    out[8] = NumeroVersioneProgramma;
    out[9] = ModMain::FormattaVersioneFw(firmware);
    out[10] = ModMain::FormattaVersioneFw(firmwareFile);
    return out;
}

void CompilaReport(const DocumentoReport& doc, const std::array<std::optional<QString>, 11>& valori,
                   const QStringList& voci, int indiceAbout) {
    auto segnaposto = [](QChar lettera, int n) {
        // The number is padded to two digits, as in "X03" or "l14", so both replacements below can
        // use a fixed length of 3.
        return QString(lettera) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    // Each search starts where the previous placeholder stood; a placeholder not found leaves the
    // position where it was, so one missing placeholder does not hide the ones after it.
    int p = 0;
    for (int n = 1; n <= 11; ++n) {
        const int trovato = doc.Trova(segnaposto(u'X', n), p);
        if (trovato < 0) continue;
        p = trovato;
        if (valori[n - 1]) doc.Sostituisci(p, 3, *valori[n - 1]);
    }

    const int ultima = static_cast<int>(voci.size()) - 1;
    // Without the marker k becomes ultima + 1 and the l placeholders stay untouched. With 20
    // entries and the marker at index 4, k is 5, so "l01" takes entry 5 and "l14" entry 18.
    const int k = indiceAbout >= 0 ? indiceAbout + 1 : ultima + 1;
    if (k >= ultima) return;
    p = 0;
    for (int n = 1; n <= 14; ++n) {
        const int trovato = doc.Trova(segnaposto(u'l', n), p);
        if (trovato < 0) continue;
        p = trovato;
        // QStringList::value gives an empty string past the end, so a placeholder without an entry
        // is erased.
        doc.Sostituisci(p, 3, voci.value(k + n - 1));
    }
}

namespace {

const QString MarcatorePannelli = QStringLiteral("[Msg_Pannelli]");
// MessaggioFuoriIntervallo fills %1 with the field's name, %2 with the minimum and %3 with the
// maximum.
const char* const TestiPannelliInglesi[] = {
    "\"%1\" takes a whole number from %2 to %3. Nothing was written to the control unit.",
};

// The digit-group separator the installer's language writes: the locale's, unless it is the decimal
// separator in use, in which case the other of "." and ",".
QString SeparatoreGruppi() {
    // The result is never empty and never equals the decimal separator, so the parsers can tell
    // the two apart.
    const QString decimale = ModMain::SeparatoreDecimale;
    const QString locale = ModGlobFunct::LeggiInfoLocale(0, 15);
    if (!locale.isEmpty() && locale != decimale) return locale;
    return decimale == QLatin1String(",") ? QStringLiteral(".") : QStringLiteral(",");
}

// The text without the blanks around it and its sign; `negativo` says which sign it had.
QString SenzaSegno(const QString& testo, bool& negativo) {
    // Only one sign is taken off: "--5" leaves "-5", which the digit checks of both callers then
    // refuse.
    QString t = testo.trimmed();
    negativo = t.startsWith(u'-');
    if (negativo || t.startsWith(u'+')) t.remove(0, 1);
    return t;
}

}  // namespace

bool TestoDigitabile(const QString& testo) {
    bool negativo = false;
    const QString t = SenzaSegno(testo, negativo);
    if (t.isEmpty()) return negativo;
    const QString gruppi = SeparatoreGruppi(), decimale = ModMain::SeparatoreDecimale;
    bool cifra = false;
    // Every accepted branch must advance i. An empty separator would match anywhere and advance by
    // nothing, hence the isEmpty tests. Group sizes are not checked here, so "1..2" can pass while
    // typing although LeggiIntero refuses it.
    for (int i = 0; i < t.size();) {
        if (t[i].isDigit() && t[i].unicode() < 128) {
            cifra = true;
            ++i;
        } else if (!gruppi.isEmpty() && QStringView(t).mid(i).startsWith(gruppi)) {
            i += static_cast<int>(gruppi.size());
        } else if (!decimale.isEmpty() && QStringView(t).mid(i).startsWith(decimale)) {
            i += static_cast<int>(decimale.size());
        } else {
            return false;
        }
    }
    return cifra;
}

std::optional<int64_t> LeggiIntero(const QString& testo) {
    bool negativo = false;
    const QString t = SenzaSegno(testo, negativo);
    const QString separatore = SeparatoreGruppi();
    // Text without a separator forms a single group, which may have any length, so "1234" and
    // "1.234" both read as 1234 where "." separates groups, while "12.34" is refused.
    const QStringList gruppi = separatore.isEmpty() ? QStringList{t} : t.split(separatore);
    QString cifre;
    for (int g = 0; g < gruppi.size(); ++g) {
        const QString& gruppo = gruppi[g];
        // Grouped, the first group has one to three digits and every later one three.
        if (gruppi.size() > 1 && (g == 0 ? gruppo.isEmpty() || gruppo.size() > 3 : gruppo.size() != 3))
            return std::nullopt;
        for (const QChar c : gruppo)
            if (!c.isDigit() || c.unicode() >= 128) return std::nullopt;
        cifre += gruppo;
    }
    // Eighteen digits are beyond every field and still a 64-bit number.
    if (cifre.isEmpty() || cifre.size() > 18) return std::nullopt;
    const int64_t v = cifre.toLongLong();
    return negativo ? -v : v;
}

Conferma ValutaConferma(const Blocco& blocco5, int indice, const QString& testo) {
    Conferma c;
    // The result starts as Rifiutato, so each early return is a refusal. The range is stored
    // before the text is read, so a refused text still carries the limits for the message.
    if (const auto r = ModBlck::IntervalloValore(blocco5, indice)) c.intervallo = *r;
    else return c;
    const std::optional<int64_t> v = LeggiIntero(testo);
    // The comparison uses the 64-bit value before it is narrowed: 4294967297 would narrow to 1 and
    // could otherwise seem to be in range.
    if (!v || *v < c.intervallo.minimo || *v > c.intervallo.massimo) return c;
    c.valore = static_cast<int32_t>(*v);
    // An element that the block does not hold counts as different, which leads to Scrivi.
    const bool comeMostrato = indice < static_cast<int>(blocco5.Val.size()) && blocco5.Val[size_t(indice)] == c.valore;
    c.esito = comeMostrato ? Conferma::Esito::Invariato : Conferma::Esito::Scrivi;
    return c;
}

std::optional<ByteString> TramaScritturaBlocco5(const Blocco& blocco5, int indice, int32_t valore) {
    Blocco copia = blocco5;
    // The copy's values are decoded again from the raw reply, because the table's values may
    // differ from the unit's own. The index is tested afterwards, against the copy that is about
    // to be changed and encoded.
    if (!ModBlck::DecodificaValoriGrezzi(blocco5.Risposta, copia)) return std::nullopt;
    if (indice < 0 || indice >= static_cast<int>(copia.Val.size())) return std::nullopt;
    copia.Val[size_t(indice)] = valore;
    ByteString dati;
    ModBlck::CodificaMessaggio(dati, copia);
    return ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco5, dati);
}

QString MessaggioFuoriIntervallo(const QString& campo, const ModBlck::Intervallo& intervallo) {
    // The three-argument form of arg substitutes in one pass, so a "%2" inside the field's name
    // would not be taken for a placeholder.
    return VoceSezionePropria(MarcatorePannelli, TestiPannelliInglesi, 1)
        .arg(campo, QString::number(intervallo.minimo), QString::number(intervallo.massimo));
}

SezioneLetta SezioneMessaggiPannelli() { return SezionePropria(MarcatorePannelli, TestiPannelliInglesi); }

}  // namespace diagnostics
