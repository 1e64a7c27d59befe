// The freeze frame as the installer reads it: the program and its communication process against the
// simulated unit served from ecusim, on the test's clock; an error raised in a known state of the car
// is read on the error page, and each row, found by its title, shows the quantity the title names,
// taken from the unit's own live values at the moment of the error.
#include "comm/MDIFrm.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "pages/diagnostics/FrmError.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/lambda/FrmConfLambda.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModMain.h"
#include "support/LiveUnit.h"
#include "support/UnitReadings.h"
#include "ui/FlexGrid.h"
#include <QComboBox>
#include <QScrollBar>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <set>
#include <gtest/gtest.h>

namespace {

using live::LiveUnit;

// The unit's blocks at the moment of the error, as its report gives them.
struct Momento {
    std::vector<int32_t> b1, b2, b3, b11;
    int32_t errore = 0;
    bool emulazione = false;   // the emulation drives the probe outputs now
};

// The texts of the page's units: thousandths with two decimals, integers.
QString Millesimi(int32_t v, const char* unita) { return ModGlobFunct::FormattaDecimali(v, 2) + QLatin1String(unita); }
QString Intero(int32_t v, const char* unita) { return QString::number(v) + QString::fromUtf8(unita); }
// A 10-bit count of 5 V in millivolts, rounded as the program rounds.
int32_t Mv1024(int32_t count) { return int32_t(std::nearbyint(count * 5000.0 / 1024.0)); }
int32_t Mv255(int32_t count) { return int32_t(std::nearbyint(count * 5000.0 / 255.0)); }
QString Bit(bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); }

// A two-bit state's text: "Off", "Low", "High".
QString Stato(int stato) {
    static const char* testi[] = {"Off", "Low", "High", "High and low"};
    return QLatin1String(testi[stato]);
}
int StatoSonda(const Momento& m, int sonda) {
    const bool montata = m.b11[size_t(69 + sonda)] >= 1 && m.b3[38] != 0;
    if (!montata || m.b1[32] == 0) return 0;
    return readings::Signal(m.b1[size_t(35 + sonda)] * 5000.0 / 1024.0, m.b11[size_t(65 + 2 * sonda)],
                            m.b11[size_t(66 + 2 * sonda)]);
}

// An item of one of the map's axes in the scale file.
double Asse(const char* chiave, int voce) {
    for (int i = 0; i + 1 < ModMain::RigheConfigScale.size(); ++i)
        if (ModMain::RigheConfigScale[i] == QLatin1String(chiave))
            return ModMain::RigheConfigScale[i + 1].split(QLatin1Char('|')).value(voce).toDouble();
    return -1;
}
QString Breve(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// Each row of the freeze frame, by its title, and the text the unit's live values give it.
struct Riga {
    const char* titolo;
    std::function<QString(const Momento&)> atteso;
};
const Riga Righe[] = {
    {"Petrol injection time",
     [](const Momento& m) {
         const int32_t t = m.b1[15];
         return Millesimi(t >= 1 ? int32_t(std::nearbyint(t + ModBlck::SommaTempoInj_usec)) : t, " (ms)");
     }},
    {"Gas injection time", [](const Momento& m) { return Millesimi(m.b1[7], " (ms)"); }},
    {"Gas correction time", [](const Momento& m) { return Millesimi(m.b1[31], " (ms)"); }},
    {"Minimum injection time", [](const Momento& m) { return Millesimi(m.b3[36], " (ms)"); }},
    {"Engine speed",
     [](const Momento& m) {
         const int32_t c = int32_t(std::nearbyint(ModBlck::CostanteGiri));
         return Intero(m.b1[32] >= 1 ? c / m.b1[32] : 0, " (rpm)");
     }},
    {"Gas pressure", [](const Momento& m) { return Millesimi(m.b1[33], " (bar)"); }},
    {"Manifold pressure", [](const Momento& m) { return Millesimi(m.b1[46], " (bar)"); }},
    {"Lambda 1 voltage", [](const Momento& m) { return Millesimi(Mv1024(m.b1[35]), " (V)"); }},
    {"Lambda 2 voltage", [](const Momento& m) { return Millesimi(Mv1024(m.b1[36]), " (V)"); }},
    {"Level sensor voltage", [](const Momento& m) { return Millesimi(Mv1024(m.b1[41]), " (V)"); }},
    {"Pressure sensor voltage",
     [](const Momento& m) { return Millesimi(Mv1024(readings::PressureSensorCount(m.b1[33], m.b3[46])), " (V)"); }},
    {"Reducer temperature", [](const Momento& m) { return Intero(m.b1[42], " (°C)"); }},
    {"Gas temperature", [](const Momento& m) { return Intero(m.b1[43], " (°C)"); }},
    {"Control unit temperature", [](const Momento& m) { return Intero(m.b1[44], " (°C)"); }},
    {"Supply voltage", [](const Momento& m) { return Millesimi(readings::SupplyMv(m.b1[45]), " (V)"); }},
    {"Gas valve current",
     [](const Momento& m) { return Millesimi(readings::ValvesMa(readings::SupplyMv(m.b1[45]), m.b1[37] & 0x02), " (A)"); }},
    {"Lambda 1 state", [](const Momento& m) { return Stato(StatoSonda(m, 0)); }},
    {"Lambda 2 state", [](const Momento& m) { return Stato(StatoSonda(m, 1)); }},
    {"Emulation state",
     [](const Momento& m) {
         return Stato(m.emulazione ? readings::Signal(m.b1[38] * 5000.0 / 255.0, m.b11[65], m.b11[66]) : 0);
     }},
    {"Error code", [](const Momento& m) { return QStringLiteral("Err %1").arg(m.errore, 2, 10, QLatin1Char('0')); }},
    {"Map working point: speed",
     [](const Momento& m) { return Breve(Asse("[Scala Rpm map]", m.b1[48]) * 10) + QStringLiteral(" (rpm)"); }},
    {"Map working point: petrol time",
     [](const Momento& m) { return Breve(Asse("[Scala Tinj map us]", m.b1[49]) / 1000) + QStringLiteral(" (ms)"); }},
    {"Lambda output 1", [](const Momento& m) { return Millesimi(Mv255(m.b1[38]), " (V)"); }},
    {"Lambda output 2", [](const Momento& m) { return Millesimi(Mv255(m.b1[39]), " (V)"); }},
    {"Ignition key on", [](const Momento& m) { return Bit(m.b1[37] & 0x01); }},
    {"Gas selected", [](const Momento& m) { return Bit(m.b2[0] == 3); }},
    {"Running on gas", [](const Momento& m) { return Bit(m.b2[1] == 3); }},
    {"Lambda emulation on", [](const Momento& m) { return Bit(m.b2[2] & 0x10); }},
};

TEST(FreezeFrameEndToEnd, EachRowShowsWhatItsTitleNamesFromTheUnitsLiveValuesAtTheError) {
    struct Caso {
        const char* nome;
        QStringList opzioni;
        bool emulazione;   // both probes fitted and the emulation switched on, on the lambda page
        int passiOffset;   // injector 1's offset bar moved to this on the injector page (64 us a step)
        int errore, stato;
        int carburante;    // the fuel in use when the error comes
    };
    const Caso casi[] = {
        {"on gas at 2500 rpm under load, emulation off",
         {QStringLiteral("fuel=gas"), QStringLiteral("reducer=60"), QStringLiteral("rpm=2500"), QStringLiteral("load=30")},
         false, 0, 5, 1, 3},
        {"on gas at idle, emulating both probes",
         {QStringLiteral("fuel=gas"), QStringLiteral("reducer=60"), QStringLiteral("rpm=850")}, true, 0, 9, 2, 3},
        // The correction then comes out below zero.
        {"on gas at idle, injector 1 set 3.2 ms shorter",
         {QStringLiteral("fuel=gas"), QStringLiteral("reducer=60"), QStringLiteral("rpm=850")}, false, -50, 20, 1, 3},
        {"key on, engine stopped", {QStringLiteral("rpm=0")}, false, 0, 12, 1, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        LiveUnit unit(live::Clock::Virtual);
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, c.opzioni));
        unit.start();
        ASSERT_TRUE(unit.waitConnected());
        auto finito = [] { return ModMain::RichiestaPendente == RicNessuna; };
        if (c.emulazione) {
            FrmConfLambda* lambda = unit.mdi->frmConfLambda;
            unit.mdi->SelezioneScheda(PaginaLambda);
            ASSERT_TRUE(unit.waitFor(finito, 10));
            lambda->CmbSonda2->setCurrentIndex(1);
            ASSERT_TRUE(unit.waitFor(finito, 10));
            lambda->CmbAbilEmula->setCurrentIndex(1);
            ASSERT_TRUE(unit.waitFor(finito, 10));
        }
        if (c.passiOffset != 0) {
            unit.mdi->SelezioneScheda(PaginaIniettori);
            ASSERT_TRUE(unit.waitFor(finito, 10));
            unit.mdi->frmInjSet->HScrTime[0]->setValue(c.passiOffset);
            ASSERT_TRUE(unit.waitFor(finito, 10));
        }
        // The car runs on a while, past the emulation's delay.
        unit.waitFor([] { return false; }, 5);

        unit.control("error=" + QByteArray::number(c.errore) + ":" + QByteArray::number(c.stato));
        const auto report = unit.unitReport();   // the same moment: nothing runs in between
        Momento m{readings::Values(report.at("b1")), readings::Values(report.at("b2")),
                  readings::Values(report.at("b3")), readings::Values(report.at("b11")), c.errore, c.emulazione};
        ASSERT_EQ(m.b2[1], c.carburante);
        ASSERT_EQ(m.b2[2] & 0x10, c.emulazione ? 0x10 : 0);
        ASSERT_EQ(m.b11[70], c.emulazione ? 1 : 0);
        ASSERT_EQ(m.b3[24], c.passiOffset * 64);
        if (c.passiOffset < 0) { ASSERT_LT(m.b1[31], 0) << "the correction of injector 1"; }

        // The error reaches the program; then the page reads the frame.
        ASSERT_TRUE(unit.waitFor([&] { return ModBlck::Blocchi[BloccoErrori].Val[size_t(c.errore)] != 0; }, 5));
        FrmError* pagina = unit.mdi->frmError;
        unit.mdi->SelezioneScheda(PaginaErrori);
        pagina->CmdPageErrFrz_Click();
        ASSERT_TRUE(pagina->GrdFrz->isVisible());
        const QString etichetta = QStringLiteral("Err %1").arg(c.errore, 2, 10, QLatin1Char('0'));
        ASSERT_TRUE(unit.waitFor([&] { return pagina->GrdFrz->TextMatrix(20, 1) == etichetta; }, 15));

        std::vector<QString> visti;
        for (int r = 1; r <= 28; ++r) {
            const QString titolo = pagina->GrdFrz->TextMatrix(r, 0);
            const auto riga = std::find_if(std::begin(Righe), std::end(Righe),
                                           [&](const Riga& x) { return titolo == QString::fromUtf8(x.titolo); });
            ASSERT_NE(riga, std::end(Righe)) << "row " << r << ": " << titolo.toStdString();
            EXPECT_EQ(pagina->GrdFrz->TextMatrix(r, 1).toStdString(), riga->atteso(m).toStdString()) << riga->titolo;
            visti.push_back(titolo);
        }
        EXPECT_EQ(std::set<QString>(visti.begin(), visti.end()).size(), std::size(Righe)) << "every quantity once";
    }
}

}  // namespace
