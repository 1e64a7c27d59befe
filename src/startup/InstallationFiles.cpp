// The messages about damaged or missing installation files, from the dictionary's own section with
// the English standing in wherever the dictionary cannot give a text.
#include "startup/InstallationFiles.h"

#include "lingue/ClsLingue.h"

#include <QDir>
#include <algorithm>
#include <array>

namespace ModMain {

ProblemaFile ProblemaImmagine;

namespace {

const QString Marcatore = QStringLiteral("[FileInstallazione]");

// The texts of the section, in offset order (offset 1 first): two headlines, the consequences, the
// service page's line, then one text for each kind of fault from Difetto::Vuoto on, in its order.
enum class Testo {
    Manca = 1,
    Danneggiato,
    ConseguenzaChiude,
    ConseguenzaListe,
    ConseguenzaAggiornamento,
    AggiornamentoNonDisponibile,
    PrimoDifetto,
};

constexpr std::array<const char*, 34> TestiInglesi = {
    "The installation file \"%1\" is missing.",
    "The installation file \"%1\" is damaged: %2.",
    "Without it the program cannot talk to a control unit, so it will close. Reinstall the program to "
    "restore the file.",
    "The program goes on with what it could read: the lists of injector types, gas-level sensors, lambda "
    "probes and settings may be empty or incomplete. Reinstall the program to restore the file.",
    "The program goes on, but the firmware update is not available. Reinstall the program to restore the "
    "file.",
    "The firmware update is not available.",
    "the file is empty",
    "it defines no block (no \"[MSG]\" line)",
    "it defines %1 blocks where the program needs %2",
    "block %1 (\"%2\") has the number \"%3\" where the program needs %4",
    "block %1 (\"%2\") has the number \"%3\", outside %4 to %5",
    "the read frame of block %1 (\"%2\"), \"%3\", is not a frame of the control unit",
    "block %1 (\"%2\") has %3 elements where the program needs %4",
    "element %3 of block %1 (\"%2\"), \"%4\", does not give a type, a position and a factor",
    "element %3 of block %1 (\"%2\"), \"%4\", has a type other than UB, SB, UW, SW and SL",
    "element %3 of block %1 (\"%2\"), \"%4\", has a position outside the reply frame (%5 to %6)",
    "element %3 of block %1 (\"%2\"), \"%4\", has a factor that is not a whole number from %5 to %6",
    "the key \"%1\" is missing",
    "the value \"%2\" of \"%1\" is not a number",
    "the value \"%2\" of \"%1\" is outside %3 to %4",
    "the link's time-out (%1 microseconds) is not longer than the wait around the store command (%2 "
    "microseconds)",
    "it holds no \"%1\" section",
    "%1 of the values in its tables cannot be read",
    "it lists no flash sector",
    "line %1, \"%2\", is not a flash sector (\"H\" and eight hex digits at each end)",
    "it lists more than %1 flash sectors",
    "line %1, \"%2\", names an address outside the control unit's flash (%3 to %4)",
    "the sector on line %1, \"%2\", ends before it starts",
    "the sector on line %1, \"%2\", does not come after the one before it",
    "line %1 is not a valid S2 record",
    "the S2 record on line %1 (address %2) lies outside the flash sectors of \"%3\"",
    "\"[AdrFrmwarEcu]\" on line %1 has no address after it",
    "the identification address \"%1\" is not a hex address inside the flash sectors of \"%2\"",
    "no S2 record fills the firmware identification at address %1",
};
static_assert(TestiInglesi.size() == static_cast<size_t>(Testo::PrimoDifetto) - 1 +
                                         static_cast<size_t>(Difetto::IdentificazioneMancante) -
                                         static_cast<size_t>(Difetto::Vuoto) + 1);

QString Voce(int offset) {
    return Lingue.VoceSezioneOppure(Marcatore, offset, QString::fromUtf8(TestiInglesi[offset - 1]));
}
QString Voce(Testo t) { return Voce(static_cast<int>(t)); }
QString Voce(Difetto d) {
    return Voce(static_cast<int>(Testo::PrimoDifetto) + static_cast<int>(d) - static_cast<int>(Difetto::Vuoto));
}

// Fills %1, %2 ... in one pass, so a value that itself holds "%2" is never filled again.
QString Riempi(const QString& testo, const QStringList& valori) {
    QString out;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        if (testo[i] == u'%' && i + 1 < testo.size() && testo[i + 1] >= u'1' && testo[i + 1] <= u'9') {
            const int n = testo[i + 1].digitValue();
            out += n <= valori.size() ? valori[n - 1] : QString();
            ++i;
        } else {
            out += testo[i];
        }
    }
    return out;
}

}  // namespace

QString DescriviProblema(const ProblemaFile& problema) {
    const QString file = QDir::toNativeSeparators(problema.percorso);
    if (!problema) return QString();
    if (problema.difetto == Difetto::Manca) return Riempi(Voce(Testo::Manca), {file});
    return Riempi(Voce(Testo::Danneggiato), {file, Riempi(Voce(problema.difetto), problema.valori)});
}

QString DescriviConseguenza(Conseguenza conseguenza) {
    switch (conseguenza) {
    case Conseguenza::Chiude: return Voce(Testo::ConseguenzaChiude);
    case Conseguenza::ProsegueSenzaListe: return Voce(Testo::ConseguenzaListe);
    case Conseguenza::ProsegueSenzaAggiornamento: return Voce(Testo::ConseguenzaAggiornamento);
    }
    return QString();
}

QString AggiornamentoNonDisponibile() { return Voce(Testo::AggiornamentoNonDisponibile); }

QString MessaggioDizionarioInutilizzabile(const QString& percorso, const QString& dettaglio, bool incompleto) {
    const QString file = QDir::toNativeSeparators(percorso);
    const QString titolo =
        dettaglio.isEmpty() ? QStringLiteral("The installation file \"%1\" is missing.").arg(file)
        : incompleto        ? QStringLiteral("The installation file \"%1\" is incomplete: %2.").arg(file, dettaglio)
                            : QStringLiteral("The installation file \"%1\" is damaged: %2.").arg(file, dettaglio);
    return titolo + QStringLiteral(" Without it the program cannot show its texts, so it will close. "
                                   "Reinstall the program to restore the file.");
}

SezioneLetta SezioneFileInstallazione() { return {Marcatore, static_cast<int>(TestiInglesi.size())}; }

namespace {

// The sections the windows take their captions from, each with the furthest text a window reads
// after its marker; and the highest text read by its number.
const SezioneLetta SezioniDelleFinestre[] = {
    {QStringLiteral("[FrmGenerale]"), 9},      {QStringLiteral("[FrmBar]"), 9},
    {QStringLiteral("[FrmBar2]"), 11},         {QStringLiteral("[FrmSchermate]"), 11},
    {QStringLiteral("[Frm_AutoTuning]"), 18},  {QStringLiteral("[FrmMisc]"), 15},
    {QStringLiteral("[Frm_Config]"), 15},      {QStringLiteral("[Frm_ConfigAbil]"), 16},
    {QStringLiteral("[FrmLevel]"), 5},         {QStringLiteral("[Frm_InjSet]"), 13},
    {QStringLiteral("[Frm_Param]"), 12},       {QStringLiteral("[FrmCompensaTbl]"), 7},
    {QStringLiteral("[Frm_ConfLambda]"), 12},  {QStringLiteral("[FrmErrEcu]"), 7},
    {QStringLiteral("[Frm_FreezeFrame]"), 34}, {QStringLiteral("[ABOUT]"), 14},
    {QStringLiteral("[Frm_Logger]"), 14},      {QStringLiteral("[ERROR_ECU_max_255]"), 0},
    {QStringLiteral("[END_ERROR_ECU]"), 0},
};
constexpr int UltimoTestoNumerato = 95;

QString NomeNelMessaggio(const ClsLingue& dizionario, int id) {
    return dizionario.NomeLingua(id).isEmpty() ? QStringLiteral("number %1").arg(id)
                                               : QStringLiteral("\"%1\"").arg(dizionario.NomeLingua(id));
}

// What one language lacks of the texts the program reads; empty when it holds them all.
QString MancantiNellaLingua(const ClsLingue& dizionario, int id, const std::vector<SezioneLetta>& sezioni) {
    const QString nome = NomeNelMessaggio(dizionario, id);
    const int testi = dizionario.UboundVociLingua(id) + 1;
    if (testi <= UltimoTestoNumerato)
        return QStringLiteral("the language %1 holds %2 texts, and the program reads texts up to number %3")
            .arg(nome).arg(testi).arg(UltimoTestoNumerato);
    // Each section where the language has it, checked in the language's order: a file cut short is
    // named at the section it ends in, then the sections after it are missing.
    QStringList marcatori;
    for (const SezioneLetta& s : sezioni) marcatori << s.marcatore;
    std::vector<std::pair<int, const SezioneLetta*>> posti;
    for (const SezioneLetta& s : sezioni) {
        int dove = -1;
        for (int i = 0; i < testi && dove < 0; ++i)
            if (dizionario.VoceDizionario(id, i) == s.marcatore) dove = i;
        posti.emplace_back(dove < 0 ? testi : dove, &s);
    }
    std::stable_sort(posti.begin(), posti.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [dove, s] : posti) {
        if (dove >= testi) return QStringLiteral("the language %1 lacks the section %2").arg(nome, s->marcatore);
        if (dove + s->ultimo >= testi)
            return QStringLiteral("the language %1 ends inside the section %2").arg(nome, s->marcatore);
        // A section shorter than the program reads runs into the next one: its last texts would be
        // another section's marker and texts.
        for (int k = 1; k <= s->ultimo; ++k)
            if (marcatori.contains(dizionario.VoceDizionario(id, dove + k)))
                return QStringLiteral("the section %1 of the language %2 holds %3 texts, and the program reads %4")
                    .arg(s->marcatore, nome).arg(k - 1).arg(s->ultimo);
    }
    return QString();
}

}  // namespace

QString TestiMancanti(const ClsLingue& dizionario, const std::vector<SezioneLetta>& proprie) {
    int massimo = 0;
    for (int id = 0; id <= dizionario.UboundLingue(); ++id)
        massimo = std::max(massimo, dizionario.UboundVociLingua(id) + 1);
    std::vector<SezioneLetta> sezioni(std::begin(SezioniDelleFinestre), std::end(SezioniDelleFinestre));
    sezioni.insert(sezioni.end(), proprie.begin(), proprie.end());
    for (int id = 0; id <= dizionario.UboundLingue(); ++id) {
        // Every language carries the same numbered texts: a shorter one has lost its last ones.
        const int testi = dizionario.UboundVociLingua(id) + 1;
        if (testi < massimo)
            return QStringLiteral("the language %1 holds %2 of the %3 texts of the others")
                .arg(NomeNelMessaggio(dizionario, id)).arg(testi).arg(massimo);
        if (const QString mancanti = MancantiNellaLingua(dizionario, id, sezioni); !mancanti.isEmpty()) return mancanti;
    }
    return QString();
}

}  // namespace ModMain
