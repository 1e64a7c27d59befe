// The calibration run the main window's tick carries out in StatoTaratura: six phases that wait for the
// engine, prepare the unit, sample the petrol times, calibrate the gas correction cylinder by cylinder
// and at idle, and rescale the correction map; on a failure the unit's saved settings are restored.
#pragma once
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include "pages/autotuning/TaraturaSospesa.h"
#include "pages/autotuning/TracciaTaratura.h"
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

class MDIFrm;
class FrmAutotuning;

class SequenzaTaratura {
public:
    explicit SequenzaTaratura(MDIFrm& mdi);

    // The whole run, from the trace's creation to the page's reset; ends in StatoConnesso.
    void Esegui();

    // The six phases, each returning an EsitoTaratura.
    int32_t AttendiCondizioniTaratura();
    int32_t PreparaTaratura();
    int32_t CampionaMinimo();
    int32_t CampionaMassimo();
    int32_t TaraIniettori();
    int32_t TaraAlMinimo();

    // The gas-time floor on a correction step, from the block table's last reads (replaced on false).
    static bool VerificaTempoMinimoGas(int32_t& correzione);

    // The dictionary's section of the run's own texts.
    static SezioneLetta SezioneMessaggiPropri();

    // The pause between phases that does not serve the message loop; tests may shorten it.
    static std::function<void(double usec)> PausaSenzaMessaggi;

private:
    // What a waiting pass does with the lamp.
    enum class Lampada { Invariata, Spenta, Lampeggiante };
    // A sampling phase's way of showing its samples.
    struct Campionamento {
        QString messaggio;   // the phase's message; the sampling line or the countdown follows it
        QString inCampione;  // the line shown while sampling
        bool gas;            // the gas bar shows the samples (else the petrol bar)
        Lampada lampadaCampione, lampadaAttesa;
        double pausa_ms;     // after each sample
    };
    // A pass after its checks: past the deadline a sample (added to `somma`, shown, traced, then the
    // pause after it); before it, the countdown. The sample, or nothing while settling.
    std::optional<int32_t> Campiona(const Campionamento& c, double scadenza, int32_t& somma, int32_t& campioni,
                                    int32_t giri);
    // A pause of a phase. It ends early when the installer presses Cancel (true then): a pause the
    // parameter file makes long must not keep the run from stopping.
    bool Pausa(double usec);
    // The seconds left under the message, and the short wait of a settling pass.
    void ContoAllaRovescia(const QString& messaggio, double scadenza, Lampada lampada);
    void ImpostaLampada(Lampada l);
    // CorrezioneGlobale in steps of 128 us on the page.
    void MostraCorrezione();

    // The common poll: Cancel, blocks 1 and 2 read, the key, the engine speed (at once below the
    // minimum, or with the grace of a few low reads), and the fuel selection that ends the phase
    // (-1: none). Gives the result that ends the phase, or 0 with the speed read in `giri`.
    enum class RegolaGiri { Subito, ConTolleranza };
    int32_t Sonda(RegolaGiri regola, int32_t carburanteVietato, int32_t& giri, bool mostraCorrezione = false);

    // One correction of CorrezioneGlobale after a cycle out of tolerance: the step towards the
    // reference, held at the gas-time floor, written and traced. Whether the floor cut it; nothing
    // when the write failed.
    std::optional<bool> Correggi(int32_t percento, int32_t riferimento, int32_t massimo, int32_t campioni,
                                 int32_t ultimo, int32_t giri);

    bool Leggi(int32_t blocco);
    bool Scrivi(const Blocco& record, uint8_t comando);
    void Ripristina();
    void MessaggioFallimento();
    void PassoFase(int32_t fase);
    void Messaggio(const QString& testo);
    QString Voce(int n) const;
    int32_t& Val(int32_t blocco, int32_t elemento);
    void RigaCampione(int32_t campioni, int32_t campione, int32_t giri);

    MDIFrm& mdi_;
    FrmAutotuning& pagina_;
    // The numbered texts, read once per run: the language cannot change while the run holds the page
    // (and every read of the dictionary asks the current-language file).
    mutable std::map<int, QString> testi_;
    // Kept in its file from before phase 2 first changes the unit, with the map before the rescale
    // once phase 6 gets there, until the unit confirms the restore or the run ends well.
    bool Salva();
    TracciaTaratura traccia_;
    QString dettaglio_;            // the text of a result of our own (7 to 10)
    TaraturaSospesa::Salvataggio salvataggio_;   // blocks 2 and 3, the OBD map, later the correction map
};

// Why a restore is not complete, part by part, and what the installer can do (the settings' file named
// while it is still there).
QString TestoRipristinoIncompleto(const TaraturaSospesa::EsitoRipristino& esito, const QString& file);

// Removes a file of saved settings whose work is done; says so to the installer when it cannot (offered
// again, it would give the unit back what it no longer should have).
bool CancellaTaraturaSospesa(const QString& path);

// What the installer asked for about the settings a run that did not finish left behind
// (TaraturaSospesa::FlagScrittura), run by the main window's tick: the settings written back to the unit
// they came from (asked again now, so that another unit connected meanwhile gets nothing) and read back,
// the file going when the unit confirmed them all; or, for a file that cannot be read, the unit taken
// out of calibration mode and back to petrol.
void ScriviTaraturaSospesa();
