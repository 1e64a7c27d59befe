// The unfinished firmware update's boxes under a real X server, answered with real keys as the installer
// answers them: the start-up offer, the service page's offer, the confirmation forgetting asks for, and
// the question about a unit that cannot be told from the one the data belong to. Return and Enter on the
// keypad take each box's default; Escape never forgets and never writes; forgetting happens only through
// its button and a Yes in its confirmation.
#include "lingue/ClsLingue.h"
#include "pages/service/FrmFirmware.h"
#include "pages/service/RecoveryMessages.h"
#include "pages/service/Reflash.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include "support/XServer.h"
#include "ui/MessageBoxes.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using xserver::xdotool;
using xserver::xdotoolDone;

// What the installer does in a box: a key, or a click on one of its buttons.
struct Gesto {
    QString tasto;            // "Return", "KP_Enter", "Escape"
    QString pulsante = {};    // otherwise: "yes", or the caption of the box's own button ("Forget...")
};
const Gesto Invio{QStringLiteral("Return")}, InvioTastierino{QStringLiteral("KP_Enter")}, Esc{QStringLiteral("Escape")};
Gesto Clic(const QString& pulsante) { return {QString(), pulsante}; }

class ScatoleDiRecupero : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* d : {"bin", "lng", "Kest/ConfigLPG", "Kest/ConfigCNG"}) ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(d)));
        ModMain::ImpostaPercorsi(root.path());
        ScriviFile(QStringLiteral("lng/Dm3.con"), "0\r\n");
        Lingue.SetPathDizionario(QStringLiteral(ROOT_DIR "/lng/Dm3.diz"));
        Lingue.SetPathAttualeLingua(root.filePath(QStringLiteral("lng/Dm3.con")));
        ASSERT_TRUE(Lingue.LoadDizionario());
        backup = root.filePath(QStringLiteral("Kest/ConfigLPG/Backup_2024-05-01_14-30-05.var"));
        ScriviFile(QStringLiteral("Kest/ConfigLPG/Backup_2024-05-01_14-30-05.var"), "[INFO]\r\n");
        ModMain::StatoComunicazione = StatoNonConnesso;
        ModMain::FlagAggiornaFirmware = 0;
        ui::installMessageBoxPresenter();
        NuovaPagina();
    }
    // The service page as the program starts it: nothing asked for yet.
    void NuovaPagina() {
        pagina = std::make_unique<FrmFirmware>();
        pagina->resize(900, 500);
        pagina->show();
    }
    void TearDown() override {
        pagina.reset();
        prompt::setPresenter(nullptr);
        ModMain::FlagAggiornaFirmware = 0;
    }

    void ScriviFile(const QString& relativo, const QByteArray& testo) {
        QFile f(root.filePath(relativo));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }
    void Record(Reflash::Inizio ripresa, std::array<int32_t, 4> produzione = {1234, 42, 3, 9}) {
        Reflash::Sospeso s;
        s.backup = backup;
        s.ripresa = ripresa;
        s.centralina = {ByteString("ID"), produzione};
        ASSERT_TRUE(Reflash::ScriviSospeso(s));
    }

    // Runs `azione`, which shows boxes, answering each box as it comes up with the next gesture: the box
    // is brought to the front, then xdotool presses the key or clicks the button. Returns each box's text.
    std::vector<QString> Rispondi(const std::function<void()>& azione, std::vector<Gesto> gesti) {
        std::vector<QString> viste;
        QTimer osservatore;
        size_t prossimo = 0;
        QElapsedTimer daQuando;
        std::vector<QProcess*> inCorso;
        QObject::connect(&osservatore, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (!daQuando.isValid()) daQuando.start();
            // A box the gesture did not close would hold the test in its event loop for ever.
            if (daQuando.elapsed() > 15000) {
                ADD_FAILURE() << "a box stayed open: " << box->text().toStdString();
                daQuando.invalidate();
                box->reject();
                return;
            }
            if (box->property("risposto").toBool()) return;
            if (prossimo >= gesti.size()) {
                ADD_FAILURE() << "a box with no answer: " << box->text().toStdString();
                box->setProperty("risposto", true);
                box->reject();
                return;
            }
            box->activateWindow();
            if (!box->isActiveWindow()) return;   // the keys go to the box only once it has the focus
            box->setProperty("risposto", true);
            daQuando.restart();
            viste.push_back(box->text());
            const Gesto& g = gesti[prossimo++];
            if (!g.tasto.isEmpty()) {
                inCorso.push_back(xdotool(&proprietario, {QStringLiteral("key"), g.tasto}));
                return;
            }
            QAbstractButton* pulsante = g.pulsante == QLatin1String("yes") ? box->button(QMessageBox::Yes) : nullptr;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == g.pulsante) pulsante = b;
            if (!pulsante) {
                ADD_FAILURE() << "no button " << g.pulsante.toStdString();
                box->reject();
                return;
            }
            const QPoint p = pulsante->mapToGlobal(pulsante->rect().center());
            // No --sync: it waits for a move that never comes when the pointer is there already.
            inCorso.push_back(xdotool(&proprietario, {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                                                      QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("click"),
                                                      QStringLiteral("1")}));
        });
        osservatore.start(20);
        azione();
        osservatore.stop();
        // The key let go before anything else comes up: on a busy machine the release can come late, and
        // the X server's auto-repeat would then press it again into whatever has the focus next.
        QElapsedTimer attesa;
        attesa.start();
        while (attesa.elapsed() < 10000 &&
               std::any_of(inCorso.begin(), inCorso.end(), [](QProcess* p) { return p->state() != QProcess::NotRunning; }))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        EXPECT_EQ(prossimo, gesti.size()) << "boxes answered";
        return viste;
    }

    QObject proprietario;   // owns the xdotool processes, which may outlive the box they answered
    QTemporaryDir root;
    QString backup;
    std::unique_ptr<FrmFirmware> pagina;
};

// The start-up offer, with the program not connected yet: finishing is the default at either stage. Where
// the unit runs its new firmware on factory settings, the finish is asked for once the search has connected
// the unit, and forgetting has a button of its own; where it may wait in its loader (which the search cannot
// find) it is asked for at once, without a search, and nothing can be forgotten. Escape is "not now" in both.
TEST_F(ScatoleDiRecupero, TheStartUpOfferTakesItsDefaultWithEnterAndNotNowWithEscape) {
    const struct {
        Reflash::Inizio ripresa;
        Gesto gesto;
        bool finisce;
    } casi[] = {
        {Reflash::Inizio::Ripristino, Invio, true},          {Reflash::Inizio::Ripristino, InvioTastierino, true},
        {Reflash::Inizio::Ripristino, Esc, false},           {Reflash::Inizio::Programmazione, Invio, true},
        {Reflash::Inizio::Programmazione, InvioTastierino, true}, {Reflash::Inizio::Programmazione, Esc, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.gesto.tasto.toStdString() + (c.ripresa == Reflash::Inizio::Ripristino ? " restore" : " programming"));
        ModMain::FlagAggiornaFirmware = 0;
        NuovaPagina();
        ASSERT_NO_FATAL_FAILURE(Record(c.ripresa));
        bool senzaRicerca = true;
        const auto viste = Rispondi([&] { senzaRicerca = pagina->AnnunciaAggiornamentoSospeso(); }, {c.gesto});
        ASSERT_EQ(viste.size(), 1u);
        EXPECT_TRUE(viste[0].startsWith(Reflash::Messaggio(c.ripresa == Reflash::Inizio::Ripristino ? Reflash::Testo::AnnuncioRipristino
                                                                                                      : Reflash::Testo::AnnuncioProgrammazione)
                                            .arg(QDir::toNativeSeparators(backup))));
        const bool subito = c.finisce && c.ripresa == Reflash::Inizio::Programmazione;
        EXPECT_EQ(senzaRicerca, subito);
        EXPECT_EQ(pagina->RecuperoRichiesto(), subito);
        ModMain::StatoComunicazione = StatoConnesso;   // the search found the unit
        pagina->FinisciDopoCollegamento();
        ModMain::StatoComunicazione = StatoNonConnesso;
        EXPECT_EQ(pagina->RecuperoRichiesto(), c.finisce);
        EXPECT_TRUE(Reflash::LeggiSospeso().has_value());
    }
}

// Forget... only asks: Return, Enter and Escape in its confirmation keep the record; only Yes forgets it.
// The same on the service page, whose offer also takes finishing with Enter at the data's stage.
TEST_F(ScatoleDiRecupero, ForgettingIsOnlyItsButtonAndAYesInItsConfirmation) {
    const QString dimentica = IdentitaCentralina::TestoDimentica();
    ModMain::StatoComunicazione = StatoScollegato;
    for (const Gesto& g : {Invio, InvioTastierino, Esc}) {
        SCOPED_TRACE(g.tasto.toStdString());
        ASSERT_NO_FATAL_FAILURE(Record(Reflash::Inizio::Ripristino));
        const auto viste = Rispondi([&] { pagina->AnnunciaAggiornamentoSospeso(); }, {Clic(dimentica), g});
        ASSERT_EQ(viste.size(), 2u);
        EXPECT_EQ(viste[1], Recupero::Messaggio(Recupero::Testo::ConfermaDimenticaRipristino)
                                .arg(QDir::toNativeSeparators(backup), pagina->CmdApriTutto->text()));
        EXPECT_TRUE(Reflash::LeggiSospeso().has_value());
        Rispondi([&] { pagina->CmdUpdate_Click(); }, {Clic(dimentica), g});
        EXPECT_TRUE(Reflash::LeggiSospeso().has_value());
        EXPECT_FALSE(pagina->RecuperoRichiesto());
    }
    Rispondi([&] { pagina->CmdUpdate_Click(); }, {InvioTastierino});
    EXPECT_TRUE(pagina->RecuperoRichiesto());
    Rispondi([&] { pagina->CmdUpdate_Click(); }, {Esc});
    EXPECT_FALSE(pagina->RecuperoRichiesto());
    Rispondi([&] { pagina->CmdUpdate_Click(); }, {Clic(dimentica), Clic(QStringLiteral("yes"))});
    EXPECT_FALSE(Reflash::LeggiSospeso().has_value());
    ModMain::StatoComunicazione = StatoNonConnesso;
}

// A unit whose production data are blank, like those of the unit the data were saved from: nothing tells
// them apart, so the installer is asked; Return, Enter and Escape write nothing, only Yes does.
TEST_F(ScatoleDiRecupero, TheQuestionAboutAUnitThatCannotBeToldWritesNothingUnlessToldYes) {
    ASSERT_NO_FATAL_FAILURE(Record(Reflash::Inizio::Ripristino, {0, 0, 0, 0}));
    const Reflash::Sospeso registro = *Reflash::LeggiSospeso();
    const IdentitaCentralina collegata{ByteString("ID"), std::array<int32_t, 4>{0, 0, 0, 0}};
    for (const auto& [gesto, atteso] : {std::pair{Invio, Reflash::Riconoscimento::Rifiutata},
                                        std::pair{InvioTastierino, Reflash::Riconoscimento::Rifiutata},
                                        std::pair{Esc, Reflash::Riconoscimento::Rifiutata},
                                        std::pair{Clic(QStringLiteral("yes")), Reflash::Riconoscimento::Stessa}}) {
        SCOPED_TRACE((gesto.tasto + gesto.pulsante).toStdString());
        Reflash::Riconoscimento r = Reflash::Riconoscimento::Altra;
        const auto viste = Rispondi([&] { r = Reflash::RiconosciCentralina(registro, collegata, QStringLiteral("GasTool")); }, {gesto});
        ASSERT_EQ(viste.size(), 1u);
        EXPECT_EQ(viste[0], Reflash::Messaggio(Reflash::Testo::DomandaCentralinaIncerta)
                                .arg(QDir::toNativeSeparators(backup), registro.centralina.Descrizione(), collegata.Descrizione()));
        EXPECT_EQ(r, atteso);
    }
}

}  // namespace
