// The injector page and the petrol-contribution page as windows: load, texts, refresh from the block
// table and the map parameters, and what each choice posts (or refuses).
#include "pages/injectors/FrmInjSet.h"
#include "pages/injectors/FrmParam.h"
#include "pages/injectors/InjectorLogic.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "platform/UserPrompt.h"
#include "platform/VirtualTime.h"
#include "startup/ModMain.h"
#include "ui/Geometry.h"
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

const std::vector<std::pair<QString, int>> kSezioni = {
    {QStringLiteral("[Frm_InjSet]"), 13},
    {QStringLiteral("[Frm_ConfigAbil]"), 15},
    {QStringLiteral("[Frm_Config]"), 15},
    {QStringLiteral("[Frm_Param]"), 12},
    {QStringLiteral("[FrmSchermate]"), 11},
};

// Builds the text that stands k lines below a marker. The same function writes the dictionary, so
// a label that reads "[Frm_InjSet]+5" proves both the section and the line it was taken from, and
// a caption taken one line off shows up as +4 or +6.
QString DiSezione(const QString& marker, int k) { return marker + QStringLiteral("+%1").arg(k); }

// Compares two edit lists element by element and in order, so the same edits in another order
// count as different. The size test comes first: it catches a missing or extra edit and keeps b[k]
// inside b.
bool Uguali(const ListaModifiche& a, const ListaModifiche& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (a[k].Valore != b[k].Valore || a[k].Indice != b[k].Indice || a[k].Maschera != b[k].Maschera) return false;
    return true;
}

QStringList Voci(const QComboBox* c) {
    QStringList v;
    for (int k = 0; k < c->count(); ++k) v << c->itemText(k);
    return v;
}

// The pages are driven without a link. A choice is judged by what it leaves in the shared state:
// the request in ModMain::RichiestaPendente, the edit lists or map bytes in ModBlck, and the boxes
// and notices recorded here. That state is global and outlives a test, so SetUp puts back whatever
// an earlier test may have changed.
class InjectorPages : public ::testing::Test {
protected:
    // The dictionary, the scale lines, the injector types and the blocks have to be in place
    // before a test constructs a page, because the page fills its lists and captions while it is
    // being built.
    void SetUp() override {
        ScriviDizionario(true);
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        ModMain::StatoComunicazione = StatoConnesso;
        ModMain::RichiestaPendente = RicNessuna;
        ModMain::PannelloServizioVisibile = 0;
        // Keys and their pieces alternate, a key being followed by one line of pieces split at
        // '|'. The hysteresis key stands here twice on purpose: LoadBuildsTheRowsListsAndCaches
        // expects the list 150, 250, 350 of the second one.
        ModMain::RigheConfigScale = {
            "[Piedistallo Tempo Inj minimo us]", "1500|2000|2500",
            "[Isteresi rpm decelerazione]", "100|200",
            "[Isteresi rpm decelerazione]", "150|250|350",
            "[Tipo sensore temperatura]", "NTC A|NTC B",
            "[RPMperMaxPower]", "2500|3000|3050|3500|4000",
            "[RPMperMinPower]", "600|800|1000",
            "[TInjperMaxMinPower]", "2000|2560|3000",
        };
        // The middle type has a code but no name. It still takes a place in the list, so Beta is
        // item 2, and the tests use it to show that an empty name is neither selected by a refresh
        // nor posted by a click.
        ModBlck::TipiIniettore = {TipoIniettore{QStringLiteral("Alpha"), 11, 1, 2, 3, 0, 1492},
                                  TipoIniettore{QString(), 12},
                                  TipoIniettore{QStringLiteral("Beta"), 13, 4, 5, 6, 0, 1992}};
        ModBlck::Blocchi.assign(12, Blocco{});
        // The sizes have to cover the highest element a test touches, such as B1(37), B2(2) and
        // B3(45), because the accessors below index without a bounds check.
        const int sizes[12] = {6, 50, 7, 48, 10, 10, 10, 10, 10, 10, 10, 71};
        for (int i = 0; i < 12; ++i) ModBlck::Blocchi[i].Val.assign(sizes[i], 0);
        // Element 1 of the configuration block is the cylinder count. With 4, a refresh enables
        // rows 0 to 3 and disables rows 4 to 7.
        B3(1) = 4;
        // The channels are stored backwards: the state of row i is element 16 - i, so row 0 is at
        // 16 and row 7 at 9. The offsets run the same way from 24 down to 17.
        for (int i = 0; i < 8; ++i) B3(16 - i) = 3;
        ModBlck::ModificheBlocco3 = ModBlck::ListaVuota();
        ModBlck::ModificheBlocco2 = ModBlck::ListaVuota();
        ModBlck::ParametriMappa.fill(0);
        ModBlck::SequenzaTipo = 0;
        ModBlck::SequenzaModo = -1;
        ModMain::RunningRequest = ModMain::ChangeAfterRead = RicNessuna;
        boxes_ = std::make_shared<std::vector<prompt::Box>>();
        // The recorder is captured as a shared pointer, so the list lives as long as the presenter
        // does. The answer is read through this at the moment a box appears, which lets a test
        // change risposta_ between two clicks.
        prompt::setPresenter([b = boxes_, this](const prompt::Box& box) {
            b->push_back(box);
            return risposta_;
        });
        avvisi_ = std::make_shared<std::vector<prompt::Box>>();
        prompt::setNotifier([a = avvisi_](const prompt::Box& box) { a->push_back(box); });
    }
    // The presenter holds a pointer to this fixture, so it has to be removed before the fixture is
    // destroyed; a box raised later would otherwise read risposta_ from a dead object.
    void TearDown() override {
        prompt::setPresenter({});
        prompt::setNotifier({});
    }

    // Writes and loads a dictionary of one language: the numbered texts first, then the sections.
    // With false, an "x" is appended to each marker, so the section lines are still in the file
    // but no page finds the marker they belong to. Calling it again during a test replaces the
    // loaded texts.
    void ScriviDizionario(bool conMarcatori) {
        QByteArray testi = "###\r\n#English&1&\r\n";
        // The numbered texts are the ones expected as "text 13" or "text 89", so the range has to
        // include the highest number that a test asks for.
        for (int n = 0; n <= 95; ++n) testi += QStringLiteral("text %1").arg(n).toUtf8() + "\r\n";
        for (const auto& [marker, quante] : kSezioni) {
            testi += (conMarcatori ? marker : marker + QStringLiteral("x")).toUtf8() + "\r\n";
            for (int k = 1; k <= quante; ++k) testi += DiSezione(marker, k).toUtf8() + "\r\n";
        }
        Scrivi("Dm3.diz", testi);
        Scrivi("Dm3.con", "0\r\n");
        Lingue.SetPathDizionario(dir_.filePath("Dm3.diz"));
        Lingue.SetPathAttualeLingua(dir_.filePath("Dm3.con"));
        ASSERT_TRUE(Lingue.LoadDizionario());
    }
    // The ASSERT macros return from the function they stand in, which is why this helper and
    // ScriviDizionario return void. A failure ends the helper and marks the test as failed, but
    // the caller carries on.
    void Scrivi(const char* nome, const QByteArray& dati) {
        QFile f(dir_.filePath(QString::fromLatin1(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
    }
    // These return references into the global blocks, so a test can write through them. Resizing a
    // block's Val can leave an older reference dangling; call the accessor afresh instead of
    // keeping its result.
    static int32_t& B1(int e) { return ModBlck::Blocchi[BloccoMisure].Val[e]; }
    static int32_t& B2(int e) { return ModBlck::Blocchi[BloccoStato].Val[e]; }
    static int32_t& B3(int e) { return ModBlck::Blocchi[BloccoConfigurazione].Val[e]; }
    // Picks an item as the installer would, then runs the list's handler.
    template <typename Handler>
    static void Scegli(QComboBox* c, int voce, Handler h) {
        // setCurrentIndex does not emit activated, the signal that a pick by the user raises, so
        // the handler has to be called by hand. The index is set first because the handler works
        // from the list's current item.
        c->setCurrentIndex(voce);
        h();
    }

    QTemporaryDir dir_;
    std::shared_ptr<std::vector<prompt::Box>> boxes_;
    std::shared_ptr<std::vector<prompt::Box>> avvisi_;   // notices: they hold nothing up
    prompt::Answer risposta_ = prompt::Answer::Ok;
};

// What every control of the injector page shows, to compare before and after a choice.
std::vector<int> Mostrato(const FrmInjSet& p) {
    // Flattens the page into numbers in a fixed order: the five installation lists, then mode and
    // bar position row by row, then the two groups of check boxes. Two snapshots are equal when
    // none of these controls has moved.
    std::vector<int> v;
    for (const QComboBox* c : {p.CmbTipoInj, p.CmbMinOn, p.CmbSwtchIsteresi, p.CmbServizi, p.CmbTipoSensTemp})
        v.push_back(c->currentIndex());
    for (int i = 0; i < 8; ++i) v.push_back(p.CmbSelect[i]->currentIndex()), v.push_back(p.HScrTime[i]->value());
    for (const QCheckBox* c : p.Check2) v.push_back(c->isChecked());
    for (const QCheckBox* c : p.Check3) v.push_back(c->isChecked());
    return v;
}

// ---------------- Injector page

TEST_F(InjectorPages, LoadBuildsTheRowsListsAndCaches) {
    FrmInjSet p;
    const uint32_t colori[8] = {0x00FFFF, 0x00FF00, 0x0000FF, 0xFF0000, 0xFF80FF, 0xFFFFFF, 0x0080FF, 0xFF0080};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p.LblInj[i]->text(), QStringLiteral("INJ %1").arg(i + 1));
        EXPECT_EQ(geom::number(p.LblInj[i]->palette().color(QPalette::Window)), colori[i]) << i;
        // Loading alone leaves the mode list of injector 1 disabled and the others enabled. The
        // cylinder count takes effect with the first AggiornaSelezioni, which also enables row 0.
        EXPECT_EQ(p.CmbSelect[i]->isEnabled(), i > 0) << i;
        EXPECT_EQ(p.ModoVisualizzato[i], -1);
        EXPECT_EQ(p.OffsetVisualizzato[i], -1);
        // Item 0 is the +5 text (mode 3), item 1 the +7 text (mode 4), item 2 the +6 text (off).
        EXPECT_EQ(Voci(p.CmbSelect[i]), (QStringList{"[Frm_InjSet]+5", "[Frm_InjSet]+7", "[Frm_InjSet]+6"}));
        EXPECT_TRUE(p.LblStatoInj[i]->isHidden());
    }
    EXPECT_EQ(Voci(p.CmbTipoInj), (QStringList{"Alpha", "", "Beta"}));
    // The list shows the piece less 8, which is the number that gets stored: 1500 becomes 1492 and
    // 2000 becomes 1992. A stored 1992 can then be matched to its item directly.
    EXPECT_EQ(Voci(p.CmbMinOn), (QStringList{"1492", "1992", "2492"}));   // what each stores
    EXPECT_EQ(Voci(p.CmbSwtchIsteresi), (QStringList{"150", "250", "350"}));   // the later occurrence wins
    EXPECT_EQ(Voci(p.CmbTipoSensTemp), (QStringList{"NTC A", "NTC B"}));
    EXPECT_EQ(Voci(p.CmbServizi), (QStringList{"text 19", "text 18"}));
    EXPECT_TRUE(p.FrmPilotaggioInj->isHidden());
    EXPECT_TRUE(p.Frame1->isHidden());
    EXPECT_TRUE(boxes_->empty());
}

TEST_F(InjectorPages, TheMinimumTimeListNeedsTwoPiecesAfterItsKey) {
    // The first case gives 8 - 8 = 0, 10 - 8 = 2 and 12 - 8 = 4. A line with a single piece, a key
    // with no line after it and a missing key each leave the list empty.
    const std::pair<QStringList, QStringList> cases[] = {
        {{"[Piedistallo Tempo Inj minimo us]", "8|10|12"}, {"0", "2", "4"}},
        {{"[Piedistallo Tempo Inj minimo us]", "8"}, {}},
        {{"[Piedistallo Tempo Inj minimo us]"}, {}},
        {{"other"}, {}},
    };
    for (const auto& [righe, attese] : cases) {
        ModMain::RigheConfigScale = righe;
        FrmInjSet p;
        EXPECT_EQ(Voci(p.CmbMinOn), attese) << righe.join('/').toStdString();
    }
}

// The sensor key is the last line, so there is no line of pieces to read after it. That costs one
// box, while the hysteresis and services lists are filled as usual. The minimum-time key is absent
// here altogether, and that raises no box.
TEST_F(InjectorPages, AKeyOnTheLastScaleLineCostsOneBoxAndTheOtherListsStillFill) {
    ModMain::RigheConfigScale = {"[Isteresi rpm decelerazione]", "100|200", "[Tipo sensore temperatura]"};
    FrmInjSet p;
    ASSERT_EQ(boxes_->size(), 1u);
    EXPECT_TRUE(boxes_->at(0).text.contains(QStringLiteral("Config error")));
    EXPECT_TRUE(boxes_->at(0).text.contains(QStringLiteral("RiempiCmbSwtch_Err")));
    EXPECT_EQ(Voci(p.CmbSwtchIsteresi), (QStringList{"100", "200"}));
    EXPECT_EQ(p.CmbServizi->count(), 2);
}

TEST_F(InjectorPages, TextsComeFromTheirMarkersAndAreEmptyWithoutThem) {
    {
        FrmInjSet p;
        EXPECT_EQ(p.LblInjNum->text(), "[Frm_InjSet]+1");
        EXPECT_EQ(p.LblTime->text(), "[Frm_InjSet]+2");
        EXPECT_EQ(p.LblEnricht->text(), "[Frm_InjSet]+3");
        EXPECT_EQ(p.LblInjSet->text(), "[Frm_InjSet]+4");
        EXPECT_EQ(p.FrmTipoInj->title(), "[Frm_InjSet]+9");
        EXPECT_EQ(p.LblTimePet->text(), "[Frm_InjSet]+13");
        EXPECT_EQ(p.LblServizi->text(), "[Frm_ConfigAbil]+7");
        EXPECT_EQ(p.LblTipoSensTemp->text(), "[Frm_ConfigAbil]+15");
        EXPECT_EQ(p.LblHysteresis->text(), "[Frm_Config]+15");
    }
    // The dictionary is swapped after the first page has gone out of scope, and a new page is then
    // built from it. The missing markers give empty captions, but the mode lists keep their three
    // items, so the item positions still match the modes.
    ScriviDizionario(false);
    FrmInjSet p;
    EXPECT_TRUE(p.LblInjNum->text().isEmpty());
    EXPECT_TRUE(p.FrmTipoInj->title().isEmpty());
    EXPECT_EQ(Voci(p.CmbSelect[3]), (QStringList{"", "", ""}));
}

// Stored offsets become bar positions by dividing by 64 and rounding halves to the even number: 96
// / 64 = 1.5 gives 2, and 160 / 64 = 2.5 gives 2 as well. The test also covers the mode lists, the
// rows enabled by the cylinder count, and that a refresh posts nothing.
TEST_F(InjectorPages, RefreshSetsChannelsFromBlockThree) {
    FrmInjSet p;
    B3(24 - 0) = 64;     // bar 1
    B3(24 - 1) = 96;     // 1.5 rounds to 2
    B3(24 - 2) = 160;    // 2.5 rounds to 2
    B3(24 - 3) = 3840;   // beyond the bar: it stays
    B3(16 - 1) = 4;
    B3(16 - 2) = 0;
    B3(16 - 3) = 1;
    p.HScrTime[3]->setValue(7);   // moved by hand: that posts its own edit
    // Moving the bar by hand has just filled the request slot. It is emptied here so that the
    // check after the refresh can blame nothing but the refresh itself.
    ModMain::RichiestaPendente = RicNessuna;
    p.AggiornaSelezioni(false);
    EXPECT_EQ(p.HScrTime[0]->value(), 1);
    EXPECT_EQ(p.HScrTime[1]->value(), 2);
    EXPECT_EQ(p.HScrTime[2]->value(), 2);
    EXPECT_EQ(p.HScrTime[3]->value(), 7);
    // The cache takes the unit's position, 3840 / 64 = 60, although the bar cannot show it and
    // stays at 7.
    EXPECT_EQ(p.OffsetVisualizzato[3], 60);
    EXPECT_EQ(p.CmbSelect[0]->currentIndex(), 0);
    EXPECT_EQ(p.CmbSelect[1]->currentIndex(), 1);
    EXPECT_EQ(p.CmbSelect[2]->currentIndex(), 2);
    // State 1 has no item of its own and is shown as item 0, the same one as state 3.
    EXPECT_EQ(p.CmbSelect[3]->currentIndex(), 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p.CmbSelect[i]->isEnabled(), i < 4) << i;
        EXPECT_EQ(p.HScrTime[i]->isEnabled(), i < 4) << i;
        EXPECT_EQ(p.CmdDefaultTime[i]->isEnabled(), i < 4) << i;
    }
    EXPECT_EQ(p.InAggiornamento, 0);
    // The refresh fired no edit of its own.
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);

    // A list that shows something else (a choice the unit never got) shows the unit's mode again at once.
    p.CmbSelect[1]->setCurrentIndex(2);
    p.AggiornaSelezioni(false);
    EXPECT_EQ(p.CmbSelect[1]->currentIndex(), 1);
    B3(16 - 1) = 3;
    p.AggiornaSelezioni(false);
    EXPECT_EQ(p.CmbSelect[1]->currentIndex(), 0);

    // With no cylinders the refresh disables each of the eight mode lists, row 0 included.
    B3(1) = 0;
    p.AggiornaSelezioni(false);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(p.CmbSelect[i]->isEnabled()) << i;
}

// Sets one element for each list and text box and checks what a full refresh selects. Element 33
// holds 0x08 | 0x02, so check boxes 1 and 3 are ticked, and bit 0x08 also puts the services list
// on item 1. B2(2) is 0x41, bits 0 and 6, which ticks those two boxes of the other group.
TEST_F(InjectorPages, FullRefreshSetsTheInstallationLists) {
    FrmInjSet p;
    B3(4) = 13;      // Beta
    B3(6) = 7;
    B3(7) = 8;
    B3(8) = 9;
    B3(36) = 1992;   // the item of the piece 2000
    B3(34) = 250;
    B3(33) = 0x08 | 0x02;
    B3(45) = 1;
    B2(2) = 0x41;
    p.AggiornaSelezioni(true);
    EXPECT_EQ(p.CmbTipoInj->currentIndex(), 2);
    EXPECT_EQ(p.TxtMinTimePPG->text(), "7");
    EXPECT_EQ(p.TxtPwmOff->text(), "8");
    EXPECT_EQ(p.TxtPwmOn->text(), "9");
    EXPECT_EQ(p.CmbMinOn->currentIndex(), 1);
    EXPECT_EQ(p.CmbSwtchIsteresi->currentIndex(), 1);
    // The hysteresis list is disabled while element 33 holds 0x0A and enabled again once it is 0,
    // as the second half of the test shows. Its selection follows element 34 even while it is
    // disabled.
    EXPECT_FALSE(p.CmbSwtchIsteresi->isEnabled());
    EXPECT_EQ(p.CmbServizi->currentIndex(), 1);
    EXPECT_EQ(p.CmbTipoSensTemp->currentIndex(), 1);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(p.Check2[k]->isChecked(), k == 1 || k == 3) << k;
    for (int k = 0; k < 7; ++k) EXPECT_EQ(p.Check3[k]->isChecked(), k == 0 || k == 6) << k;

    // An unknown type code and values that no item writes select nothing, not what was shown before.
    B3(4) = 99;
    B3(36) = 5000;
    B3(45) = 2;
    B3(33) = 0;
    p.AggiornaSelezioni(true);
    EXPECT_EQ(p.CmbTipoInj->currentIndex(), -1);
    EXPECT_EQ(p.CmbMinOn->currentIndex(), -1);
    EXPECT_EQ(p.CmbTipoSensTemp->currentIndex(), -1);
    EXPECT_TRUE(p.CmbSwtchIsteresi->isEnabled());
    EXPECT_EQ(p.CmbServizi->currentIndex(), 0);
    // The empty-named record with code 12 is never selected.
    B3(4) = 12;
    p.AggiornaSelezioni(true);
    EXPECT_EQ(p.CmbTipoInj->currentIndex(), -1);
}

TEST_F(InjectorPages, ARefreshSkipsWhatAShortBlockLacks) {
    FrmInjSet p;
    // Twenty elements leave the states at 9 to 16 readable but cut off the offsets at 20 to 24 and
    // the installation values from 33 on. The status block is emptied completely. The refresh has
    // to pass over what is missing and still put row 0 on item 0 for state 3.
    ModBlck::Blocchi[BloccoConfigurazione].Val.resize(20);
    ModBlck::Blocchi[BloccoStato].Val.clear();
    p.AggiornaSelezioni(true);
    p.AggiornaTempiInj();
    EXPECT_EQ(p.InAggiornamento, 0);
    EXPECT_EQ(p.CmbSelect[0]->currentIndex(), 0);
}

// For row i the gas time is element 7 - i and the petrol time element 15 - i. Rows 0 and 1 get the
// same times; row 1 is in state 0, so both of its labels have to read "0", while the state labels
// show the raw state number.
TEST_F(InjectorPages, LiveTimesShowZeroForAnInjectorThatIsOff) {
    FrmInjSet p;
    B3(16 - 0) = 3;
    B3(16 - 1) = 0;
    B3(16 - 2) = 1;
    B1(7 - 0) = 4567;
    B1(15 - 0) = 3210;
    B1(7 - 1) = 4567;
    B1(15 - 1) = 3210;
    B3(24 - 0) = -3200;
    // The flag is global, so it is set just around the refresh and put back to 0 before the
    // checks, where a failing expectation cannot leave it set for the tests that follow.
    ModPipe::RispostaStato = 1;   // the unit answers: the times are live
    p.AggiornaTempiInj();
    ModPipe::RispostaStato = 0;
    EXPECT_EQ(p.LblTimeGas[0]->text(), ModGlobFunct::FormattaDecimali(4567, 2));
    EXPECT_EQ(p.LblTimeBenz[0]->text(), ModGlobFunct::FormattaDecimali(3210, 2));
    EXPECT_EQ(p.LblTimeGas[1]->text(), "0");
    EXPECT_EQ(p.LblTimeBenz[1]->text(), "0");
    EXPECT_EQ(p.LblTimeCor[0]->text(), "-3.2");
    EXPECT_EQ(p.LblTimeCor[1]->text(), "0");
    EXPECT_EQ(p.LblStatoInj[1]->text(), "0");
    EXPECT_EQ(p.LblStatoInj[2]->text(), "1");
}

TEST_F(InjectorPages, EachSettingPostsOneEdit) {
    // An expected edit reads value, element, mask. Mask 0 replaces the whole element, as in {1992,
    // 36, 0}; with a mask, the value 1 or 0 sets or clears those bits, as in {1, 33, 0x08}. Bar 3
    // at -5 gives -5 * 64 = -320 for element 24 - 2 = 22.
    struct Case {
        const char* nome;
        std::function<void(FrmInjSet&)> scelta;
        bool blocco2;
        ListaModifiche attesa;
    };
    const std::vector<Case> cases = {
        {"min time 2000", [](FrmInjSet& p) { Scegli(p.CmbMinOn, 1, [&] { p.CmbMinOn_Click(); }); }, false, {{1992, 36, 0}}},
        {"hysteresis 350", [](FrmInjSet& p) { Scegli(p.CmbSwtchIsteresi, 2, [&] { p.CmbSwtchIsteresi_Click(); }); }, false, {{350, 34, 0}}},
        {"sensor 1", [](FrmInjSet& p) { Scegli(p.CmbTipoSensTemp, 1, [&] { p.CmbTipoSensTemp_Click(); }); }, false, {{1, 45, 0}}},
        {"services on", [](FrmInjSet& p) { Scegli(p.CmbServizi, 1, [&] { p.CmbServizi_Click(); }); }, false, {{1, 33, 0x08}}},
        {"services off", [](FrmInjSet& p) { Scegli(p.CmbServizi, 0, [&] { p.CmbServizi_Click(); }); }, false, {{0, 33, 0x08}}},
        {"bar 3 to -5", [](FrmInjSet& p) { p.HScrTime[2]->setValue(-5); }, false, {{-320, 22, 0}}},
        {"reset 3", [](FrmInjSet& p) { p.CmdDefaultTime[2]->click(); }, false, {{0, 22, 0}}},
        {"check2 7 on", [](FrmInjSet& p) { p.Check2[7]->setChecked(true); p.Check2_Click(7); }, false, {{1, 33, 0x80}}},
        {"check2 0 off", [](FrmInjSet& p) { p.Check2[0]->setChecked(false); p.Check2_Click(0); }, false, {{0, 33, 0x01}}},
        {"check3 6 on", [](FrmInjSet& p) { p.Check3[6]->setChecked(true); p.Check3_Click(6); }, true, {{1, 2, 0x40}}},
        {"check3 6 off", [](FrmInjSet& p) { p.Check3[6]->setChecked(false); p.Check3_Click(6); }, true, {{0, 2, 0x40}}},
    };
    // Each choice is made on three fresh pages: with the request slot empty, with the page's own
    // read waiting in it, and with somebody else's write waiting. The first two have to post the
    // same edit; the third has to change nothing.
    for (const Case& c : cases) {
        FrmInjSet p;
        p.AggiornaSelezioni(true);
        ModMain::RichiestaPendente = RicNessuna;
        ModBlck::ModificheBlocco3 = {Modifica{5, 5, 5}, Modifica{6, 6, 6}};   // an older list, replaced whole
        c.scelta(p);
        EXPECT_EQ(ModMain::RichiestaPendente, c.blocco2 ? RicScriviBlocco2 : RicScriviBlocco3) << c.nome;
        EXPECT_TRUE(Uguali(c.blocco2 ? ModBlck::ModificheBlocco2 : ModBlck::ModificheBlocco3, c.attesa)) << c.nome;
        EXPECT_TRUE(p.HScrTime[2]->isEnabled()) << c.nome;

        // The same choice while the page's own read of block 3 waits in the slot takes its place.
        ModMain::RichiestaPendente = RicLeggiBlocco3;
        // Both edit lists are emptied first, since they still hold the result of the first round,
        // and an equal list would otherwise prove nothing.
        ModBlck::ModificheBlocco3 = ModBlck::ModificheBlocco2 = ModBlck::ListaVuota();
        FrmInjSet q;
        q.AggiornaSelezioni(true);
        c.scelta(q);
        EXPECT_EQ(ModMain::RichiestaPendente, c.blocco2 ? RicScriviBlocco2 : RicScriviBlocco3) << c.nome;
        EXPECT_TRUE(Uguali(c.blocco2 ? ModBlck::ModificheBlocco2 : ModBlck::ModificheBlocco3, c.attesa)) << c.nome;

        // While another change waits to be written: nothing is prepared, the page shows the unit's values
        // again and the installer is told.
        const ListaModifiche prima3 = ModBlck::ModificheBlocco3, prima2 = ModBlck::ModificheBlocco2;
        ModMain::RichiestaPendente = RicScriviMappa;
        FrmInjSet r;
        r.AggiornaSelezioni(true);
        // Taken right after a refresh, this snapshot is what the unit holds. The refused choice
        // moves a control first, so the later comparison passes when the page has put that control
        // back.
        const std::vector<int> unita = Mostrato(r);
        avvisi_->clear();
        c.scelta(r);
        EXPECT_EQ(ModMain::RichiestaPendente, RicScriviMappa) << c.nome;
        EXPECT_TRUE(Uguali(ModBlck::ModificheBlocco3, prima3) && Uguali(ModBlck::ModificheBlocco2, prima2)) << c.nome;
        EXPECT_EQ(Mostrato(r), unita) << c.nome;
        EXPECT_EQ(avvisi_->size(), 1u) << c.nome;
        ModMain::RichiestaPendente = RicNessuna;
    }
}

// Covers the four ways out of a type choice: accepted, declined, an item without a name, and an
// item whose type no longer exists. In the last three nothing is posted, and after a refusal or an
// unknown name the list returns to code 11, which is item 0.
TEST_F(InjectorPages, TheInjectorTypeAsksAndWritesFiveElements) {
    FrmInjSet p;
    B3(4) = 11;
    p.AggiornaSelezioni(true);

    risposta_ = prompt::Answer::Yes;
    Scegli(p.CmbTipoInj, 2, [&] { p.CmbTipoInj_Click(); });
    ASSERT_EQ(boxes_->size(), 1u);
    EXPECT_EQ(boxes_->at(0).text, "text 13");
    EXPECT_EQ(boxes_->at(0).buttons, prompt::Buttons::YesNo);
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco3);
    // The code goes to element 4, the next three values to 6, 7 and 8, and the last one to 36. For
    // Beta that is 13, then 4, 5 and 6, then 1992. The five edits are posted as one list, in this
    // order.
    EXPECT_TRUE(Uguali(ModBlck::ModificheBlocco3, {{13, 4, 0}, {4, 6, 0}, {5, 7, 0}, {6, 8, 0}, {1992, 36, 0}}));

    // No: nothing posted, the list goes back to the unit's type.
    ModMain::RichiestaPendente = RicNessuna;
    risposta_ = prompt::Answer::No;
    Scegli(p.CmbTipoInj, 2, [&] { p.CmbTipoInj_Click(); });
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(p.CmbTipoInj->currentIndex(), 0);

    // An empty name: no question, nothing posted.
    boxes_->clear();
    Scegli(p.CmbTipoInj, 1, [&] { p.CmbTipoInj_Click(); });
    EXPECT_TRUE(boxes_->empty());
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);

    // A name no type carries any more (the types were read again since the list was filled): nothing to
    // write, and the list back on the unit's type.
    ModBlck::TipiIniettore[2].Nome = QStringLiteral("Gamma");
    risposta_ = prompt::Answer::Yes;
    Scegli(p.CmbTipoInj, 2, [&] { p.CmbTipoInj_Click(); });
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(p.CmbTipoInj->currentIndex(), 0);
}

// Checks how the page carries out what DecidiComando decides. An accepted choice fills the
// sequence fields and requests it; a refusal is told in a box, when the case has a text number, or
// in a notice; picking mode 4 while in mode 4 is silent. The fuel value is 0 on petrol, 3 on gas
// and 1 or 2 during a change.
TEST_F(InjectorPages, ModeCommandsPostTheSequenceOrRefuse) {
    struct Case {
        const char* nome;
        int iniettore, voce;
        int32_t stato, carburante;
        bool posta;
        int16_t modo;
        int testo;            // refusal text, 0 for none
        const char* avviso;   // the refusal's notice, none when empty
    };
    const Case cases[] = {
        {"mode 4 on petrol", 2, 1, 3, 0, false, 0, 22, ""},
        {"mode 4 on gas", 2, 1, 3, 3, true, 4, 0, ""},
        {"mode 4 again", 2, 1, 4, 3, false, 0, 0, ""},
        {"injector 1 off", 0, 2, 3, 3, false, 0, 89, ""},
        {"injector 3 off", 2, 2, 3, 0, true, 0, 0, ""},
        {"mode 3 again", 5, 0, 3, 0, true, 3, 0, ""},
        {"mode 3 from gas on petrol", 5, 0, 4, 0, false, 0, 0, "INJ 6 was not set to [Frm_InjSet]+5"},
        {"off on gas before service", 3, 2, 1, 3, false, 0, 0, "INJ 4 was not switched off: it is still coming into service (state 1)"},
        {"off while changing over", 3, 2, 3, 2, false, 0, 0, "INJ 4 was not changed: the control unit is changing over"},
    };
    for (const Case& c : cases) {
        // Eight cylinders, so that the rows used by the cases, up to index 5, are enabled.
        B3(1) = 8;
        B3(16 - c.iniettore) = c.stato;
        B2(1) = c.carburante;
        // The key matters to the outcome: with it off, a fuel value of 1 or 2 counts as the petrol
        // branch, and the changing-over refusal would not be given.
        B1(37) = 1;   // the ignition key on
        FrmInjSet p;
        p.AggiornaSelezioni(true);
        boxes_->clear();
        avvisi_->clear();
        ModMain::RichiestaPendente = RicNessuna;
        ModBlck::SequenzaTipo = 0;
        Scegli(p.CmbSelect[c.iniettore], c.voce, [&] { p.CmbSelect_Click(c.iniettore); });
        EXPECT_EQ(ModMain::RichiestaPendente, c.posta ? RicSequenzaBlocco3 : RicNessuna) << c.nome;
        if (c.posta) {
            EXPECT_EQ(ModBlck::SequenzaTipo, 1) << c.nome;
            EXPECT_EQ(ModBlck::SequenzaIndice, c.iniettore) << c.nome;
            EXPECT_EQ(ModBlck::SequenzaModo, c.modo) << c.nome;
        } else {
            EXPECT_EQ(ModBlck::SequenzaTipo, 0) << c.nome;
        }
        if (c.testo) {
            ASSERT_EQ(boxes_->size(), 1u) << c.nome;
            // Text 22 is the refusal of mode 4 away from gas, and text 89 the refusal to switch
            // off injector 1.
            EXPECT_EQ(boxes_->at(0).text, QStringLiteral("text %1").arg(c.testo)) << c.nome;
            // A title the installer can read: the page's own (its tab's caption), else the program's.
            EXPECT_EQ(boxes_->at(0).title, c.testo == 22 ? QStringLiteral("[FrmSchermate]+10") : prompt::applicationTitle())
                << c.nome;
        } else {
            EXPECT_TRUE(boxes_->empty()) << c.nome;
        }
        if (*c.avviso) {
            ASSERT_EQ(avvisi_->size(), 1u) << c.nome;
            EXPECT_TRUE(avvisi_->at(0).text.startsWith(QLatin1String(c.avviso))) << avvisi_->at(0).text.toStdString();
        } else {
            EXPECT_TRUE(avvisi_->empty()) << c.nome;
        }
        // A choice not posted leaves the list on the unit's mode at once.
        if (!c.posta) {
            // The pick has already moved the list, so the handler has to move it back. A refused
            // "off" from state 1, for instance, returns to item 0.
            EXPECT_EQ(p.CmbSelect[c.iniettore]->currentIndex(), injectors::VoceDelModo(c.stato)) << c.nome;
        }
        EXPECT_EQ(p.InAggiornamento, 0) << c.nome;
    }
}

TEST_F(InjectorPages, TheChordOpensAndClosesTheServicePanel) {
    FrmInjSet p;
    // The modifiers are added up as bits, so 2 | 4 lacks Shift and must do nothing. The full chord
    // is a toggle: the first release opens the panel, the next one closes it.
    const int tutti = 1 | 2 | 4;   // Shift, Ctrl, Alt
    p.Form_KeyUp('J', 2 | 4);   // not the whole chord
    EXPECT_TRUE(p.Frame1->isHidden());
    p.Form_KeyUp('J', tutti);
    EXPECT_EQ(ModMain::PannelloServizioVisibile, 1);
    EXPECT_FALSE(p.Frame1->isHidden());
    EXPECT_FALSE(p.FrmPilotaggioInj->isHidden());
    EXPECT_FALSE(p.LblStatoInj[7]->isHidden());
    p.Form_KeyUp('J', tutti);
    EXPECT_EQ(ModMain::PannelloServizioVisibile, 0);
    EXPECT_TRUE(p.Frame1->isHidden());
    EXPECT_TRUE(p.LblStatoInj[7]->isHidden());
    // Pressed and released over a control that has the focus, the chord still reaches the page, once.
    const auto modificatori = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    QKeyEvent pressione(QEvent::KeyPress, Qt::Key_J, modificatori);
    // The events go to a mode list instead of the page, as they would while that list has the
    // focus. The press comes first because a release counts once per press; the second release
    // must not toggle the panel shut again.
    QCoreApplication::sendEvent(p.CmbSelect[2], &pressione);
    QKeyEvent rilascio(QEvent::KeyRelease, Qt::Key_J, modificatori);
    QCoreApplication::sendEvent(p.CmbSelect[2], &rilascio);
    EXPECT_EQ(ModMain::PannelloServizioVisibile, 1);
    QCoreApplication::sendEvent(p.CmbSelect[2], &rilascio);   // no second release without a press
    EXPECT_EQ(ModMain::PannelloServizioVisibile, 1);
    p.Form_KeyUp('K', tutti);   // any other key with the three modifiers closes
    EXPECT_EQ(ModMain::PannelloServizioVisibile, 0);
    EXPECT_TRUE(p.FrmPilotaggioInj->isHidden());
}

// The service panel's check boxes carry the unit's own short names, each whole in its box.
TEST_F(InjectorPages, TheServicePanelsCheckBoxesShowTheirCaptionsWhole) {
    FrmInjSet p;
    const QList<QCheckBox*> caselle = p.Frame1->findChildren<QCheckBox*>();
    // Eight boxes come from Check2 and seven from Check3. The fixed count keeps the width check
    // below from passing on an empty or partial search.
    ASSERT_EQ(caselle.size(), 15);
    for (const QCheckBox* c : caselle) EXPECT_LE(c->sizeHint().width(), c->width()) << c->text().toStdString();
}

TEST_F(InjectorPages, BlockThreeIsReReadAtMostEveryTwoSecondsAndNeverUnconnected) {
    ASSERT_TRUE(platform::virtualtime::enable());   // the time moves only as the test says
    FrmInjSet p;
    const double t0 = platform::virtualtime::now();
    const struct {
        double dopoUsec;
        bool rilegge;
    } richieste[] = {{0, true}, {1'900'000, false}, {2'000'001, true}, {3'000'000, false}};
    for (const auto& r : richieste) {
        platform::virtualtime::advanceTo(t0 + r.dopoUsec);
        // The slot is emptied before each attempt, so a missing request is due to the elapsed time
        // and not to an earlier request still waiting.
        ModMain::RichiestaPendente = RicNessuna;
        p.RichiediAggiornamentoBlocco3();
        EXPECT_EQ(ModMain::RichiestaPendente, r.rilegge ? RicLeggiBlocco3 : RicNessuna) << r.dopoUsec;
    }
    ModMain::RichiestaPendente = RicNessuna;
    // Sets the next permitted time to zero, so the clock no longer holds the read back and the
    // lost connection is the one remaining reason for refusing it.
    p.ProssimaRichiestaBlocco3_usec = 0;
    ModMain::StatoComunicazione = StatoScollegato;
    p.RichiediAggiornamentoBlocco3();
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
}

TEST_F(InjectorPages, LayoutPlacesTheTableAndGroups) {
    FrmInjSet p;
    p.resize(geom::px(12450), geom::px(9000));
    // A widget that is not shown gets its resize event when it is first shown, so the layout is
    // run by hand after the new size is set.
    p.Form_Resize();
    auto x = [](QWidget* w) { return geom::twips(w->x()); };
    auto y = [](QWidget* w) { return geom::twips(w->y()); };
    // Positions are rounded to whole pixels, and at 96 dpi a pixel is 15 twips, so the tolerance
    // allows about two pixels. The rows from 800 to 5350 are 650 twips apart.
    const int tol = 30;
    EXPECT_NEAR(x(p.LblInj[0]), 300, tol);
    EXPECT_NEAR(y(p.LblInj[0]), 800, tol);
    EXPECT_NEAR(y(p.LblInj[7]), 5350, tol);
    EXPECT_NEAR(x(p.LblTimeGas[0]), 1910, tol);
    EXPECT_NEAR(x(p.LblTimeCor[0]), 5130, tol);
    EXPECT_NEAR(x(p.HScrTime[0]), 6280, tol);
    EXPECT_NEAR(x(p.CmdDefaultTime[0]), 9310, tol);
    EXPECT_NEAR(x(p.CmbSelect[0]), 9960, tol);
    EXPECT_NEAR(geom::widthTw(p.LblEnricht), 4680, tol);
    EXPECT_NEAR(y(p.FrmTipoInj), 6000, tol);
    EXPECT_NEAR(y(p.FrmCmbMinOn), 7500, tol);
    EXPECT_NEAR(x(p.FrmAbilita), 6375, tol);
    EXPECT_NEAR(geom::heightTw(p.FrmAbilita), 2850, tol);
    // The groups under the table end where the table ends, inside the page.
    EXPECT_NEAR(geom::twips(p.FrmAbilita->geometry().right() + 1), geom::twips(p.CmbSelect[0]->geometry().right() + 1), tol);
    EXPECT_NEAR(geom::twips(p.FrmCmbMinOn->geometry().right() + 1), geom::twips(p.FrmAbilita->x()) - 300, tol);
    EXPECT_NEAR(x(p.CmbServizi), 3188, tol);
    EXPECT_NEAR(y(p.CmbServizi), 1264, tol);
    // The wrapped captions have room for two lines, centred on their lists.
    EXPECT_EQ(p.LblServizi->geometry().center().y(), p.CmbServizi->geometry().center().y());
    EXPECT_GE(p.LblTipoSensTemp->height(), 2 * p.CmbTipoSensTemp->height() - 1);
    // Fonts: the rows follow the header's size, at most 18 points.
    EXPECT_LE(p.LblInjNum->font().pointSizeF(), 18.0);
    EXPECT_EQ(p.LblInj[3]->font().pointSizeF(), p.LblInjNum->font().pointSizeF());
}

// ---------------- Petrol-contribution page

TEST_F(InjectorPages, ParameterListsFillFromTheScaleFile) {
    FrmParam p;
    // One scale key can feed two lists: the start and the end of the rpm window share the same
    // pieces, and so do the two time lists. Times are given in microseconds and shown in
    // milliseconds, so 2560 becomes 2.56.
    EXPECT_EQ(Voci(p.cmbGiriDa), (QStringList{"2500", "3000", "3050", "3500", "4000"}));
    EXPECT_EQ(Voci(p.cmbGiriA), Voci(p.cmbGiriDa));
    EXPECT_EQ(Voci(p.cmbGiriMinimo), (QStringList{"600", "800", "1000"}));
    EXPECT_EQ(Voci(p.cmbTempoInjBen), (QStringList{"2", "2.56", "3"}));
    EXPECT_EQ(Voci(p.cmbValoreContr), Voci(p.cmbTempoInjBen));
    EXPECT_FALSE(p.optionHigh[2]->isEnabled());
    EXPECT_FALSE(p.cmbValoreContr->isEnabled());
    EXPECT_EQ(p.FrmAltiRPM->title(), "[Frm_Param]+1");
    EXPECT_EQ(p.optionLow[0]->text(), "[Frm_Param]+3");
    EXPECT_EQ(p.optionLow[2]->text(), "[Frm_Param]+12");
    EXPECT_EQ(p.lblGiriA->text(), "[Frm_Param]+11");
}

TEST_F(InjectorPages, ParameterKeyOnTheLastLineWarnsOncePerListItNames) {
    ModMain::RigheConfigScale = {"[RPMperMinPower]", "600|800", "[RPMperMaxPower]"};
    FrmParam p;
    // The key on the last line feeds both the start and the end list, and each of them reports it,
    // hence two boxes. The time key is missing altogether and raises none.
    EXPECT_EQ(boxes_->size(), 2u);
    EXPECT_EQ(Voci(p.cmbGiriMinimo), (QStringList{"600", "800"}));
    ScriviDizionario(false);
    p.CaricaLingua();
    EXPECT_TRUE(p.FrmAltiRPM->title().isEmpty());
    EXPECT_TRUE(p.lblGiriMinimo->text().isEmpty());
}

// Byte 10 holds two choices: the low four bits select the high-rpm option and the high four bits
// the low-rpm one, so 0x21 is high 1 and low 2. A value without an option, such as 15 or 3, ticks
// none. The related fields are hidden when their half is 0 and shown otherwise.
TEST_F(InjectorPages, ParameterRefreshFollowsTheStrategies) {
    struct Case {
        uint8_t byte10;
        int alta, bassa;
        bool finestra, minimo;
    };
    const Case cases[] = {
        {0x21, 1, 2, true, true},
        {0x00, 0, 0, false, false},
        {0x0F, -1, 0, true, false},
        {0x32, 2, -1, true, true},
    };
    for (const Case& c : cases) {
        FrmParam p;
        ModBlck::ParametriMappa[10] = c.byte10;
        p.AggiornaSelezioni();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(p.optionHigh[k]->isChecked(), k == c.alta) << int(c.byte10) << " high " << k;
            EXPECT_EQ(p.optionLow[k]->isChecked(), k == c.bassa) << int(c.byte10) << " low " << k;
        }
        for (QWidget* w : {static_cast<QWidget*>(p.lblGiriDa), static_cast<QWidget*>(p.cmbGiriA),
                           static_cast<QWidget*>(p.cmbTempoInjBen), static_cast<QWidget*>(p.lblGiriDaA)})
            EXPECT_EQ(!w->isHidden(), c.finestra) << int(c.byte10);
        EXPECT_EQ(!p.cmbGiriMinimo->isHidden(), c.minimo) << int(c.byte10);
        EXPECT_FALSE(p.cmbValoreContr->isHidden());
        EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    }
}

// Each byte is compared with what an item would store. Idle speed counts in steps of 50, so 16 is
// 800; the window counts in hundreds, so 30 is 3000, and 3050, which truncates to 30 too, loses as
// the later item. Times are divided by 256: 2560 gives 10, and 2000 gives 7.8, cut to 7.
TEST_F(InjectorPages, ParameterRefreshMatchesEachListToItsByte) {
    FrmParam p;
    auto& b = ModBlck::ParametriMappa;
    b[11] = 16;
    b[12] = 30;
    b[13] = 40;
    b[14] = 10;
    b[15] = 7;
    p.AggiornaSelezioni();
    EXPECT_EQ(p.cmbGiriMinimo->currentText(), "800");
    EXPECT_EQ(p.cmbGiriDa->currentText(), "3000");
    EXPECT_EQ(p.cmbGiriA->currentText(), "4000");
    EXPECT_EQ(p.cmbTempoInjBen->currentText(), "2.56");
    EXPECT_EQ(p.cmbValoreContr->currentIndex(), 0);   // 2 ms truncates to 7
    // No item stores 31, so the list has to become empty instead of keeping the 3000 it showed
    // before.
    b[12] = 31;
    p.AggiornaSelezioni();
    EXPECT_EQ(p.cmbGiriDa->currentIndex(), -1);
}

TEST_F(InjectorPages, ParameterChoicesWriteTheirByteAndPostTheMap) {
    struct Case {
        const char* nome;
        std::function<void(FrmParam&)> scelta;
        int byte;
        int valore;   // -1: nothing written or posted
    };
    auto clickOpzione = [](QRadioButton* o) { o->click(); };
    // With the window at 2500 to 4000, a start of 4000 is not below the end and falls back to
    // 3500, byte 35. An end of 2500 is not above the start and moves up to 3000, byte 30. The two
    // option cases change one half of 0x20 and keep the other, giving 0x21 and 0x00.
    const std::vector<Case> cases = {
        {"high petrol", [&](FrmParam& p) { clickOpzione(p.optionHigh[1]); }, 10, 0x21},
        {"low gas", [&](FrmParam& p) { clickOpzione(p.optionLow[0]); }, 10, 0x00},
        {"idle 1000", [](FrmParam& p) { Scegli(p.cmbGiriMinimo, 2, [&] { p.cmbGiriMinimo_Click(); }); }, 11, 20},
        {"start 3050", [](FrmParam& p) { Scegli(p.cmbGiriDa, 2, [&] { p.cmbGiriDa_Click(); }); }, 12, 30},
        {"start at end", [](FrmParam& p) { Scegli(p.cmbGiriDa, 4, [&] { p.cmbGiriDa_Click(); }); }, 12, 35},
        {"end 4000", [](FrmParam& p) { Scegli(p.cmbGiriA, 4, [&] { p.cmbGiriA_Click(); }); }, 13, 40},
        {"end below start", [](FrmParam& p) { Scegli(p.cmbGiriA, 0, [&] { p.cmbGiriA_Click(); }); }, 13, 30},
        {"time 2.56", [](FrmParam& p) { Scegli(p.cmbTempoInjBen, 1, [&] { p.cmbTempoInjBen_Click(); }); }, 14, 10},
    };
    for (const Case& c : cases) {
        ModBlck::ParametriMappa.fill(0);
        ModBlck::ParametriMappa[10] = 0x20;
        ModBlck::ParametriMappa[12] = 25;   // start 2500
        ModBlck::ParametriMappa[13] = 40;   // end 4000
        FrmParam p;
        p.AggiornaSelezioni();
        ModMain::RichiestaPendente = RicNessuna;
        c.scelta(p);
        EXPECT_EQ(ModBlck::ParametriMappa[c.byte], c.valore) << c.nome;
        EXPECT_EQ(ModMain::RichiestaPendente, RicScriviMappa) << c.nome;

        // While another change waits nothing changes, and the page shows the unit's values again.
        ModBlck::ParametriMappa.fill(0);
        ModBlck::ParametriMappa[10] = 0x20;
        ModBlck::ParametriMappa[12] = 25;
        ModBlck::ParametriMappa[13] = 40;
        // The map bytes are edited in place before the write is requested, so a refused choice has
        // to be stopped before it touches them. The whole array is compared, not just the byte of
        // the case.
        const auto prima = ModBlck::ParametriMappa;
        FrmParam q;
        q.AggiornaSelezioni();
        const std::vector<int> unita = {q.cmbGiriMinimo->currentIndex(), q.cmbGiriDa->currentIndex(),
                                        q.cmbGiriA->currentIndex(), q.cmbTempoInjBen->currentIndex(),
                                        q.optionHigh[2]->isChecked(), q.optionLow[0]->isChecked()};
        ModMain::RichiestaPendente = RicScriviBlocco3;
        avvisi_->clear();
        c.scelta(q);
        EXPECT_EQ(ModBlck::ParametriMappa, prima) << c.nome;
        EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco3) << c.nome;
        EXPECT_EQ((std::vector<int>{q.cmbGiriMinimo->currentIndex(), q.cmbGiriDa->currentIndex(),
                                    q.cmbGiriA->currentIndex(), q.cmbTempoInjBen->currentIndex(),
                                    q.optionHigh[2]->isChecked(), q.optionLow[0]->isChecked()}),
                  unita)
            << c.nome;
        EXPECT_EQ(avvisi_->size(), 1u) << c.nome;
        ModMain::RichiestaPendente = RicNessuna;
    }
}

// The window starts out the wrong way round, from 4000 to 2500, so neither end has an item that
// would restore the order. Both picks have to leave the bytes alone, put the list back and name
// the limit that stood in the way.
TEST_F(InjectorPages, AWindowThatCannotKeepItsOrderShowsTheUnitsValueAndSaysWhy) {
    FrmParam p;
    ModBlck::ParametriMappa[12] = 40;   // start on the last item
    ModBlck::ParametriMappa[13] = 25;   // end on the first
    p.AggiornaSelezioni();
    Scegli(p.cmbGiriA, 1, [&] { p.cmbGiriA_Click(); });   // no item above the start
    EXPECT_EQ(p.cmbGiriA->currentText(), "2500");
    Scegli(p.cmbGiriDa, 2, [&] { p.cmbGiriDa_Click(); });   // no item below the end
    EXPECT_EQ(p.cmbGiriDa->currentText(), "4000");
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(ModBlck::ParametriMappa[12], 40);
    EXPECT_EQ(ModBlck::ParametriMappa[13], 25);
    ASSERT_EQ(avvisi_->size(), 2u);
    EXPECT_TRUE(avvisi_->at(0).text.endsWith(QLatin1String("above its start, 4000 rpm."))) << avvisi_->at(0).text.toStdString();
    EXPECT_TRUE(avvisi_->at(1).text.endsWith(QLatin1String("below its end, 2500 rpm."))) << avvisi_->at(1).text.toStdString();
}

TEST_F(InjectorPages, ParameterLayoutSplitsTheLeftHalf) {
    FrmParam p;
    p.resize(geom::px(12000), geom::px(6450));
    p.Form_Resize();
    EXPECT_NEAR(geom::widthTw(p.FrmAltiRPM), 5775, 30);
    EXPECT_NEAR(geom::heightTw(p.FrmAltiRPM), 4000, 30);
    EXPECT_NEAR(geom::twips(p.FrmBassiRPM->y()), 4300, 30);
    // A child's geometry is relative to its parent, so its bottom edge is compared with the height
    // of the group and not with a position on the page.
    EXPECT_LT(p.cmbValoreContr->geometry().bottom(), p.FrmAltiRPM->height());
    EXPECT_LT(p.cmbGiriMinimo->geometry().bottom(), p.FrmBassiRPM->height());
}

}  // namespace
