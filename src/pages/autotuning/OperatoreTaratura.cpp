// The scripted operator of autotuning runs (see OperatoreTaratura.h).
#include "pages/autotuning/OperatoreTaratura.h"
#include "comm/FrmSchermate.h"
#include "comm/MDIFrm.h"
#include "pages/autotuning/FrmAutotuning.h"
#include "ui/TwoRowTabStrip.h"
#include "lingue/ClsLingue.h"
#include "pages/autotuning/ModTaratura.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

// A 50 ms timer drives the operator: each tick runs Osserva, which follows the run's phase, sends
// lines through Invia and presses page buttons through Premi. Nothing happens until Avvia starts
// the timer.
OperatoreTaratura::OperatoreTaratura(const QString& controllo, FrmAutotuning* pagina, QObject* parent)
    : QObject(parent), controllo_(controllo), pagina_(pagina) {
    Premi = [](QPushButton* b) { b->click(); };
    timer_.setInterval(50);
    connect(&timer_, &platform::Timer::timeout, this, [this] { Osserva(); });
}

void OperatoreTaratura::Annulla(int fase, double dopo_ms) {
    Programma(fase, dopo_ms, [this] {
        if (pagina_) Premi(pagina_->CmdCalCancel);
    });
}

void OperatoreTaratura::Avvia() { timer_.start(); }
void OperatoreTaratura::Ferma() { timer_.stop(); }

void OperatoreTaratura::Invia(const QString& riga) {
    if (Scrivi) {
        Scrivi(riga);
    } else {
        QFile f(controllo_);
        // A file that cannot be opened keeps the line out of inviate_ as well.
        if (!f.open(QIODevice::Append)) return;
        f.write(riga.toLocal8Bit() + "\n");
    }
    inviate_ << riga;
}

void OperatoreTaratura::Osserva() {
    const bool inCorsa = ModMain::StatoComunicazione == StatoTaratura || ModMain::FlagAvviaTaratura == 1;
    if (!inCorsa) {
        faseVista_ = -1;
        if (AvviaDaSolo && !avviata_ && pagina_ && ModMain::StatoComunicazione == StatoConnesso &&
            pagina_->CmdCalStart->isEnabled()) {
            // Set before the press and never cleared, so one object starts at most one run by
            // itself.
            avviata_ = true;
            // The tab's own handler brings the page up.
            if (MDIFrm* mdi = MDIFrm::Istanza(); mdi && mdi->frmSchermate) mdi->frmSchermate->SSTab1->setTab(PaginaTaratura);
            Premi(pagina_->CmdCalStart);
        }
        return;
    }
    const double adesso = ModGlobFunct::TempoAttuale_usec();
    if (faseVista_ < 0) {
        // A run begins: key on, engine at idle, the reducer warm enough to start.
        faseVista_ = 0;
        ultimaFase_ = 0;
        // 0 marks a phase not reached yet; the action loop below relies on it.
        inizioFase_.fill(0);
        // Actions are armed again, so a second run plays the same script.
        for (Azione& a : azioni_) a.fatta = false;
        // The emptiness test below matters: every text ends with an empty string, so Cancel would
        // be pressed at once.
        chiudi_ = Lingue.Voce(62);
        // A TempTaratura of 40 gives reducer=70, one of 60 gives reducer=80.
        Invia(QStringLiteral("key=on,rpm=%1,reducer=%2")
                  .arg(GiriMinimo)
                  .arg(std::max(ModTaratura::TempTaratura, 50) + 20));
    }
    const int fase = std::clamp(ModTaratura::FaseTaratura, 0, 7);
    // A move from phase 2 to 4 between two ticks stamps 3 and 4 with the same time, so actions set
    // for phase 3 still fire.
    if (fase != ultimaFase_ && fase > 0) {
        // A phase too short to be seen (no wait of its own) began when the next one did.
        for (int f = ultimaFase_ + 1; f <= fase; ++f) inizioFase_[static_cast<size_t>(f)] = adesso;
        ultimaFase_ = fase;
        faseVista_ = fase;
        // With RpmMassimo 3000 and the default margin the line is rpm=3300; phase 5 sends no speed
        // of its own.
        if (fase == 4 && ModTaratura::RpmMassimo > 0)
            Invia(QStringLiteral("rpm=%1").arg(ModTaratura::RpmMassimo + MargineGiri));
        else if (fase == 6)
            Invia(QStringLiteral("rpm=%1").arg(GiriMinimo));
    }
    for (Azione& a : azioni_) {
        const double inizio = a.fase >= 0 && a.fase < 8 ? inizioFase_[static_cast<size_t>(a.fase)] : 0;
        // Times are in microseconds, so a dopo_ms of 200 waits for 200000. inizioFase_[0] stays 0,
        // so an action for phase 0, or outside 0 to 7, does not fire.
        if (a.fatta || inizio <= 0 || adesso - inizio < a.dopo_ms * 1000) continue;
        a.fatta = true;
        if (a.fai) a.fai();
        else Invia(a.riga);
    }

    if (!pagina_) return;
    // The installer's part on the page: the injector type, the result.
    const auto& jet = pagina_->CmdJet;
    // Tried at each tick of phase 1 until TipoIniettoreScelto is no longer negative; a negative
    // TipoIniettore presses nothing.
    if (fase == 1 && ModTaratura::TipoIniettoreScelto < 0 && TipoIniettore >= 0 &&
        TipoIniettore < static_cast<int>(jet.size()) && !jet[static_cast<size_t>(TipoIniettore)]->isHidden())
        Premi(jet[static_cast<size_t>(TipoIniettore)]);
    // A failure message ends with the "press Cancel" line.
    if (ChiudiMessaggi && !ModTaratura::FlagAnnullaTaratura && !chiudi_.isEmpty() &&
        pagina_->LblCalMsg->text().endsWith(chiudi_) && pagina_->CmdCalCancel->isEnabled())
        Premi(pagina_->CmdCalCancel);
    if (fase == 6 && ConfermaRisultato && !ModTaratura::FlagConfermaTaratura && pagina_->CmdCalOk->isEnabled() &&
        !pagina_->CmdCalOk->isHidden())
        Premi(pagina_->CmdCalOk);
}
