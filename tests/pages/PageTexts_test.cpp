// Which dictionary entry each page control shows: every text is read from a dictionary whose entries
// name their own place, so a control that reads the wrong number or offset shows the wrong name.
#include "pages/autotuning/FrmAutotuning.h"
#include "pages/dashboard/DashboardLogic.h"
#include "pages/dashboard/FrmBar.h"
#include "pages/dashboard/FrmGenerale.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "startup/ModMain.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Section markers with the number of entries each window reads after them.
const std::vector<std::pair<QString, int>> kSezioni = {
    {QStringLiteral("[FrmGenerale]"), 9},
    {QStringLiteral("[FrmBar]"), 9},
    {QStringLiteral("[FrmBar2]"), 11},
    {QStringLiteral("[Frm_AutoTuning]"), 18},
};

// Entry n of the numbered texts reads "text n"; entry k after a marker reads "marker+k".
QString Numerata(int n) { return QStringLiteral("text %1").arg(n); }
// Offsets count from 1, as the marker line itself stands at 0: DiSezione("[FrmBar]", 2) gives
// "[FrmBar]+2", the second line below the marker.
QString DiSezione(const QString& marker, int k) { return marker + QStringLiteral("+%1").arg(k); }

// Each test gets a new fixture, so the dictionary and the globals are rebuilt before its body
// runs. The windows are created in the test bodies, after SetUp, because they take their captions
// from the dictionary already loaded.
class PageTexts : public ::testing::Test {
protected:
    void SetUp() override {
        QByteArray testi = "###\r\n#English&1&\r\n";
        // Numbers run from 0 to 95, one line each and in order, so a lookup that is off by one
        // shows its neighbour's name: "text 91" in place of "text 90".
        for (int n = 0; n <= 95; ++n) testi += Numerata(n).toUtf8() + "\r\n";
        for (const auto& [marker, quante] : kSezioni) {
            testi += marker.toUtf8() + "\r\n";
            for (int k = 1; k <= quante; ++k) testi += DiSezione(marker, k).toUtf8() + "\r\n";
        }
        Scrivi("Dm3.diz", testi);
        Scrivi("Dm3.con", "0\r\n");
        // Both files are written and both paths set before LoadDizionario, which needs them in
        // place.
        Lingue.SetPathDizionario(dir_.filePath("Dm3.diz"));
        Lingue.SetPathAttualeLingua(dir_.filePath("Dm3.con"));
        ASSERT_TRUE(Lingue.LoadDizionario());

        ModMain::CartellaRadice = dir_.path();
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        ModMain::StatoComunicazione = StatoConnesso;
        ModPipe::RispostaStato = 1;
        // Twelve blocks filled with zeros, each as long as its entry in sizes, so the windows can
        // index elements without a unit having sent them.
        ModBlck::Blocchi.assign(12, Blocco{});
        const int sizes[12] = {6, 50, 7, 43, 10, 10, 10, 10, 10, 10, 10, 71};
        for (int i = 0; i < 12; ++i) ModBlck::Blocchi[i].Val.assign(sizes[i], 0);
        // Assigned after the sizing loop, so it takes the full-length measurements and not an
        // empty list.
        ModBlck::Blocco1Filtrato = ModBlck::Blocchi[BloccoMisure];
        // Must follow the loop too, which would put the cylinder count back to 0.
        ModBlck::Blocchi[BloccoConfigurazione].Val[dashboard::el::NumCilindri] = 4;
    }

    // Returns void because ASSERT_TRUE needs it; a failed open ends this function only. The QFile
    // closes on return, so the data is on disk before the dictionary is loaded.
    void Scrivi(const char* nome, const QByteArray& dati) {
        QFile f(dir_.filePath(QLatin1String(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
    }

    QTemporaryDir dir_;
};

struct Caso {
    const char* controllo;
    // A function rather than a string, so the text is read when Verifica runs and not when the
    // table is built.
    std::function<QString()> testo;
    QString atteso;
};

void Verifica(const std::vector<Caso>& casi) {
    // EXPECT lets the remaining rows run after a mismatch, and the control's name tells which row
    // failed.
    for (const Caso& c : casi) EXPECT_EQ(c.testo().toStdString(), c.atteso.toStdString()) << c.controllo;
}

}  // namespace

// The page draws on two sections, and the offset starts again at 1 in the second: LabelDidaSwitch
// is "[FrmGenerale]+9", LabelDidaRPM is "[FrmBar]+1".
TEST_F(PageTexts, GeneralPageTextsComeFromTheirSectionOffsets) {
    FrmGenerale g;
    const QString gen = QStringLiteral("[FrmGenerale]"), bar = QStringLiteral("[FrmBar]");
    auto testo = [](const QLabel* l) { return [l] { return l->text(); }; };
    // Keeps a reference to the window's own string, so it must be given a member of g, which
    // outlives the call to Verifica; a temporary would be gone by then.
    auto stringa = [](const QString& s) { return [&s] { return s; }; };
    Verifica({
        {"Str_ECUPlugON", stringa(g.Str_ECUPlugON), DiSezione(gen, 1)},
        {"Str_ECUPlugOFF", stringa(g.Str_ECUPlugOFF), DiSezione(gen, 2)},
        {"Str_EVGAsON", stringa(g.Str_EVGAsON), DiSezione(gen, 3)},
        {"Str_EVGAsOFF", stringa(g.Str_EVGAsOFF), DiSezione(gen, 4)},
        {"Str_KeyON", stringa(g.Str_KeyON), DiSezione(gen, 5)},
        {"Str_KeyOFF", stringa(g.Str_KeyOFF), DiSezione(gen, 6)},
        {"Str_Petrol", stringa(g.Str_Petrol), DiSezione(gen, 7)},
        {"Str_Gas", stringa(g.Str_Gas), DiSezione(gen, 8)},
        {"LabelDidaSwitch", testo(g.LabelDidaSwitch), DiSezione(gen, 9)},
        {"LabelDidaRPM", testo(g.LabelDidaRPM), DiSezione(bar, 1)},
        {"LabelDidaMap1", testo(g.LabelDidaMap1), DiSezione(bar, 2)},
        {"LabelDidaMap2", testo(g.LabelDidaMap2), DiSezione(bar, 3)},
        {"LabBenMs", testo(g.LabBenMs), DiSezione(bar, 4)},
        {"LabGasMs", testo(g.LabGasMs), DiSezione(bar, 5)},
        {"LabelDidaTemp1", testo(g.LabelDidaTemp1), DiSezione(bar, 6)},
        {"LabelDidaTemp2", testo(g.LabelDidaTemp2), DiSezione(bar, 7)},
        {"LabelDidaLambda1", testo(g.LabelDidaLambda1), DiSezione(bar, 8)},
        {"LabelDidaLambda2", testo(g.LabelDidaLambda2), DiSezione(bar, 9)},
    });
}

// All eleven status bar entries are checked, but only entry 12 of the autotuning section's
// eighteen.
TEST_F(PageTexts, StatusBarAndAutotuningCaptionsComeFromTheirSectionOffsets) {
    FrmBar b;
    FrmAutotuning a;
    const QString bar2 = QStringLiteral("[FrmBar2]"), tara = QStringLiteral("[Frm_AutoTuning]");
    auto testo = [](const QLabel* l) { return [l] { return l->text(); }; };
    Verifica({
        {"LblBarRpm", testo(b.LblBarRpm), DiSezione(bar2, 1)},
        {"LblBarPre", testo(b.LblBarPre), DiSezione(bar2, 2)},
        {"LblBarVac", testo(b.LblBarVac), DiSezione(bar2, 3)},
        {"LblBarIpt", testo(b.LblBarIpt), DiSezione(bar2, 4)},
        {"LblBarIGa", testo(b.LblBarIGa), DiSezione(bar2, 5)},
        {"LblBarlTVa", testo(b.LblBarlTVa), DiSezione(bar2, 6)},
        {"LblBarlTGa", testo(b.LblBarlTGa), DiSezione(bar2, 7)},
        {"LblBarLam", testo(b.LblBarLam), DiSezione(bar2, 8)},
        {"LblBarLam1", testo(b.LblBarLam1), DiSezione(bar2, 9)},
        {"LblBarLamOut", testo(b.LblBarLamOut), DiSezione(bar2, 10)},
        {"LblBarLamOut1", testo(b.LblBarLamOut1), DiSezione(bar2, 11)},
        {"CmdCalStart", [&a] { return a.CmdCalStart->text(); }, DiSezione(tara, 12)},
    });
}

// Times the unit reports as not available show numbered text 90 on both windows.
TEST_F(PageTexts, TimesNotAvailableShowText90) {
    // Set before the refresh calls below, which draw the times from it. The assignment replaces
    // the whole element, so no other status bit is set.
    ModBlck::Blocchi[BloccoMisure].Val[dashboard::el::StatoEcu] = dashboard::BitTempiNonDisponibili;
    FrmGenerale g;
    FrmBar b;
    g.AggiornaSelezioni();
    g.VisualizzazioneBarreTempoInj();
    b.VisulizzaBarraVariabili();
    Verifica({
        {"BenLabel", [&g] { return g.BenLabel->text(); }, Numerata(90)},
        {"GasLabel", [&g] { return g.GasLabel->text(); }, Numerata(90)},
        {"TxtBarIpt", [&b] { return b.TxtBarIpt->text(); }, Numerata(90)},
        {"TxtBarIGa", [&b] { return b.TxtBarIGa->text(); }, Numerata(90)},
    });
}
