// Series after series of three taps of Shift and plus (or minus) on a cell of a compensation table, through a
// real X server (see the main of these tests), against a unit that answers every request 60 ms late: the taps
// come while a write and its read-back wait for the unit, and the key's loop runs inside those waits and they
// inside it. Every tap is a step of Shift the unit holds, and no box ever says otherwise. The unit runs inside
// the communication program, whose clock times its answers, so a busy machine cannot make it look silent;
// what it holds is what it answers the read-back after each write.
#include "comm/FrmSchermate.h"
#include "link/ModBlck.h"
#include "pages/maps/FrmCompensa.h"
#include "support/DeliveredKeys.h"
#include "support/ProgramInFront.h"
#include "support/XServer.h"
#include "ui/FlexGrid.h"
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using xserver::TastiConsegnati;
using xserver::xdotoolDone;

constexpr int PassoGrande = 10;   // a step with Shift, in percent
constexpr int Massimo = 100;      // the percentages go from -100 to 100
constexpr int SerieOgniProva = 6;

// A compensation table: its grid on the page, its block and the unit command that writes it.
struct Tavola {
    const char* nome;
    FlexGrid* FrmCompensa::*griglia;
    int blocco;
    uint8_t scrittura;
};
const Tavola TempGas{"gas temperature", &FrmCompensa::GrdTemp, BloccoCompensazioneGas, EcuScriviBlocco8};
const Tavola TempRiduttore{"reducer temperature", &FrmCompensa::GrdTempRid, BloccoCompensazioneRiduttore,
                           EcuScriviBlocco7};

struct Prova {
    const Tavola* tavola;
    int intervalloMs;   // between one tap and the next
};
void PrintTo(const Prova& p, std::ostream* os) { *os << p.tavola->nome << ", taps " << p.intervalloMs << " ms apart"; }
std::string NomeProva(const ::testing::TestParamInfo<Prova>& info) {
    return std::string(info.param.tavola == &TempGas ? "GasTemperature" : "ReducerTemperature") + "_" +
           std::to_string(info.param.intervalloMs) + "msApart";
}

class SerieSuUnitaLenta : public xserver::ProgramInFront, public ::testing::WithParamInterface<Prova> {
protected:
    bool UnitaNelProcessoCom() const override { return true; }
    QStringList OpzioniUnita() const override { return {QStringLiteral("delayms=60")}; }

    // The percentage of the table's third column, as the unit answered its last read-back.
    static int NellUnita(const Tavola& t) { return ModBlck::Blocchi[t.blocco].Val.at(5); }
};

TEST_P(SerieSuUnitaLenta, EveryTapIsAStepTheUnitHoldsAndNoBoxSaysOtherwise) {
    const Tavola& t = *GetParam().tavola;
    ASSERT_NO_FATAL_FAILURE(Pagina(PaginaCompensazioni));
    FlexGrid* g = unit.mdi->frmCompensa->*t.griglia;
    ASSERT_NO_FATAL_FAILURE(Cella(g, 1, 3));
    ASSERT_TRUE(Calma(0.3));
    const QString pausa = QString::number(GetParam().intervalloMs / 1000.0);
    for (int serie = 1; serie <= SerieOgniProva; ++serie) {
        SCOPED_TRACE(std::string(t.nome) + ", series " + std::to_string(serie));
        const int prima = NellUnita(t);
        // Up and down in turn, within the table's range.
        const int verso = prima + 3 * PassoGrande > Massimo ? -1 : prima - 3 * PassoGrande < -Massimo ? 1
                          : serie % 2 ? 1 : -1;
        const char* tasto = verso > 0 ? "KP_Add" : "KP_Subtract";
        const size_t inizio = Ricevute().size(), avvisi = Avvisi();
        const TastiConsegnati tasti(150);
        QStringList tocchi;
        for (int i = 0; i < 3; ++i) {
            if (i > 0) tocchi << "sleep" << pausa;
            tocchi << "keydown" << "Shift_L" << "key" << tasto << "keyup" << "Shift_L";
        }
        ASSERT_TRUE(xdotoolDone(tocchi));
        ASSERT_TRUE(DopoIlRilascio(tasti, t.scrittura, inizio, 1)) << AvvisiDa(avvisi);
        ASSERT_EQ(tasti.Tocchi(), 3);
        EXPECT_EQ(Avvisi(), avvisi) << AvvisiDa(avvisi);
        // A busy machine may hand the program a tap's release a period or more after its press: the key
        // was down that long, and stepped again, as a held key does.
        const int passi = (NellUnita(t) - prima) * verso;
        EXPECT_GE(passi, 3 * PassoGrande) << "a tap made no step of Shift the unit holds";
        EXPECT_LE(passi, tasti.PassiAlPiu() * PassoGrande) << "more steps than taps and the time they were held";
        EXPECT_EQ(g->TextMatrix(1, 3), QString::number(NellUnita(t))) << "the cell shows what the unit holds";
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(TapsOfShift, SerieSuUnitaLenta,
                         ::testing::Values(Prova{&TempGas, 400}, Prova{&TempGas, 200}, Prova{&TempGas, 60},
                                           Prova{&TempRiduttore, 400}, Prova{&TempRiduttore, 200},
                                           Prova{&TempRiduttore, 60}),
                         NomeProva);

}  // namespace
