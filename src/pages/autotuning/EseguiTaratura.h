// The calibration run the main window's tick carries out in StatoTaratura: six phases that wait for the
// engine, prepare the unit, sample the petrol times, calibrate the gas correction cylinder by cylinder
// and at idle, and rescale the correction map; on a failure the unit's saved settings are restored.
#pragma once
#include "link/ModBlck.h"
#include "pages/autotuning/TracciaTaratura.h"
#include <QString>
#include <cstdint>
#include <functional>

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

    // The pause between phases that does not serve the message loop; tests may shorten it.
    static std::function<void(double usec)> PausaSenzaMessaggi;

private:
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
    TracciaTaratura traccia_;
    QString dettaglio_;            // the text of a result of our own (7, 8, 9)
    Mappa obdPrima_{};             // the OBD map phase 2 clears
    Mappa mappaPrima_{};           // the correction map before the rescale
    ParametriMappaT parametriPrima_{};
    bool mappaDaRipristinare_ = false;   // the rescaled map's write failed part-way
};
