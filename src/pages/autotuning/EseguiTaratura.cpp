// The calibration run (see EseguiTaratura.h): the driver, the six phases, the restore after a failure.
#include "pages/autotuning/EseguiTaratura.h"
#include "comm/BlockWriters.h"
#include "comm/ChangeNotices.h"
#include "comm/FrmSchermate.h"
#include "comm/MDIFrm.h"
#include "link/IdentitaCentralina.h"
#include "link/LinkSteps.h"
#include "link/ModPipe.h"
#include "lingue/ClsLingue.h"
#include "pages/autotuning/FrmAutotuning.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/TaraturaLogic.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/maps/FrmMatrix.h"
#include "pages/maps/MapLogic.h"
#include "platform/Clock.h"
#include "platform/UserPrompt.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModLingue.h"
#include "startup/ModMain.h"
#include "ui/TwoRowTabStrip.h"
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QGroupBox>
#include <QCheckBox>
#include <algorithm>
#include <array>
#include <utility>

using namespace ModTaratura;
using ModGlobFunct::TempoAttuale_usec;
using ModLingue::Attesa_usec;

namespace {

// Runs one calibration of the unit and clears up after it. Esegui calls six phase functions in
// order, stops at the first whose code is not TaraturaOk, gives the unit its settings back if
// phase 2 had copied them, then reports and resets the page. The phases work on the block table:
// Leggi refreshes a block, Val changes elements in it, Scrivi sends it. Results pass between
// phases in shared variables (TBenzMin, the idle cell, TBenzMax, TGasCil), so the order of the
// phases matters. ScriviTaraturaSospesa, outside a run, serves requests to write back settings
// that an earlier run left in a file.
const QString Acapo = QStringLiteral("\n");
const QString MarcatoreMessaggi = QStringLiteral("[Msg_Taratura]");

// Block elements the run reads and writes.
constexpr int32_t ElSelezioneCarburante = 0, ElCarburanteAttivo = 1, ElOpzioniFunzionamento = 2,
                  ElCorrezioneGlobale = 6;
// Indexes into BloccoConfigurazione, while the group above indexes BloccoStato and the one below
// BloccoMisure. The same number means another thing in another block: element 1 is the active fuel
// in one and the number of cylinders in the other.
constexpr int32_t ElNumCilindri = 1, ElOpzioniConfigurazione = 33;
constexpr int32_t ElGiri = 32, ElStatoEcu = 37, ElTemperaturaRiduttore = 42, ElColonnaMappa = 48, ElRigaMappa = 49;
// Each bit belongs to one element, which is why two of them can share 0x01: BitChiave is tested in
// ElStatoEcu and BitModoSlaveMaster in ElOpzioniFunzionamento. BitTipoCarburante is a bit of
// ElOpzioniConfigurazione, and the others are bits of ElOpzioniFunzionamento.
constexpr int32_t BitChiave = 0x01, BitModoSlaveMaster = 0x01, BitTaratura = 0x02, BitAbilAdattivita = 0x08,
                  BitAbilEmulazioneSonda = 0x10, BitTipoCarburante = 0x20;
// Values of both the selected fuel (element 0) and the active fuel (element 1) of BloccoStato.
// Benzina is 0, so "no forbidden fuel" has to be a negative number in Sonda.
constexpr int32_t Gas = 3, Benzina = 0;

// The elements run backwards: cylinder 1 is element 16 and cylinder 8 is element 9. Elements 17 to
// 24, which phase 2 clears, lie just outside this range.
int32_t StatoIniettore(int32_t cilindro) { return 17 - cilindro; }   // cylinder 1..8

// The run's own texts, at offsets 1 on after the marker; the English stands in for a text the
// dictionary cannot give, so a warning that the unit may still be in calibration mode is never blank.
constexpr std::array<const char*, 12> TestiPropriInglesi = {
    "The autotuning parameter file %1 is missing or cannot be read: the calibration cannot start.",
    "The autotuning parameter file %1, line %2: the value \"%3\" of \"%4\" is not a number.",
    "The autotuning parameter file %1, line %2: \"%3\" is %4, outside the range %5 to %6 the calibration can work "
    "with.",
    "The autotuning trace file %1 cannot be created (%2): the calibration cannot start.",
    "The correction map cannot be rescaled: its idle cell holds %1, and the rescale needs a value above -127. Check "
    "the map.",
    "The control unit could not be given back its settings completely:",
    "- the switch back to petrol was not confirmed;",
    "- its configuration (injector type, offsets, injectors on gas) was not written back;",
    "- its operating options and gas correction (calibration mode) were not written back;",
    "- its OBD correction map was not written back;",
    "- its correction map was not written back;",
    "It may still be in calibration mode or running on gas: check it, or write a saved configuration to it.",
};

// The offset counts from 1, as in the dictionary section, and the array from 0. It must be 1 to
// 12, since the index is not checked.
QString TestoProprio(int offset) {
    const QString inglese = QString::fromUtf8(TestiPropriInglesi[size_t(offset - 1)]);
    return Lingue.VoceSezioneOppure(MarcatoreMessaggi, offset, inglese);
}

// Adds to a running sum without leaving 32 bits.
void Accumula(int32_t& somma, int64_t valore) {
    // The sum is made in 64 bits and then limited, so it stops at the end of the range instead of
    // wrapping: 2147483000 + 1000 gives 2147483647.
    somma = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(somma) + valore, INT32_MIN, INT32_MAX));
}

}  // namespace

// The count comes from the size of the English array, so a text added there is counted without a
// change here.
SezioneLetta SequenzaTaratura::SezioneMessaggiPropri() {
    return {MarcatoreMessaggi, static_cast<int>(TestiPropriInglesi.size())};
}

// The pause Esegui makes after each phase from the second on. It is a replaceable function, so the
// run can be given another pause without changing the driver.
std::function<void(double)> SequenzaTaratura::PausaSenzaMessaggi = [](double usec) { platform::sleepMicros(usec); };

// The main window's entry: one whole run per start.
void MDIFrm::EseguiTaratura() {
    SequenzaTaratura sequenza(*this);
    sequenza.Esegui();
}

// The page is taken by dereferencing frmAutotuning, so it must exist before the run is built and
// outlive it.
SequenzaTaratura::SequenzaTaratura(MDIFrm& mdi) : mdi_(mdi), pagina_(*mdi.frmAutotuning) {}

// ---------------------------------------------------------------------------------------------
// Small steps

QString SequenzaTaratura::Voce(int n) const {
    // Waiting loops ask for the same texts many times a second, so each number is looked up in
    // Lingue once and then served from testi_. A text therefore stays the same for the whole life
    // of the object.
    auto it = testi_.find(n);
    if (it == testi_.end()) it = testi_.emplace(n, Lingue.Voce(n)).first;
    return it->second;
}

// Gives a reference into the block table, so an assignment changes the table but not the unit
// until Scrivi sends the block. Take the reference again after a read of the block instead of
// keeping it across one.
int32_t& SequenzaTaratura::Val(int32_t blocco, int32_t elemento) {
    static int32_t scarto = 0;
    // A block or element the table does not have gives a spare variable set back to 0: reads see 0
    // and writes are lost. A missing ElStatoEcu thus reads as key off, and the run stops instead
    // of indexing past the end.
    if (blocco < 0 || blocco >= static_cast<int32_t>(ModBlck::Blocchi.size())) return scarto = 0;
    auto& v = ModBlck::Blocchi[static_cast<size_t>(blocco)].Val;
    if (elemento < 0 || elemento >= static_cast<int32_t>(v.size())) return scarto = 0;
    return v[static_cast<size_t>(elemento)];
}

// Reads and writes count only when the unit answered them (the link steps see to it).
bool SequenzaTaratura::Leggi(int32_t blocco) { return ModBlck::LeggiBlocco(blocco) == EsitoOk; }

// True says that the write was confirmed, not that the table matches the unit: callers that go on
// to use the block read it again.
bool SequenzaTaratura::Scrivi(const Blocco& record, uint8_t comando) {
    return ModBlck::steps::writeFrom(comando, record) == EsitoOk;
}

void SequenzaTaratura::PassoFase(int32_t fase) {
    pagina_.LblCalStep->setText(Acapo + Voce(5) + QString::number(fase));
}

void SequenzaTaratura::Messaggio(const QString& testo) {
    // Countdowns come here about every 10 ms with a text that changes once a second, so the label
    // is touched only when the text differs.
    if (pagina_.LblCalMsg->text() != testo) pagina_.LblCalMsg->setText(testo);
}

// The check made before each sample. The first failing test decides the code: cancel,
// communication, key, engine speed, fuel. On TaraturaOk both BloccoMisure and BloccoStato are
// freshly read, and the callers rely on that. `giri` is set only once the reads and the key test
// have passed.
int32_t SequenzaTaratura::Sonda(RegolaGiri regola, int32_t carburanteVietato, int32_t& giri, bool mostraCorrezione) {
    if (FlagAnnullaTaratura) return TaraturaAnnullata;
    if (!Leggi(BloccoMisure) || !Leggi(BloccoStato)) return TaraturaErroreComunicazione;
    // Shown straight after the read, so the page has the unit's current correction even when one
    // of the tests below ends the phase.
    if (mostraCorrezione) MostraCorrezione();
    if (!(Val(BloccoMisure, ElStatoEcu) & BitChiave)) return TaraturaChiaveSpenta;
    giri = Val(BloccoMisure, ElGiri);
    // With Subito a single low reading fails the run. The separate test for 0 matters when
    // RpmMinimi is 0: a stopped engine would otherwise pass. ConTolleranza leaves the decision to
    // GiriAccettati and the count of low readings still allowed.
    const bool giriBuoni = regola == RegolaGiri::Subito
                               ? giri != 0 && giri >= RpmMinimi
                               : taratura::GiriAccettati(giri, RpmMinimi, LettureRpmBasseResidue);
    if (!giriBuoni) return TaraturaGiriBassi;
    // Looks at the selected fuel, not the active one, so a turn of the switch is caught as soon as
    // it is read. Phases 3 and 4 forbid Gas, the sampling of 5 and 6 forbids Benzina, and -1 turns
    // the test off.
    if (carburanteVietato >= 0 && Val(BloccoStato, ElSelezioneCarburante) == carburanteVietato)
        return TaraturaPassaggioGas;
    return TaraturaOk;
}

// One correction step towards `riferimento`. The result has three cases: no value when the unit
// did not confirm the write, true when VerificaTempoMinimoGas cut the step, false when the step
// went out whole.
std::optional<bool> SequenzaTaratura::Correggi(int32_t percento, int32_t riferimento, int32_t massimo,
                                               int32_t campioni, int32_t ultimo, int32_t giri) {
    int32_t passo = taratura::PassoCorrezione(percento, TGasCil, riferimento, massimo);
    // This call may change `passo`, so it has to come before the step is added to the correction.
    const bool tagliata = !VerificaTempoMinimoGas(passo);
    Accumula(Val(BloccoStato, ElCorrezioneGlobale), passo);
    if (!Scrivi(ModBlck::Blocchi[BloccoStato], EcuScriviBlocco2)) return std::nullopt;
    // Traced after the write, so the row pairs the mean that called for the step (TGasCil) with
    // the correction as it stands after it.
    RigaCampione(campioni, ultimo, giri);
    return tagliata;
}

void SequenzaTaratura::MostraCorrezione() {
    // The unit holds the correction in 128ths: 192 is shown as 1.5.
    const QString testo = taratura::TestoNumero(Val(BloccoStato, ElCorrezioneGlobale) / 128.0);
    if (pagina_.LblTaraCorrVal->text() != testo) pagina_.LblTaraCorrVal->setText(testo);
}

void SequenzaTaratura::ImpostaLampada(Lampada l) {
    // The argument is true to put the lamp out and false to make it blink. Invariata makes no
    // call, so the lamp stays as the phase last set it.
    if (l != Lampada::Invariata) pagina_.LampeggioInTaratura(l == Lampada::Spenta);
}

// Waits in slices of at most 50 ms, so a cancel is noticed within about one slice: 120 ms goes as
// 50, 50 and 20. What is left is worked out from the clock, so slices that run long do not add up.
// Returns whether the run was cancelled, also when there was nothing to wait for.
bool SequenzaTaratura::Pausa(double usec) {
    const double fine = TempoAttuale_usec() + usec;
    for (double resto = usec; resto > 0 && !FlagAnnullaTaratura; resto = fine - TempoAttuale_usec())
        Attesa_usec(std::min(resto, 50000.0));
    return FlagAnnullaTaratura;
}

// One turn of a countdown, not the whole wait: it shows the seconds left, waits 10 ms and returns,
// so the calling loop goes on checking key, speed and fuel while the engine settles.
void SequenzaTaratura::ContoAllaRovescia(const QString& messaggio, double scadenza, Lampada lampada) {
    ImpostaLampada(lampada);
    Messaggio(messaggio + Acapo + Voce(66) + QString::number(taratura::SecondiMancanti(scadenza, TempoAttuale_usec())));
    Pausa(10000);
}

// Until `scadenza` a call does one countdown turn, returns nothing and leaves sum and count alone.
// Past it, each call takes one sample. The deadline is not moved here, so a phase that wants a new
// settling time must set it itself.
std::optional<int32_t> SequenzaTaratura::Campiona(const Campionamento& c, double scadenza, int32_t& somma,
                                                  int32_t& campioni, int32_t giri) {
    if (TempoAttuale_usec() <= scadenza) {
        ContoAllaRovescia(c.messaggio, scadenza, c.lampadaAttesa);
        return std::nullopt;
    }
    // The same measurement serves petrol and gas phases; `c.gas` only picks the display that shows
    // it.
    const int32_t s = ModMain::CalcolaMediaTBenz();
    Accumula(somma, s);
    ++campioni;
    ImpostaLampada(c.lampadaCampione);
    if (c.gas) pagina_.VisualizzaTempiCampionamentoGas(s, true);
    else pagina_.VisualizzaTempiCampionamentoBenzina(s, true);
    Messaggio(c.messaggio + Acapo + c.inCampione);
    RigaCampione(campioni, s, giri);
    Pausa(c.pausa_ms * 1000);
    return s;
}

// While a phase samples, its total is one of the values traced. In phase 3 TBenzMin is a running
// sum until Media divides it, so with samples of 3000 the rows show 3000, 6000, 9000 and not the
// mean.
void SequenzaTaratura::RigaCampione(int32_t campioni, int32_t campione, int32_t giri) {
    traccia_.Riga(taratura::RigaCampione(TempoAttuale_usec(), campioni, campione, TBenzMin, TBenzMax, TGasCil, giri,
                                         Val(BloccoStato, ElCorrezioneGlobale)));
}

bool SequenzaTaratura::VerificaTempoMinimoGas(int32_t& correzione) {
    // A block missing from the table is passed as an empty list. It is a named static so that both
    // arms of the conditional are lvalues and the values are passed by reference, not copied.
    static const std::vector<int32_t> vuoto;
    const auto& b = ModBlck::Blocchi;
    return taratura::VerificaTempoMinimoGas(b.size() > BloccoMisure ? b[BloccoMisure].Val : vuoto,
                                            b.size() > BloccoConfigurazione ? b[BloccoConfigurazione].Val : vuoto,
                                            correzione);
}

// ---------------------------------------------------------------------------------------------
// The driver

void SequenzaTaratura::Esegui() {
    // A communication program restarted during the run is given the port, mode and waits again before
    // the run's next exchange, so that a phase's failure still reaches the unit with its restore; only the unit
    // the run began on gets it (another car's unit plugged in meanwhile gets nothing).
    ModPipe::OperazioneLunga lunga(ControlloStessaCentralina());
    // Both belong to the run that starts here. FlagAnnullaTaratura is not cleared in this
    // function, so it must already be down: the phases stop at the first check that finds it set.
    EsitoTaratura = TaraturaOk;
    dettaglio_.clear();

    QString motivo;
    if (!traccia_.Apri(ModMain::PathSatoTun, &motivo)) {
        // Nothing has been sent to the unit: the run ends in its first phase with its own message.
        FaseTaratura = 1;
        PassoFase(1);
        // An empty Richiesta marks a copy with nothing to restore. These globals outlive a run,
        // and copies left from an earlier one would start a restore below with nothing saved by
        // this run.
        CopiaBlocco2Taratura.Richiesta.clear();
        CopiaBlocco3Taratura.Richiesta.clear();
        EsitoTaratura = TaraturaTracciaNonCreata;
        dettaglio_ = TestoProprio(4).arg(ModMain::PathSatoTun, motivo);
    } else {
        traccia_.Riga(mdi_.windowTitle() + QStringLiteral(" - ") +
                      QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
        traccia_.Riga(QStringLiteral("TEMP - %1TEMP 1 - %2TEMP HW - %3")
                          .arg(Val(BloccoMisure, 42))
                          .arg(Val(BloccoMisure, 43))
                          .arg(Val(BloccoMisure, 44)));

        using Fase = int32_t (SequenzaTaratura::*)();
        const Fase fasi[6] = {&SequenzaTaratura::AttendiCondizioniTaratura, &SequenzaTaratura::PreparaTaratura,
                              &SequenzaTaratura::CampionaMinimo,            &SequenzaTaratura::CampionaMassimo,
                              &SequenzaTaratura::TaraIniettori,             &SequenzaTaratura::TaraAlMinimo};
        for (int32_t f = 1; f <= 6; ++f) {
            // Set before the phase runs, so after the loop it still names the phase that failed.
            // Phase 6 also uses it for the number it shows with the result.
            FaseTaratura = f;
            EsitoTaratura = (this->*fasi[f - 1])();
            // Made before the outcome is looked at, so a failed phase also gets this second before
            // the restore begins.
            if (f >= 2) PausaSenzaMessaggi(1000000);
            if (EsitoTaratura != TaraturaOk) break;
        }
        if (EsitoTaratura == TaraturaOk) {
            // The unit holds what the run meant it to: nothing to give back.
            CancellaTaraturaSospesa(TaraturaSospesa::Path(salvataggio_.centralina));
            mdi_.frmSchermate->SSTab1->setTab(PaginaMappaFasce);
            mdi_.SelezioneScheda(PaginaMappaFasce);
        }
        // Closed before the restore and the messages, so the trace holds the phases alone.
        traccia_.Chiudi();
    }

    pagina_.FrmStatoTara->hide();
    pagina_.LblCalMsg->show();
    for (QPushButton* b : pagina_.CmdJet) b->hide();
    pagina_.LblCalStep->setText(QString());
    pagina_.LampeggioInTaratura(true);
    // Shown before the restore, which takes time of its own, so the installer sees at once that
    // the cancel was taken.
    if (FlagAnnullaTaratura) Messaggio(Acapo + Acapo + pagina_.Str_StopTaratura);

    // Both copies must be filled. Phase 1 clears them and phase 2 fills them before its first
    // write of settings, so a run that ends earlier restores nothing. A run cancelled later is
    // restored just like a failed one.
    if (EsitoTaratura != TaraturaOk && !CopiaBlocco2Taratura.Richiesta.empty() &&
        !CopiaBlocco3Taratura.Richiesta.empty())
        Ripristina();

    // Relies on the order of the codes: those below TaraturaGiriBassi end without this message. It
    // comes after the restore because it waits for the installer, and the unit should not stay in
    // calibration mode meanwhile.
    if (EsitoTaratura >= TaraturaGiriBassi) MessaggioFallimento();

    // Reached after a failure message too, since that one ends when the flag goes up. Ten turns of
    // 250 ms blink the text for 2.5 seconds, and the even number leaves the label visible again.
    if (FlagAnnullaTaratura) {
        Messaggio(Acapo + Acapo + pagina_.Str_StopTaratura);
        for (int i = 0; i < 10; ++i) {
            Attesa_usec(250000);
            pagina_.LblCalMsg->setVisible(!pagina_.LblCalMsg->isVisible());
        }
    }

    // Done on every path and after the restore, which needs the mode phase 2 set.
    BlockWriters::ImpostaModo(0);
    Messaggio(Acapo + Acapo + pagina_.Str_InizioTaratura);
    pagina_.CmdCalStart->setEnabled(true);
    pagina_.CmdCalCancel->setEnabled(false);
    mdi_.AbilitaNavigazione(true);
    pagina_.TmrLampeggio->stop();
    pagina_.FrmStatoTara->hide();
    pagina_.FrmINJMeas->hide();
    ModMain::StatoComunicazione = StatoConnesso;
    // Settings the restore could not give back wait for this unit: said on every page.
    mdi_.AggiornaAvvisoAggiornamento();
}

// The codes not listed (parameters, trace file, saving, map that cannot be rescaled) share the
// default case: whoever returns one of them must first have put its text in dettaglio_.
void SequenzaTaratura::MessaggioFallimento() {
    QString testo;
    switch (EsitoTaratura) {
        case TaraturaGiriBassi:
        case TaraturaChiaveSpenta: testo = Voce(60); break;
        case TaraturaErroreComunicazione: testo = Voce(9); break;
        case TaraturaFuoriTolleranza: testo = Voce(59); break;
        case TaraturaPassaggioGas: testo = Voce(61); break;
        default: testo = dettaglio_; break;
    }
    Messaggio(Acapo + testo);
    // Reads back the label just set and adds text 62 under it, so the two calls must stay in this
    // order.
    Messaggio(Acapo + pagina_.LblCalMsg->text() + Acapo + Voce(62));
    // The message stays until the installer has read it and pressed Cancel.
    while (!FlagAnnullaTaratura) {
        Attesa_usec(20000);
        pagina_.LampeggioInTaratura(false);
    }
    pagina_.LampeggioInTaratura(true);
}

// Gives the unit back what phase 2 found: petrol if it runs on gas, then blocks 3 and 2 as they were,
// then the OBD map phase 2 cleared (and the correction map when its rescale had begun), all of it read
// back. What the unit did not confirm is reported, and the saved settings stay in their file for the
// next start.
void SequenzaTaratura::Ripristina() {
    Attesa_usec(750000);
    // Works from salvataggio_, not from the two global copies. Its `mappa` is empty until phase 6
    // is about to rescale, so an earlier failure leaves the correction map alone.
    const TaraturaSospesa::EsitoRipristino esito = TaraturaSospesa::Ripristina(salvataggio_);
    const QString file = TaraturaSospesa::Path(salvataggio_.centralina);
    if (esito.riuscito()) {
        CancellaTaraturaSospesa(file);
        return;
    }
    prompt::show(TestoRipristinoIncompleto(esito, file), prompt::Buttons::Ok, prompt::Icon::Warning, Voce(0));
}

// One line for each part the unit did not confirm, between a fixed opening and a fixed warning.
// When only the OBD map failed, the texts are 6, 10 and 12. The file is mentioned only if it is
// really on disk.
QString TestoRipristinoIncompleto(const TaraturaSospesa::EsitoRipristino& esito, const QString& file) {
    QString testo = TestoProprio(6);
    if (!esito.benzina) testo += Acapo + TestoProprio(7);
    if (!esito.blocco3) testo += Acapo + TestoProprio(8);
    if (!esito.blocco2) testo += Acapo + TestoProprio(9);
    if (!esito.obd) testo += Acapo + TestoProprio(10);
    if (!esito.mappa) testo += Acapo + TestoProprio(11);
    testo += Acapo + Acapo + TestoProprio(12);
    if (QFile::exists(file))
        testo += Acapo + Acapo + ModTaratura::Messaggio(Testo::SospesaRestaNelFile).arg(QDir::toNativeSeparators(file));
    return testo;
}

// There are three outcomes: gone with no reason returns true silently, gone with a reason warns
// and still returns true, not gone warns and returns false.
bool CancellaTaraturaSospesa(const QString& path) {
    QString motivo;
    const QString file = QDir::toNativeSeparators(path);
    const bool cancellato = TaraturaSospesa::Cancella(path, motivo);
    // Gone, but perhaps not for good: what failed is said as it is.
    if (!cancellato || !motivo.isEmpty())
        prompt::show(ModTaratura::Messaggio(cancellato ? Testo::CancellataNonSincronizzata : Testo::NonCancellabile)
                         .arg(file, motivo),
                     prompt::Buttons::Ok, prompt::Icon::Warning, Lingue.Voce(0));
    return cancellato;
}

namespace {

// The unit connected asked again now, so that another unit plugged in since the offer gets nothing of
// the file: whether it may be the file's unit (the installer told why not, when it may not).
bool AncoraLaSuaCentralina(const TaraturaSospesa::Lettura& lettura) {
    const QString titolo = Lingue.Voce(0);
    const QString file = QDir::toNativeSeparators(lettura.path);
    const std::optional<IdentitaCentralina> connessa = LeggiIdentita();
    // A unit that cannot say who it is gets nothing, just like a different one. The file stays, so
    // the write can be tried again later.
    if (!connessa) {
        prompt::show(ModTaratura::Messaggio(Testo::CentralinaSenzaIdentita) + Acapo + Acapo +
                         ModTaratura::Messaggio(Testo::SospesaRestaNelFile).arg(file),
                     prompt::Buttons::Ok, prompt::Icon::Warning, titolo);
        return false;
    }
    const IdentitaCentralina& sua = lettura.centralina;
    if (!sua.AltraCentralina(*connessa)) return true;
    // A damaged file has no settings to speak of, so its text gives the problem found in it as
    // well as the two units.
    prompt::show(lettura.salvataggio
                     ? ModTaratura::Messaggio(Testo::SospesaAltraCentralina).arg(sua.Descrizione(), file, connessa->Descrizione())
                     : ModTaratura::Messaggio(Testo::AltraIlleggibile)
                           .arg(sua.Descrizione(), file, lettura.problema, connessa->Descrizione()),
                 prompt::Buttons::Ok, prompt::Icon::Warning, titolo);
    return false;
}

// The settings of `path` written back to the unit they came from and read back; the file goes when
// the unit confirmed them all.
void RiscriviImpostazioni(const QString& path) {
    const TaraturaSospesa::Lettura lettura = TaraturaSospesa::Leggi(path);
    if (!lettura.salvataggio) return;   // gone, or damaged since it was offered (said then)
    const TaraturaSospesa::Salvataggio& s = *lettura.salvataggio;
    const QString titolo = Lingue.Voce(0);
    // Asked before the mode is changed, so a unit that is not the file's is not even put into mode
    // 2.
    if (!AncoraLaSuaCentralina(lettura)) return;
    // RispostaModo is a reply variable, so it is copied before the exchange that sets mode 2 can
    // change it. The mode goes back before any box is shown, so the unit does not wait in mode 2
    // for an answer.
    const auto modo = static_cast<uint8_t>(ModPipe::RispostaModo);
    BlockWriters::ImpostaModo(2);
    const TaraturaSospesa::EsitoRipristino esito = TaraturaSospesa::Ripristina(s);
    BlockWriters::ImpostaModo(modo);
    if (!esito.riuscito()) {
        prompt::show(TestoRipristinoIncompleto(esito, path), prompt::Buttons::Ok, prompt::Icon::Warning, titolo);
        return;
    }
    prompt::show(ModTaratura::Messaggio(Testo::SospesaRiscritta), prompt::Buttons::Ok, prompt::Icon::Information, titolo);
    CancellaTaraturaSospesa(path);
}

// The unit connected out of calibration mode and on petrol, for a file that cannot be read: the file
// stays until the installer forgets it, having checked the unit.
void TogliTaratura(const QString& path) {
    const TaraturaSospesa::Lettura lettura = TaraturaSospesa::Leggi(path);
    // Unlike RiscriviImpostazioni, this needs only that the file exists: nothing is taken from it
    // but the identity of its unit.
    if (!lettura.esiste || !AncoraLaSuaCentralina(lettura)) return;
    const auto modo = static_cast<uint8_t>(ModPipe::RispostaModo);
    BlockWriters::ImpostaModo(2);
    const bool fatto = TaraturaSospesa::EsciDaTaratura();
    BlockWriters::ImpostaModo(modo);
    prompt::show(fatto ? ModTaratura::Messaggio(Testo::FuoriTaraturaFatto).arg(QDir::toNativeSeparators(path))
                       : ModTaratura::Messaggio(Testo::FuoriTaraturaFallito),
                 prompt::Buttons::Ok, fatto ? prompt::Icon::Information : prompt::Icon::Warning, Lingue.Voce(0));
}

}  // namespace

void ScriviTaraturaSospesa() {
    ModPipe::OperazioneLunga lunga(ControlloStessaCentralina());
    // The request is taken and cleared in one step before it is carried out, so it runs once even
    // if it fails, and a new request made meanwhile is not wiped out.
    const uint8_t richiesta = std::exchange(TaraturaSospesa::FlagScrittura, TaraturaSospesa::NessunaScrittura);
    if (richiesta == TaraturaSospesa::RiscriviImpostazioni) RiscriviImpostazioni(TaraturaSospesa::FileScrittura);
    else if (richiesta == TaraturaSospesa::TogliTaratura) TogliTaratura(TaraturaSospesa::FileScrittura);
    if (MDIFrm* mdi = MDIFrm::Istanza()) {
        mdi->frmAutotuning->MostraCosaResta();
        // The strip follows what is left once the tick is back to the unit connected.
        QMetaObject::invokeMethod(mdi, [mdi] { mdi->AggiornaAvvisoAggiornamento(); }, Qt::QueuedConnection);
    }
}

// Writes all of salvataggio_ to its file: in phase 2 without the correction map, in phase 6 with
// it. On failure the reason goes into dettaglio_, and the caller returns
// TaraturaSalvataggioFallito so that it is shown.
bool SequenzaTaratura::Salva() {
    QString motivo;
    if (TaraturaSospesa::Scrivi(salvataggio_, motivo)) return true;
    dettaglio_ = ModTaratura::Messaggio(Testo::SalvataggioFallito)
                     .arg(QDir::toNativeSeparators(TaraturaSospesa::Path(salvataggio_.centralina)), motivo);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Phase 1: the engine ready, the parameters, the injector type

int32_t SequenzaTaratura::AttendiCondizioniTaratura() {
    PassoFase(1);
    Messaggio(Acapo + Acapo + Voce(63));
    // From here until phase 2 has read both blocks, a failure or a cancel has nothing to give
    // back.
    CopiaBlocco3Taratura.Richiesta.clear();
    CopiaBlocco2Taratura.Richiesta.clear();

    // Its destructor puts the buttons back on every way out of the phase, failures and cancels
    // included, so the returns below need no clean-up of their own.
    struct AlUscita {
        FrmAutotuning& p;
        ~AlUscita() {
            p.CmdCalStart->show();
            p.CmdCalOk->show();
            for (QPushButton* b : p.CmdJet) b->hide();
        }
    } ripristinaPulsanti{pagina_};

    const EsitoLettura lettura = CaricaParametriTaratura(ModMain::PathParaTun);
    if (!lettura.ok()) {
        switch (lettura.problema) {
            case EsitoLettura::FileMancante: dettaglio_ = TestoProprio(1).arg(ModMain::PathParaTun); break;
            case EsitoLettura::ValoreNonNumerico:
                dettaglio_ = TestoProprio(2).arg(ModMain::PathParaTun).arg(lettura.riga).arg(lettura.valore, lettura.chiave);
                break;
            case EsitoLettura::FuoriIntervallo:
                // The texts go in with one call, so a value from the file that happens to contain
                // something like %2 is not itself filled in.
                dettaglio_ = TestoProprio(3).arg(ModMain::PathParaTun, QString::number(lettura.riga), lettura.chiave,
                                                 lettura.valore, QString::number(lettura.minimo, 'f', 0),
                                                 QString::number(lettura.massimo, 'f', 0));
                break;
            case EsitoLettura::Nessuno: break;
        }
        return TaraturaParametriErrati;
    }

    // Waits for key on, enough speed, petrol active and the reducer warm, all in one turn. A
    // condition not met yet only starts another turn; a cancel or a failed exchange ends the
    // phase.
    for (;;) {
        Pausa(50000);
        // On the first turn this looks at the table as it was before the run; later turns see the
        // read below. After a switch the unit gets two seconds before it is asked again.
        if (Val(BloccoStato, ElSelezioneCarburante) == Gas) {
            if (!ModBlck::EseguiCommutazione()) return TaraturaErroreComunicazione;
            Pausa(2000000);
        }
        Pausa(50000);
        if (FlagAnnullaTaratura) return TaraturaAnnullata;
        if (!Leggi(BloccoMisure) || !Leggi(BloccoStato)) return TaraturaErroreComunicazione;
        if (!(Val(BloccoMisure, ElStatoEcu) & BitChiave) || Val(BloccoMisure, ElGiri) < RpmMinimi) {
            Messaggio(Acapo + Acapo + pagina_.Str_VeicoloSpento);
            continue;
        }
        // The selection may already be petrol while the unit still runs on gas, so the active fuel
        // is tested separately.
        if (Val(BloccoStato, ElCarburanteAttivo) == Gas) continue;
        if (Val(BloccoMisure, ElTemperaturaRiduttore) >= TempTaratura) break;
        Messaggio(Acapo + Acapo + pagina_.Str_TempBassaTaratura + QStringLiteral(" (< ") +
                  QString::number(TempTaratura) + QStringLiteral(")"));
    }
    // Kept as 0 or 0x20 and compared in phase 2, which reads the block again and puts this bit
    // back if it differs.
    BitCngTaratura = Val(BloccoConfigurazione, ElOpzioniConfigurazione) & BitTipoCarburante;

    // One turn of waiting for the installer's choice: the engine is still checked, with tolerance
    // for low speed and either fuel allowed, and the 100 ms pause ends early on a cancel.
    auto passo = [this]() -> int32_t {
        int32_t giri = 0;
        if (const int32_t e = Sonda(RegolaGiri::ConTolleranza, -1, giri); e != TaraturaOk) return e;
        Pausa(100000);
        return TaraturaOk;
    };
    if (const int32_t e = passo(); e != TaraturaOk) return e;

    // -1 means not chosen yet, and the loop at the end waits for it to change. With a single type
    // in the table there is nothing to ask and row 0 is taken, though the engine is still checked
    // once more.
    TipoIniettoreScelto = -1;
    Messaggio(Acapo + Acapo + pagina_.Str_SelInj);
    pagina_.CaricaSceltaTipoIniettori();
    if (ModBlck::TipiIniettore.size() > 1) {
        pagina_.CmdCalStart->hide();
        pagina_.CmdCalOk->hide();
        for (QPushButton* b : pagina_.CmdJet) b->show();
    } else {
        TipoIniettoreScelto = 0;
    }
    do {
        if (const int32_t e = passo(); e != TaraturaOk) return e;
    } while (TipoIniettoreScelto < 0);
    return TaraturaOk;
}

// ---------------------------------------------------------------------------------------------
// Phase 2: save blocks 2 and 3, clear the OBD map, the chosen injector type, the unit under control

int32_t SequenzaTaratura::PreparaTaratura() {
    PassoFase(2);
    Messaggio(Acapo + Acapo + Voce(63));
    if (ModBlck::steps::setMode(2) != EsitoOk) return TaraturaErroreComunicazione;
    if (!Leggi(BloccoStato)) return TaraturaErroreComunicazione;
    CopiaBlocco2Taratura = ModBlck::Blocchi[BloccoStato];
    if (!Leggi(BloccoConfigurazione)) return TaraturaErroreComunicazione;
    // Copied straight after the read, so it holds the unit's own values and not edits made in the
    // table. With this second copy filled, a later failure leads to a restore.
    CopiaBlocco3Taratura = ModBlck::Blocchi[BloccoConfigurazione];

    // On disk before the unit first changes: a program that dies from here on leaves them for its
    // next start. Without them nothing is changed, so there is nothing to restore either.
    salvataggio_ = {IdentitaDaTabella(), QDateTime::currentDateTime(), CopiaBlocco2Taratura, CopiaBlocco3Taratura,
                    ModBlck::MappaObd, std::nullopt};
    if (!Salva()) {
        CopiaBlocco2Taratura.Richiesta.clear();
        CopiaBlocco3Taratura.Richiesta.clear();
        return TaraturaSalvataggioFallito;
    }
    // Must come before the map is emptied: afterwards the old values are no longer in MappaObd.
    mdi_.frmMatrix->AggiornaUndoObd();
    ModBlck::MappaObd = Mappa{};
    if (!ModBlck::ScriviMappaObd(ModBlck::MappaObd, ModBlck::MappaObdUndo)) return TaraturaErroreComunicazione;

    for (int32_t e = 24; e >= 17; --e) Val(BloccoConfigurazione, e) = 0;
    int32_t& opzioni = Val(BloccoConfigurazione, ElOpzioniConfigurazione);
    // Flips the bit only if it differs from what phase 1 saw: 0x20 remembered and 0x00 read gives
    // 0x20, with the other bits untouched.
    if ((opzioni & BitTipoCarburante) != BitCngTaratura) opzioni ^= BitTipoCarburante;
    // The row chosen in phase 1. Its values go to the elements their names give, and Codice goes
    // to element 4. Riserva is not written: it feeds the starting correction of phase 5.
    // LimiteTaratura1 is used for the closing message of phase 6.
    const TipoIniettore& tipo = TipoIniettoreCorrente();
    Val(BloccoConfigurazione, 4) = tipo.Codice;
    Val(BloccoConfigurazione, 6) = tipo.ValEl6;
    Val(BloccoConfigurazione, 7) = tipo.ValEl7;
    Val(BloccoConfigurazione, 8) = tipo.ValEl8;
    Val(BloccoConfigurazione, 36) = tipo.ValEl36;
    if (!Scrivi(ModBlck::Blocchi[BloccoConfigurazione], EcuScriviBlocco3)) return TaraturaErroreComunicazione;
    if (!Leggi(BloccoConfigurazione) || !Leggi(BloccoStato)) return TaraturaErroreComunicazione;

    // The reference is taken after the read above, so the changes start from what the unit now
    // holds.
    int32_t& funzionamento = Val(BloccoStato, ElOpzioniFunzionamento);
    // Adaptivity goes off and BitModoSlaveMaster on, other bits kept: 0x1A becomes 0x12, then
    // 0x13. BitTaratura is not touched here; phase 5 sets it together with the change to gas.
    funzionamento &= ~BitAbilAdattivita;
    Val(BloccoStato, ElCorrezioneGlobale) = 0;
    funzionamento |= BitModoSlaveMaster;
    if (!Scrivi(ModBlck::Blocchi[BloccoStato], EcuScriviBlocco2)) return TaraturaErroreComunicazione;
    if (!Leggi(BloccoStato)) return TaraturaErroreComunicazione;
    return TaraturaOk;
}

// ---------------------------------------------------------------------------------------------
// Phases 3 and 4: the petrol time at idle and at speed

int32_t SequenzaTaratura::CampionaMinimo() {
    pagina_.VisualizzaTempiCampionamentoBenzina(0, false);
    pagina_.VisualizzaTempiCampionamentoGas(0, false);
    pagina_.FrmINJMeas->hide();
    pagina_.TmrLampeggio->stop();
    pagina_.FrmStatoTara->show();
    MostraCorrezione();

    // All three start as sums and become means after the loop. Phases 5 and 6 use them as means.
    TBenzMin = ColonnaMappaMinimo = RigaMappaMinimo = 0;
    int32_t campioni = 0;
    const double scadenza = TempoAttuale_usec() + AttesaMinimo_ms * 1000;
    const Campionamento campionamento{Acapo + Acapo + Voce(64), Voce(65), false, Lampada::Spenta,
                                      Lampada::Lampeggiante, FreqCampioniMinimo_ms};
    PassoFase(3);
    traccia_.Riga(QStringLiteral("Campiona minimo"));
    traccia_.Riga(QStringLiteral("TimerApi_uSecAuxSampleAuxTBenzTBenzMinTBenzMaxTGasCilAuxRpmCorr"));
    do {
        int32_t giri = 0;
        if (const int32_t e = Sonda(RegolaGiri::Subito, Gas, giri); e != TaraturaOk) return e;
        // The working point of the map, read with the sample it goes with.
        const int32_t colonna = Val(BloccoMisure, ElColonnaMappa), riga = Val(BloccoMisure, ElRigaMappa);
        // The cell is added only when a sample was really taken, so the three sums have the same
        // number of terms and one count divides them all.
        if (Campiona(campionamento, scadenza, TBenzMin, campioni, giri)) {
            Accumula(ColonnaMappaMinimo, colonna);
            Accumula(RigaMappaMinimo, riga);
        }
    } while (campioni <= NumCampioniMinimo);
    // The loop runs while the count is <= NumCampioniMinimo, so it takes one sample more: with 10
    // it ends at 11. The mean uses the real count, not the parameter.
    TBenzMin = taratura::Media(TBenzMin, campioni);
    ColonnaMappaMinimo = taratura::Media(ColonnaMappaMinimo, campioni);
    RigaMappaMinimo = taratura::Media(RigaMappaMinimo, campioni);

    // The idle cell is known now. One of -127 or -128 cannot be rescaled around at the end, so the
    // run stops here, before the installer holds the engine at speed for phases 4 and 5.
    if (const int32_t cella = taratura::Cella(ModBlck::MappaCorrezione, RigaMappaMinimo, ColonnaMappaMinimo);
        !taratura::MappaRiscalabile(cella, 0)) {
        // The test above passes 0 for the final correction, which is not known yet. Phase 6
        // repeats it with the real one.
        dettaglio_ = TestoProprio(5).arg(cella);
        return TaraturaMappaNonRiscalabile;
    }
    return TaraturaOk;
}

int32_t SequenzaTaratura::CampionaMassimo() {
    // With no high speed asked for, the idle time stands in for it, so phase 5 still has a target
    // in TBenzMax.
    if (RpmMassimo == 0) {
        traccia_.Riga(QStringLiteral("Campiona massimo = Campiona minimo"));
        TBenzMax = TBenzMin;
        return TaraturaOk;
    }
    pagina_.VisualizzaTempiCampionamentoBenzina(TBenzMin, false);
    pagina_.VisualizzaTempiCampionamentoGas(0, false);
    TBenzMax = 0;
    int32_t campioni = 0;
    double scadenza = TempoAttuale_usec() + AttesaMassimo_ms * 1000;
    PassoFase(4);
    traccia_.Riga(QStringLiteral("Campiona massimo"));
    const QString giriRichiesti = QString::number(RpmMassimo);
    while (!FlagAnnullaTaratura && campioni <= NumCampioniMassimo) {
        int32_t giri = 0;
        if (const int32_t e = Sonda(RegolaGiri::Subito, Gas, giri); e != TaraturaOk) return e;
        if (giri < RpmMassimo) {
            // Below the speed asked for: what was sampled is dropped and the settling starts again.
            TBenzMax = 0;
            campioni = 0;
            scadenza = TempoAttuale_usec() + AttesaMassimo_ms * 1000;
            Messaggio(Acapo + Acapo + Voce(67) + giriRichiesti);
            pagina_.LampeggioInTaratura(false);
        } else {
            // At speed: the settling has its own message, the sampling another.
            const bool campiona = TempoAttuale_usec() > scadenza;
            const Campionamento campionamento{Acapo + Acapo + Voce(campiona ? 68 : 72) + giriRichiesti, Voce(69), false,
                                              Lampada::Spenta, Lampada::Lampeggiante, FreqCampioniMassimo_ms};
            Campiona(campionamento, scadenza, TBenzMax, campioni, giri);
        }
    }
    // A cancel during the last pause ends the loop without another Sonda, so it is tested again
    // before the mean is taken.
    if (FlagAnnullaTaratura) return TaraturaAnnullata;
    TBenzMax = taratura::Media(TBenzMax, campioni);
    return TaraturaOk;
}

// ---------------------------------------------------------------------------------------------
// Phase 5: the gas correction, cylinder by cylinder

int32_t SequenzaTaratura::TaraIniettori() {
    PassoFase(5);
    pagina_.VisualizzaTempiCampionamentoBenzina(TBenzMax, false);
    pagina_.VisualizzaTempiCampionamentoGas(0, false);

    if (!Leggi(BloccoConfigurazione)) return TaraturaErroreComunicazione;
    // Only cylinder 1 starts on gas: element 16 becomes 1, elements 15 down to 9 become 0. The
    // others join one at a time below.
    for (int32_t n = 1; n <= 8; ++n) Val(BloccoConfigurazione, StatoIniettore(n)) = n == 1 ? 1 : 0;
    if (!Scrivi(ModBlck::Blocchi[BloccoConfigurazione], EcuScriviBlocco3) || !Leggi(BloccoConfigurazione))
        return TaraturaErroreComunicazione;
    traccia_.Riga(QStringLiteral("Tara iniettori"));

    // Kept in a shared variable because phase 6 needs the same cell value to check and to compute
    // the rescale.
    CorrezioneMappaMinimo = taratura::Cella(ModBlck::MappaCorrezione, RigaMappaMinimo, ColonnaMappaMinimo);
    const int32_t iniziale =
        taratura::CorrezioneIniziale(CorrezioneMappaMinimo, TBenzMax, TipoIniettoreCorrente().Riserva);

    // Gas, in calibration mode, with the starting correction, until the unit runs on gas.
    for (;;) {
        Messaggio(Acapo + Acapo + Voce(71));
        if (FlagAnnullaTaratura) return TaraturaAnnullata;
        // Read on each turn before the change, so the elements not set here go back as the unit
        // holds them.
        if (!Leggi(BloccoStato)) return TaraturaErroreComunicazione;
        Val(BloccoStato, ElSelezioneCarburante) = Gas;
        Val(BloccoStato, ElOpzioniFunzionamento) |= BitTaratura;
        Val(BloccoStato, ElCorrezioneGlobale) = iniziale;
        if (!Scrivi(ModBlck::Blocchi[BloccoStato], EcuScriviBlocco2)) return TaraturaErroreComunicazione;
        // Gives the unit about 1.2 seconds, reading after each 400 ms. If gas is still not the
        // active fuel, the whole request is sent again. There is no limit on the turns: gas, a
        // cancel or a failed exchange ends them.
        for (int i = 0; i < 3; ++i) {
            if (Pausa(400000)) return TaraturaAnnullata;
            if (!Leggi(BloccoStato)) return TaraturaErroreComunicazione;
        }
        if (Val(BloccoStato, ElCarburanteAttivo) == Gas) break;
    }

    // Limited to 8 because StatoIniettore covers cylinders 1 to 8. The count is tested after a
    // cylinder is done, so even a stored 0 calibrates cylinder 1.
    const int32_t cilindri = std::min(Val(BloccoConfigurazione, ElNumCilindri), 8);
    for (int32_t n = 1;; ++n) {
        taratura::ConteggioCicli cicli(taratura::ConteggioCicli::Regola::OgniCiclo, CicliInTolleranzaInj,
                                       MaxCicliNonInTolleranzaInj);
        int32_t campioni = 0, ultimo = 0, giri = 0;
        TGasCil = 0;
        // The first measurement of each cylinder waits PrimaAttesa_ms longer; later cycles wait
        // AttesaCorrInj_ms alone.
        double scadenza = TempoAttuale_usec() + (PrimaAttesa_ms + AttesaCorrInj_ms) * 1000;
        const Campionamento campionamento{Acapo + Acapo + Voce(73), Voce(70) + QString::number(n), true, Lampada::Spenta,
                                          Lampada::Spenta, FreqCampioniCorrInj_ms};
        traccia_.Riga(QStringLiteral("Cilindro n\u00B0 ") + QString::number(n));
        for (;;) {
            // One measurement cycle.
            do {
                if (const int32_t e = Sonda(RegolaGiri::Subito, Benzina, giri, true); e != TaraturaOk) return e;
                if (auto s = Campiona(campionamento, scadenza, TGasCil, campioni, giri)) ultimo = *s;
            } while (campioni <= NumCampioniCorrInj);

            scadenza = TempoAttuale_usec() + AttesaCorrInj_ms * 1000;
            // TGasCil changes here from sum to mean. It must be set to 0 again before the next
            // cycle, or the mean would count as a first sample.
            TGasCil = taratura::Media(TGasCil, campioni);
            pagina_.VisualizzaTempiCampionamentoGas(TGasCil, false);
            using Esito = taratura::ConteggioCicli::Esito;
            Esito esito;
            if (taratura::InTolleranza(TGasCil, TBenzMax, TolleranzaCorrezioneInj)) {
                esito = cicli.InTolleranza();
            } else {
                // The failure is counted before the correction, so once the allowed cycles are
                // used up no further step is sent.
                if (cicli.FuoriTolleranza() == Esito::Fallito) return TaraturaFuoriTolleranza;
                const auto tagliata =
                    Correggi(StepCorrezioneInj, TBenzMax, MassimaCorrezioneInj_us, campioni, ultimo, giri);
                // Tests whether there is a value, not what it is: an optional holding false (step
                // not cut) passes here. `*tagliata` below is the answer itself.
                if (!tagliata) return TaraturaErroreComunicazione;
                esito = cicli.Corretto(*tagliata);
            }
            if (esito == Esito::Finito) break;
            TGasCil = 0;
            campioni = 0;
        }

        // The correction is one value for the whole unit and is not reset here, so the next
        // cylinder starts from where this one ended.
        if (n >= cilindri) return TaraturaOk;
        // The next cylinder joins the ones on gas.
        const int32_t k = n + 1;
        // The state goes to 1 and then to 2 in two separate writes, each after a fresh read so the
        // cylinders already on gas keep their values. For cylinder 2 this is element 15.
        for (int32_t stato : {1, 2}) {
            if (!Leggi(BloccoConfigurazione)) return TaraturaErroreComunicazione;
            Val(BloccoConfigurazione, StatoIniettore(k)) = stato;
            if (!Scrivi(ModBlck::Blocchi[BloccoConfigurazione], EcuScriviBlocco3)) return TaraturaErroreComunicazione;
        }
        if (!Leggi(BloccoConfigurazione)) return TaraturaErroreComunicazione;
    }
}

// ---------------------------------------------------------------------------------------------
// Phase 6: the correction at idle, the result, the map rescale

int32_t SequenzaTaratura::TaraAlMinimo() {
    PassoFase(6);
    // When RpmMassimo is 0 the engine was never asked to leave idle, so there is no return to wait
    // for and the loop below ends after one good check.
    double scadenza = TempoAttuale_usec() + (RpmMassimo != 0 ? AttesaRitornoMinimo_ms * 1000 : 0.0);
    pagina_.VisualizzaTempiCampionamentoGas(0, false);
    pagina_.VisualizzaTempiCampionamentoBenzina(0, false);

    // The engine back to idle.
    for (;;) {
        int32_t giri = 0;
        if (const int32_t e = Sonda(RegolaGiri::ConTolleranza, Benzina, giri); e != TaraturaOk) return e;
        if (RpmMassimo == 0 || TempoAttuale_usec() > scadenza) break;
        ContoAllaRovescia(Acapo + Acapo + Voce(64), scadenza, Lampada::Lampeggiante);
    }
    pagina_.LampeggioInTaratura(true);
    pagina_.VisualizzaTempiCampionamentoBenzina(TBenzMin, false);
    traccia_.Riga(QStringLiteral("Tara al minimo"));

    using Esito = taratura::ConteggioCicli::Esito;
    taratura::ConteggioCicli cicli(taratura::ConteggioCicli::Regola::SoloFuoriTolleranza, CicliInTolleranzaMinimo,
                                   MaxCicliNonInTolleranzaMinimo);
    int32_t campioni = 0, ultimo = 0, giri = 0;
    TGasCil = 0;
    scadenza = TempoAttuale_usec() + AttesaCorrMinimo_ms * 1000;
    // Invariata keeps the lamp out, as set just above, for the whole of this phase.
    const Campionamento campionamento{Acapo + Acapo + Voce(64), Voce(74), true, Lampada::Invariata, Lampada::Invariata,
                                      FreqCampioniCorrMinimo_ms};
    for (;;) {
        do {
            // Back on petrol (no gas left, the switch) the measurement would calibrate nothing: the
            // fuel is tested here too.
            if (const int32_t e = Sonda(RegolaGiri::ConTolleranza, Benzina, giri, true); e != TaraturaOk) return e;
            if (auto s = Campiona(campionamento, scadenza, TGasCil, campioni, giri)) ultimo = *s;
        } while (campioni <= NumCampioniCorrMinimo);

        scadenza = TempoAttuale_usec() + AttesaCorrMinimo_ms * 1000;
        TGasCil = taratura::Media(TGasCil, campioni);
        pagina_.VisualizzaTempiCampionamentoGas(TGasCil, false);
        if (taratura::InTolleranza(TGasCil, TBenzMin, TolleranzaCorrezioneMinimo)) {
            if (cicli.InTolleranza() == Esito::Finito) break;
        } else {
            if (cicli.FuoriTolleranza() == Esito::Fallito) return TaraturaFuoriTolleranza;
            const auto tagliata =
                Correggi(StepCorrezioneMinimo, TBenzMin, MassimaCorrezioneMinimo_us, campioni, ultimo, giri);
            if (!tagliata) return TaraturaErroreComunicazione;
            if (cicli.Corretto(*tagliata) == Esito::Finito) break;
            // Started again after the correction, so the engine gets the full settling time from
            // the write onwards and not from the end of the measurement.
            scadenza = TempoAttuale_usec() + AttesaCorrMinimo_ms * 1000;
        }
        // The ways out above skip this reset, so after the loop TGasCil still holds the last mean
        // for the result.
        TGasCil = 0;
        campioni = 0;
    }

    // The result: the idle gas time on the slider, its band, the message.
    const TipoIniettore& tipo = TipoIniettoreCorrente();
    pagina_.Resizethebar();
    // The last mean plus the correction reached: a mean of 3000 with a correction of 256 gives
    // 3256. The slider and the limit below use this sum.
    const int32_t tempoGas = TGasCil + Val(BloccoStato, ElCorrezioneGlobale);
    pagina_.SliIndicator->setValue(
        taratura::ValoreSlider(tempoGas, pagina_.SliIndicator->minimum(), pagina_.SliIndicator->maximum()));
    pagina_.FrmStatoTara->hide();
    pagina_.FrmINJMeas->show();
    pagina_.TmrLampeggio->start();
    pagina_.LblCalStep->setText(Acapo + Voce(5) + QString::number(FaseTaratura + 1));
    MostraCorrezione();
    QString messaggio = Acapo + Acapo + Voce(75) + Acapo + Voce(76);
    // At most one of these two texts is shown, and the limit comes first. The notes after them are
    // added independently.
    if (tempoGas > tipo.LimiteTaratura1) messaggio += Acapo + Voce(78);
    else if (cicli.FermatoDalMinimo()) messaggio += Acapo + Voce(79);
    if (Val(BloccoStato, ElOpzioniFunzionamento) & BitAbilEmulazioneSonda) messaggio += Acapo + Voce(77);
    // Phase 2 switched adaptivity off and leaving calibration mode leaves it so: said, with where it goes
    // back on, when the unit had it on before the run.
    if (CopiaBlocco2Taratura.Val.size() > size_t(ElOpzioniFunzionamento) &&
        (CopiaBlocco2Taratura.Val[ElOpzioniFunzionamento] & BitAbilAdattivita))
        messaggio += Acapo + ChangeNotices::Messaggio(ChangeNotices::Testo::AdattivitaSpenta)
                                 .arg(mdi_.frmSchermate->SSTab1->TabCaption(PaginaIniettori),
                                      mdi_.frmInjSet->Check3[3]->text());
    Messaggio(messaggio);

    pagina_.CmdCalOk->setEnabled(true);
    // Cleared just before the wait, so an earlier press does not count as consent. In the loop the
    // cancel is tested first and wins if both flags are up. The unit stays in calibration mode
    // while the installer decides.
    FlagConfermaTaratura = false;
    for (;;) {
        if (FlagAnnullaTaratura) {
            pagina_.CmdCalOk->setEnabled(false);
            return TaraturaAnnullata;
        }
        if (FlagConfermaTaratura) break;
        Attesa_usec(50000);
    }
    pagina_.CmdCalOk->setEnabled(false);

    // From 128ths to whole map units: 200 / 128 is 1.5625 and becomes 2.
    CorrezioneFinaleMinimo = taratura::Arrotonda(Val(BloccoStato, ElCorrezioneGlobale) / 128.0);
    // Checked before calibration mode is left and before the map is touched, so a refusal leads to
    // a restore that need not write the correction map.
    if (!taratura::MappaRiscalabile(CorrezioneMappaMinimo, CorrezioneFinaleMinimo)) {
        dettaglio_ = TestoProprio(5).arg(CorrezioneMappaMinimo);
        return TaraturaMappaNonRiscalabile;
    }

    // Out of calibration mode: the unit runs on its map again.
    if (!Leggi(BloccoStato)) return TaraturaErroreComunicazione;
    Val(BloccoStato, ElOpzioniFunzionamento) &= ~(BitTaratura | BitModoSlaveMaster);
    if (!Scrivi(ModBlck::Blocchi[BloccoStato], EcuScriviBlocco2)) return TaraturaErroreComunicazione;
    Attesa_usec(20000);
    if (!Leggi(BloccoStato)) return TaraturaErroreComunicazione;

    // The map rescaled so that its idle cell becomes the final correction. Every chunk and the
    // parameters are written and read back, so the program's map is the unit's; undo stays off, with
    // nothing of the installer's to take back.
    salvataggio_.mappa = TaraturaSospesa::MappaSalvata{ModBlck::MappaCorrezione, ModBlck::ParametriMappa};
    // Saved again with the map before the first change to it. If the program stops during the
    // rescale, the file holds the old map and parameters for the next start.
    if (!Salva()) {
        salvataggio_.mappa.reset();   // nothing of the map changed: a restore leaves it as it is
        return TaraturaSalvataggioFallito;
    }
    // Changed only after salvataggio_ took the old parameters, so a restore gives back the ones
    // from before the run.
    ModBlck::ParametriMappa[0] = 8;
    ModBlck::ParametriMappa[1] = 21;
    FattoreScalaMappa = taratura::FattoreScala(CorrezioneMappaMinimo, CorrezioneFinaleMinimo);
    taratura::RiscalaMappa(ModBlck::MappaCorrezione, FattoreScalaMappa);
    // The second map and parameters stand for the earlier contents. Opposites are passed so that
    // no chunk looks unchanged and gets left out.
    if (!ModBlck::ScriviMappa(ModBlck::MappaCorrezione, taratura::MappaOpposta(ModBlck::MappaCorrezione),
                              ModBlck::ParametriMappa, taratura::ParametriOpposti(ModBlck::ParametriMappa)))
        return TaraturaErroreComunicazione;   // the restore writes the map back too
    // Done only once the write is confirmed: the undo kept so far refers to a map the unit no
    // longer holds.
    mappe::DimenticaUndo();
    return TaraturaOk;
}
