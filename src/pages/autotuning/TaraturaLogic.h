// The autotuning's arithmetic, apart from windows and link: corrections rounded to the unit's 128 us
// steps, the tolerance test, the gas-time floor, the map rescale, the result slider's bands, the
// engine-speed grace rule and the texts of the trace and the page's values.
#pragma once
#include "link/ModBlck.h"
#include <QString>
#include <cstdint>
#include <vector>

namespace taratura {

// One step of CorrezioneGlobale, us.
constexpr int32_t PassoUnita = 128;

// Nearest integer, halves to even, kept within 32 bits.
int32_t Arrotonda(double v);
// The nearest multiple of 128 (halves of a step to the even multiple).
int32_t ArrotondaPasso(double us);

// The correction phase 5 starts from: the idle map cell (signed) x 128, raised so that the reference
// time plus the correction reaches the injector type's reserve, never below 0, rounded to a step.
int32_t CorrezioneIniziale(int32_t cellaMinimo, int32_t tBenzMax, int32_t riserva);

// One correction: `percento` % of the distance between the measured and the reference time, its
// magnitude capped at `massimo` before it is rounded to a step.
int32_t PassoCorrezione(int32_t percento, int32_t tGasCil, int32_t tRiferimento, int32_t massimo);

// Within tolerance when |measured - reference| <= tolerance % of the measured time (equality counts).
bool InTolleranza(int32_t tGasCil, int32_t tRiferimento, int32_t tolleranzaPercento);

// The gas-time floor: every cylinder on gas (state 1 or more, up to NumCilindri) must keep its
// correction term + petrol time + the correction at TempoInjMinimo or above. At the first one that
// would not, the correction becomes the step that brings it to the floor, and the result is false.
bool VerificaTempoMinimoGas(const std::vector<int32_t>& misure, const std::vector<int32_t>& configurazione,
                            int32_t& correzione);

// The count of measurement cycles that decides when a correction loop ends: after a number of cycles
// in a row within tolerance, when a correction was cut by the gas-time floor, or (a failure) after
// too many cycles. The injector calibration counts every completed cycle of a cylinder against its
// limit; the idle calibration only the cycles out of tolerance.
class ConteggioCicli {
public:
    enum class Regola { OgniCiclo, SoloFuoriTolleranza };
    enum class Esito { Continua, Finito, Fallito };
    ConteggioCicli(Regola regola, int32_t cicliInTolleranza, int32_t maxCicli)
        : regola_(regola), richiesti_(cicliInTolleranza), massimo_(maxCicli) {}
    // A cycle within tolerance: Finito once enough came in a row.
    Esito InTolleranza();
    // A cycle out of tolerance: Fallito past the limit; otherwise a correction follows.
    Esito FuoriTolleranza();
    // The correction written (cut by the floor or not): Finito when it ends the loop.
    Esito Corretto(bool tagliataDalMinimo);
    bool FermatoDalMinimo() const { return fermatoDalMinimo_; }

private:
    Regola regola_;
    int32_t richiesti_, massimo_;
    int32_t cicli_ = 0, inTolleranza_ = 0, fuoriTolleranza_ = 0;
    bool fermatoDalMinimo_ = false;
};

// The mean of a sum of samples, halves to even; 0 for no samples.
int32_t Media(int64_t somma, int32_t conteggio);

// ---- Engine-speed test with grace: a good read (speed non-zero and at least the minimum) reloads the
// counter to 10; a low read with the counter already below 0 ends the phase (false), otherwise it
// takes one from the counter.
constexpr int32_t LettureRpmBasseConcesse = 10;
bool GiriAccettati(int32_t giri, int32_t rpmMinimi, int32_t& residue);

// ---- Map rescale
// A map cell as the signed value it stands for.
int32_t Cella(const Mappa& m, int32_t riga, int32_t colonna);
// The rescale keeps every cell's distance from -127 in proportion; it needs the idle cell (and the
// final correction in steps) above -127, or it divides by zero or turns the map upside down.
bool MappaRiscalabile(int32_t cellaMinimo, int32_t correzioneFinale);
double FattoreScala(int32_t cellaMinimo, int32_t correzioneFinale);
// Every cell v := round((v + 127) x factor) - 127, limited to -128..127.
void RiscalaMappa(Mappa& m, double fattore);
// A map whose every byte differs from `m`: as the comparison base it makes the map writer send and
// read back every chunk and the parameter frame.
Mappa MappaOpposta(const Mappa& m);
ParametriMappaT ParametriOpposti(const ParametriMappaT& p);

// ---- Result slider
// The slider's position for the idle gas time x: limited to min..max.
int32_t ValoreSlider(int32_t x, int32_t minimo, int32_t massimo);
enum class Fascia { TroppoGrandi, Corretti, TroppoPiccoli };
// Too big up to L2, correct strictly between L2 and L1, too small from L1.
Fascia FasciaDelValore(int32_t v, int32_t limite1, int32_t limite2);
// Widths in twips of the three band labels under a slider `larghezza` twips wide (too big, correct,
// too small); the scale is (L1 + L2) units over the width.
struct LarghezzeFasce {
    double troppoGrandi = 0, corretti = 0, troppoPiccoli = 0;
};
LarghezzeFasce Fasce(int32_t limite1, int32_t limite2, double larghezza);

// ---- Texts
// A value as the shortest decimal text, with the locale's separator ("17", "1.5625", "-2.5").
QString TestoNumero(double v);
// A sample bar's value text: the time in ms, three decimals at most, then " (ms)".
QString TestoTempo(int32_t us);
// The whole seconds left until a deadline, halves to even.
int32_t SecondiMancanti(double scadenza_usec, double adesso_usec);
// One sample row of the trace: eight fields, each "#" and a decimal integer, back to back.
QString RigaCampione(double orologio_usec, int32_t campioni, int32_t campione, int32_t tBenzMin, int32_t tBenzMax,
                     int32_t tGasCil, int32_t giri, int32_t correzione);

}  // namespace taratura
