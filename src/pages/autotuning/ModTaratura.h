// The autotuning's parameters: thresholds, waits, sample counts and correction rules, read from
// lng/ParaTun.txt (plain or coded) once per run.
#pragma once
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include <QString>
#include <QStringList>
#include <cstdint>

namespace ModTaratura {

// Module-level parameters; a key missing from the file leaves its variable as the last run left it.
extern int32_t TempTaratura, RpmMinimi;
extern double AttesaMinimo_ms, FreqCampioniMinimo_ms;
extern int32_t NumCampioniMinimo;
extern int32_t RpmMassimo;
extern double AttesaMassimo_ms, FreqCampioniMassimo_ms;
extern int32_t NumCampioniMassimo;
extern double PrimaAttesa_ms, AttesaCorrInj_ms, FreqCampioniCorrInj_ms;
extern int32_t NumCampioniCorrInj, CicliInTolleranzaInj, MaxCicliNonInTolleranzaInj, TolleranzaCorrezioneInj,
    StepCorrezioneInj, MassimaCorrezioneInj_us;
extern double AttesaRitornoMinimo_ms, AttesaCorrMinimo_ms, FreqCampioniCorrMinimo_ms;
extern int32_t NumCampioniCorrMinimo, CicliInTolleranzaMinimo, MaxCicliNonInTolleranzaMinimo,
    TolleranzaCorrezioneMinimo, StepCorrezioneMinimo, MassimaCorrezioneMinimo_us;
// Read and kept, used by nothing.
extern int32_t MassimaCorrezione_us, MinimaCorrezione_us, AddTempoInj_usec, SecondoSettore, TerzoSettore;

// ---- The run's state, shared by the page (which only sets the flags and the choice) and the run.
enum EsitoTaratura : int32_t {
    TaraturaOk = 0,
    TaraturaAnnullata = 1,
    TaraturaGiriBassi = 2,
    TaraturaChiaveSpenta = 3,
    TaraturaErroreComunicazione = 4,
    TaraturaFuoriTolleranza = 5,
    TaraturaPassaggioGas = 6,
    TaraturaParametriErrati = 7,      // ParaTun.txt missing, unreadable or out of range: nothing was sent to the unit
    TaraturaTracciaNonCreata = 8,     // SatoTun.txt cannot be created: nothing was sent to the unit
    TaraturaMappaNonRiscalabile = 9,  // the idle map cell is -127 or -128: the map cannot be rescaled
    TaraturaSalvataggioFallito = 10,  // what the unit is to be given back could not be kept on disk
};
extern int32_t FaseTaratura;
extern int32_t EsitoTaratura;
extern bool FlagAnnullaTaratura;
extern bool FlagConfermaTaratura;
extern int32_t TipoIniettoreScelto;
// Blocks 2 and 3 as phase 2 found them; a copy is valid while its request text is not empty.
extern Blocco CopiaBlocco2Taratura, CopiaBlocco3Taratura;
extern int32_t BitCngTaratura;
extern int32_t LettureRpmBasseResidue;   // never reset: only good reads reload it
extern int32_t TBenzMin, TBenzMax, TGasCil;
extern int32_t ColonnaMappaMinimo, RigaMappaMinimo, CorrezioneMappaMinimo, CorrezioneFinaleMinimo;
extern double FattoreScalaMappa;

// The chosen row of the injector-type table (an empty type while none is chosen).
const TipoIniettore& TipoIniettoreCorrente();

// The defaults every start of a run sets before the file is read.
void ImpostaPredefiniti();

// What was wrong with the file. Nothing is changed unless the whole file reads well.
struct EsitoLettura {
    enum Problema { Nessuno, FileMancante, ValoreNonNumerico, FuoriIntervallo };
    Problema problema = Nessuno;
    QString chiave;   // the key at fault
    QString valore;   // its text in the file
    int riga = 0;     // 1-based line of the file
    double minimo = 0, massimo = 0;   // the key's range (FuoriIntervallo)
    bool ok() const { return problema == Nessuno; }
};

// Reads the file; the temperature key of the unit's fuel counts (block 3 element 33 bit 0x20 as the
// block table holds it). Every value is checked against its key's range before it is rounded or
// stored: a wait, a pause or a count past it would stall the run (or, past 32 bits, round to nothing
// defined), a temperature or a speed past it would make the run wait for what never comes.
EsitoLettura CaricaParametriTaratura(const QString& path);
EsitoLettura CaricaParametriTaratura(const QString& path, bool cng);

// The keys the run needs that no line of the file sets (the run then takes 0 for them, or what an
// earlier run read), in the file's order. The keys of the other fuel, those that every start sets
// beforehand and those nothing uses are not counted. Empty when the file cannot be read or holds a
// value the run refuses: the run itself names that.
QStringList ChiaviMancanti(const QString& path);
QStringList ChiaviMancanti(const QString& path, bool cng);

// Our own texts of the calibration in the dictionary's "[Msg_Taratura2]" section, at these offsets
// (the English stands in when the dictionary has no usable text).
enum class Testo {
    ChiaviMancanti = 1,     // "%1" the file, "%2" the keys
    ChiaviMancantiDomanda,
    ChiusuraInTaratura,
    // A run that did not finish, its saved settings (offsets 4 to 8 are the configuration file's).
    SospesaStessaCentralina = 9,   // "%1" the unit, "%2" when saved, "%3" the file, "%4" what it holds
    SospesaDomanda,
    ContenutoStato,
    ContenutoConfigurazione,
    ContenutoObd,
    ContenutoMappa,
    SospesaConfermaDimentica,      // "%1" the file, "%2" its unit
    SospesaAltraCentralina,        // "%1" the saved unit, "%2" the file, "%3" the unit connected
    SospesaIlleggibile,            // "%1" the file, "%2" why, "%3" the unit connected, "%4" the file's unit
    RigaDanneggiata,               // "%1" the line's key
    SospesaRiscritta,
    SospesaRestaNelFile,           // "%1" the file
    CentralinaSenzaIdentita,
    SalvataggioFallito,            // "%1" the file, "%2" why
    SospesaIncerta,                // "%1" the saved unit, "%2" when, "%3" the file, "%4" what, "%5" the unit connected
    DomandaFuoriTaratura,
    FuoriTaraturaFatto,            // "%1" the file
    FuoriTaraturaFallito,
    NonCancellabile,               // "%1" the file, "%2" why
    FileTroncato,
    MappaIgnota,
    NonAvviataSospesa,             // "%1" the file
    NonAvviataIlleggibile,         // "%1" the file
    AltraIlleggibile,              // "%1" the saved unit, "%2" the file, "%3" why, "%4" the unit connected
    FileVuoto,
    RigaDoppia,                    // "%1" the line's key
    IlleggibileStessaCentralina,   // "%1" the file, "%2" why, "%3" the unit connected
    NonAvviataIncerta,             // "%1" the file
    AvvisoSospesa,                 // "%1" the file
    AvvisoIlleggibile,             // "%1" the file
    CancellataNonSincronizzata,    // "%1" the file, "%2" why
    // Start while the program works offline.
    NonAvviataScollegato,
};
QString Messaggio(Testo t);
// The dictionary's section of these texts.
SezioneLetta SezioneMessaggi();

}  // namespace ModTaratura
