// The autotuning parameter file: key=value lines, exact keys, integers rounded half to even.
#include "pages/autotuning/ModTaratura.h"
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

namespace ModTaratura {

// These two start at the same values ImpostaPredefiniti sets. The parameters below start at 0
// instead, and each keeps whatever the last successful load stored in it until another file sets
// its key.
int32_t TempTaratura = 50, RpmMinimi = 200;
// The times are doubles, so a fraction in the file is kept: 12.5 stays 12.5. The int32_t
// parameters are rounded when the file is read. Converti tells the two kinds apart by the pointer
// type in the key table, so changing a type here changes how its key is read.
double AttesaMinimo_ms = 0, FreqCampioniMinimo_ms = 0;
int32_t NumCampioniMinimo = 0;
int32_t RpmMassimo = 0;
double AttesaMassimo_ms = 0, FreqCampioniMassimo_ms = 0;
int32_t NumCampioniMassimo = 0;
double PrimaAttesa_ms = 0, AttesaCorrInj_ms = 0, FreqCampioniCorrInj_ms = 0;
int32_t NumCampioniCorrInj = 0, CicliInTolleranzaInj = 0, MaxCicliNonInTolleranzaInj = 0, TolleranzaCorrezioneInj = 0,
        StepCorrezioneInj = 0, MassimaCorrezioneInj_us = 0;
double AttesaRitornoMinimo_ms = 0, AttesaCorrMinimo_ms = 0, FreqCampioniCorrMinimo_ms = 0;
int32_t NumCampioniCorrMinimo = 0, CicliInTolleranzaMinimo = 0, MaxCicliNonInTolleranzaMinimo = 0,
        TolleranzaCorrezioneMinimo = 0, StepCorrezioneMinimo = 0, MassimaCorrezioneMinimo_us = 0;
// Their lines are checked like the others: text that is not a number, or a number beyond 32 bits,
// makes the whole file refused even though no phase uses these values.
int32_t MassimaCorrezione_us = 0, MinimaCorrezione_us = 0, AddTempoInj_usec = 0, SecondoSettore = 0, TerzoSettore = 0;

int32_t FaseTaratura = 0;
// The variable has the same name as the enum and hides it in this namespace: the plain name means
// the variable, and the type has to be written "enum EsitoTaratura".
int32_t EsitoTaratura = TaraturaOk;
bool FlagAnnullaTaratura = false;
bool FlagConfermaTaratura = false;
// -1 means no choice yet; TipoIniettoreCorrente answers it with the empty type.
int32_t TipoIniettoreScelto = -1;
Blocco CopiaBlocco2Taratura, CopiaBlocco3Taratura;
int32_t BitCngTaratura = 0;
int32_t LettureRpmBasseResidue = 0;
int32_t TBenzMin = 0, TBenzMax = 0, TGasCil = 0;
int32_t ColonnaMappaMinimo = 0, RigaMappaMinimo = 0, CorrezioneMappaMinimo = 0, CorrezioneFinaleMinimo = 0;
double FattoreScalaMappa = 1.0;

// Returns a reference, not a copy: it points into the injector table and holds only while that
// element stays in place. With 5 rows, choices 0 to 4 give a row, while -1 and 5 give the empty
// type.
const TipoIniettore& TipoIniettoreCorrente() {
    // Static, so that the reference handed out for "no choice" is still valid after the return.
    static const TipoIniettore nessuno;
    // The negative test has to come before the index is cast to size_t, where -1 would become a
    // huge number.
    if (TipoIniettoreScelto < 0 || TipoIniettoreScelto >= static_cast<int32_t>(ModBlck::TipiIniettore.size()))
        return nessuno;
    return ModBlck::TipiIniettore[static_cast<size_t>(TipoIniettoreScelto)];
}

// Whether the unit is set for CNG (block 3 element 33 bit 0x20 as the block table holds it).
static bool UnitaACng() {
    // The block table may be shorter than the index, so the size is tested first and an empty
    // vector stands in. Because one branch is a temporary, b3 is a copy of the values, kept alive
    // by the reference, and not a view of the table.
    const auto& b3 = ModBlck::Blocchi.size() > BloccoConfigurazione ? ModBlck::Blocchi[BloccoConfigurazione].Val
                                                                      : std::vector<int32_t>();
    // A block with fewer than 34 elements, such as one not yet filled, counts as not CNG, so the
    // LPG temperature key is then the one used. Only bit 0x20 matters: 0x21 gives true, 0x1F gives
    // false.
    return b3.size() > 33 && (b3[33] & 0x20) != 0;
}

// Has to run before CaricaParametriTaratura, or it would overwrite what the file set. Without it,
// a file lacking these keys would leave the values of an earlier file in force. Its variables must
// match the rows marked PredefinitoAllAvvio in the key table, which ChiaviMancanti does not
// report.
void ImpostaPredefiniti() {
    RpmMinimi = 200;
    TempTaratura = 50;
}

namespace {

// SoloGpl applies to every unit whose CNG bit is clear, since the choice is made from that one
// bit.
enum class Carburante { Tutti, SoloGpl, SoloCng };
// What a key is to a run: read by a phase, read by a phase but set by every start beforehand (so never
// left at 0), or read and kept for nothing.
enum class Uso { Fase, PredefinitoAllAvvio, Nessuno };

// One row ties a key's text to the variable it fills, its range and its use; reading, checking and
// reporting missing keys all work from these rows.
struct Chiave {
    const char* testo;
    // The pointer type also selects the conversion: int32_t* means rounded to an integer, double*
    // means kept as read.
    std::variant<int32_t*, double*> variabile;
    // Both ends are allowed values. They are doubles for integer keys too, which loses nothing, as
    // a double holds every 32-bit integer exactly.
    double minimo, massimo;   // the values a run can work with, in the key's own unit
    // The defaults are the strict case: a row that names no use is reported when missing, and one
    // that names no fuel applies to both.
    Uso uso = Uso::Fase;
    Carburante carburante = Carburante::Tutti;
};

// Ranges. Waits before a measurement up to ten minutes, pauses after a sample up to one minute, up to
// a thousand samples or cycles: longer would keep the engine running for nothing. A correction step is
// at most what block 2 can hold (a signed byte of 128 us steps). The keys nothing reads need only fit
// their 32-bit variables.
constexpr double Attesa = 600000, Pausa = 60000, Conteggio = 1000, Giri = 10000, Percento = 100, Passo = 16256;
constexpr double Min32 = std::numeric_limits<int32_t>::min(), Max32 = std::numeric_limits<int32_t>::max();

// In the order the keys are tried.
const std::array<Chiave, 33>& Chiavi() {
    // Texts are compared character for character, spelling, spaces and capitals included, so a key
    // changed here no longer matches existing files. The count must equal the number of rows,
    // since spare elements would have a null text and a null pointer. Lettura::impostata has the
    // same size and uses the same positions.
    static const std::array<Chiave, 33> chiavi = {{
        {"Temp taratura", &TempTaratura, -40, 150, Uso::PredefinitoAllAvvio, Carburante::SoloGpl},
        {"Temp taratura cng", &TempTaratura, -40, 150, Uso::PredefinitoAllAvvio, Carburante::SoloCng},
        {"Rpm minimi", &RpmMinimi, 0, Giri, Uso::PredefinitoAllAvvio},
        {"Attesa minimo ms", &AttesaMinimo_ms, 0, Attesa},
        {"Num Campioni minimo", &NumCampioniMinimo, 0, Conteggio},
        {"Freq Campioni minimo ms", &FreqCampioniMinimo_ms, 0, Pausa},
        {"Rpm Massimo", &RpmMassimo, 0, Giri},
        {"Attesa massimo ms", &AttesaMassimo_ms, 0, Attesa},
        {"Num Campioni massimo", &NumCampioniMassimo, 0, Conteggio},
        {"Freq Campioni massimo ms", &FreqCampioniMassimo_ms, 0, Pausa},
        {"Prima attesa ms", &PrimaAttesa_ms, 0, Attesa},
        {"Attesa corr inj ms", &AttesaCorrInj_ms, 0, Attesa},
        {"Num Campioni corr inj", &NumCampioniCorrInj, 0, Conteggio},
        {"Freq Campioni corr inj ms", &FreqCampioniCorrInj_ms, 0, Pausa},
        {"Cicli in tolleranza inj", &CicliInTolleranzaInj, 0, Conteggio},
        {"Max cicli non in tolleranza inj", &MaxCicliNonInTolleranzaInj, 0, Conteggio},
        {"Tolleranza in correzione inj %", &TolleranzaCorrezioneInj, 0, Percento},
        {"Step di Correzione inj %", &StepCorrezioneInj, 0, Percento},
        {"Massima correzione inj us", &MassimaCorrezioneInj_us, 0, Passo},
        {"Attesa ritorno minimo ms", &AttesaRitornoMinimo_ms, 0, Attesa},
        {"Attesa corr minimo ms", &AttesaCorrMinimo_ms, 0, Attesa},
        {"Num Campioni corr minimo", &NumCampioniCorrMinimo, 0, Conteggio},
        {"Freq Campioni corr minimo ms", &FreqCampioniCorrMinimo_ms, 0, Pausa},
        {"Cicli in tolleranza minimo", &CicliInTolleranzaMinimo, 0, Conteggio},
        {"Max cicli non in tolleranza minimo", &MaxCicliNonInTolleranzaMinimo, 0, Conteggio},
        {"Tolleranza in correzine minimo %", &TolleranzaCorrezioneMinimo, 0, Percento},
        {"Step di Correzione minimo %", &StepCorrezioneMinimo, 0, Percento},
        {"Massima correzione minimo us", &MassimaCorrezioneMinimo_us, 0, Passo},
        {"Massima Correzione us", &MassimaCorrezione_us, Min32, Max32, Uso::Nessuno},
        {"Minima correzione us", &MinimaCorrezione_us, Min32, Max32, Uso::Nessuno},
        {"AddTempoInj_usec", &AddTempoInj_usec, Min32, Max32, Uso::Nessuno},
        {"SecondoSettore %", &SecondoSettore, Min32, Max32, Uso::Nessuno},
        {"TerzoSettore %", &TerzoSettore, Min32, Max32, Uso::Nessuno},
    }};
    return chiavi;
}

// For a key tied to one fuel the two sides must agree: SoloCng with cng true, or SoloGpl with cng
// false. So exactly one of the two temperature keys, which share a variable, counts for a unit.
bool DelCarburante(const Chiave& c, bool cng) {
    return c.carburante == Carburante::Tutti || (c.carburante == Carburante::SoloCng) == cng;
}

// Both variants hold the matching kind, int32_t* with int32_t or double* with double, because
// Converti picks the value's type from the pointer. CaricaParametriTaratura relies on this:
// std::get throws on a mismatch.
struct Assegnazione {
    std::variant<int32_t*, double*> variabile;
    std::variant<int32_t, double> valore;
};

// The file read and checked, nothing stored yet: the values to store, and which keys a line set.
struct Lettura {
    EsitoLettura esito;
    // Kept in file order, so when a key appears twice the later line is stored last and wins.
    std::vector<Assegnazione> assegnazioni;
    // Indexed by the key's position in Chiavi().
    std::array<bool, 33> impostata{};
};

// A value within its key's range, converted; nothing when it is not a number or lies outside. An
// integer key may lie half a unit outside before rounding (-0.5 rounds to 0), never after.
std::optional<std::variant<int32_t, double>> Converti(const Chiave& c, double v) {
    const bool intero = std::holds_alternative<int32_t*>(c.variabile);
    const double margine = intero ? 0.5 : 0.0;
    // Written as a negated "inside" test so that NaN, for which every comparison is false, is
    // refused too. It also bounds the value before it is rounded.
    if (!(v >= c.minimo - margine && v <= c.massimo + margine)) return std::nullopt;
    if (!intero) return v;
    const int64_t arrotondato = ModGlobFunct::Arrotonda(v);
    // Needed because rounding can leave the range: for a key reaching the 32-bit maximum,
    // 2147483647.5 passes the margin but rounds to 2147483648, which would not fit the cast below.
    // A count of 1000.5 rounds to the even 1000 and is accepted.
    if (arrotondato < c.minimo || arrotondato > c.massimo) return std::nullopt;
    return static_cast<int32_t>(arrotondato);
}

// Collects into a local result and touches no module variable, so ChiaviMancanti can use it just
// to inspect a file. It stops at the first bad value; the result then still holds the assignments
// gathered so far, so callers must test esito before using them.
Lettura Leggi(const QString& path, bool cng) {
    Lettura l;
    // Tested separately so that an absent file is reported as such, and not taken for one with no
    // lines, which would read as valid with nothing set.
    if (!ModGlobFunct::FileEsiste(path)) {
        l.esito.problema = EsitoLettura::FileMancante;
        return l;
    }
    const QStringList righe = ModBlck::LeggiFileQualsiasi(path);
    const auto& chiavi = Chiavi();
    for (qsizetype n = 0; n < righe.size(); ++n) {
        // Splitting always yields at least one part, so parti[0] exists even for an empty line.
        // Only the text between the first and second "=" is the value: "A=5=6" gives "5". Nothing
        // is trimmed here, so "Rpm minimi =200" has a trailing space in its key and matches no
        // row.
        const QStringList parti = righe[n].split(QLatin1Char('='));
        const QString chiave = parti[0];
        const QString valore = parti.size() > 1 ? parti[1] : QString();
        // A line whose key matches no row falls through this loop and is ignored, so comments and
        // unknown keys do no harm.
        for (size_t k = 0; k < chiavi.size(); ++k) {
            const Chiave& c = chiavi[k];
            if (chiave != QLatin1String(c.testo)) continue;
            // Leaves before the value is parsed: a bad number under the other fuel's temperature
            // key does not make the file refused.
            if (!DelCarburante(c, cng)) break;
            const auto numero = ModGlobFunct::LeggiNumero(valore);
            const auto convertito = numero ? Converti(c, *numero) : std::nullopt;
            if (!convertito) {
                // A number that failed to convert was out of range; no number at all means
                // unreadable text. "Rpm minimi=20000" gives FuoriIntervallo with 0 and 10000, "Rpm
                // minimi=abc" gives ValoreNonNumerico. The values follow the member order of
                // EsitoLettura.
                l.esito = {numero ? EsitoLettura::FuoriIntervallo : EsitoLettura::ValoreNonNumerico, chiave, valore,
                           static_cast<int>(n + 1), c.minimo, c.massimo};
                return l;
            }
            l.assegnazioni.push_back({c.variabile, *convertito});
            l.impostata[k] = true;
            break;
        }
    }
    return l;
}

// The English of our texts, in offset order.
constexpr std::array<const char*, 3> TestiInglesi = {
    "The autotuning parameter file %1 lacks these keys: %2.",
    "The calibration would take 0 for each of them, or the value an earlier run read, for its waits, sample "
    "counts and tolerances. Start it all the same?",
    "An autotuning run is in progress. It will be stopped and the control unit given back the settings it had "
    "before the run, with the car left on petrol; then the program closes.",
};

// The English of the texts from the first about a run that did not finish to the last, in offset order.
constexpr int PrimoTestoSospesa = static_cast<int>(Testo::SospesaStessaCentralina);
// The position is the offset minus 9: SospesaDomanda, offset 10, is element 1. A new text goes at
// the same place here as in Testo, with the count raised. The "%1" marks stay in the text that
// Messaggio returns, for the caller to fill.
constexpr std::array<const char*, 32> TestiInglesiSospesa = {
    "An autotuning run did not finish on this control unit (%1): it may still be in calibration mode or running "
    "on gas, with the settings the run changed. The settings it had before the run were saved on %2 in %3: %4.",
    "Write them back now? Yes: write them back now. No: not now; nothing is written, and no new calibration can "
    "start until they are written back or forgotten (Start offers them again, and so does the program when it "
    "starts again). Forget...: drop them, after a confirmation; do so only once you have checked the control unit.",
    "operating options and gas correction",
    "configuration (injector type, offsets, injectors on gas)",
    "OBD correction map",
    "correction map and its parameters",
    "Forget the settings saved in %1 (control unit: %2)? Do so only once you have checked that control unit: "
    "afterwards they cannot be written back.",
    "An autotuning run that did not finish saved the settings of another control unit (%1) in %2. The control "
    "unit connected is %3: nothing is written to it, and it can be calibrated. The settings stay for that "
    "control unit: connect it to write them back, or forget them.",
    "An autotuning run that did not finish saved settings in %1, but the file cannot be read (%2): nothing can be "
    "written back from it. They were saved for a control unit (%4) that cannot be told apart from the one "
    "connected (%3): if the two are the same, it may still be in calibration mode, possibly running on gas, with "
    "its injector settings (type, offsets, injectors on gas) and its OBD map as the run changed them.",
    "the line \"%1\" is missing or damaged",
    "The control unit has been given back the settings it had before the autotuning, and it confirmed them. The "
    "car is left on petrol, as the autotuning selected it before saving them: change over to gas with the "
    "dashboard switch.",
    "The settings saved before the run stay in %1: Start offers them again, and so does the program when it "
    "starts again.",
    "The control unit did not say which unit it is: nothing has been written to it.",
    "The settings of the control unit could not be saved to %1 (%2): the calibration has been stopped before "
    "anything was changed.",
    "An autotuning run that did not finish saved the settings of a control unit (%1) on %2 in %3: %4. The "
    "control unit connected (%5) cannot be told apart from it, so the program cannot know whether they are its "
    "own. Answer Yes only if you know this is the control unit they were saved from.",
    "Take the control unit out of calibration mode now, with petrol selected and the changeover back on the "
    "dashboard switch? Yes: do it now (nothing of the file is needed). No: not now; nothing is written, and no new calibration can start until the file is forgotten. "
    "Forget...: delete the file, after a confirmation; do so only once you have checked the control unit.",
    "The control unit has left calibration mode: petrol is selected and the dashboard switch changes fuel again, "
    "as the control unit confirmed. What else the run changed cannot be given back from the file: the injector "
    "settings (type, offsets, injectors on gas), the gas correction and adaptivity, and the OBD and correction "
    "maps may still be as the run left them. Write a saved configuration to the control unit, or check them. The "
    "file %1 stays until you forget it; no new calibration starts before.",
    "The control unit did not confirm that it left calibration mode with petrol selected and the changeover back "
    "on the dashboard switch: it may still be in calibration mode or running on gas. Check the connection and try "
    "again (Start, then Yes).",
    "The settings saved in %1 are no longer needed, but the file could not be deleted (%2). Delete it by hand; "
    "should it be offered again, forget it: writing it back would undo what the control unit holds now.",
    "it ends before its last line, so lines may be missing",
    "The file was written by an earlier version of the program and does not show whether the run had begun to "
    "change the correction map: check the correction map after writing them back.",
    "No calibration has been started: an unfinished run on this control unit saved its settings in %1, and a new "
    "run would save the control unit as it is now in their place. Press Start and answer Yes to write them back, "
    "or Forget... to drop them once you have checked the control unit.",
    "No calibration has been started: the file %1 of an unfinished run cannot be read, and this control unit may "
    "still be as that run left it. No calibration starts until the file is forgotten. Press Start: Yes takes the "
    "control unit out of calibration mode; Forget... deletes the file once you have checked the control unit.",
    "An autotuning run that did not finish saved settings of another control unit (%1) in %2, but the file "
    "cannot be read (%3). The control unit connected is %4: nothing is written to it, and it can be calibrated. "
    "Connect that control unit to take it out of calibration mode, or forget the file once it has been checked.",
    "it is empty",
    "the line \"%1\" appears twice",
    "An autotuning run did not finish on this control unit (%3), and the file %1 of the settings it saved cannot be "
    "read (%2): nothing can be written back from it. The control unit may still be in calibration mode, possibly "
    "running on gas, with its injector settings (type, offsets, injectors on gas) and its OBD map as the run "
    "changed them.",
    "No calibration has been started: an unfinished run saved in %1 the settings of a control unit that cannot be "
    "told apart from this one, and a new run would save this control unit as it is now in their place. Press Start "
    "and answer Yes only if you know they are this control unit's, or Forget... to drop them once you have checked "
    "the control unit.",
    "An autotuning run did not finish on this control unit: the settings it had before the run wait in %1, and no "
    "new calibration starts until they are written back or forgotten. On the Autotuning page, press Start to write "
    "them back.",
    "The file %1 of an autotuning run that did not finish on this control unit cannot be read: the control unit may "
    "still be in calibration mode, and no new calibration starts until the file is forgotten. On the Autotuning "
    "page, press Start to take it out of calibration mode, or to forget the file once the control unit has been "
    "checked.",
    "The settings saved in %1 are no longer needed and the file has been deleted, but the system could not make "
    "sure the deletion reached the disk (%2): after a power cut the file may be back. Should it be offered again, "
    "forget it: writing it back would undo what the control unit holds now.",
    "The calibration cannot start: the program works offline, without a control unit to calibrate. Connect the "
    "control unit first: choose its port on the service page.",
};

}  // namespace

// The fuel is taken from the block table at the moment of the call, so block 3 must already be
// there; otherwise the unit is treated as LPG.
EsitoLettura CaricaParametriTaratura(const QString& path) { return CaricaParametriTaratura(path, UnitaACng()); }

EsitoLettura CaricaParametriTaratura(const QString& path, bool cng) {
    const Lettura l = Leggi(path, cng);
    // Everything is stored after this test or nothing is, so a refused file leaves the parameters
    // of the previous load whole instead of mixing two files.
    if (!l.esito.ok()) return l.esito;
    for (const Assegnazione& a : l.assegnazioni) {
        if (std::holds_alternative<int32_t*>(a.variabile)) *std::get<int32_t*>(a.variabile) = std::get<int32_t>(a.valore);
        else *std::get<double*>(a.variabile) = std::get<double>(a.valore);
    }
    return l.esito;
}

QStringList ChiaviMancanti(const QString& path) { return ChiaviMancanti(path, UnitaACng()); }

// Reads the file afresh and stores nothing, so it can be called before a run without changing its
// parameters.
QStringList ChiaviMancanti(const QString& path, bool cng) {
    const Lettura l = Leggi(path, cng);
    QStringList mancanti;
    // An empty list therefore does not prove the file good; the esito of CaricaParametriTaratura
    // tells that.
    if (!l.esito.ok()) return mancanti;
    const auto& chiavi = Chiavi();
    // A key set to 0 counts as present. Of the 33 rows, 3 are set by every start and 5 are used by
    // nothing, so a file with no known key gives 25 names.
    for (size_t k = 0; k < chiavi.size(); ++k)
        if (!l.impostata[k] && chiavi[k].uso == Uso::Fase && DelCarburante(chiavi[k], cng))
            mancanti << QLatin1String(chiavi[k].testo);
    return mancanti;
}

SezioneLetta SezioneMessaggi() {
    // The number is the highest offset in the section: 9 - 1 + 32 = 40. It grows by itself when a
    // text is added at the end, and the range includes offsets 4 to 8, which have no text here.
    return {QStringLiteral("[Msg_Taratura2]"), PrimoTestoSospesa - 1 + static_cast<int>(TestiInglesiSospesa.size())};
}

// Compares the last offset with the number of texts, 40 on both sides now, so adding to only one
// of the two stops the build. It cannot see two texts swapped: their order has to be checked by
// eye.
static_assert(PrimoTestoSospesa - 1 + TestiInglesiSospesa.size() == static_cast<size_t>(Testo::NonAvviataScollegato),
              "one English text per message");

// Takes only the named values of Testo: offsets 4 to 8 would index past the three texts of
// TestiInglesi. Offset 1 maps to its element 0, and offset 9 to element 0 of TestiInglesiSospesa.
QString Messaggio(Testo t) {
    const int offset = static_cast<int>(t);
    const char* inglese = offset < PrimoTestoSospesa ? TestiInglesi[static_cast<size_t>(offset - 1)]
                                                     : TestiInglesiSospesa[static_cast<size_t>(offset - PrimoTestoSospesa)];
    return Lingue.VoceSezioneOppure(QStringLiteral("[Msg_Taratura2]"), offset, QString::fromUtf8(inglese));
}

}  // namespace ModTaratura
