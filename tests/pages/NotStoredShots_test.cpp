// Pictures of the notices about changes the unit did not get, over the main window against the simulated
// unit, in English and Italian, on a 1024 x 768 and a 1920 x 1080 screen: on the injector page a mode the
// unit cannot take now and a change made while another is being written, on the parameter page an rpm
// window that cannot keep its order, on the configuration page a change made while another is being written,
// on the lambda page a level typed and taken by a bound (a high level below its low level with offset
// emulation, a level above a narrow-band probe's maximum).
// Run by hand, under a display server as the program runs:
//   NOT_STORED_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/tests/pages_tests --gtest_filter='*NotStoredShots*'
#include "pages/config/FrmConfig.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/injectors/FrmParam.h"
#include "pages/lambda/FrmConfLambda.h"
#include "support/LiveUnit.h"
#include "support/Screens.h"
#include "ui/MessageBoxes.h"
#include "ui/QtTranslations.h"
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

void Scegli(QComboBox* lista, const QString& testo) {
    const int voce = lista->findText(testo);
    ASSERT_GE(voce, 0) << testo.toStdString();
    lista->setCurrentIndex(voce);
    emit lista->activated(voce);
}

TEST(NotStoredShots, TheNoticesOverTheMainWindow) {
    const QString dir = qEnvironmentVariable("NOT_STORED_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set NOT_STORED_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (int lingua : {0, 1}) {
        for (const schermi::Schermo& s : schermi::Schermi) {
            live::LiveUnit unit(live::Clock::Virtual);
            ASSERT_NO_FATAL_FAILURE(live::ConnectedInLanguage(unit, lingua, s.client));
            ui::installNoticePresenter();
            ui::UsaTraduzioniQt(Lingue.IdLingua());
            ModMain::SeparatoreDecimale = lingua ? QStringLiteral(",") : QStringLiteral(".");
            auto libero = [] { return ModMain::RichiestaPendente == RicNessuna; };
            auto file = [&](const char* nome) {
                return QStringLiteral("%1/%2-%3-%4.png").arg(dir, QLatin1String(nome), QLatin1String(s.nome),
                                                             QLatin1String(lingua ? "it" : "en"));
            };
            // Another change on its way: the pages' own choices are not stored meanwhile.
            auto altraModifica = [] {
                ModMain::RichiestaPendente = RicScriviBlocco3;
                ModBlck::ModificheBlocco3 = ModBlck::ListaVuota();
            };

            unit.control("fuel=petrol");
            unit.mdi->SelezioneScheda(PaginaIniettori);
            ASSERT_TRUE(unit.waitFor([&] { return libero() && ModBlck::Blocchi[BloccoStato].Val[1] == 0; }, 30));
            FrmInjSet* iniettori = unit.mdi->frmInjSet;
            Scegli(iniettori->CmbSelect[2], iniettori->CmbSelect[2]->itemText(0));   // petrol, the engine on petrol
            live::FotografaSchermoConAvvisi(unit, s.intero, file("injectors-mode-refused"));
            altraModifica();
            Scegli(iniettori->CmbMinOn, iniettori->CmbMinOn->itemText(3));
            live::FotografaSchermoConAvvisi(unit, s.intero, file("injectors-not-stored"));
            ASSERT_TRUE(unit.waitFor(libero, 30));

            // The unit holds an rpm window of 2000 to 2000: no start lies below its end.
            ASSERT_TRUE(ModMain::PostChange(RicScriviMappa, [] {
                ModBlck::ParametriMappa[10] = 0x01;
                ModBlck::ParametriMappa[12] = 20;
                ModBlck::ParametriMappa[13] = 20;
            }, nullptr));
            ASSERT_TRUE(unit.waitFor(libero, 30));
            unit.mdi->SelezioneScheda(PaginaParametri);
            Scegli(unit.mdi->frmParam->cmbGiriDa, QStringLiteral("3000"));
            live::FotografaSchermoConAvvisi(unit, s.intero, file("parameters-window-refused"));
            ASSERT_TRUE(unit.waitFor(libero, 30));

            unit.mdi->SelezioneScheda(PaginaConfigurazione);
            ASSERT_TRUE(unit.waitFor(libero, 30));
            altraModifica();
            FrmConfig* config = unit.mdi->frmConfig;
            Scegli(config->CmbSwtchForce, config->CmbSwtchForce->itemText(0));
            live::FotografaSchermoConAvvisi(unit, s.intero, file("configuration-not-stored"));
            ASSERT_TRUE(unit.waitFor(libero, 30));

            unit.mdi->SelezioneScheda(PaginaLambda);
            ASSERT_TRUE(unit.waitFor(libero, 30));
            FrmConfLambda* lambda = unit.mdi->frmConfLambda;
            auto livello = [&](QLineEdit* box, const QString& testo) {
                box->setFocus();
                box->setText(testo);
                QKeyEvent giu(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QKeyEvent su(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(box, &giu);
                QApplication::sendEvent(box, &su);
                ASSERT_TRUE(unit.waitFor(libero, 30));
            };
            Scegli(lambda->CmbSondaSel, lambda->CmbSondaSel->itemText(5));   // offset emulation: low levels 0.98 V
            ASSERT_TRUE(unit.waitFor(libero, 30));
            Scegli(lambda->CmbAbilEmula, lambda->CmbAbilEmula->itemText(1));
            ASSERT_TRUE(unit.waitFor(libero, 30));
            ASSERT_NO_FATAL_FAILURE(livello(lambda->TxtEmulLevAltoPost, lingua ? QStringLiteral("0,9") : QStringLiteral("0.9")));
            live::FotografaSchermoConAvvisi(unit, s.intero, file("lambda-level-below-its-low-level"));
            Scegli(lambda->CmbSondaSel, lambda->CmbSondaSel->itemText(1));   // narrow band: levels up to 1 V
            ASSERT_TRUE(unit.waitFor(libero, 30));
            ASSERT_NO_FATAL_FAILURE(livello(lambda->TxtEmulLevAltoAnte, QStringLiteral("3")));
            live::FotografaSchermoConAvvisi(unit, s.intero, file("lambda-level-above-the-maximum"));
            prompt::setNotifier(nullptr);
        }
    }
}

}  // namespace
