// An update that did not finish, end to end through the real communication process and the unit served
// from a process of its own (so it outlives PrjCom and the program, as a real one on its cable): a
// communication program killed during the programming is replaced and Start finishes the update in
// the same session; the program started again says so before it searches and finishes it at once, or leaves it for later
// without ever forgetting a unit that may wait in its loader; a restore-only recovery says what it
// does; a damaged backup is refused before the unit is touched; closing the program while the update
// panel is open is refused with a word on why.
#include "LiveUpdate.h"
#include "ReflashFixture.h"
#include "comm/ConfigFile.h"
#include "comm/FrmRicercaPorta.h"
#include "comm/FrmSchermate.h"
#include "comm/StatusTexts.h"
#include "pages/autotuning/TaraturaSospesa.h"
#include "pages/dashboard/FrmCommutatore.h"
#include "pages/diagnostics/FrmAbout.h"
#include "link/ModBlck.h"
#include "pages/service/RecoveryMessages.h"
#include "pages/service/Reflash.h"
#include "support/InstallerAccount.h"
#include "support/LiveUnit.h"
#include "support/BoxShots.h"
#include "ui/MessageBoxes.h"
#include "ui/TwoRowTabStrip.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QAbstractButton>
#include <QApplication>
#include <deque>
#include <functional>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <csignal>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

using live::LiveUnit;
using reflashtest::Clic;
using reflashtest::DatiDaConservare;
using reflashtest::HashFlash;

const QString CRLF = QStringLiteral("\r\n");

// A text about the unfinished update as the program says it, naming the unit the update belongs to:
// the simulated unit's own production data, read before its backup.
QString DellaCentralina(const QString& testo, const char* produzione = "serial number 1234 of batch 42, week 3 of 2009") {
    return testo + QStringLiteral("\n\n") + Reflash::Messaggio(Reflash::Testo::CentralinaDelRecord).arg(QLatin1String(produzione));
}
// An offer to finish it, as the program words it: the question, what its buttons do (Forget... where the
// unit surely runs a firmware), the unit named.
QString Offerta(const QString& domanda, Reflash::Testo bottoni, bool dimenticabile,
                const char* produzione = "serial number 1234 of batch 42, week 3 of 2009") {
    QString testo = domanda + QLatin1Char(' ') + Reflash::Messaggio(bottoni);
    if (dimenticabile)
        testo += QLatin1Char(' ') + Reflash::Messaggio(Reflash::Testo::BottoneDimentica).arg(IdentitaCentralina::TestoDimentica());
    return DellaCentralina(testo, produzione);
}

class UnfinishedUpdate : public ::testing::Test {
protected:
    // The program connected to a unit one version older than the image, served by ecusim.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Avvia()); }
    void Avvia(const QByteArray& lingua = "0", QSize misura = QSize(1100, 820), const QStringList& opzioni = {}) {
        unit.reset();
        unit = std::make_unique<LiveUnit>(live::Clock::Virtual);
        unit->write("lng/Dm3.con", lingua + "\r\n");
        ASSERT_TRUE(Lingue.LoadDizionario());
        ModMain::FlagAggiornaFirmware = 0;
        unit->serveFromEcusim(0, QStringList{QStringLiteral("stamp=older"), QStringLiteral("key=off"), QStringLiteral("rpm=0")} + opzioni);
        misura_ = misura;
        unit->start();
        unit->mdi->resize(misura_);
        ASSERT_TRUE(unit->waitConnected(60));
        ASSERT_EQ(ModMain::PaginaAttiva, PaginaServizio);
        prima = DatiDaConservare(unit->unitReport());
    }

    FrmFirmware* pagina() const { return unit->mdi->frmFirmware; }
    QString Messaggio() const { return pagina()->LblMsg->text(); }

    // Update, the permission, Start: the run ends in the failure the unit's fault gives.
    void AggiornaConGuasto(const QByteArray& guasto, int32_t classe) {
        unit->control(guasto);
        Clic(pagina()->CmdUpdate);
        ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
        Clic(pagina()->CmdOk);
        ASSERT_EQ(pagina()->UltimoEsito().classe, classe) << Messaggio().toStdString();
        backup = pagina()->BackupSalvato().percorso;
        ASSERT_TRUE(Reflash::LeggiSospeso().has_value());
    }

    // The installer leaves the update panel (saying yes to the question) and closes the program while
    // it searches for the unit or works with it; the program is started again on the same
    // installation, with these answers ready for its boxes. The unit goes on as it was; `frattanto`
    // runs while the program is closed (another unit plugged in).
    void LasciaERiavvia(std::initializer_list<prompt::Answer> risposte, const std::function<void()>& frattanto = {}) {
        unit->prompts->answers.push_back(prompt::Answer::Yes);
        Clic(pagina()->CmdCancel);
        // Closed from a timer: the search for a unit in its loader goes on inside one tick of the program.
        bool chiuso = false;
        const auto chiudi = unit->every(50, [&] {
            if (chiuso || ModMain::StatoComunicazione == StatoAggiornamentoFirmware) return;
            chiuso = true;
            unit->mdi->close();
        });
        ASSERT_TRUE(unit->waitFor([this] { return !unit->mdi->isVisible(); }, 120));
        unit->mdi.reset();
        ModPipe::ImpostaTrasporto(nullptr);   // the old communication program ends with the program
        if (frattanto) { ASSERT_NO_FATAL_FAILURE(frattanto()); }
        // What a program starting afresh holds: no unit read yet.
        ModBlck::CaricaSetCom(ModMain::PathSetCom);
        ModMain::StatoComunicazione = StatoNonConnesso;
        ModMain::FlagUscita = 0;
        ModMain::FlagLavoraScollegato = 0;
        ModMain::FlagAggiornaFirmware = 0;
        ModMain::RichiestaPendente = RicNessuna;
        unit->prompts->answers.assign(risposte.begin(), risposte.end());
        unit->prompts->shown.clear();
        riavvio = unit->requests.size();
        unit->start();
        unit->mdi->resize(misura_);
    }

    // Start in the update panel finishes the update, and a notice says so whatever page comes up next...
    void Finisci() {
        const size_t avvisi = unit->prompts->notices.size();
        Clic(pagina()->CmdOk);
        EXPECT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore) << Messaggio().toStdString();
        EXPECT_EQ(Messaggio(), CRLF + Lingue.Voce(36));
        EXPECT_FALSE(Reflash::LeggiSospeso().has_value());
        ASSERT_EQ(unit->prompts->notices.size(), avvisi + 1);
        EXPECT_EQ(unit->prompts->notices.back().text, Reflash::Messaggio(Reflash::Testo::AggiornamentoCompletato));
    }
    // ...the unit holds the image and its data again, and the program reconnects to it.
    void Giudica() {
        const auto dopo = unit->unitReport();
        EXPECT_EQ(dopo.at("incomplete"), "0");
        EXPECT_EQ(dopo.at("flash"), HashFlash(ModMain::ImmagineFlash));
        EXPECT_EQ(DatiDaConservare(dopo), prima);
        ASSERT_TRUE(unit->waitConnected(60));
        EXPECT_EQ(ModBlck::Blocchi[BloccoFirmware].Risposta, ModMain::IdFirmwareImmagine);
    }
    void FiniscieGiudica() {
        ASSERT_NO_FATAL_FAILURE(Finisci());
        ASSERT_NO_FATAL_FAILURE(Giudica());
    }

    // Unit A's update cut short, leaving A in its loader (or, given A's fault and class, at another stage);
    // the program closed and another car's unit B (555:7:30:11, with these faults) plugged in in its place;
    // the program started again, with these answers ready. Everything B holds before the program reaches it.
    std::map<QByteArray, QByteArray> AltraCentralinaAlPosto(const QString& guastoB, std::initializer_list<prompt::Answer> risposte,
                                                            const QByteArray& guastoA = "refuse=08:4",
                                                            int32_t classeA = Reflash::ErroreScrittura) {
        std::map<QByteArray, QByteArray> primaB;
        [&] {
            ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto(guastoA, classeA));
            ASSERT_NO_FATAL_FAILURE(LasciaERiavvia(risposte, [&] {
                unit->serveFromEcusim(0, {QStringLiteral("production=555:7:30:11"), QStringLiteral("key=off"),
                                          QStringLiteral("rpm=0"), QStringLiteral("stamp=older"), guastoB});
                primaB = Tutto(unit->unitReport(1));
            }));
        }();
        return primaB;
    }

    // Unit 2 (5678:7:20:12) updated to the end; then unit 1, with data of its own (`prima`), left in its
    // loader by an update cut short (its backup `backup`), unit 2's backup a minute newer. The record is
    // then cut where it names its backup, and also where it names its unit unless `conProduzione`.
    // Unit 2's backup path.
    QString DueCentralineUnaSospesa(bool conProduzione) {
        QString backup2;
        [&] {
            ASSERT_NO_FATAL_FAILURE(unit->serveFromEcusim(0, {QStringLiteral("production=5678:7:20:12"), QStringLiteral("stamp=older"),
                                                              QStringLiteral("key=off"), QStringLiteral("rpm=0")}));
            ASSERT_NO_FATAL_FAILURE(Riconnetti());
            Clic(pagina()->CmdUpdate);
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
            Clic(pagina()->CmdOk);
            ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore) << Messaggio().toStdString();
            backup2 = pagina()->BackupSalvato().percorso;
            ASSERT_TRUE(unit->waitConnected(60));

            unit->plugIn(0);
            ASSERT_NO_FATAL_FAILURE(Riconnetti());
            ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
            prima = DatiDaConservare(unit->unitReport(0));
            ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=08:4", Reflash::ErroreScrittura));
            QFile f(backup2);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QFileInfo(backup).lastModified().addSecs(60), QFileDevice::FileModificationTime));
            ASSERT_NO_FATAL_FAILURE(CambiaRecord([conProduzione](QByteArray r) {
                const qsizetype inizio = r.indexOf("Backup=") + 7, fine = r.indexOf('\r', inizio);
                r.remove(inizio + (fine - inizio) / 2, (fine - inizio) - (fine - inizio) / 2);   // the path cut in half
                if (!conProduzione) r.replace("Produzione=", "Prod=");
                return r;
            }));
        }();
        return backup2;
    }

    // The strip of the unit plugged in, whose restore did not give back all its data, as its own report against
    // `prima` says: the data it does not hold named, or factory settings where none is back (the production
    // data, which it keeps through an update, do not count).
    QString StrisciaRipristino() const {
        static const std::pair<const char*, const char*> sezioni[] = {
            {"b2", "[BLK_2]"}, {"b3", "[BACKUP_BLK_3]"}, {"params", "[BACKUP_BLK_5]"}, {"b5", "[COLL]"},
            {"map", "[MAP_0]"}, {"obd", "[ADAT_0]"},       {"b6", "[RIT_COM]"},          {"b7", "[COM_RID]"},
            {"b8", "[COM_GAS]"}, {"b9", "[COM_PRESS]"},    {"b11", "[EMULA_LAMBDA]"}};
        const auto ora = DatiDaConservare(unit->unitReport());
        std::vector<std::string> mancano;
        bool tornata = false;
        for (const auto& [chiave, sezione] : sezioni) {
            if (ora.at(chiave) != prima.at(chiave)) mancano.push_back(sezione);
            else tornata = tornata || std::string(sezione) != "[COLL]";
        }
        const QString percorso = QDir::toNativeSeparators(backup);
        if (!tornata) return Reflash::Messaggio(Reflash::Testo::AvvisoRipristino).arg(percorso);
        return Recupero::Messaggio(Recupero::Testo::AvvisoRipristinoParziale)
            .arg(percorso, ConfigFile::NomiSezioni(mancano).join(QStringLiteral(", ")));
    }

    // The update panel ready for Start: a new update on the unit connected, or (`recupero`) a new program told
    // at start-up to finish an update whose restore did not take, on a unit with data of its own (`prima`).
    void PannelloPronto(bool recupero) {
        if (recupero) {
            ASSERT_NO_FATAL_FAILURE(Avvia());
            ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
            prima = DatiDaConservare(unit->unitReport());
            ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("reset=15:1", Reflash::ErroreRipristino));
            ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes}));
        } else {
            Clic(pagina()->CmdUpdate);
        }
        ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 30));
    }

    // The link lost (the cable moved), and the program connected again to what is plugged in.
    void Riconnetti() {
        ModMain::FlagCollegamentoPerso = 1;
        ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagCollegamentoPerso == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
    }

    // Rewrites the record on disk as `f` says (a record of old, one cut or damaged).
    static void CambiaRecord(const std::function<QByteArray(QByteArray)>& f) {
        QFile r(Reflash::PathSospeso());
        ASSERT_TRUE(r.open(QIODevice::ReadOnly));
        const QByteArray testo = f(r.readAll());
        r.close();
        ASSERT_TRUE(r.open(QIODevice::WriteOnly | QIODevice::Truncate));
        r.write(testo);
    }
    // Everything the unit holds that an update may change: its data, its flash, where it waits.
    static std::map<QByteArray, QByteArray> Tutto(const std::map<QByteArray, QByteArray>& report) {
        auto d = DatiDaConservare(report);
        for (const char* k : {"flash", "incomplete", "programming"}) d[k] = report.at(k);
        return d;
    }

    std::unique_ptr<LiveUnit> unit;
    std::map<QByteArray, QByteArray> prima;
    QString backup;
    size_t riavvio = 0;   // the first request of the program started again
    QSize misura_;
};

// Started again, the program says that an update did not finish before it searches and, told to, goes
// straight to it: one Start on the service page finishes it, and the page says what the run will do. A
// unit left erased in its loader cannot answer: no search, only its own port opened, and the page says
// that no unit is connected (no firmware of its own). A unit whose new firmware went in answers the
// search as any unit does: connected first, its firmware shown and the strip saying that it waits for
// its data, then only the data are written. Until the update is run or left the installer stays on the
// service page, which stays ready when it is shown again in another language.
TEST_F(UnfinishedUpdate, StartedAgainTheProgramGoesStraightToFinishingTheUpdate) {
    using Reflash::Testo;
    const struct {
        const char* nome;
        const char* guasto;
        int32_t classe;
        Testo pronto;
        bool programma;
    } casi[] = {
        {"the unit erased in its loader", "refuse=08:4", Reflash::ErroreScrittura, Testo::ProntoProgrammazione, true},
        {"only one table left out", "refuse=3A:1", Reflash::ErroreRipristino, Testo::ProntoRipristino, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (&c != casi) { ASSERT_NO_FATAL_FAILURE(Avvia()); }
        ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto(c.guasto, c.classe));
        // The panel of the failed run shows the firmware the unit runs now: not known while it waits in its
        // loader, the new one where it said so once that ran.
        EXPECT_EQ(pagina()->LblRelEcu_Val->text(),
                  c.programma ? QStringLiteral("---") : ModMain::FormattaVersioneFw(ModMain::IdFirmwareImmagine));
        ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes}));
        bool cercato = false;
        QString nota;
        const auto guarda = unit->every(5, [&] {
            if (!unit->mdi->frmRicercaPorta->isVisible()) return;
            cercato = true;
            nota = unit->mdi->frmRicercaPorta->LblNote->text();
        });
        ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 30));
        EXPECT_EQ(cercato, !c.programma);
        const QString percorso = QDir::toNativeSeparators(backup);
        // The strip names the one table the restore did not give back, in the language shown.
        auto datiMancanti = [&] {
            return Recupero::Messaggio(Recupero::Testo::AvvisoRipristinoParziale).arg(percorso, ConfigFile::NomeSezione("[COM_GAS]"));
        };
        // The search, where there is one, says which update waits for the unit it looks for, and, as the offer
        // does, what the record says the unit is still without.
        const QString tabella = ConfigFile::NomeSezione("[COM_GAS]");
        if (cercato) {
            EXPECT_EQ(nota.toStdString(), StatusTexts::Messaggio(StatusTexts::Testo::RicercaRipristinoParziale)
                                              .arg(percorso, QStringLiteral("serial number 1234 of batch 42, week 3 of 2009"), tabella)
                                              .toStdString());
        }
        ASSERT_EQ(unit->prompts->shown.size(), 1u);
        // Forgetting is offered only where the unit surely runs its new firmware. Finishing is what Enter chooses
        // at either stage: the search No leads to cannot find a unit in its loader.
        const QString annuncio =
            c.programma ? Reflash::Messaggio(Testo::AnnuncioProgrammazione).arg(percorso)
                        : StatusTexts::Messaggio(StatusTexts::Testo::AnnuncioRipristinoParziale).arg(percorso, tabella);
        EXPECT_EQ(unit->prompts->shown[0].text.toStdString(),
                  Offerta(annuncio, Reflash::Testo::BottoniAvvio, !c.programma).toStdString());
        EXPECT_EQ(unit->prompts->shown[0].buttons, c.programma ? prompt::Buttons::YesNo : prompt::Buttons::YesNoForget);
        EXPECT_EQ(unit->prompts->shown[0].predefinita, prompt::Answer::Yes);
        EXPECT_EQ(ModMain::PaginaAttiva, PaginaServizio);
        EXPECT_FALSE(unit->mdi->frmRicercaPorta->isVisible());
        EXPECT_EQ(unit->portsOpened(riavvio), std::vector<int>{0});
        QLabel* striscia = unit->mdi->LblAggiornamentoSospeso;
        if (c.programma) {
            EXPECT_EQ(pagina()->LblRelEcu_Val->text(), Recupero::Messaggio(Recupero::Testo::NessunaRisposta).arg(QStringLiteral("USB")));
            EXPECT_FALSE(striscia->isVisible());
        } else {
            EXPECT_EQ(ModBlck::Blocchi[BloccoFirmware].Risposta, ModMain::IdFirmwareImmagine);
            EXPECT_EQ(pagina()->LblRelEcu_Val->text(), ModMain::FormattaVersioneFw(ModMain::IdFirmwareImmagine));
            EXPECT_TRUE(striscia->isVisible());
            EXPECT_EQ(striscia->text(), datiMancanti());
        }
        // Where the finish opened the unit's port itself, it says which.
        auto pronto = [&] {
            const QString porta = QLatin1Char(' ') + Recupero::Messaggio(Recupero::Testo::PortaAggiornamento).arg(QStringLiteral("USB"));
            return Reflash::Messaggio(c.pronto).arg(percorso) + (c.programma ? porta : QString()) + CRLF + CRLF + Lingue.Voce(28);
        };
        EXPECT_EQ(Messaggio(), pronto());
        EXPECT_TRUE(pagina()->CmdOk->isEnabled());
        EXPECT_TRUE(pagina()->CmdCancel->isEnabled());
        // Another page would show a unit that is not polled, or placeholders for one not connected: the tabs
        // take no click while the update waits for Start.
        Clic(unit->mdi->frmSchermate->SSTab1, PaginaIniettori);
        EXPECT_EQ(ModMain::PaginaAttiva, PaginaServizio);
        // Shown again in Italian (the language switch shows the page again): still ready, said in Italian.
        Clic(pagina()->OptLng[1]);
        ASSERT_EQ(Lingue.IdLingua(), 1);
        EXPECT_EQ(Messaggio(), pronto());
        EXPECT_TRUE(pagina()->CmdOk->isEnabled());
        EXPECT_TRUE(pagina()->CmdCancel->isEnabled());
        EXPECT_FALSE(pagina()->CmdUpdate->isEnabled());
        EXPECT_EQ(striscia->isVisible(), !c.programma);
        if (!c.programma) {
            EXPECT_EQ(striscia->text(), datiMancanti());
        }
        Clic(pagina()->OptLng[0]);
        const size_t inizio = unit->requests.size();
        ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
        EXPECT_EQ(unit->unitFrames(EcuCancellaFlash, inizio) > 0, c.programma);
    }
}

// Told to search instead, the program finds nothing; working unconnected, the installer cannot
// forget the update while the unit may wait in its loader, only leave it for later, and finishes it
// from the service page when ready.
TEST_F(UnfinishedUpdate, AUnitThatMayWaitInItsLoaderIsNeverForgotten) {
    ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=07:1", Reflash::ErroreCancellazione));
    ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::No}));
    // The search goes round the ports, saying all along that the unit may wait where it cannot be found;
    // the installer stops it.
    QString nota;
    auto ferma = unit->every(50, [&] {
        if (!unit->mdi->frmRicercaPorta->isVisible() || unit->portsOpened(riavvio).size() < 3) return;
        nota = unit->mdi->frmRicercaPorta->LblNote->text();
        Clic(unit->mdi->frmRicercaPorta->CmdStop);
    });
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 120));
    ferma.reset();
    EXPECT_EQ(nota.toStdString(), Recupero::Messaggio(Recupero::Testo::RicercaProgrammazione)
                                      .arg(QDir::toNativeSeparators(backup), QStringLiteral("serial number 1234 of batch 42, week 3 of 2009"),
                                           unit->mdi->frmRicercaPorta->CmdStop->text(), pagina()->CmdUpdate->text())
                                      .toStdString());
    unit->mdi->frmSchermate->SSTab1->setTab(8);
    ASSERT_EQ(ModMain::PaginaAttiva, PaginaServizio);
    const QString offerta = Messaggio();
    EXPECT_TRUE(offerta.contains(QDir::toNativeSeparators(backup))) << offerta.toStdString();

    unit->prompts->shown.clear();
    unit->prompts->answers.push_back(prompt::Answer::No);
    Clic(pagina()->CmdUpdate);
    ASSERT_EQ(unit->prompts->shown.size(), 1u);
    EXPECT_EQ(unit->prompts->shown[0].buttons, prompt::Buttons::YesNo);
    EXPECT_EQ(unit->prompts->shown[0].predefinita, prompt::Answer::Yes);
    EXPECT_EQ(unit->prompts->shown[0].text,
              Offerta(Reflash::Messaggio(Reflash::Testo::DomandaRecuperoObbligato).arg(QDir::toNativeSeparators(backup)),
                      Reflash::Testo::BottoniPagina, false));
    unit->waitFor([] { return false; }, 1);
    EXPECT_TRUE(Reflash::LeggiSospeso().has_value());
    EXPECT_EQ(Messaggio(), offerta);
    EXPECT_EQ(ModMain::StatoComunicazione, StatoScollegato);

    unit->prompts->answers.push_back(prompt::Answer::Yes);
    Clic(pagina()->CmdUpdate);
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10))
        << Messaggio().toStdString();
    // The program no longer works offline: the update runs on the unit's own port, which the page names, and
    // nothing answers there yet.
    EXPECT_EQ(unit->mdi->windowTitle(), Lingue.Voce(0) + VersioneProgramma + unit->mdi->LoadedFile);
    EXPECT_TRUE(pagina()->FrmCom->OptCom[0]->isChecked());
    for (int i = 1; i < 8; ++i) EXPECT_FALSE(pagina()->FrmCom->OptCom[size_t(i)]->isChecked()) << i;
    EXPECT_EQ(pagina()->LblRelEcu_Val->text(), Recupero::Messaggio(Recupero::Testo::NessunaRisposta).arg(QStringLiteral("USB")));
    EXPECT_EQ(Messaggio(), Reflash::Messaggio(Reflash::Testo::ProntoProgrammazione).arg(QDir::toNativeSeparators(backup)) +
                               QLatin1Char(' ') + Recupero::Messaggio(Recupero::Testo::PortaAggiornamento).arg(QStringLiteral("USB")) +
                               CRLF + CRLF + Lingue.Voce(28));
    ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
}

// A backup damaged since it was written: the recovery is refused with the update's own message and
// the unit, still in its loader, receives nothing; the program works unconnected meanwhile.
TEST_F(UnfinishedUpdate, ADamagedBackupIsRefusedBeforeTheUnitIsTouched) {
    ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=08:2", Reflash::ErroreScrittura));
    QFile f(backup);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray testo = f.readAll();
    f.close();
    // A map chunk holding one data byte: a well-formed frame, but not a map chunk's reply.
    const qsizetype at = testo.indexOf("[MAP_0]");
    ASSERT_GE(at, 0);
    const qsizetype riga = testo.indexOf('\n', at) + 1;
    testo.replace(riga, testo.indexOf('\r', riga) - riga,
                  QByteArray::fromStdString(ModGlobFunct::ConvertiStringaInHex(fake::unitReply(EcuLeggiMappa, ByteString(1, '\x07')))));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(testo);
    f.close();
    auto quelCheConta = [this] {
        auto r = unit->unitReport();
        auto d = DatiDaConservare(r);
        d["flash"] = r.at("flash");
        d["incomplete"] = r.at("incomplete");
        return d;
    };
    const auto unitaPrima = quelCheConta();

    ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes}));
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 10));
    EXPECT_TRUE(Messaggio().startsWith(Reflash::Messaggio(Reflash::Testo::BackupIlleggibile).section(QStringLiteral("%1"), 0, 0)))
        << Messaggio().toStdString();
    EXPECT_TRUE(Messaggio().contains(QStringLiteral("[MAP_0]"))) << Messaggio().toStdString();
    EXPECT_EQ(ModMain::PaginaAttiva, PaginaServizio);
    EXPECT_EQ(unit->unitFrames(EcuAvviaProgrammazione, riavvio) + unit->unitFrames(EcuCancellaFlash, riavvio), 0u);
    EXPECT_EQ(quelCheConta(), unitaPrima);
}

// A backup edited by hand, a no-break space now before a section's header and an ideographic space after
// another's, is read as a configuration file is: it still holds every section, and the update is finished
// from it whole, the unit holding all its own data again.
TEST_F(UnfinishedUpdate, ABackupWithOtherBlanksAroundItsHeadersFinishesTheUpdateWhole) {
    ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
    prima = DatiDaConservare(unit->unitReport());
    ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=08:4", Reflash::ErroreScrittura));
    QFile f(backup);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray testo = f.readAll();
    f.close();
    ASSERT_GE(testo.indexOf("\n[MAP_0]\r"), 0);
    ASSERT_GE(testo.indexOf("\n[COM_GAS]\r"), 0);
    testo.replace("\n[MAP_0]\r", "\n\xC2\xA0[MAP_0]\r").replace("\n[COM_GAS]\r", "\n[COM_GAS]\xE3\x80\x80\r");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(testo);
    f.close();
    ConfigFile::Contenuto comeConfigurazione;
    QString problema;
    ASSERT_TRUE(ConfigFile::LeggiContenuto(backup, comeConfigurazione, problema)) << problema.toStdString();
    ASSERT_TRUE(comeConfigurazione.righe.count("[MAP_0]") && comeConfigurazione.righe.count("[COM_GAS]"));

    ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes}));
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 30)) << Messaggio().toStdString();
    ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
}

// A unit that refused to enter programming still runs its old firmware, and its engine may run when
// the program starts again: finishing the update without a search still asks for the key off and the
// engine stopped, and nothing goes to the unit otherwise.
TEST_F(UnfinishedUpdate, FinishingOnAUnitThatRunsItsEngineIsRefused) {
    ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=06:1", Reflash::ErroreAvvio));
    unit->control("key=on,rpm=850");
    ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes}));
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 10));
    EXPECT_EQ(Messaggio(), Lingue.Voce(25));
    EXPECT_EQ(unit->unitFrames(EcuAvviaProgrammazione, riavvio) + unit->unitFrames(EcuCancellaFlash, riavvio), 0u);
    EXPECT_EQ(unit->unitReport().at("programming"), "0");
    EXPECT_TRUE(Reflash::LeggiSospeso().has_value());
}

// Closing the program while the update panel is open is refused, as before, but never silently: a box
// says why and what to do; while the update runs, the page says it instead of a box that would hold
// the update up between two exchanges, and the update goes on.
TEST_F(UnfinishedUpdate, ClosingWhileTheUpdatePanelIsOpenIsRefusedSayingWhy) {
    auto chiudiEGuarda = [this](const QString& atteso) {
        unit->prompts->shown.clear();
        unit->mdi->close();
        unit->waitFor([] { return false; }, 1);
        EXPECT_TRUE(unit->mdi->isVisible());
        EXPECT_EQ(ModMain::StatoComunicazione, StatoAggiornamentoFirmware);
        ASSERT_EQ(unit->prompts->shown.size(), 1u);
        EXPECT_EQ(unit->prompts->shown[0].text, atteso);
    };
    Clic(pagina()->CmdUpdate);
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
    chiudiEGuarda(Reflash::Messaggio(Reflash::Testo::ChiusuraPannello).arg(pagina()->CmdCancel->text()));

    unit->control("refuse=08:3");
    QString durante;
    size_t boxDurante = 0;
    auto chiudiDurante = unit->every(1, [&] {
        if (!durante.isEmpty() || !pagina()->AggiornamentoInCorso()) return;
        unit->prompts->shown.clear();
        unit->mdi->close();
        durante = Messaggio();
        boxDurante = unit->prompts->shown.size();
    });
    Clic(pagina()->CmdOk);
    chiudiDurante.reset();
    EXPECT_EQ(durante, Reflash::Messaggio(Reflash::Testo::ChiusuraInCorso));
    EXPECT_EQ(boxDurante, 0u);
    ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::ErroreScrittura);   // the fault, not the close, ended it
    chiudiEGuarda(Reflash::Messaggio(Reflash::Testo::ChiusuraIncompiuta).arg(pagina()->CmdOk->text(), pagina()->CmdCancel->text()));

    ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
    unit->mdi->close();
    EXPECT_TRUE(unit->waitFor([this] { return !unit->mdi->isVisible(); }, 10));
}

// The unit resets while the update writes its data back, after the third chunk of the map: every write
// is answered, yet block 3, the map parameters and the first three map chunks are back at the new
// firmware's factory values, and stored so. Read back, the restore is no finished update: the page
// names what differs as the pages name it, the record stays at the data's stage, and Start writes
// the data again; then the unit holds its own data, also after a power cycle.
TEST_F(UnfinishedUpdate, ARestoreThatDidNotTakeIsNotReportedAsAFinishedUpdate) {
    ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
    prima = DatiDaConservare(unit->unitReport());
    ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("reset=13:4", Reflash::ErroreRipristino));
    const QString diversi = QStringList{Lingue.VoceSezione(QStringLiteral("[FrmSchermate]"), 2),
                                        Reflash::Messaggio(Reflash::Testo::NomeParametriMappa),
                                        Reflash::Messaggio(Reflash::Testo::NomeMappa)}
                                .join(QStringLiteral(", "));
    EXPECT_TRUE(Messaggio().startsWith(CRLF + Lingue.Voce(34) + CRLF + Lingue.Voce(35))) << Messaggio().toStdString();
    EXPECT_TRUE(Messaggio().contains(CRLF + Reflash::Messaggio(Reflash::Testo::DatiDiversi).arg(diversi) + CRLF))
        << Messaggio().toStdString();
    EXPECT_NE(Messaggio(), CRLF + Lingue.Voce(36));
    EXPECT_EQ(Reflash::LeggiSospeso()->ripresa, Reflash::Inizio::Ripristino);
    EXPECT_TRUE(pagina()->CmdOk->isEnabled());
    // What the unit keeps through a power cycle is what it was left with.
    unit->control("restart=1");
    const auto lasciata = DatiDaConservare(unit->unitReport());
    for (const char* k : {"b3", "params", "map"}) EXPECT_NE(lasciata.at(k), prima.at(k)) << k;
    for (const char* k : {"b5", "b6", "b7", "b8", "b9", "b11", "obd"}) EXPECT_EQ(lasciata.at(k), prima.at(k)) << k;

    ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
    unit->control("restart=1");
    EXPECT_EQ(DatiDaConservare(unit->unitReport()), prima);
}

// Two cars on one cable. Unit A's update stops half written, leaving A in its loader; the program is
// closed, unit B is plugged in instead, and the program started again is told to finish the update.
// B running its firmware is searched for and connected, and the page says it is another unit, naming
// both; nothing is sent to it and nothing is offered. B waiting in its loader cannot be told apart
// and is programmed, but once its firmware answers it is found to be another unit and gets none of
// A's data; the page says that B answered, that B's data were not replaced and that A's update waits
// for A, not that data are missing. Either way A's record stays as it was, and A, plugged in again, is
// finished with its data.
TEST_F(UnfinishedUpdate, AnotherUnitGetsNothingOfTheUpdateAndTheRecordWaitsForItsOwn) {
    const struct {
        const char* nome;
        QString opzioneB;
        bool bNelCaricatore;
    } casi[] = {
        {"B runs its firmware", QStringLiteral("stamp=older"), false},
        {"B waits in its loader", QStringLiteral("loader=1"), true},
    };
    const QString descrizioneA = QStringLiteral("serial number 4711 of batch 42, week 3 of 2009");
    const QString descrizioneB = QStringLiteral("serial number 555 of batch 7, week 30 of 2011");
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (&c != casi) { ASSERT_NO_FATAL_FAILURE(Avvia()); }
        ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
        const auto primaA = DatiDaConservare(unit->unitReport());
        ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=08:4", Reflash::ErroreScrittura));
        const Reflash::Sospeso registro = *Reflash::LeggiSospeso();
        ASSERT_EQ(registro.centralina.Descrizione(), descrizioneA);
        std::map<QByteArray, QByteArray> primaB;
        ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes}, [&] {
            unit->serveFromEcusim(0, {QStringLiteral("production=555:7:30:11"), QStringLiteral("key=off"),
                                      QStringLiteral("rpm=0"), c.opzioneB});
            primaB = unit->unitReport();
        }));
        const QString annuncio =
            Offerta(Reflash::Messaggio(Reflash::Testo::AnnuncioProgrammazione).arg(QDir::toNativeSeparators(backup)),
                    Reflash::Testo::BottoniAvvio, false, "serial number 4711 of batch 42, week 3 of 2009");
        const QString altra = Reflash::Messaggio(Reflash::Testo::AltraCentralina)
                                  .arg(QDir::toNativeSeparators(backup), descrizioneA, descrizioneB);
        if (c.bNelCaricatore) {
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
            const size_t inizio = unit->requests.size();
            Clic(pagina()->CmdOk);
            EXPECT_EQ(pagina()->UltimoEsito().classe, Reflash::ErroreRipristino);
            EXPECT_EQ(Messaggio().toStdString(), (CRLF + Reflash::Messaggio(Reflash::Testo::AltraCentralinaRisposta)
                                                             .arg(QDir::toNativeSeparators(backup), descrizioneA, descrizioneB))
                                                     .toStdString());
            EXPECT_FALSE(pagina()->CmdOk->isEnabled());
            // B has its new firmware, its own production data and its own factory data; none of A's.
            const auto b = unit->unitReport();
            EXPECT_EQ(b.at("incomplete"), "0");
            EXPECT_EQ(b.at("flash"), HashFlash(ModMain::ImmagineFlash));
            EXPECT_EQ(DatiDaConservare(b), DatiDaConservare(primaB));
            EXPECT_TRUE(b.at("b5").startsWith("555,7,30,11,")) << b.at("b5").toStdString();
            EXPECT_NE(b.at("map"), primaA.at("map"));
            for (uint8_t scrittura : {EcuScriviBlocco2, EcuScriviBlocco3, EcuScriviBlocco5, EcuScriviMappa, EcuScriviParametriMappa})
                EXPECT_EQ(unit->unitFrames(scrittura, inizio), 0u) << int(scrittura);
        } else {
            // Searched for and connected once the recovery was refused.
            ASSERT_TRUE(unit->waitFor([this, &altra] { return ModMain::StatoComunicazione == StatoConnesso && Messaggio() == altra; }, 60))
                << Messaggio().toStdString();
            EXPECT_EQ(ModMain::PaginaAttiva, PaginaServizio);
            EXPECT_FALSE(pagina()->CmdUpdate->isEnabled());
            EXPECT_EQ(unit->unitFrames(EcuAvviaProgrammazione, riavvio) + unit->unitFrames(EcuCancellaFlash, riavvio), 0u);
            const auto b = unit->unitReport();
            EXPECT_EQ(b.at("programming"), "0");
            EXPECT_EQ(b.at("flash"), primaB.at("flash"));
            EXPECT_EQ(DatiDaConservare(b), DatiDaConservare(primaB));
        }
        ASSERT_FALSE(unit->prompts->shown.empty());
        EXPECT_EQ(unit->prompts->shown[0].text, annuncio);
        const auto dopo = Reflash::LeggiSospeso();
        ASSERT_TRUE(dopo.has_value());
        EXPECT_EQ(dopo->backup, registro.backup);
        EXPECT_EQ(dopo->ripresa, Reflash::Inizio::Programmazione);   // A still waits in its loader
        EXPECT_EQ(dopo->centralina, registro.centralina);

        // A plugged in again: the program started again finishes A's update with A's own data.
        unit->plugIn(0);
        ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes}));
        ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
        prima = primaA;
        ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
    }
}

// A unit that refused to enter programming still runs its firmware, and the program connects to it
// again; then another unit is plugged in and connected in its place. Update on it asks nothing and
// forgets nothing: no answer could finish the update there or drop the record the first unit needs.
TEST_F(UnfinishedUpdate, UpdateOnAnotherUnitAsksNothingAndForgetsNothing) {
    ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=06:1", Reflash::ErroreAvvio));
    const Reflash::Sospeso registro = *Reflash::LeggiSospeso();
    unit->prompts->answers.push_back(prompt::Answer::Yes);
    Clic(pagina()->CmdCancel);
    ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagAggiornaFirmware == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
    ASSERT_NO_FATAL_FAILURE(unit->serveFromEcusim(0, {QStringLiteral("production=555:7:30:11"), QStringLiteral("stamp=older"),
                                                      QStringLiteral("key=off"), QStringLiteral("rpm=0")}));
    const auto primaB = unit->unitReport();
    ModMain::FlagCollegamentoPerso = 1;   // the link to the first unit is lost with its cable
    ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagCollegamentoPerso == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
    ASSERT_EQ(IdentitaDaTabella().Descrizione(), QStringLiteral("serial number 555 of batch 7, week 30 of 2011"));

    const QString altra = Reflash::Messaggio(Reflash::Testo::AltraCentralina)
                              .arg(QDir::toNativeSeparators(backup), QStringLiteral("serial number 1234 of batch 42, week 3 of 2009"),
                                   QStringLiteral("serial number 555 of batch 7, week 30 of 2011"));
    unit->prompts->shown.clear();
    unit->prompts->answers.assign({prompt::Answer::No, prompt::Answer::No});
    const size_t da = unit->requests.size();
    Clic(pagina()->CmdUpdate);
    unit->waitFor([] { return false; }, 1);
    EXPECT_TRUE(unit->prompts->shown.empty());
    EXPECT_EQ(Messaggio(), altra);
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    EXPECT_EQ(unit->unitFrames(EcuAvviaProgrammazione, da), 0u);
    EXPECT_EQ(unit->unitReport().at("flash"), primaB.at("flash"));
    const auto dopo = Reflash::LeggiSospeso();
    ASSERT_TRUE(dopo.has_value());
    EXPECT_EQ(dopo->backup, registro.backup);
    EXPECT_EQ(dopo->centralina, registro.centralina);
}

// Block 2 given options 64 and a global gas correction of 1280: the unit resets just before the
// restore's block-3 write, so the block 2 written before is lost and the new firmware's factory block 2
// is what the unit stores. Read back, block 2 is named among the data that differ, the record stays at the
// data's stage, and Start writes it again; then the unit keeps it, also through a power cycle.
TEST_F(UnfinishedUpdate, ABlock2ThatDidNotTakeIsNamedAndWrittenAgain) {
    ModBlck::ModificheBlocco2 = {Modifica{64, 2, 0}, Modifica{1280, 6, 0}};
    ASSERT_NO_FATAL_FAILURE(reflashtest::Richiedi(*unit, RicScriviBlocco2));
    prima = DatiDaConservare(unit->unitReport());
    ASSERT_EQ(ModBlck::Blocchi[BloccoStato].Val[2], 64);
    ASSERT_EQ(ModBlck::Blocchi[BloccoStato].Val[6], 1280);
    ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("reset=11:1", Reflash::ErroreRipristino));
    EXPECT_TRUE(Messaggio().contains(
        CRLF + Reflash::Messaggio(Reflash::Testo::DatiDiversi).arg(Reflash::Messaggio(Reflash::Testo::NomeOpzioni)) + CRLF))
        << Messaggio().toStdString();
    EXPECT_EQ(Reflash::LeggiSospeso()->ripresa, Reflash::Inizio::Ripristino);
    EXPECT_TRUE(pagina()->CmdOk->isEnabled());
    unit->control("restart=1");
    const auto lasciata = DatiDaConservare(unit->unitReport());
    EXPECT_NE(lasciata.at("b2"), prima.at("b2"));
    for (const char* k : {"b3", "b5", "map", "obd", "params"}) EXPECT_EQ(lasciata.at(k), prima.at(k)) << k;

    ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
    unit->control("restart=1");
    EXPECT_EQ(DatiDaConservare(unit->unitReport()), prima);
}

// Two cars on one cable, and a record that names its unit or not. Unit A's update stops half written,
// leaving A in its loader; the record is left as written, or as an older program wrote it (no unit), or
// with its production data cut. Started again and told to finish, the program takes the unit from the
// backup's own replies where the record does not name it: A, waiting in its loader, is programmed and,
// its identity read once its firmware runs, given its own data; another car's unit B, which runs its
// firmware and says who it is, is refused before anything is sent to it. Where both production data are
// blank neither can be told: the installer is asked, naming the backup and both units, and the box's
// default writes nothing: B stays as it was, A gets no data until the installer says it is theirs.
TEST_F(UnfinishedUpdate, AUnitThatCannotBeToldIsNeverTakenForTheRightOne) {
    auto senzaCentralina = [](QByteArray r) {
        QList<QByteArray> righe;
        for (const QByteArray& riga : r.split('\n'))
            if (!riga.startsWith("Identificazione=") && !riga.startsWith("Produzione=")) righe << riga;
        return righe.join('\n');
    };
    auto produzioneTagliata = [](QByteArray r) {
        const qsizetype at = r.indexOf("Produzione=");
        return r.left(at) + "Produzione=1234:4";
    };
    const QStringList bianca = {QStringLiteral("production=0:0:0:0")};
    const struct {
        const char* nome;
        std::function<QByteArray(QByteArray)> record;   // none: as written
        bool bianche;      // both units without production data
        bool altra;        // B on the cable instead of A
    } casi[] = {
        {"the record names A, A on the cable", {}, false, false},
        {"a record of old, A on the cable", senzaCentralina, false, false},
        {"the production data cut, A on the cable", produzioneTagliata, false, false},
        {"a record of old, B on the cable", senzaCentralina, false, true},
        {"the production data cut, B on the cable", produzioneTagliata, false, true},
        {"both blank, A on the cable", {}, true, false},
        {"both blank, B on the cable", {}, true, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ASSERT_NO_FATAL_FAILURE(Avvia("0", QSize(1100, 820), c.bianche ? bianca : QStringList()));
        // A's own data, which show where they go; blank production data stay blank.
        ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
        if (c.bianche) {
            ModBlck::TramaBlocco5 = diagnostics::TramaScritturaBlocco5(ModBlck::Blocchi[BloccoProduzione], 0, 0).value();
            ASSERT_NO_FATAL_FAILURE(reflashtest::Richiedi(*unit, RicScriviBlocco5));
            ASSERT_FALSE(IdentitaDaTabella().Identificabile());
        }
        prima = DatiDaConservare(unit->unitReport(0));
        ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=08:4", Reflash::ErroreScrittura));
        if (c.record) { ASSERT_NO_FATAL_FAILURE(CambiaRecord(c.record)); }
        const QString descrizioneA = IdentitaDaTabella().Descrizione();
        ASSERT_EQ(Reflash::LeggiSospeso()->centralina.Descrizione(), descrizioneA);   // from the backup where the record does not say
        std::map<QByteArray, QByteArray> primaB;
        QString descrizioneB;
        ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes}, [&] {
            if (!c.altra) return;
            unit->serveFromEcusim(0, QStringList{c.bianche ? QStringLiteral("production=0:0:0:0") : QStringLiteral("production=555:7:30:11"),
                                                 QStringLiteral("key=off"), QStringLiteral("rpm=0"), QStringLiteral("stamp=older")});
            primaB = Tutto(unit->unitReport(1));
            descrizioneB = c.bianche ? descrizioneA : QStringLiteral("serial number 555 of batch 7, week 30 of 2011");
        }));
        const QString domanda = Reflash::Messaggio(Reflash::Testo::DomandaCentralinaIncerta)
                                    .arg(QDir::toNativeSeparators(backup), descrizioneA, c.altra ? descrizioneB : descrizioneA);
        auto domande = [&] {
            return std::count_if(unit->prompts->shown.begin(), unit->prompts->shown.end(),
                                 [&](const prompt::Box& b) { return b.text == domanda; });
        };
        if (c.altra) {
            // Refused before programming: searched for and connected as any unit, and nothing of A's update reaches it.
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoConnesso; }, 60)) << Messaggio().toStdString();
            EXPECT_EQ(unit->unitFrames(EcuAvviaProgrammazione, riavvio) + unit->unitFrames(EcuCancellaFlash, riavvio), 0u);
            for (uint8_t scrittura : {EcuScriviBlocco2, EcuScriviBlocco3, EcuScriviBlocco5, EcuScriviMappa, EcuScriviParametriMappa})
                EXPECT_EQ(unit->unitFrames(scrittura, riavvio), 0u) << int(scrittura);
            EXPECT_EQ(Tutto(unit->unitReport(1)), primaB);
            EXPECT_EQ(domande(), c.bianche ? 1 : 0);
        } else {
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
            if (c.bianche) {
                // Programmed, since a unit in its loader cannot say who it is; then asked, and told nothing.
                Clic(pagina()->CmdOk);
                EXPECT_EQ(pagina()->UltimoEsito().classe, Reflash::ErroreRipristino);
                EXPECT_EQ(domande(), 1);
                const auto box = std::find_if(unit->prompts->shown.begin(), unit->prompts->shown.end(),
                                              [&](const prompt::Box& b) { return b.text == domanda; });
                ASSERT_NE(box, unit->prompts->shown.end());
                EXPECT_EQ(box->buttons, prompt::Buttons::YesNo);
                EXPECT_EQ(box->predefinita, prompt::Answer::No);
                EXPECT_TRUE(Messaggio().endsWith(
                    CRLF + Reflash::Messaggio(Reflash::Testo::CentralinaNonConfermata).arg(QDir::toNativeSeparators(backup))))
                    << Messaggio().toStdString();
                const auto a = Tutto(unit->unitReport(0));
                EXPECT_EQ(a.at("flash"), HashFlash(ModMain::ImmagineFlash));
                EXPECT_NE(a.at("map"), prima.at("map"));
                for (uint8_t scrittura : {EcuScriviBlocco2, EcuScriviBlocco3, EcuScriviBlocco5, EcuScriviMappa})
                    EXPECT_EQ(unit->unitFrames(scrittura, riavvio), 0u) << int(scrittura);
                EXPECT_TRUE(Reflash::LeggiSospeso().has_value());
                // The installer says it is theirs: the update is finished on it.
                ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes, prompt::Answer::Yes}));
                ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
                ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
                continue;
            }
            ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
            EXPECT_EQ(domande(), 0);
            continue;
        }
        // A's record waits for A as it was.
        ASSERT_TRUE(Reflash::LeggiSospeso().has_value());
        EXPECT_EQ(Reflash::LeggiSospeso()->backup, backup);
        EXPECT_EQ(Tutto(unit->unitReport(0)).at("incomplete"), "1");
    }
}

// Two cars on one cable. Unit A's update stops half written, leaving A in its loader, or stops while its data
// are written back, A running its new firmware; another car's unit B, plugged in instead, runs its firmware
// and answers its identification, but its production data cannot be read: no answer, or a reply of another
// length. Started again and told to finish, the program takes B for what it is, an unknown unit: where A may
// wait in its loader B answers on A's port; where A runs its firmware the search meets B, says that it
// cannot read B's data, and stops there. Either way the installer is asked, in the box that names both and
// writes nothing by default, and B is neither programmed nor given anything: its flash, production data,
// injector states and maps stay its own, and no message invites Start to write A's data into it. Once No
// is said, B is asked nothing more (no search reads its production data for ever): the program works without
// a unit and the page says why.
TEST_F(UnfinishedUpdate, AUnitWhoseProductionDataCannotBeReadIsAskedAboutNeverProgrammedAsALoader) {
    const struct {
        const char* nome;
        QString guasto;
        QByteArray guastoA;
        int32_t classeA;
    } casi[] = {
        {"in its loader, no answer to its production data", QStringLiteral("mutecmd=2B"), "refuse=08:4", Reflash::ErroreScrittura},
        {"in its loader, production data of another length", QStringLiteral("shortcmd=2B"), "refuse=08:4", Reflash::ErroreScrittura},
        {"its data left out, no answer to its production data", QStringLiteral("mutecmd=2B"), "refuse=3A:1", Reflash::ErroreRipristino},
        {"its data left out, production data of another length", QStringLiteral("shortcmd=2B"), "refuse=3A:1", Reflash::ErroreRipristino},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (&c != casi) { ASSERT_NO_FATAL_FAILURE(Avvia()); }
        // A's announcement is answered Yes; the question about B is left to its default.
        const auto primaB = AltraCentralinaAlPosto(c.guasto, {prompt::Answer::Yes}, c.guastoA, c.classeA);
        ASSERT_FALSE(HasFatalFailure());
        const Reflash::Sospeso registro = *Reflash::LeggiSospeso();
        const QString domanda = Reflash::Messaggio(Reflash::Testo::DomandaCentralinaIncerta)
                                    .arg(QDir::toNativeSeparators(backup), registro.centralina.Descrizione(),
                                         IdentitaCentralina{}.Descrizione());
        auto chiesta = [&] {
            return std::any_of(unit->prompts->shown.begin(), unit->prompts->shown.end(),
                               [&](const prompt::Box& b) { return b.text == domanda; });
        };
        // Every message the page shows meanwhile, and whether a search runs once the question has been answered.
        // A search then, or one that goes round the ports without ever asking, is stopped, so that the test ends
        // rather than waits.
        QStringList detti;
        bool cercatoDopo = false;
        const auto guarda = unit->every(5, [&] {
            if (detti.isEmpty() || detti.back() != Messaggio()) detti << Messaggio();
            if (!unit->mdi->frmRicercaPorta->isVisible()) return;
            cercatoDopo = cercatoDopo || chiesta();
            if (chiesta() || unit->portsOpened(riavvio).size() > 40) Clic(unit->mdi->frmRicercaPorta->CmdStop);
        });
        ASSERT_TRUE(unit->waitFor(chiesta, 20));
        const size_t allaDomanda = unit->requests.size();
        ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 10));
        const auto box = std::find_if(unit->prompts->shown.begin(), unit->prompts->shown.end(),
                                      [&](const prompt::Box& b) { return b.text == domanda; });
        EXPECT_EQ(box->buttons, prompt::Buttons::YesNo);
        EXPECT_EQ(box->predefinita, prompt::Answer::No);
        // Asked nothing more: no search, no read of its production data, and the page says why.
        unit->waitFor([] { return false; }, 10);
        EXPECT_FALSE(cercatoDopo);
        EXPECT_EQ(unit->unitFrames(0x2B, allaDomanda), 0u);
        EXPECT_EQ(ModMain::StatoComunicazione, StatoScollegato);
        const QString perche = Reflash::Messaggio(Reflash::Testo::CentralinaNonConfermata).arg(QDir::toNativeSeparators(backup)) +
                               CRLF + CRLF + Recupero::Messaggio(Recupero::Testo::NonPiuInterrogata).arg(QStringLiteral("USB"));
        EXPECT_TRUE(detti.contains(perche)) << detti.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(Messaggio().toStdString(), perche.toStdString());
        const QString invito = Reflash::Messaggio(Reflash::Testo::RipetiAggiornamento).arg(pagina()->CmdOk->text());
        for (const QString& detto : detti) EXPECT_FALSE(detto.contains(invito)) << detto.toStdString();
        EXPECT_FALSE(pagina()->CmdOk->isEnabled());

        // B is as it was, by its own report; nothing that programs or writes reached it.
        EXPECT_EQ(Tutto(unit->unitReport(1)), primaB);   // block 3, its injector states, among them
        for (uint8_t comando : {EcuAvviaProgrammazione, EcuCancellaFlash, EcuScriviFlash, EcuScriviBlocco2, EcuScriviBlocco3,
                                EcuScriviBlocco5, EcuScriviMappa, EcuScriviParametriMappa, EcuMemorizza})
            EXPECT_EQ(unit->unitFrames(comando, riavvio), 0u) << int(comando);
        // A's record waits for A as it was, and A still waits in its loader or for its data.
        const auto dopo = Reflash::LeggiSospeso();
        ASSERT_TRUE(dopo.has_value());
        EXPECT_EQ(dopo->backup, registro.backup);
        EXPECT_EQ(dopo->centralina, registro.centralina);
        EXPECT_EQ(dopo->ripresa, registro.ripresa);
        EXPECT_EQ(unit->unitReport(0).at("incomplete"), c.classeA == Reflash::ErroreRipristino ? "0" : "1");
    }
}

// Two cars on one cable, in one session. Unit A's update stops half written, leaving A in its loader; the
// installer plugs in another car's unit B, which runs its firmware but whose production data cannot be read
// (no answer, or a reply of another length), and presses Start to run the update again. B answers its
// identification, so it is no unit waiting in its loader: the installer is asked, in the box whose default
// writes nothing, and B is neither programmed nor given anything of A's.
TEST_F(UnfinishedUpdate, StartAgainOnAUnitWhoseProductionDataCannotBeReadAsksFirstAndProgramsNothing) {
    for (const QString& guasto : {QStringLiteral("mutecmd=2B"), QStringLiteral("shortcmd=2B")}) {
        SCOPED_TRACE(guasto.toStdString());
        if (guasto != QLatin1String("mutecmd=2B")) { ASSERT_NO_FATAL_FAILURE(Avvia()); }
        ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=08:4", Reflash::ErroreScrittura));
        const Reflash::Sospeso registro = *Reflash::LeggiSospeso();
        ASSERT_TRUE(pagina()->CmdOk->isEnabled());
        ASSERT_NO_FATAL_FAILURE(unit->serveFromEcusim(0, {QStringLiteral("production=555:7:30:11"), QStringLiteral("key=off"),
                                                          QStringLiteral("rpm=0"), QStringLiteral("stamp=older"), guasto}));
        const auto primaB = Tutto(unit->unitReport(1));
        // The port opened again finds B there: the communication program, stopped, is started again by the run
        // with the unit's port.
        LiveUnit::killPrjCom();
        unit->prompts->shown.clear();
        unit->prompts->answers.clear();   // the question's default
        const size_t inizio = unit->requests.size();
        Clic(pagina()->CmdOk);
        const QString domanda = Reflash::Messaggio(Reflash::Testo::DomandaCentralinaIncerta)
                                    .arg(QDir::toNativeSeparators(backup), registro.centralina.Descrizione(),
                                         IdentitaCentralina{}.Descrizione());
        const auto box = std::find_if(unit->prompts->shown.begin(), unit->prompts->shown.end(),
                                      [&](const prompt::Box& b) { return b.text == domanda; });
        ASSERT_NE(box, unit->prompts->shown.end());
        EXPECT_EQ(box->predefinita, prompt::Answer::No);
        EXPECT_EQ(pagina()->UltimoEsito().classe, Reflash::ErroreAvvio);
        EXPECT_TRUE(Messaggio().endsWith(
            CRLF + Reflash::Messaggio(Reflash::Testo::CentralinaNonConfermata).arg(QDir::toNativeSeparators(backup))))
            << Messaggio().toStdString();
        EXPECT_FALSE(pagina()->CmdOk->isEnabled());
        EXPECT_EQ(Tutto(unit->unitReport(1)), primaB);
        for (uint8_t comando : {EcuAvviaProgrammazione, EcuCancellaFlash, EcuScriviFlash, EcuScriviBlocco2, EcuScriviBlocco3,
                                EcuScriviBlocco5, EcuScriviMappa, EcuScriviParametriMappa, EcuMemorizza})
            EXPECT_EQ(unit->unitFrames(comando, inizio), 0u) << int(comando);
        const auto dopo = Reflash::LeggiSospeso();
        ASSERT_TRUE(dopo.has_value());
        EXPECT_EQ(dopo->ripresa, Reflash::Inizio::Programmazione);
        EXPECT_EQ(dopo->centralina, registro.centralina);
        EXPECT_EQ(unit->unitReport(0).at("incomplete"), "1");   // A still waits in its loader
    }
}

// A record damaged on disk is said at start-up, naming the newest backup, and the update is finished
// from that backup, programming again since the stage is not known: a record whose backup line was
// damaged while the unit waits in its loader, and a record emptied after the unit reset during the
// restore and kept its factory data.
TEST_F(UnfinishedUpdate, ADamagedRecordIsSaidAndTheUpdateFinishedFromTheNewestBackup) {
    const struct {
        const char* nome;
        const char* guasto;
        int32_t classe;
        std::function<QByteArray(QByteArray)> danno;
        Reflash::Testo motivo;
    } casi[] = {
        {"the backup line damaged", "refuse=08:4", Reflash::ErroreScrittura,
         [](QByteArray r) { return r.replace("Backup=", "Backup=\x01"); }, Reflash::Testo::RecordBackupIlleggibile},
        {"the record emptied", "reset=15:1", Reflash::ErroreRipristino, [](QByteArray) { return QByteArray(); },
         Reflash::Testo::RecordVuoto},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (&c != casi) { ASSERT_NO_FATAL_FAILURE(Avvia()); }
        ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));   // so that factory settings show
        prima = DatiDaConservare(unit->unitReport());
        ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto(c.guasto, c.classe));
        ASSERT_NO_FATAL_FAILURE(CambiaRecord(c.danno));
        ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes}));
        // A search would mean the record went unheard: stopped, so that the test ends rather than waits.
        bool cercato = false;
        auto ferma = unit->every(50, [&] {
            if (!unit->mdi->frmRicercaPorta->isVisible()) return;
            cercato = true;
            Clic(unit->mdi->frmRicercaPorta->CmdStop);
        });
        ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10))
            << Messaggio().toStdString();
        EXPECT_FALSE(cercato);
        ferma.reset();   // the reconnection after the update searches as always
        ASSERT_FALSE(unit->prompts->shown.empty());
        const prompt::Box& annuncio = unit->prompts->shown[0];
        const QString inizio = Reflash::Messaggio(Reflash::Testo::AnnuncioDanneggiato).section(QStringLiteral("%2"), 0, 0)
                                   .arg(QDir::toNativeSeparators(Reflash::PathSospeso()));
        EXPECT_TRUE(annuncio.text.startsWith(inizio)) << annuncio.text.toStdString();
        EXPECT_TRUE(annuncio.text.contains(Reflash::Messaggio(c.motivo).section(QLatin1Char('%'), 0, 0))) << annuncio.text.toStdString();
        EXPECT_TRUE(annuncio.text.contains(QLatin1Char('"') + QDir::toNativeSeparators(backup) + QLatin1Char('"')))
            << annuncio.text.toStdString();
        EXPECT_EQ(annuncio.buttons, prompt::Buttons::YesNo);   // the stage is not known: the unit may wait in its loader
        EXPECT_EQ(annuncio.predefinita, prompt::Answer::No);
        const size_t inizioRun = unit->requests.size();
        ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
        EXPECT_GT(unit->unitFrames(EcuScriviFlash, inizioRun), 0u);
    }
}

// Two units' updates and a record damaged where it names its backup. Unit 2 is updated to the end; unit 1,
// with data of its own, is left in its loader by an update cut short; unit 2's backup is a minute newer.
// With the record's Backup= line cut, its Produzione= line still names unit 1: started again, the
// program offers unit 1's own backup, never the newer one of unit 2, and finishes unit 1's update with
// it. With the Produzione= line gone too, nothing names the update's unit and nothing is connected: the
// newest backup, unit 2's, is offered as unit 2's data, not as this update's; unit 1, programmed from its
// loader, says who it is once its new firmware runs and gets nothing of unit 2's; connected, the page
// offers unit 1's own backup, the strip says unit 1 may be waiting for it, and the update is finished
// with it.
TEST_F(UnfinishedUpdate, ADamagedRecordFindsItsOwnUnitsBackup) {
    const struct {
        const char* nome;
        bool produzioneNelRecord;
    } casi[] = {{"the record names unit 1", true}, {"the record names no unit", false}};
    const QString unita1 = QStringLiteral("serial number 4711 of batch 42, week 3 of 2009");
    const QString unita2 = QStringLiteral("serial number 5678 of batch 7, week 20 of 2012");
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (&c != casi) { ASSERT_NO_FATAL_FAILURE(Avvia()); }
        const QString backup2 = DueCentralineUnaSospesa(c.produzioneNelRecord);
        ASSERT_FALSE(HasFatalFailure());
        const auto unita2Dopo = Tutto(unit->unitReport(1));
        ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes}));
        ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 30)) << Messaggio().toStdString();
        ASSERT_FALSE(unit->prompts->shown.empty());
        const QString annuncio = unit->prompts->shown[0].text;
        if (c.produzioneNelRecord) {
            // Unit 1's own backup, said to be unit 1's; unit 2 is not named at all.
            EXPECT_TRUE(annuncio.contains(QLatin1Char('"') + QDir::toNativeSeparators(backup) + QLatin1Char('"'))) << annuncio.toStdString();
            EXPECT_TRUE(annuncio.endsWith(Reflash::Messaggio(Reflash::Testo::CentralinaDelRecord).arg(unita1) + QLatin1Char(' ') +
                                          Reflash::Messaggio(Reflash::Testo::CentralinaDelBackup).arg(QDir::toNativeSeparators(backup))))
                << annuncio.toStdString();
            EXPECT_FALSE(annuncio.contains(unita2)) << annuncio.toStdString();
            ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
        } else {
            // The newest backup, said to be unit 2's data and nothing more.
            EXPECT_TRUE(annuncio.endsWith(Reflash::Messaggio(Reflash::Testo::BackupPresunto).arg(QDir::toNativeSeparators(backup2), unita2)))
                << annuncio.toStdString();
            Clic(pagina()->CmdOk);
            EXPECT_EQ(pagina()->UltimoEsito().classe, Reflash::ErroreRipristino);
            EXPECT_TRUE(Messaggio().endsWith(Reflash::Messaggio(Reflash::Testo::AltraCentralinaDelBackup)
                                                 .arg(QDir::toNativeSeparators(backup2), unita2, unita1)))
                << Messaggio().toStdString();
            EXPECT_FALSE(pagina()->CmdOk->isEnabled());
            // Unit 1 runs its new firmware on factory settings, with nothing of unit 2's written into it.
            const auto unita1Ora = DatiDaConservare(unit->unitReport(0));
            EXPECT_NE(unita1Ora.at("map"), prima.at("map"));
            EXPECT_EQ(unita1Ora.at("b5"), prima.at("b5"));
            for (uint8_t scrittura : {EcuScriviBlocco2, EcuScriviBlocco3, EcuScriviBlocco5, EcuScriviMappa, EcuScriviParametriMappa})
                EXPECT_EQ(unit->unitFrames(scrittura, riavvio), 0u) << int(scrittura);
            // Connected, unit 1 names its own backup, and the update is finished with it.
            Clic(pagina()->CmdCancel);
            ASSERT_TRUE(unit->waitConnected(60));
            unit->mdi->frmSchermate->SSTab1->setTab(8);
            EXPECT_TRUE(Messaggio().endsWith(Reflash::Messaggio(Reflash::Testo::BackupPresunto).arg(QDir::toNativeSeparators(backup), unita1)))
                << Messaggio().toStdString();
            // Nothing names the update's unit, but unit 1 has its own backup chosen: it may be waiting for it.
            EXPECT_EQ(unit->mdi->LblAggiornamentoSospeso->text(),
                      Recupero::Messaggio(Recupero::Testo::AvvisoForse).arg(QDir::toNativeSeparators(backup)));
            EXPECT_TRUE(unit->mdi->LblAggiornamentoSospeso->isVisible());
            unit->prompts->answers.assign({prompt::Answer::Yes});
            Clic(pagina()->CmdUpdate);
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10)) << Messaggio().toStdString();
            ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
        }
        EXPECT_EQ(Tutto(unit->unitReport(1)), unita2Dopo);
    }
}

// The unit left on factory settings by an update whose restore did not take, found by the search when the
// installer leaves the update for later: a strip above the pages says so on every page and on the
// unit-information page laid over them (which still covers the tab strip and the service page whole), at
// a laptop's size and a large screen's, without making the window taller; the service page offers to
// finish with finishing as its default; once finished the strip goes.
TEST_F(UnfinishedUpdate, AUnitWaitingForItsDataIsSaidOnEveryPageUntilTheUpdateIsFinished) {
    ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
    prima = DatiDaConservare(unit->unitReport());
    ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("reset=15:1", Reflash::ErroreRipristino));
    ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::No}));
    ASSERT_TRUE(unit->waitConnected(60));
    const QSize misura = unit->mdi->size();
    // The unit itself runs on its new firmware's factory settings.
    const auto ora = DatiDaConservare(unit->unitReport());
    for (const char* k : {"b3", "map", "params"}) EXPECT_NE(ora.at(k), prima.at(k)) << k;

    QLabel* striscia = unit->mdi->LblAggiornamentoSospeso;
    const QString testo = StrisciaRipristino();
    // Shown, inside the window, and under nothing else shown there.
    auto strisciaInVista = [&] {
        unit->waitFor([] { return false; }, 0.5);
        EXPECT_TRUE(striscia->isVisible());
        EXPECT_EQ(striscia->text().toStdString(), testo.toStdString());
        for (QWidget* w : unit->mdi->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w == striscia || !w->isVisible() || !w->geometry().intersects(striscia->geometry())) continue;
            ADD_FAILURE() << "the strip is under " << w->metaObject()->className();
        }
        EXPECT_TRUE(unit->mdi->rect().contains(striscia->geometry()));
    };
    for (int scheda = 0; scheda < unit->mdi->frmSchermate->SSTab1->Tabs(); ++scheda) {
        SCOPED_TRACE(scheda);
        unit->mdi->frmSchermate->SSTab1->setTab(scheda);
        strisciaInVista();
    }
    EXPECT_EQ(unit->mdi->size(), misura);
    for (const QSize schermo : {QSize(1024, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(schermo.width());
        unit->mdi->resize(schermo);
        unit->mdi->frmSchermate->SSTab1->setTab(8);
        Clic(pagina()->CmdAbout);
        ASSERT_TRUE(unit->mdi->frmAbout->isVisible());
        strisciaInVista();
        const QRect about = unit->mdi->frmAbout->geometry();
        EXPECT_EQ(about.top(), unit->mdi->frmSchermate->y());
        EXPECT_EQ(about.bottom(), pagina()->geometry().bottom());
        EXPECT_TRUE(about.contains(QRect(pagina()->x(), unit->mdi->frmSchermate->y(), pagina()->width(),
                                         pagina()->geometry().bottom() + 1 - unit->mdi->frmSchermate->y())));
        Clic(unit->mdi->frmAbout->CmdExitfromAbout);
    }
    unit->mdi->resize(misura);

    unit->mdi->frmSchermate->SSTab1->setTab(8);
    ASSERT_EQ(ModMain::PaginaAttiva, PaginaServizio);
    EXPECT_EQ(Messaggio(), DellaCentralina(Reflash::Messaggio(Reflash::Testo::PaginaCentralinaCollegata)
                                               .arg(QDir::toNativeSeparators(backup), pagina()->CmdUpdate->text()),
                                           "serial number 4711 of batch 42, week 3 of 2009"));
    ASSERT_TRUE(pagina()->CmdUpdate->isEnabled());
    unit->prompts->shown.clear();
    unit->prompts->answers.clear();   // the offer's default
    Clic(pagina()->CmdUpdate);
    ASSERT_EQ(unit->prompts->shown.size(), 1u);
    EXPECT_EQ(unit->prompts->shown[0].buttons, prompt::Buttons::YesNoForget);
    EXPECT_EQ(unit->prompts->shown[0].predefinita, prompt::Answer::Yes);
    unit->prompts->answers.push_back(prompt::Answer::Yes);
    Clic(pagina()->CmdUpdate);
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10)) << Messaggio().toStdString();
    ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
    EXPECT_FALSE(striscia->isVisible());
}

// An update whose restore the unit took in part (one table's write refused, the rest written and stored) is
// left, and the installer chooses to forget it: the strip above the pages, the confirmation, and the page
// once it is forgotten name what the unit does not hold yet, as its own report shows, instead of saying it
// runs on factory settings. Where the unit stored nothing of the restore, it does, and they say so.
TEST_F(UnfinishedUpdate, ForgettingAnUpdateNamesTheDataNotYetBack) {
    const struct {
        const char* nome;
        QByteArray guasto;
        std::vector<const char*> mancano;   // none: nothing stored, factory settings
    } casi[] = {
        {"the gas temperature table refused", "refuse=3A:1", {"b8"}},
        {"the store refused", "refuse=15:1", {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (&c != casi) { ASSERT_NO_FATAL_FAILURE(Avvia()); }
        ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
        prima = DatiDaConservare(unit->unitReport());
        ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto(c.guasto, Reflash::ErroreRipristino));
        if (!c.mancano.empty()) {
            // The unit's own word: only that table is not its own.
            const auto ora = DatiDaConservare(unit->unitReport());
            for (const auto& [k, v] : prima)
                EXPECT_EQ(ora.at(k) != v, std::find_if(c.mancano.begin(), c.mancano.end(), [&](const char* m) { return k == m; }) !=
                                              c.mancano.end())
                    << k.toStdString();
        }
        unit->prompts->answers.assign({prompt::Answer::Yes});   // leave the update
        Clic(pagina()->CmdCancel);
        ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagAggiornaFirmware == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
        unit->mdi->frmSchermate->SSTab1->setTab(8);
        const QString percorso = QDir::toNativeSeparators(backup), apri = pagina()->CmdApriTutto->text();
        const QString nomi = ConfigFile::NomeSezione("[COM_GAS]");
        // The strip above the pages says the same of the unit connected.
        EXPECT_TRUE(unit->mdi->LblAggiornamentoSospeso->isVisible());
        EXPECT_EQ(unit->mdi->LblAggiornamentoSospeso->text().toStdString(),
                  (c.mancano.empty() ? Reflash::Messaggio(Reflash::Testo::AvvisoRipristino).arg(percorso)
                                     : Recupero::Messaggio(Recupero::Testo::AvvisoRipristinoParziale).arg(percorso, nomi))
                      .toStdString());
        const QString conferma = c.mancano.empty()
                                     ? Recupero::Messaggio(Recupero::Testo::ConfermaDimenticaRipristino).arg(percorso, apri)
                                     : Recupero::Messaggio(Recupero::Testo::ConfermaDimenticaParziale).arg(percorso, apri, nomi);
        const QString dimenticato = c.mancano.empty()
                                        ? Recupero::Messaggio(Recupero::Testo::DimenticatoRipristino).arg(percorso, apri)
                                        : Recupero::Messaggio(Recupero::Testo::DimenticatoParziale).arg(percorso, apri, nomi);
        unit->prompts->shown.clear();
        unit->prompts->answers.assign({prompt::Answer::Forget, prompt::Answer::No});
        Clic(pagina()->CmdUpdate);
        ASSERT_EQ(unit->prompts->shown.size(), 2u);
        EXPECT_EQ(unit->prompts->shown[1].text.toStdString(), conferma.toStdString());
        ASSERT_TRUE(Reflash::LeggiSospeso().has_value());
        unit->prompts->answers.assign({prompt::Answer::Forget, prompt::Answer::Yes});
        Clic(pagina()->CmdUpdate);
        EXPECT_FALSE(Reflash::LeggiSospeso().has_value());
        EXPECT_EQ(Messaggio().toStdString(), dimenticato.toStdString());
        EXPECT_FALSE(unit->mdi->LblAggiornamentoSospeso->isVisible());
    }
}

// While the update panel waits for Start the installer chooses to search every port: the reconnection
// leaves the panel, which holds nothing back afterwards: the pages are refreshed again, and the service
// page offers the update again rather than a Start nobody can press. Where the panel waited to finish an
// unfinished update (the program started again, told to finish it), the tabs and the switch come back too.
TEST_F(UnfinishedUpdate, AReconnectionFromTheWaitingPanelLeavesIt) {
    for (const bool recupero : {false, true}) {
        SCOPED_TRACE(recupero ? "finishing an unfinished update" : "a new update");
        ASSERT_NO_FATAL_FAILURE(PannelloPronto(recupero));
        ASSERT_FALSE(unit->mdi->Timer2->isActive());
        ASSERT_FALSE(unit->mdi->frmSchermate->isEnabled());
        ASSERT_FALSE(unit->mdi->frmCommutatore->isEnabled());
        Clic(pagina()->FrmCom->CmdSearchCom);
        ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagCollegamentoPerso == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
        EXPECT_TRUE(unit->mdi->Timer2->isActive());
        if (recupero) {
            // The unit runs the image's firmware: the general page, and every page reachable from it.
            EXPECT_TRUE(unit->mdi->frmCommutatore->isEnabled());
            Clic(unit->mdi->frmSchermate->SSTab1, PaginaConfigurazione);
            EXPECT_EQ(ModMain::PaginaAttiva, PaginaConfigurazione);
            EXPECT_TRUE(unit->mdi->frmCommutatore->isVisible());
            EXPECT_TRUE(unit->mdi->frmCommutatore->isEnabled());
            Clic(unit->mdi->frmSchermate->SSTab1, PaginaServizio);
        }
        ASSERT_EQ(ModMain::PaginaAttiva, PaginaServizio);
        EXPECT_TRUE(pagina()->CmdUpdate->isEnabled());
        EXPECT_FALSE(pagina()->CmdOk->isEnabled());
    }
}

// With the update panel ready, the installer chooses to work without the unit: no Start could reach it, so
// the panel is left, saying why and what to do, and the tabs come back. A new update is run once the unit
// is connected again; an unfinished one is finished from there with Update, Yes and one Start, the unit
// found on its own port, and holds its own data again.
TEST_F(UnfinishedUpdate, WorkingOfflineLeavesTheReadyPanelSayingWhy) {
    for (const bool recupero : {false, true}) {
        SCOPED_TRACE(recupero ? "finishing an unfinished update" : "a new update");
        ASSERT_NO_FATAL_FAILURE(PannelloPronto(recupero));
        ASSERT_TRUE(pagina()->CmdOk->isEnabled());
        Clic(pagina()->CmdRun);
        ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 10));
        const size_t scollegato = unit->requests.size();
        EXPECT_EQ(Messaggio(), Recupero::Messaggio(recupero ? Recupero::Testo::ScollegatoRecupero : Recupero::Testo::ScollegatoAggiornamento)
                                   .arg(pagina()->CmdUpdate->text()));
        EXPECT_FALSE(pagina()->CmdOk->isEnabled());
        EXPECT_FALSE(pagina()->CmdCancel->isEnabled());
        EXPECT_TRUE(unit->mdi->frmSchermate->isEnabled());
        EXPECT_TRUE(unit->mdi->Timer2->isActive());
        if (!recupero) {
            // Nothing can be updated without the unit: Update offers nothing until it is connected again.
            EXPECT_FALSE(pagina()->CmdUpdate->isEnabled());
            Clic(pagina()->CmdUpdate);
            unit->waitFor([] { return false; }, 2);
            EXPECT_EQ(ModMain::StatoComunicazione, StatoScollegato);
            EXPECT_EQ(unit->unitFrames(EcuAvviaProgrammazione, scollegato), 0u);
            continue;
        }
        EXPECT_TRUE(pagina()->CmdUpdate->isEnabled());
        unit->prompts->answers.assign({prompt::Answer::Yes});
        Clic(pagina()->CmdUpdate);
        ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10)) << Messaggio().toStdString();
        // The unit answered on its own port, which the finish holds: the page shows the firmware it said it runs.
        EXPECT_EQ(pagina()->LblRelEcu_Val->text(), ModMain::FormattaVersioneFw(ModMain::IdFirmwareImmagine));
        ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
    }
}

// With the update panel ready to finish an update on the port it opened itself (the program working without the
// unit), the installer chooses to search every port instead, and forgets the update once the unit is connected.
// Another car's unit, plugged in and connected, is then updated: nothing of the panel left before holds, neither
// its port nor its stage nor what answered there. The page says what a new update says, and shows the unit's own
// firmware.
TEST_F(UnfinishedUpdate, AReconnectionFromTheFinishingPanelLeavesNothingOfItToTheNextUpdate) {
    ASSERT_NO_FATAL_FAILURE(PannelloPronto(true));
    Clic(pagina()->CmdRun);
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 10));
    unit->prompts->answers.assign({prompt::Answer::Yes});
    Clic(pagina()->CmdUpdate);
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10)) << Messaggio().toStdString();
    ASSERT_TRUE(Messaggio().contains(Recupero::Messaggio(Recupero::Testo::PortaAggiornamento).arg(QStringLiteral("USB"))));

    Clic(pagina()->FrmCom->CmdSearchCom);
    ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagCollegamentoPerso == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
    unit->mdi->frmSchermate->SSTab1->setTab(8);
    unit->prompts->answers.assign({prompt::Answer::Forget, prompt::Answer::Yes});
    Clic(pagina()->CmdUpdate);
    ASSERT_FALSE(Reflash::LeggiSospeso().has_value());

    ASSERT_NO_FATAL_FAILURE(unit->serveFromEcusim(0, {QStringLiteral("production=555:7:30:11"), QStringLiteral("stamp=older"),
                                                      QStringLiteral("key=off"), QStringLiteral("rpm=0")}));
    ASSERT_NO_FATAL_FAILURE(Riconnetti());
    ASSERT_EQ(ModMain::PaginaAttiva, PaginaServizio);
    const ByteString firmware = ModBlck::Blocchi[BloccoFirmware].Risposta;
    ASSERT_NE(firmware, ModMain::IdFirmwareImmagine);
    Clic(pagina()->CmdUpdate);
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10)) << Messaggio().toStdString();
    EXPECT_EQ(Messaggio().toStdString(), (Lingue.Voce(27) + CRLF + CRLF + Lingue.Voce(28)).toStdString());
    EXPECT_EQ(pagina()->LblRelEcu_Val->text(), ModMain::FormattaVersioneFw(firmware));
}

// Connected to a unit one version older, the service page holds the installer for its update; the installer
// chooses to work without the unit instead: Update offers nothing (it needs the unit), the page says to connect
// the unit first, and the tabs let the installer go, also when the page is shown again.
TEST_F(UnfinishedUpdate, WorkingOfflineFromTheServicePageOffersNoUpdate) {
    ASSERT_TRUE(pagina()->CmdUpdate->isEnabled());
    ASSERT_FALSE(unit->mdi->frmSchermate->isEnabled());
    Clic(pagina()->CmdRun);
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 10));
    for (int volta = 0; volta < 2; ++volta) {
        SCOPED_TRACE(volta == 0 ? "at once" : "shown again");
        if (volta == 1) unit->mdi->SelezioneScheda(PaginaServizio);
        EXPECT_FALSE(pagina()->CmdUpdate->isEnabled());
        EXPECT_TRUE(unit->mdi->frmSchermate->isEnabled());
        EXPECT_TRUE(unit->mdi->frmCommutatore->isEnabled());
        EXPECT_EQ(Messaggio(), StatusTexts::Messaggio(StatusTexts::Testo::AggiornamentoSenzaCentralina));
    }
}

// The folder the update writes into before it changes the unit is read-only (the installer's account may not
// write there): the backup's, or the installation's Kest where the update keeps its record. The update stops
// before anything reaches the unit, and the page says so, naming that folder, rather than sending the installer
// to check the connection.
TEST_F(UnfinishedUpdate, AFolderThatCannotBeWrittenIsNamedAndTheUnitIsLeftAsItWas) {
    const struct {
        const char* nome;
        const char* cartella;
    } casi[] = {{"the update's record", "Kest"}, {"the backup", "Kest/ConfigLPG"}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        if (&c != casi) { ASSERT_NO_FATAL_FAILURE(Avvia()); }
        const auto primaTutto = Tutto(unit->unitReport());
        const QString cartella = unit->path(c.cartella);
        const auto permessi = QFile::permissions(cartella);
        ASSERT_TRUE(QFile::setPermissions(cartella, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                        QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
        {
            fake::ComeInstallatore installatore;
            Clic(pagina()->CmdUpdate);
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
            const size_t inizio = unit->requests.size();
            Clic(pagina()->CmdOk);
            EXPECT_EQ(pagina()->UltimoEsito().classe, Reflash::ErroreBackup);
            EXPECT_EQ(unit->unitFrames(EcuAvviaProgrammazione, inizio), 0u);
        }
        QFile::setPermissions(cartella, permessi);
        const QStringList attesa = (CRLF + Lingue.Voce(30) + CRLF +
                                    StatusTexts::Messaggio(StatusTexts::Testo::BackupNonSalvato)
                                        .arg(QDir::toNativeSeparators(cartella), QStringLiteral("\x01")))
                                       .split(QLatin1Char('\x01'));
        EXPECT_TRUE(Messaggio().startsWith(attesa[0])) << Messaggio().toStdString();
        EXPECT_TRUE(Messaggio().endsWith(attesa[1])) << Messaggio().toStdString();
        EXPECT_EQ(Tutto(unit->unitReport()), primaTutto);
        EXPECT_FALSE(Reflash::LeggiSospeso().has_value());
    }
}

// A unit without production data whose update stopped while its data were written back: started again, the
// program cannot tell it from another such unit. Left for later, the unit is connected, the strip says on
// every page that it may be the one, and the service page offers to finish, asking first whether it is;
// told to finish at start-up, that question comes once the unit is connected. Yes leaves one Start to do.
TEST_F(UnfinishedUpdate, AUnitThatCannotBeToldIsSaidToMaybeBeTheOneAndOfferedTheFinish) {
    for (const prompt::Answer annuncio : {prompt::Answer::No, prompt::Answer::Yes}) {
        SCOPED_TRACE(annuncio == prompt::Answer::No ? "left for later" : "finished at start-up");
        ASSERT_NO_FATAL_FAILURE(Avvia("0", QSize(1100, 820), {QStringLiteral("production=0:0:0:0")}));
        ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));   // so that factory settings show
        ModBlck::TramaBlocco5 = diagnostics::TramaScritturaBlocco5(ModBlck::Blocchi[BloccoProduzione], 0, 0).value();
        ASSERT_NO_FATAL_FAILURE(reflashtest::Richiedi(*unit, RicScriviBlocco5));
        ASSERT_FALSE(IdentitaDaTabella().Identificabile());
        prima = DatiDaConservare(unit->unitReport());
        ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("reset=15:1", Reflash::ErroreRipristino));
        const Reflash::Sospeso registro = *Reflash::LeggiSospeso();
        const QString percorso = QDir::toNativeSeparators(backup);
        const QString nessuno = IdentitaDaTabella().Descrizione();
        auto striscia = [this] { return unit->mdi->LblAggiornamentoSospeso; };   // the program started again's
        if (annuncio == prompt::Answer::No) {
            ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::No}));
            ASSERT_TRUE(unit->waitConnected(60));
            unit->waitFor([] { return false; }, 1);
            EXPECT_TRUE(striscia()->isVisible());
            EXPECT_EQ(striscia()->text(), Recupero::Messaggio(Recupero::Testo::AvvisoForse).arg(percorso));
            unit->mdi->frmSchermate->SSTab1->setTab(8);
            EXPECT_EQ(Messaggio(), Reflash::ConCentralina(Recupero::Messaggio(Recupero::Testo::PaginaForse)
                                                              .arg(percorso, pagina()->CmdUpdate->text()),
                                                          registro));
            ASSERT_TRUE(pagina()->CmdUpdate->isEnabled());
            unit->prompts->answers.assign({prompt::Answer::Yes, prompt::Answer::Yes});   // finish it; it is that unit
            Clic(pagina()->CmdUpdate);
        } else {
            ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes, prompt::Answer::Yes}));
        }
        ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 30))
            << Messaggio().toStdString();
        const QString domanda = Reflash::Messaggio(Reflash::Testo::DomandaCentralinaIncerta).arg(percorso, nessuno, nessuno);
        EXPECT_EQ(std::count_if(unit->prompts->shown.begin(), unit->prompts->shown.end(),
                                [&](const prompt::Box& b) { return b.text == domanda; }),
                  1);
        EXPECT_EQ(Messaggio(), Reflash::Messaggio(Reflash::Testo::ProntoRipristino).arg(percorso) + CRLF + CRLF + Lingue.Voce(28));
        // Said to be the one: the strip no longer says that the page asks first.
        EXPECT_TRUE(striscia()->isVisible());
        EXPECT_EQ(striscia()->text().toStdString(), StrisciaRipristino().toStdString());
        ASSERT_NO_FATAL_FAILURE(FiniscieGiudica());
        EXPECT_FALSE(striscia()->isVisible());
    }
}

// An update whose restore did not take, and the settings an autotuning run saved for the same unit: one
// question at a time, the update first. Left for later at start-up, the unit is connected and the
// autotuning's offer waits while the update does; finished, the offer waits until the installer has
// closed the notice that ends the update, and only then comes.
TEST_F(UnfinishedUpdate, TheAutotuningOfferWaitsForTheUpdateToBeFinishedAndItsEndClosed) {
    ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
    prima = DatiDaConservare(unit->unitReport());
    const TaraturaSospesa::Salvataggio salvate{.centralina = IdentitaDaTabella(), .quando = QDateTime::currentDateTime(),
                                               .blocco2 = ModBlck::Blocchi[BloccoStato],
                                               .blocco3 = ModBlck::Blocchi[BloccoConfigurazione], .obd = {},
                                               .mappa = std::nullopt, .mappaIgnota = false};
    QString errore;
    ASSERT_TRUE(TaraturaSospesa::Scrivi(salvate, errore)) << errore.toStdString();
    ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("reset=15:1", Reflash::ErroreRipristino));

    ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::No}));
    ASSERT_TRUE(unit->waitConnected(60));
    unit->waitFor([] { return false; }, 2);
    ASSERT_EQ(unit->prompts->shown.size(), 1u);   // the update's offer alone
    EXPECT_TRUE(unit->mdi->LblAggiornamentoSospeso->isVisible());

    // Finished from the service page; the notice that ends it is the program's own, closed by the installer.
    ui::installNoticePresenter();
    unit->mdi->frmSchermate->SSTab1->setTab(8);
    unit->prompts->answers.assign({prompt::Answer::Yes});
    Clic(pagina()->CmdUpdate);
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
    Clic(pagina()->CmdOk);
    ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore) << Messaggio().toStdString();
    ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagAggiornaFirmware == 0 && ModMain::FlagCollegamentoPerso == 0 &&
                                          ModMain::StatoComunicazione == StatoConnesso; }, 60));
    unit->waitFor([] { return false; }, 2);
    ASSERT_EQ(unit->prompts->shown.size(), 2u);   // and the page's offer to finish it
    QMessageBox* fine = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() &&
                                                       box->text() == Reflash::Messaggio(Reflash::Testo::AggiornamentoCompletato))
            fine = box;
    ASSERT_NE(fine, nullptr);
    Clic(fine->button(QMessageBox::Ok));
    ASSERT_TRUE(unit->waitFor([this] { return unit->prompts->shown.size() > 2; }, 10));
    EXPECT_EQ(unit->prompts->shown.back().buttons, prompt::Buttons::YesNoForget);   // the autotuning's offer
    EXPECT_TRUE(QFileInfo::exists(TaraturaSospesa::Path(salvate.centralina)));      // left for later, by its default
}

struct Uccisione {
    const char* nome;
    uint8_t comando;   // PrjCom is killed once this many frames of this command went out...
    size_t volta;
    bool presoDallaCentralina;   // ...once the unit has taken the last of them (else before it reaches PrjCom)
};

class UpdateWithPrjComKilled : public UnfinishedUpdate, public ::testing::WithParamInterface<Uccisione> {};

// The communication program killed in the middle of the programming: the run ends in a failure, and
// Start, in the same session, finishes the update with the new communication program: no Cancel,
// no port search, the unit's port given to the new program by the run itself.
TEST_P(UpdateWithPrjComKilled, StartFinishesTheUpdateInTheSameSession) {
    const Uccisione& u = GetParam();
    Clic(pagina()->CmdUpdate);
    ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
    const size_t inizio = unit->requests.size();
    const pid_t primo = LiveUnit::prjcomPid();
    ASSERT_GT(primo, 0);
    // The unit is held up once it has taken the erase (ecusim stops itself before it answers): PrjCom,
    // waiting for the answer, dies there, and only then is the unit let go.
    if (u.presoDallaCentralina)
        unit->control(QByteArray("halt=") + QByteArray::number(u.comando, 16));
    std::thread uccisore;
    bool ucciso = false;
    size_t viste = 0;
    const auto osserva = ModPipe::OsservatoreRichieste;
    ModPipe::OsservatoreRichieste = [&](const ByteString& frame) {
        osserva(frame);
        if (frame.size() <= 11 || uint8_t(frame[2]) != LineaTrama || uint8_t(frame[11]) != u.comando || ++viste != u.volta)
            return;
        ucciso = true;
        if (!u.presoDallaCentralina) {
            ::kill(primo, SIGKILL);
            return;
        }
        uccisore = std::thread([primo, ecusim = fake::childProcessNamed("ecusim")] {
            for (int ms = 0; ms < 60000 && fake::processState(ecusim) != 'T'; ++ms) ::usleep(1000);
            ::kill(primo, SIGKILL);
            for (int ms = 0; ms < 60000 && fake::processState(primo) != 'Z' && fake::processState(primo) != 0; ++ms)
                ::usleep(1000);
            ::kill(ecusim, SIGCONT);
        });
    };
    Clic(pagina()->CmdOk);
    ModPipe::OsservatoreRichieste = osserva;
    if (uccisore.joinable()) uccisore.join();
    ASSERT_TRUE(ucciso);
    EXPECT_EQ(pagina()->UltimoEsito().classe,
              u.comando == EcuCancellaFlash ? Reflash::ErroreCancellazione : Reflash::ErroreScrittura);
    EXPECT_EQ(std::count_if(unit->prompts->shown.begin(), unit->prompts->shown.end(),
                            [](const prompt::Box& b) {
                                // The notice names the time of day where its text has %1.
                                const QString fermato = Lingue.VoceSezione(QStringLiteral("[Msg_Link]"), 1);
                                return b.text.startsWith(fermato.left(fermato.indexOf(QStringLiteral("%1"))));
                            }),
              1);
    EXPECT_NE(LiveUnit::prjcomPid(), primo);
    EXPECT_EQ(unit->unitReport()["incomplete"], "1");   // the unit sits erased, waiting for its firmware
    ASSERT_TRUE(pagina()->CmdOk->isEnabled());

    // The installer reads the message and presses Start; meanwhile nothing searches for the unit.
    unit->waitFor([] { return false; }, 2);
    EXPECT_EQ(ModMain::StatoComunicazione, StatoAggiornamentoFirmware);
    EXPECT_TRUE(unit->portsOpened(inizio).empty());
    const size_t ripresa = unit->requests.size();
    ASSERT_NO_FATAL_FAILURE(Finisci());
    EXPECT_EQ(unit->portsOpened(ripresa), std::vector<int>{0});   // given to the new program by the run
    EXPECT_GT(unit->unitFrames(EcuScriviFlash, ripresa), 0u);
    ASSERT_NO_FATAL_FAILURE(Giudica());
}

INSTANTIATE_TEST_SUITE_P(Programming, UpdateWithPrjComKilled,
                         ::testing::Values(Uccisione{"DuringTheErase", EcuCancellaFlash, 1, true},
                                           Uccisione{"DuringTheBlockWrites", EcuScriviFlash, 3, false}),
                         [](const ::testing::TestParamInfo<Uccisione>& i) { return std::string(i.param.nome); });

}  // namespace

namespace {

// Pictures of the unfinished update for looking at by eye, with the program's real message boxes: the
// failure on the service page, the box refusing to close, the announcement when the program starts
// again (naming the unit), the recovery ready to start, a restore that left data out, a restore that
// did not take, another unit on the cable, in English and Italian at two window sizes. Runs only when UPDATE_SHOTS_DIR names a folder, under a display server:
//   UPDATE_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/tests/pages_tests --gtest_filter='*UnfinishedUpdateShots*'
class UnfinishedUpdateShots : public UnfinishedUpdate {
protected:
    void SetUp() override {
        dir = qEnvironmentVariable("UPDATE_SHOTS_DIR");
        if (dir.isEmpty()) GTEST_SKIP() << "set UPDATE_SHOTS_DIR to take the pictures";
        QDir().mkpath(dir);
    }
    // The whole screen, so a box is seen over the main window as the installer sees it.
    void Salva(const QString& nome) {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QScreen* screen = QGuiApplication::primaryScreen();
        const QPixmap shot = screen ? screen->grabWindow(0) : unit->mdi->grab();
        EXPECT_TRUE(shot.save(dir + QLatin1Char('/') + nome + QStringLiteral(".png"))) << nome.toStdString();
    }
    QString dir;
};

TEST_F(UnfinishedUpdateShots, TheUnfinishedUpdate) {
    for (const QByteArray& lingua : {QByteArray("0"), QByteArray("1")}) {
        for (const QSize misura : {QSize(1024, 768), QSize(1920, 1080)}) {
            const QString m = (lingua == "0" ? QStringLiteral("en-") : QStringLiteral("it-")) + QString::number(misura.width());
            ASSERT_NO_FATAL_FAILURE(Avvia(lingua, misura));
            // Every real box is pictured under the next of these names, then answered with its first button.
            std::deque<QString> nomi = {QStringLiteral("close-refused-") + m, QStringLiteral("cancel-question-") + m,
                                        QStringLiteral("startup-announcement-") + m};
            const auto risponde = fake::FotografaBox([&](const QMessageBox& box) {
                fake::RispostaBox r{QString(), box.standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok};
                if (!nomi.empty()) {
                    r.foto = dir + QLatin1Char('/') + nomi.front() + QStringLiteral(".png");
                    nomi.pop_front();
                }
                return r;
            });

            ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=08:4", Reflash::ErroreScrittura));
            Salva(QStringLiteral("failure-") + m);
            unit->mdi->close();
            unit->waitFor([] { return false; }, 1);
            ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({}));
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 30));
            Salva(QStringLiteral("recovery-ready-") + m);
            ASSERT_NO_FATAL_FAILURE(Finisci());
            EXPECT_TRUE(nomi.empty());

            // The unit connected again (another one when its options are given), with the update offered or
            // not, as the page decides.
            auto riconnessa = [this](const QStringList& altraUnita = {}) {
                ASSERT_TRUE(unit->waitConnected(60));
                if (altraUnita.isEmpty()) unit->control("stamp=older");
                else ASSERT_NO_FATAL_FAILURE(unit->serveFromEcusim(0, altraUnita));
                ModMain::FlagCollegamentoPerso = 1;
                ASSERT_TRUE(unit->waitFor(
                    [] { return ModMain::FlagCollegamentoPerso == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
                unit->waitFor([] { return false; }, 1);
            };

            // A restore that leaves data out names what it left as the pages do.
            ASSERT_NO_FATAL_FAILURE(riconnessa());
            ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=3A:1", Reflash::ErroreRipristino));
            Salva(QStringLiteral("restore-failure-") + m);
            Clic(pagina()->CmdOk);
            ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore);

            // A restore that did not take (the unit reset meanwhile) names what differs.
            ASSERT_NO_FATAL_FAILURE(riconnessa());
            ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
            ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("reset=13:4", Reflash::ErroreRipristino));
            Salva(QStringLiteral("restore-not-taken-") + m);

            // Another unit plugged in and connected in its place: the page names both and offers nothing.
            Clic(pagina()->CmdCancel);
            ASSERT_NO_FATAL_FAILURE(riconnessa({QStringLiteral("production=555:7:30:11"), QStringLiteral("stamp=older"),
                                                QStringLiteral("key=off"), QStringLiteral("rpm=0")}));
            EXPECT_FALSE(pagina()->CmdUpdate->isEnabled());
            Salva(QStringLiteral("another-unit-") + m);
            prompt::setPresenter(nullptr);
        }
    }
}

// Pictures of what the service page and the update say of how things stand now: the page working offline, the
// panel of an update a read-only folder stopped, the panel of a restore that left one table out (the unit running
// its new firmware), and the offer at start-up that names that table.
TEST_F(UnfinishedUpdateShots, WhatTheUpdateSaysNow) {
    for (const QByteArray& lingua : {QByteArray("0"), QByteArray("1")}) {
        for (const QSize misura : {QSize(1024, 768), QSize(1920, 1080)}) {
            const QString m = (lingua == "0" ? QStringLiteral("en-") : QStringLiteral("it-")) + QString::number(misura.width());
            ASSERT_NO_FATAL_FAILURE(Avvia(lingua, misura));
            const QString offerta = StatusTexts::Messaggio(StatusTexts::Testo::AnnuncioRipristinoParziale).section(QLatin1Char('%'), 0, 0);
            const auto risponde = fake::FotografaBox([&](const QMessageBox& box) {
                if (box.text().startsWith(offerta))
                    return fake::RispostaBox{dir + QStringLiteral("/startup-offer-partial-") + m + QStringLiteral(".png"), QMessageBox::No};
                return fake::RispostaBox{QString(), box.standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok};
            });

            Clic(pagina()->CmdRun);
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 10));
            Salva(QStringLiteral("offline-service-") + m);
            ModMain::FlagCollegamentoPerso = 1;
            ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagCollegamentoPerso == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));

            const QString kest = unit->path("Kest");
            const auto permessi = QFile::permissions(kest);
            QFile::setPermissions(kest, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther);
            {
                fake::ComeInstallatore installatore;
                Clic(pagina()->CmdUpdate);
                ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
                Clic(pagina()->CmdOk);
            }
            QFile::setPermissions(kest, permessi);
            Salva(QStringLiteral("folder-not-written-") + m);
            Clic(pagina()->CmdCancel);
            ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagAggiornaFirmware == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));

            ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=3A:1", Reflash::ErroreRipristino));
            Salva(QStringLiteral("restore-left-out-") + m);
            ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({}));
            ASSERT_TRUE(unit->waitConnected(60));
            prompt::setPresenter(nullptr);
        }
    }
}

// Pictures of the recovery: the unit left on factory settings with the strip above the pages, the page
// while the data are written back and the notice that ends the update; a damaged record at start-up and
// its recovery ready to start; the question about a unit that cannot be told, and the page after No.
TEST_F(UnfinishedUpdateShots, TheRecovery) {
    for (const QByteArray& lingua : {QByteArray("0"), QByteArray("1")}) {
        for (const QSize misura : {QSize(1024, 768), QSize(1920, 1080)}) {
            const QString m = (lingua == "0" ? QStringLiteral("en-") : QStringLiteral("it-")) + QString::number(misura.width());
            ASSERT_NO_FATAL_FAILURE(Avvia(lingua, misura));
            // Each real box is pictured under the name its text calls for (in the language shown), then
            // answered as given.
            std::vector<std::pair<QString, std::pair<QString, QMessageBox::StandardButton>>> scatole = {
                {Reflash::Messaggio(Reflash::Testo::AnnuncioRipristino).section(QLatin1Char('%'), 0, 0),
                 {QStringLiteral("startup-offer-restore-"), QMessageBox::No}},
                {Reflash::Messaggio(Reflash::Testo::DomandaRecupero).section(QLatin1Char('%'), 0, 0),
                 {QStringLiteral("page-offer-restore-"), QMessageBox::Yes}},
                {Reflash::Messaggio(Reflash::Testo::AnnuncioDanneggiato).section(QLatin1Char('%'), 0, 0),
                 {QStringLiteral("damaged-announcement-"), QMessageBox::Yes}},
                {Reflash::Messaggio(Reflash::Testo::AnnuncioProgrammazione).section(QLatin1Char('%'), 0, 0),
                 {QString(), QMessageBox::Yes}},
                {Reflash::Messaggio(Reflash::Testo::DomandaCentralinaIncerta).section(QLatin1Char('%'), 0, 0),
                 {QStringLiteral("identity-question-"), QMessageBox::No}},
            };
            const auto risponde = fake::FotografaBox([&](const QMessageBox& box) {
                for (const auto& [inizio, risposta] : scatole)
                    if (box.text().startsWith(inizio))
                        return fake::RispostaBox{risposta.first.isEmpty() ? QString() : dir + QLatin1Char('/') + risposta.first + m + QStringLiteral(".png"),
                                                 risposta.second};
                return fake::RispostaBox{QString(), box.standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok};
            });
            ui::installNoticePresenter();

            // The unit on factory settings, left for later and found by the search.
            ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
            ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("reset=15:1", Reflash::ErroreRipristino));
            ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({}));
            ASSERT_TRUE(unit->waitConnected(60));
            unit->waitFor([] { return false; }, 1);
            Salva(QStringLiteral("strip-general-") + m);
            unit->mdi->frmSchermate->SSTab1->setTab(8);
            unit->waitFor([] { return false; }, 1);
            Salva(QStringLiteral("strip-service-") + m);
            Clic(pagina()->CmdUpdate);
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
            bool fotografata = false;
            const auto durante = unit->every(5, [&] {
                if (fotografata || Messaggio() != Reflash::Messaggio(Reflash::Testo::FaseRipristino)) return;
                fotografata = true;
                Salva(QStringLiteral("writing-back-") + m);
            });
            Clic(pagina()->CmdOk);
            ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore);
            unit->waitFor([] { return false; }, 1);
            Salva(QStringLiteral("finished-notice-") + m);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(w)) w->close();

            // A damaged record: said at start-up, then ready to finish from the newest backup.
            ASSERT_TRUE(unit->waitConnected(60));
            unit->control("stamp=older");
            ModMain::FlagCollegamentoPerso = 1;
            ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagCollegamentoPerso == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
            ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=08:4", Reflash::ErroreScrittura));
            ASSERT_NO_FATAL_FAILURE(CambiaRecord([](QByteArray r) { return r.replace("Ripresa=", "Ripresa=?"); }));
            ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({}));
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 30));
            Salva(QStringLiteral("damaged-ready-") + m);
            Clic(pagina()->CmdOk);
            ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore);
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<QMessageBox*>(w)) w->close();

            // Both units without production data: asked once the firmware runs, No writes nothing.
            ASSERT_NO_FATAL_FAILURE(Avvia(lingua, misura, {QStringLiteral("production=0:0:0:0")}));
            ui::installMessageBoxPresenter();   // the new program's boxes are real too
            ui::installNoticePresenter();
            ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=08:4", Reflash::ErroreScrittura));
            ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({}));
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 30));
            Clic(pagina()->CmdOk);
            Salva(QStringLiteral("identity-refused-") + m);
            prompt::setPresenter(nullptr);
            prompt::setNotifier(nullptr);
        }
    }
}

// Pictures of the unit that must be told: another car's unit whose production data cannot be read, the
// question about it and the page after its default; a record that names no unit, the newest backup
// announced as its own unit's data, the page after the unit in its loader turned out another, and the
// page and offer once that unit is connected with a backup of its own.
TEST_F(UnfinishedUpdateShots, TheUnitThatMustBeTold) {
    for (const QByteArray& lingua : {QByteArray("0"), QByteArray("1")}) {
        for (const QSize misura : {QSize(1024, 768), QSize(1920, 1080)}) {
            const QString m = (lingua == "0" ? QStringLiteral("en-") : QStringLiteral("it-")) + QString::number(misura.width());
            const std::vector<std::pair<Reflash::Testo, std::pair<QString, QMessageBox::StandardButton>>> scatole = {
                {Reflash::Testo::DomandaCentralinaIncerta, {QStringLiteral("unknown-unit-question-"), QMessageBox::No}},
                {Reflash::Testo::AnnuncioDanneggiato, {QStringLiteral("presumed-backup-announcement-"), QMessageBox::Yes}},
                {Reflash::Testo::DomandaRecuperoDanneggiato, {QStringLiteral("own-backup-offer-"), QMessageBox::Yes}},
            };
            auto rispondi = [&] {
                return fake::FotografaBox([&](const QMessageBox& box) {
                    for (const auto& [testo, risposta] : scatole)
                        if (box.text().startsWith(Reflash::Messaggio(testo).section(QLatin1Char('%'), 0, 0)))
                            return fake::RispostaBox{dir + QLatin1Char('/') + risposta.first + m + QStringLiteral(".png"), risposta.second};
                    return fake::RispostaBox{QString(), box.standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok};
                });
            };

            // Another car's unit, whose production data do not answer, in the place of the unit in its loader.
            ASSERT_NO_FATAL_FAILURE(Avvia(lingua, misura));
            {
                const auto risponde = rispondi();
                // The search that follows the refusal finds nothing it can connect to, and is stopped.
                const auto ferma = unit->every(5, [&] {
                    if (unit->mdi && unit->mdi->frmRicercaPorta->isVisible()) Clic(unit->mdi->frmRicercaPorta->CmdStop);
                });
                AltraCentralinaAlPosto(QStringLiteral("mutecmd=2B"), {});
                ASSERT_FALSE(HasFatalFailure());
                ASSERT_TRUE(unit->waitFor([&] { return ModMain::StatoComunicazione == StatoScollegato; }, 60));
                unit->mdi->frmSchermate->SSTab1->setTab(8);
                unit->waitFor([] { return false; }, 1);
                Salva(QStringLiteral("unknown-unit-refused-") + m);
            }

            // A record that names no unit, the newest backup another unit's.
            ASSERT_NO_FATAL_FAILURE(Avvia(lingua, misura));
            const auto risponde = rispondi();
            DueCentralineUnaSospesa(false);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({}));
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 30));
            Salva(QStringLiteral("presumed-backup-ready-") + m);
            Clic(pagina()->CmdOk);
            ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::ErroreRipristino);
            Salva(QStringLiteral("presumed-backup-refused-") + m);
            Clic(pagina()->CmdCancel);
            ASSERT_TRUE(unit->waitConnected(60));
            unit->mdi->frmSchermate->SSTab1->setTab(8);
            unit->waitFor([] { return false; }, 1);
            Salva(QStringLiteral("own-backup-page-") + m);
            Clic(pagina()->CmdUpdate);
            ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
            Clic(pagina()->CmdOk);
            ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore);
            prompt::setPresenter(nullptr);
        }
    }
}

// Pictures of what the search and the update panel say: the search naming the unfinished update and another
// car's unit whose production data cannot be read; the service page after Stop; the identity question about
// that unit and the page once it is asked nothing more; the panel ready on the unit's own port after Stop,
// and left for work without the unit; the confirmation of forgetting an update whose restore was taken in
// part; the strip of an autotuning file that cannot be read while the unit is out of calibration mode.
TEST_F(UnfinishedUpdateShots, TheSearchAndThePanelSayWhatStands) {
    for (const QByteArray& lingua : {QByteArray("0"), QByteArray("1")}) {
        for (const QSize misura : {QSize(1024, 768), QSize(1920, 1080)}) {
            const QString m = (lingua == "0" ? QStringLiteral("en-") : QStringLiteral("it-")) + QString::number(misura.width());
            auto inizia = [](Reflash::Testo t) { return Reflash::Messaggio(t).section(QLatin1Char('%'), 0, 0); };
            auto rispondi = [&] {
                return fake::FotografaBox([&](const QMessageBox& box) {
                    const QString t = box.text();
                    auto foto = [&](const char* nome) { return dir + QLatin1Char('/') + QLatin1String(nome) + m + QStringLiteral(".png"); };
                    if (t.startsWith(inizia(Reflash::Testo::AnnuncioProgrammazione))) return fake::RispostaBox{QString(), QMessageBox::No};
                    if (t.startsWith(inizia(Reflash::Testo::DomandaCentralinaIncerta)))
                        return fake::RispostaBox{foto("identity-question-unreadable-"), QMessageBox::No};
                    const auto pulsanti = box.buttons();
                    const bool dimenticabile = std::any_of(pulsanti.begin(), pulsanti.end(), [](const QAbstractButton* b) {
                        return b->text() == IdentitaCentralina::TestoDimentica();
                    });
                    if (t.startsWith(inizia(Reflash::Testo::DomandaRecupero)) && dimenticabile)
                        return fake::RispostaBox{foto("forget-partial-offer-"), QMessageBox::No, IdentitaCentralina::TestoDimentica()};
                    if (t.startsWith(Recupero::Messaggio(Recupero::Testo::ConfermaDimenticaParziale).section(QLatin1Char('%'), 0, 0)))
                        return fake::RispostaBox{foto("forget-partial-confirm-"), QMessageBox::No};
                    return fake::RispostaBox{QString(), box.standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok};
                });
            };

            // Another car's unit whose production data cannot be read, in the place of a unit in its loader.
            ASSERT_NO_FATAL_FAILURE(Avvia(lingua, misura));
            {
                const auto risponde = rispondi();
                bool fotografata = false;
                const auto guarda = unit->every(20, [&] {
                    if (!unit->mdi || !unit->mdi->frmRicercaPorta->isVisible()) return;
                    if (!unit->mdi->frmRicercaPorta->LblNote->text().contains(QLatin1Char('\n'))) return;
                    if (std::exchange(fotografata, true)) return;
                    Salva(QStringLiteral("search-notes-") + m);
                    Clic(unit->mdi->frmRicercaPorta->CmdStop);
                });
                AltraCentralinaAlPosto(QStringLiteral("mutecmd=2B"), {});
                ASSERT_FALSE(HasFatalFailure());
                ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 120));
                EXPECT_TRUE(fotografata);
                unit->mdi->frmSchermate->SSTab1->setTab(8);
                unit->waitFor([] { return false; }, 1);
                Salva(QStringLiteral("offline-after-stop-") + m);
                Clic(pagina()->CmdUpdate);
                ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagAggiornaFirmware == 0; }, 10));
                unit->waitFor([] { return false; }, 1);
                Salva(QStringLiteral("asked-nothing-more-") + m);
                prompt::setPresenter(nullptr);
            }

            // The unit in its loader, finished after Stop: the panel on its port, then left for work without it.
            ASSERT_NO_FATAL_FAILURE(Avvia(lingua, misura));
            {
                const auto risponde = rispondi();
                const auto ferma = unit->every(20, [&] {
                    if (unit->mdi && unit->mdi->frmRicercaPorta->isVisible() && unit->portsOpened(riavvio).size() > 3)
                        Clic(unit->mdi->frmRicercaPorta->CmdStop);
                });
                ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=08:4", Reflash::ErroreScrittura));
                ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({}));
                ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 120));
                unit->mdi->frmSchermate->SSTab1->setTab(8);
                Clic(pagina()->CmdUpdate);
                ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10));
                unit->waitFor([] { return false; }, 1);
                Salva(QStringLiteral("ready-on-its-port-") + m);
                Clic(pagina()->CmdRun);
                ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 10));
                unit->waitFor([] { return false; }, 1);
                Salva(QStringLiteral("ready-left-offline-") + m);
                prompt::setPresenter(nullptr);
            }

            // A restore the unit took in part, left and forgotten; then an autotuning file that cannot be read.
            ASSERT_NO_FATAL_FAILURE(Avvia(lingua, misura));
            {
                const auto risponde = rispondi();
                ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
                ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("refuse=3A:1", Reflash::ErroreRipristino));
                Clic(pagina()->CmdCancel);
                ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagAggiornaFirmware == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
                unit->mdi->frmSchermate->SSTab1->setTab(8);
                Clic(pagina()->CmdUpdate);
                ASSERT_TRUE(Reflash::CancellaSospeso());
                QFile vuoto(TaraturaSospesa::Path(IdentitaDaTabella()));
                ASSERT_TRUE(QDir().mkpath(QFileInfo(vuoto).path()));
                ASSERT_TRUE(vuoto.open(QIODevice::WriteOnly));
                vuoto.close();
                ASSERT_NO_FATAL_FAILURE(Riconnetti());
                unit->waitFor([] { return false; }, 3);
                Salva(QStringLiteral("autotuning-strip-out-of-calibration-") + m);
                QFile::remove(vuoto.fileName());
                prompt::setPresenter(nullptr);
            }
        }
    }
}

// Pictures of the pages while an update waits to be finished: ready to finish after the start-up offer
// where the unit runs its new firmware (connected, the strip above) and where it waits in its loader (not
// connected), each with the unit-information page over it; a unit that cannot be told, on the general and
// the service page; the service page once the update has been forgotten.
TEST_F(UnfinishedUpdateShots, WhileTheUpdateWaits) {
    for (const QByteArray& lingua : {QByteArray("0"), QByteArray("1")}) {
        for (const QSize misura : {QSize(1024, 768), QSize(1920, 1080)}) {
            const QString m = (lingua == "0" ? QStringLiteral("en-") : QStringLiteral("it-")) + QString::number(misura.width());
            auto pronta = [&](const char* guasto, int32_t classe, const QString& nome) {
                ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto(guasto, classe));
                ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::Yes}));
                ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 30));
                Salva(nome + m);
                Clic(pagina()->CmdAbout);
                Salva(nome + QStringLiteral("about-") + m);
                Clic(unit->mdi->frmAbout->CmdExitfromAbout);
                Clic(pagina()->CmdOk);
                ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore);
                ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagCollegamentoPerso == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
                unit->control("stamp=older");
                ModMain::FlagCollegamentoPerso = 1;
                ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagCollegamentoPerso == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
            };
            ASSERT_NO_FATAL_FAILURE(Avvia(lingua, misura));
            ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
            ASSERT_NO_FATAL_FAILURE(pronta("reset=15:1", Reflash::ErroreRipristino, QStringLiteral("ready-restore-")));
            ASSERT_NO_FATAL_FAILURE(pronta("refuse=08:4", Reflash::ErroreScrittura, QStringLiteral("ready-loader-")));

            ASSERT_NO_FATAL_FAILURE(Avvia(lingua, misura, {QStringLiteral("production=0:0:0:0")}));
            ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
            ModBlck::TramaBlocco5 = diagnostics::TramaScritturaBlocco5(ModBlck::Blocchi[BloccoProduzione], 0, 0).value();
            ASSERT_NO_FATAL_FAILURE(reflashtest::Richiedi(*unit, RicScriviBlocco5));
            ASSERT_NO_FATAL_FAILURE(AggiornaConGuasto("reset=15:1", Reflash::ErroreRipristino));
            ASSERT_NO_FATAL_FAILURE(LasciaERiavvia({prompt::Answer::No}));
            ASSERT_TRUE(unit->waitConnected(60));
            unit->waitFor([] { return false; }, 1);
            Salva(QStringLiteral("maybe-general-") + m);
            unit->mdi->frmSchermate->SSTab1->setTab(8);
            unit->waitFor([] { return false; }, 1);
            Salva(QStringLiteral("maybe-service-") + m);
            unit->prompts->answers.assign({prompt::Answer::Forget, prompt::Answer::Yes});
            Clic(pagina()->CmdUpdate);
            unit->waitFor([] { return false; }, 1);
            Salva(QStringLiteral("forgotten-") + m);
        }
    }
}

}  // namespace
