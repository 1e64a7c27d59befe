// The editing pages as the installer sees them in the main window, in English and Italian, at the
// smallest and a large screen: every caption fits its control, and (with PAGE_SHOTS_DIR set) pictures
// of each page for looking at by eye. Run the pictures by hand, under a display server as the program runs:
//   PAGE_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/tests/comm_tests --gtest_filter='*PageShots*'
#include "MainWindowFixture.h"
#include "support/Screens.h"
#include "comm/FrmRicercaPorta.h"
#include "comm/FrmSchermate.h"
#include "comm/PortChoice.h"
#include "comm/StatusTexts.h"
#include "pages/diagnostics/FrmAbout.h"
#include "pages/injectors/FrmInjSet.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "pages/service/FrmFirmware.h"
#include "pages/service/RecoveryMessages.h"
#include "startup/ModMain.h"
#include "ui/TwoRowTabStrip.h"
#include "ui/WrapButton.h"
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <gtest/gtest.h>
#include <optional>

using namespace mwtest;

namespace {

struct Pagina {
    const char* nome;
    int32_t pagina;
};
const Pagina Pagine[] = {
    {"configuration", PaginaConfigurazione}, {"injectors", PaginaIniettori}, {"map", PaginaMappaFasce},
    {"map-free", PaginaMappaLibera},         {"compensation", PaginaCompensazioni}, {"lambda", PaginaLambda},
    {"errors", PaginaErrori},
};

int Larghezza(const QFontMetrics& fm, const QString& testo) {
    int w = 0;
    for (const QString& riga : testo.split(QLatin1Char('\n'))) w = std::max(w, fm.horizontalAdvance(riga));
    return w;
}

// How a control's caption overflows its room (text width > room, in pixels); empty when it fits or the
// control shows no caption.
std::optional<QString> Eccesso(QWidget* w) {
    const QFontMetrics fm(w->font());
    const auto oltre = [](int testo, int spazio) -> std::optional<QString> {
        if (testo <= spazio) return std::nullopt;
        return QStringLiteral("%1 > %2").arg(testo).arg(spazio);
    };
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return std::nullopt;
        const QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        if (!l->wordWrap()) return oltre(Larghezza(fm, l->text()), r.width());
        // Wrapped: no word wider than the label, and every line within its height.
        for (const QString& parola : l->text().split(QLatin1Char(' ')))
            if (auto o = oltre(fm.horizontalAdvance(parola), r.width())) return o;
        return oltre(fm.boundingRect(r, Qt::TextWordWrap | l->alignment(), l->text()).height(), r.height());
    }
    if (auto* b = qobject_cast<WrapButton*>(w)) {
        // A caption that wraps: no word wider than its box, and the lines within its height.
        const QRect r = b->captionRect();
        for (const QString& parola : b->text().split(QLatin1Char(' ')))
            if (auto o = oltre(fm.horizontalAdvance(parola), r.width())) return o;
        return oltre(fm.boundingRect(r, Qt::TextWordWrap | Qt::AlignCenter, b->text()).height(), r.height());
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return std::nullopt;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        QStyle::SubElement contenuto = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox*>(b)) contenuto = QStyle::SE_CheckBoxContents;
        if (qobject_cast<QRadioButton*>(b)) contenuto = QStyle::SE_RadioButtonContents;
        return oltre(Larghezza(fm, b->text()), b->style()->subElementRect(contenuto, &opt, b).width());
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (g->title().isEmpty()) return std::nullopt;
        return oltre(Larghezza(fm, g->title()), g->width() - 2 * fm.averageCharWidth());
    }
    return std::nullopt;
}

class PageShots : public MainWindowTest {
protected:
    // The installed scale file, so that every list and axis holds what the installer sees.
    void SetUp() override {
        ModMain::CaricaFileRighe(installedFile(QStringLiteral("lng/ConfigScale.ini")), ModMain::RigheConfigScale);
        ModBlck::LeggiTipo_Inj_SensLevel_Lambda(ModMain::RigheConfigScale);
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        ModMain::RigheConfigScale.clear();
    }

    // The captions of the page in view that do not fit their controls.
    QStringList Tagliate(QWidget* pagina) {
        QStringList tagliate;
        for (QWidget* w : pagina->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(mdi.get()) || w->width() <= 0) continue;
            if (const auto e = Eccesso(w))
                tagliate << QStringLiteral("%1 \"%2\" (%3)")
                                .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                               : w->objectName())
                                .arg(w->property("text").toString() + w->property("title").toString(), *e);
        }
        return tagliate;
    }
};

TEST_F(PageShots, EveryCaptionFitsInEnglishAndItalianOnSmallAndLargeScreens) {
    Connetti();
    const QString dir = qEnvironmentVariable("PAGE_SHOTS_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    mdi->show();
    for (int lingua : {1, 0}) {
        if (Lingue.IdLingua() != lingua) mdi->frmFirmware->OptLng[lingua]->click();
        ASSERT_EQ(Lingue.IdLingua(), lingua);
        for (const schermi::Schermo& s : schermi::Schermi) {
            const QSize schermo = s.client;
            mdi->resize(schermo);
            for (const Pagina& p : Pagine) {
                mdi->SelezioneScheda(p.pagina);
                ModMain::RichiestaPendente = RicNessuna;
                mdi->Timer2_Timer();
                for (int i = 0; i < 3; ++i) QApplication::processEvents();
                QWidget* finestra = nullptr;
                for (QWidget* w : mdi->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (w->isVisible() && w->width() > schermo.width() / 2 && w->height() > schermo.height() / 3 &&
                        w != static_cast<QWidget*>(mdi->frmSchermate))
                        finestra = w;
                ASSERT_NE(finestra, nullptr) << p.nome;
                const QString nome = QStringLiteral("%1-%2-%3")
                                         .arg(QString::fromLatin1(p.nome), lingua == 1 ? "it" : "en",
                                              QString::fromLatin1(s.nome));
                EXPECT_EQ(Tagliate(finestra).join(QStringLiteral("; ")).toStdString(), "") << nome.toStdString();
                if (!dir.isEmpty()) {
                    ASSERT_TRUE(mdi->grab().save(dir + QLatin1Char('/') + nome + ".png"));
                }
            }
        }
    }
}

// The unit-information page as the service page's button opens it over the tab strip and the service page,
// in English and Italian, at both screen sizes (pictures only).
TEST_F(PageShots, TheUnitInformationPage) {
    const QString dir = qEnvironmentVariable("PAGE_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set PAGE_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    ModMain::PathAbout = installedFile(QStringLiteral("lng/about.rtf"));
    Connetti();
    mdi->show();
    for (int lingua : {0, 1}) {
        if (Lingue.IdLingua() != lingua) mdi->frmFirmware->OptLng[lingua]->click();
        for (const schermi::Schermo& s : schermi::Schermi) {
            mdi->resize(s.client);
            mdi->frmSchermate->SSTab1->setTab(FrmSchermate::SchedaDellaPagina(PaginaServizio));
            mdi->frmFirmware->CmdAbout->click();
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            ASSERT_TRUE(mdi->grab().save(QStringLiteral("%1/about-%2-%3.png")
                                             .arg(dir, lingua == 1 ? "it" : "en", QString::fromLatin1(s.nome))));
            mdi->frmAbout->CmdExitfromAbout->click();
        }
    }
}

// The minimum injection time's list shows microseconds as the unit holds them (1500 to 3000): its caption
// names that unit in both languages, never milliseconds (an installer would read 1800 ms).
TEST_F(PageShots, TheMinimumInjectionTimeIsCaptionedInTheUnitItsListShows) {
    const QComboBox* lista = mdi->frmInjSet->CmbMinOn;
    ASSERT_GT(lista->count(), 1);
    EXPECT_EQ(lista->itemText(0), QStringLiteral("1500"));
    EXPECT_EQ(lista->itemText(lista->count() - 1), QStringLiteral("3000"));
    for (int lingua : {1, 0}) {
        if (Lingue.IdLingua() != lingua) mdi->frmFirmware->OptLng[lingua]->click();
        ASSERT_EQ(Lingue.IdLingua(), lingua);
        const QString titolo = mdi->frmInjSet->FrmCmbMinOn->title();
        EXPECT_TRUE(titolo.endsWith(QStringLiteral("(µs)"))) << titolo.toStdString();
        EXPECT_FALSE(titolo.contains(QStringLiteral("ms"))) << titolo.toStdString();
    }
}

// What the port search says under its Stop button shows whole, inside the search window, in both languages on
// the small and the large screen: a unit whose data cannot be read (alone, and after what an unfinished update
// makes the search say first), and why the search looks for the unit again with a port's device that is missing.
TEST_F(PageShots, TheSearchNotesShowWholeInsideTheSearchWindow) {
    mdi->show();
    for (int lingua : {1, 0}) {
        Lingue.SetIdLingua(lingua);
        mdi->RicaricaLingua();
        const QString illeggibile =
            PortChoice::TestoCentralinaIlleggibile(QStringLiteral("USB"), PortChoice::NomeDati("[COLL]"), Lingue.Voce(50));
        const QString premessa = Recupero::Messaggio(Recupero::Testo::RicercaProgrammazione)
                                     .arg(QStringLiteral("/home/installer/GasTool/Kest/ConfigLPG/Backup_2024-05-01_14-30-05.var"),
                                          QStringLiteral("serial number 1234 of batch 42, week 3 of 2009"), Lingue.Voce(50),
                                          mdi->frmFirmware->CmdUpdate->text());
        const QString perduta = StatusTexts::Messaggio(StatusTexts::Testo::UnitaMuta).arg(QStringLiteral("USB"), QStringLiteral("10:42:13"));
        const QString manca = StatusTexts::Messaggio(StatusTexts::Testo::DispositivoMancante)
                                  .arg(QStringLiteral("USB"), QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"),
                                       QStringLiteral("/home/installer/GasTool/bin/Ports.ini"));
        const QString sep = QStringLiteral("\n\n");
        for (const schermi::Schermo& s : schermi::Schermi) {
            mdi->resize(s.client);
            FrmRicercaPorta* ricerca = mdi->frmRicercaPorta;
            ricerca->show();
            ricerca->raise();
            for (const QString& note : {illeggibile, premessa + sep + illeggibile, perduta + sep + manca}) {
                ricerca->LblNote->setText(note);
                for (int i = 0; i < 3; ++i) QApplication::processEvents();
                const QString dove = QStringLiteral("%1 %2: %3").arg(lingua == 1 ? "it" : "en", QString::fromLatin1(s.nome), note.left(40));
                EXPECT_EQ(Eccesso(ricerca->LblNote).value_or(QString()).toStdString(), "") << dove.toStdString();
                EXPECT_LE(ricerca->LblNote->geometry().bottom(), ricerca->height() - 1) << dove.toStdString();
            }
            ricerca->hide();
        }
    }
}

// The port search as it runs, in English and Italian, at both screen sizes (pictures only).
TEST_F(PageShots, ThePortSearch) {
    const QString dir = qEnvironmentVariable("PAGE_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set PAGE_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    // USB's interface unplugged: the search names its device.
    const QString mappa = Radice(QStringLiteral("bin/Ports.ini"));
    QFile f(mappa);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\r\n");
    f.close();
    const QByteArray primaMappa = qgetenv("PRJCOM_PORTS");
    qputenv("PRJCOM_PORTS", mappa.toLocal8Bit());
    mdi->show();
    for (int lingua : {0, 1}) {
        Lingue.SetIdLingua(lingua);
        mdi->RicaricaLingua();
        for (const schermi::Schermo& s : schermi::Schermi) {
            mdi->resize(s.client);
            const QString nome = QStringLiteral("%1/port-search-%2-%3.png")
                                     .arg(dir, lingua == 1 ? "it" : "en", QString::fromLatin1(s.nome));
            bool presa = false;
            int aperture = 0;
            link->unitPort = 5;
            link->linkHook = [&](const fake::Request& r) -> std::optional<fake::LinkReply> {
                if (r.command == LineaApriPorta && ++aperture == 3) {
                    for (int i = 0; i < 3; ++i) QApplication::processEvents();
                    presa = mdi->grab().save(nome);
                }
                return std::nullopt;
            };
            ModMain::FlagCollegamentoPerso = 1;
            Tick();
            link->linkHook = nullptr;
            EXPECT_TRUE(presa);
            EXPECT_EQ(mdi->frmRicercaPorta->CmdStop->text(), lingua == 1 ? QStringLiteral("Interrompi") : QStringLiteral("Stop"));
        }
    }
    if (primaMappa.isNull()) qunsetenv("PRJCOM_PORTS");
    else qputenv("PRJCOM_PORTS", primaMappa);
}

}  // namespace
