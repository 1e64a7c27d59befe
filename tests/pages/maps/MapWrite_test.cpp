// From the map page's edit to the unit: the write the page posts carries exactly the changed chunks
// and band bytes, and an undo puts the unit's map back.
#include "pages/maps/FrmMatrix.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"
#include "ui/FlexGrid.h"
#include <gtest/gtest.h>

namespace {

class MapWrite : public fake::LinkTest {
protected:
    void SetUp() override {
        fake::LinkTest::SetUp();
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        ModMain::RichiestaPendente = RicNessuna;
        for (size_t k = 0; k < 552; ++k) link->mapCorrection[k] = static_cast<uint8_t>(k % 5);
        const uint8_t params[16] = {8, 21, 10, 15, 20, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
        std::copy(std::begin(params), std::end(params), link->mapParameters.begin());
    }
    // What the main window does with the posted request.
    void Esegui(FrmMatrix& m) {
        ASSERT_EQ(ModMain::RichiestaPendente, RicScriviMappa);
        link->clearRecording();
        ASSERT_TRUE(ModBlck::ScriviMappa(ModBlck::MappaCorrezione, ModBlck::MappaCorrezioneUndo,
                                         ModBlck::ParametriMappa, ModBlck::ParametriMappaUndo));
        m.CaricaMatriceInGriglia(m.GrdInj, ModBlck::MappaCorrezione);
        m.AbilitaTasti();
        ModMain::RichiestaPendente = RicNessuna;
    }
    int ScrittureMappa() const {
        int n = 0;
        for (const auto& f : link->unitFrames())
            if (f.size() > 3 && static_cast<uint8_t>(f[3]) == EcuScriviMappa) ++n;
        return n;
    }
};

TEST_F(MapWrite, BandStepReachesTheUnitAndUndoTakesItBack) {
    FrmMatrix m;
    ASSERT_EQ(ModBlck::LeggiMappa(ModBlck::MappaCorrezione, ModBlck::ParametriMappa), EsitoOk);
    const auto prima = link->mapCorrection;
    m.CambiaTipoGriglia(PaginaMappaFasce);
    m.Selezione = SelFascia4;   // rows 21..23: the last map rows of every column
    m.CmdUp_Click();
    Esegui(m);
    EXPECT_EQ(ScrittureMappa(), 5);   // every column changed, so every chunk
    // Map row 22 of column 0 sits at wire byte 22; it was 22 % 5 = 2 and is now 3.
    EXPECT_EQ(link->mapCorrection[22], 3);
    EXPECT_EQ(m.GrdInj->TextMatrix(23, 1), "3");

    m.CmdUndo_Click();
    Esegui(m);
    EXPECT_EQ(link->mapCorrection, prima);
    m.CmdUndo_Click();   // a second undo redoes
    Esegui(m);
    EXPECT_EQ(link->mapCorrection[22], 3);

    // A refused boundary move still posts, but nothing differs from the refreshed copy.
    ModBlck::ParametriMappa[4] = 21;
    m.Selezione = SelY3;
    m.CmdUp_Click();
    Esegui(m);
    EXPECT_EQ(ScrittureMappa(), 0);
    EXPECT_EQ(ModBlck::ParametriMappa[4], 21);
}

}  // namespace
