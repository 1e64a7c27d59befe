// The main window's shared state: its communication state, the request slot, the one-shot flags, the
// page in view, the files asked for. A test that drove a main window (or the link it keeps) leaves it
// changed in the process; taken before the test and given back after it, the next test finds it as the
// process had it.
#pragma once
#include "startup/ModMain.h"

namespace fake {

struct StatoPrincipale {
    int32_t richiesta = ModMain::RichiestaPendente, stato = ModMain::StatoComunicazione, pagina = ModMain::PaginaAttiva;
    uint8_t perso = ModMain::FlagCollegamentoPerso, scollegato = ModMain::FlagLavoraScollegato,
            taratura = ModMain::FlagAvviaTaratura, aggiornamento = ModMain::FlagAggiornaFirmware,
            uscita = ModMain::FlagUscita, log = ModMain::FlagApriFileLogger, primoAvvio = ModMain::PrimoAvvio;
    int32_t pannello = ModMain::PannelloServizioVisibile;
    QString daCaricare = ModMain::FileDaCaricare, daSalvare = ModMain::FileDaSalvare, fileLog = ModMain::FileLogger;

    void Ripristina() const {
        ModMain::RichiestaPendente = richiesta;
        ModMain::StatoComunicazione = stato;
        ModMain::PaginaAttiva = pagina;
        ModMain::FlagCollegamentoPerso = perso;
        ModMain::FlagLavoraScollegato = scollegato;
        ModMain::FlagAvviaTaratura = taratura;
        ModMain::FlagAggiornaFirmware = aggiornamento;
        ModMain::FlagUscita = uscita;
        ModMain::FlagApriFileLogger = log;
        ModMain::PrimoAvvio = primoAvvio;
        ModMain::PannelloServizioVisibile = pannello;
        ModMain::FileDaCaricare = daCaricare;
        ModMain::FileDaSalvare = daSalvare;
        ModMain::FileLogger = fileLog;
    }
};

}  // namespace fake
