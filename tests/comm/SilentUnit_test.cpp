// Every transaction against a unit that does not give the answer its frame needs: the link reports
// the unit's silence (status 0 and no frame), an empty frame, or a reply frame cut short. The
// transaction fails, the program's image of the unit keeps the unit's values, and the link mode is
// given back exactly where the transaction's own rule says.
#include "ConfigFileFixture.h"

#include "comm/BlockWriters.h"
#include "pages/lambda/ModEmula.h"
#include "startup/ModMain.h"

#include <QFile>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace cfgtest;
using ConfigFile::Esito;

namespace {

// Runs a table of transactions against a unit that leaves one chosen command without a proper
// answer, in three ways for each. The fixture first loads the program's image from the simulated
// unit; the test then takes a snapshot, lets the row make its edit, arms the fault and runs the
// transaction. Afterwards it compares the image with the snapshot and reads the recorded requests
// to see which link mode was left set. Because the snapshot comes before the edit, a failed write
// has to take the edit back out of the image as well.
enum class Silence { StatusZero, EmptyFrame, CutShort };

// Restored is the strictest rule, as nothing at all may follow the mode command. LeftInTransfer
// looks at the last mode command alone, whatever else was sent after it.
enum class ModeAfter {
    Restored,         // the saved mode is the last command
    LeftInTransfer,   // the transfer mode stays set
    Untouched,        // the transaction sends no mode command
};

// The callbacks of Transaction take the fixture by reference, and the fixture is defined further
// down.
class SilentUnit;

struct Transaction {
    const char* name;
    // Picks the step that fails when a transaction has several: two rows can make the same call
    // and differ here alone.
    uint8_t silentCommand;   // the unit command whose answer does not come
    ModeAfter mode;
    // Runs after the snapshot and before the recording is cleared, so its edits count as changes
    // to the image while its requests, if it makes some, are not counted.
    std::function<void(SilentUnit&)> prepare;   // the edit or the prepared data; may be empty
    std::function<bool(SilentUnit&)> run;       // true when the transaction reports success
};

const std::vector<Transaction>& Transactions();

// The parameter is an index into Transactions() and the way the unit falls silent.
class SilentUnit : public ConfigFileTest, public ::testing::WithParamInterface<std::tuple<size_t, Silence>> {
protected:
    // A failed ASSERT in here keeps the test body from running, so no transaction is tried on an
    // image that was only partly loaded.
    void SetUp() override {
        ConfigFileTest::SetUp();
        // The program holds what the unit holds, as after a connection.
        for (int b = 0; b < int(ModBlck::Blocchi.size()); ++b) ASSERT_EQ(ModBlck::LeggiBlocco(b), EsitoOk);
        ASSERT_EQ(ModBlck::LeggiMappa(ModBlck::MappaCorrezione, ModBlck::ParametriMappa), EsitoOk);
        ASSERT_EQ(ModBlck::LeggiMappaObd(ModBlck::MappaObd), EsitoOk);
        // The undo copies start equal to the working maps, so the one cell a map row edits is the
        // whole difference its write finds.
        ModBlck::MappaCorrezioneUndo = ModBlck::MappaCorrezione;
        ModBlck::MappaObdUndo = ModBlck::MappaObd;
        ModBlck::ParametriMappaUndo = ModBlck::ParametriMappa;
        ModBlck::CostanteGiri = ModBlck::CalcolaCostanteGiri(4, 4);
        link->clearRecording();
    }

    // Two of the ways are faults the simulated link offers by unit command; the empty frame needs
    // a hook that builds the reply itself.
    void silence(uint8_t command, Silence how) {
        switch (how) {
            case Silence::StatusZero: link->failUnitCommand(command, fake::Fault::StatusZero); break;
            case Silence::CutShort: link->failUnitCommand(command, fake::Fault::ShortFrame); break;
            case Silence::EmptyFrame:
                // A reply that says the unit answered but carries no frame at all.
                link->linkHook = [this, command, used = false](const fake::Request& r) mutable -> std::optional<fake::LinkReply> {
                    // The unit command is byte 3 of the frame, so the length is checked before
                    // that byte is read: a payload of three bytes is passed over.
                    if (used || r.command != LineaTrama || r.payload.size() < 4 || uint8_t(r.payload[3]) != command)
                        return std::nullopt;
                    // The flag lives inside the hook, which is why the lambda is mutable. It lets
                    // the first match alone go unanswered; a repeat of the command no longer gets
                    // the empty frame.
                    used = true;
                    return fake::LinkReply{LineaTrama, 1, {}};
                };
                break;
        }
    }

    bool sent(uint8_t command) const {
        for (const ByteString& f : link->unitFrames())
            if (f.size() > 3 && uint8_t(f[3]) == command) return true;
        return false;
    }

public:
    // Changes one element in a local copy and encodes that, so the image stays as the unit has it:
    // encoded(BloccoProduzione, 0, 9) gives that block's data with element 0 set to 9.
    ByteString encoded(int block, int element, int32_t value) const {
        Blocco b = ModBlck::Blocchi[block];
        b.Val[element] = value;
        ByteString data;
        ModBlck::CodificaMessaggio(data, b);
        return data;
    }
    QString file() const { return path(QStringLiteral("unit.var")); }
    QString saved() const { return path(QStringLiteral("saved.var")); }
    void writeUnitFile() const { writeConfig(file(), unitSections()); }
    void writeDefaultFile(const QString& p) const { writeConfig(p, unitSections()); }
};

// Built on the first call, which comes while the tests are being registered, before a fixture
// exists. Rows therefore hold callbacks that receive the fixture later, and must not touch the
// link or the image while the table is built.
const std::vector<Transaction>& Transactions() {
    using M = ModeAfter;
    static const std::vector<Transaction> all = {
        {"block3_edit_list", EcuScriviBlocco3, M::Restored,
         [](SilentUnit&) { ModBlck::ModificheBlocco3 = {Modifica{6, 1, 0}}; },
         [](SilentUnit&) {
             return BlockWriters::ScriviListaModifiche(BloccoConfigurazione, EcuScriviBlocco3, ModBlck::ModificheBlocco3);
         }},
        {"block2_edit_list", EcuScriviBlocco2, M::Restored,
         [](SilentUnit&) { ModBlck::ModificheBlocco2 = {Modifica{1, 2, 0x04}}; },
         [](SilentUnit&) { return BlockWriters::ScriviListaModifiche(BloccoStato, EcuScriviBlocco2, ModBlck::ModificheBlocco2); }},
        {"emulation_writer", EcuScriviBlocco11, M::Restored,
         [](SilentUnit&) { ModBlck::ModificheBlocco11 = {Modifica{5, 0, 0}}; },
         [](SilentUnit&) { return ModEmula::ScriviModificheEmulazione(); }},
        {"block5_write", EcuScriviBlocco5, M::Restored, nullptr,
         [](SilentUnit& t) {
             return BlockWriters::ScriviBlocco5(ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco5, t.encoded(BloccoProduzione, 0, 9)),
                                                nullptr);
         }},
        {"block5_store", EcuMemorizza, M::Restored, nullptr,
         [](SilentUnit& t) {
             // The same call as in block5_write; with the store command silent, the failure lands
             // on the storing step instead.
             return BlockWriters::ScriviBlocco5(ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco5, t.encoded(BloccoProduzione, 0, 9)),
                                                nullptr);
         }},
        {"map_write", EcuScriviMappa, M::Restored, [](SilentUnit&) { ModBlck::MappaCorrezione[3][7] ^= 0x55; },
         [](SilentUnit&) {
             // The row's XOR with 0x55 changes the cell whatever the unit holds, 0x00 to 0x55 or
             // 0x55 to 0x00, so there is a difference to send and, after the failure, to take
             // back.
             return ModBlck::ScriviMappa(ModBlck::MappaCorrezione, ModBlck::MappaCorrezioneUndo, ModBlck::ParametriMappa,
                                         ModBlck::ParametriMappaUndo);
         }},
        {"second_map_write", EcuScriviMappaObd, M::Restored, [](SilentUnit&) { ModBlck::MappaObd[22][23] ^= 0x55; },
         [](SilentUnit&) { return ModBlck::ScriviMappaObd(ModBlck::MappaObd, ModBlck::MappaObdUndo); }},
        {"map_read", EcuLeggiMappa, M::LeftInTransfer, nullptr,
         [](SilentUnit&) {
             // Reads straight into the working map, so the snapshot also shows that a missing or
             // short answer is not partly decoded into it. The three ways of silence must give
             // this same result code.
             const int32_t r = ModBlck::LeggiMappa(ModBlck::MappaCorrezione, ModBlck::ParametriMappa);
             EXPECT_EQ(r, EsitoDatiCorti);
             return r == EsitoOk;
         }},
        {"block_read", EcuLeggiBlocco3, M::Untouched, nullptr,
         [](SilentUnit&) {
             const int32_t r = BlockWriters::LeggiEDecodifica(BloccoConfigurazione);
             EXPECT_EQ(r, EsitoDatiCorti);
             return r == EsitoOk;
         }},
        {"changeover", EcuScriviBlocco2, M::Restored, nullptr, [](SilentUnit&) { return ModBlck::EseguiCommutazione(); }},
        {"block3_sequence", EcuScriviBlocco3, M::Restored,
         [](SilentUnit&) {
             ModBlck::SequenzaTipo = 1;
             ModBlck::SequenzaIndice = 0;   // injector 0, off in the unit: made ready on petrol
             ModBlck::SequenzaModo = 3;
         },
         [](SilentUnit&) { return ModBlck::EseguiSequenzaBlocco3(); }},
        {"delay_table", EcuScriviBlocco6, M::Untouched,
         [](SilentUnit& t) {
             ModBlck::TramaBlocco6 = ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco6, t.encoded(BloccoRitardoCommutazione, 0, 9));
         },
         [](SilentUnit&) { return ModBlck::ScriviBlocco6(); }},
        {"compensation_tables", EcuScriviBlocco8, M::Untouched,
         [](SilentUnit& t) {
             // Frames for the three tables are made ready, since all of them are selected, though
             // block 8's write is the one left unanswered.
             ModBlck::SelezioneCompensazione = CompTutte;
             ModBlck::TramaBlocco8 = ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco8, t.encoded(BloccoCompensazioneGas, 0, 9));
             ModBlck::TramaBlocco7 = ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco7, t.encoded(BloccoCompensazioneRiduttore, 0, 9));
             ModBlck::TramaBlocco9 = ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco9, t.encoded(BloccoCompensazionePressione, 0, 9));
         },
         [](SilentUnit&) { return ModBlck::ScriviCompensazioni(); }},
        {"error_clearing", EcuCancellaErrori, M::LeftInTransfer, nullptr, [](SilentUnit&) { return ModBlck::CancellaErrori(); }},
        {"file_write_block3", EcuScriviBlocco3, M::LeftInTransfer,
         [](SilentUnit& t) { t.writeUnitFile(); },
         [](SilentUnit& t) { return ConfigFile::CaricaFileInCentralina(t.file(), RicCaricaFile) == Esito::Riuscito; }},
        {"file_write_store", EcuMemorizza, M::LeftInTransfer,
         [](SilentUnit& t) { t.writeUnitFile(); },
         [](SilentUnit& t) { return ConfigFile::CaricaFileInCentralina(t.file(), RicRipristinaMappe) == Esito::Riuscito; }},
        {"file_save", EcuLeggiMappaObd, M::LeftInTransfer, nullptr,
         [](SilentUnit& t) {
             const bool ok = ConfigFile::SalvaCentralinaSuFile(t.saved()) == Esito::Riuscito;
             // A save that fails must not leave a file behind that could pass for a complete one.
             EXPECT_FALSE(QFile::exists(t.saved()));
             return ok;
         }},
        {"fuel_change", EcuScriviBlocco3, M::Restored,
         [](SilentUnit& t) { t.writeDefaultFile(ModMain::PathXarCng); },
         [](SilentUnit&) { return ConfigFile::CambiaAlimentazione(RicAlimentazioneCng) == Esito::Riuscito; }},
    };
    return all;
}

}  // namespace

namespace {

TEST_P(SilentUnit, FailsKeepsTheUnitsValuesAndGivesTheModeBackByItsRule) {
    const Transaction& t = Transactions()[std::get<0>(GetParam())];
    const Image unitValues = Image::take();
    // Rows with nothing to prepare hold nullptr here, and calling an empty std::function throws.
    if (t.prepare) t.prepare(*this);
    link->clearRecording();
    // Armed last, so that no request made by the preparation can use up the fault.
    silence(t.silentCommand, std::get<1>(GetParam()));

    EXPECT_FALSE(t.run(*this)) << "a transaction the unit did not answer reports success";

    // Without this, a transaction that gave up before the silent step would pass the other checks
    // without having met the fault.
    ASSERT_TRUE(sent(t.silentCommand)) << "the transaction never reached the step under test";
    EXPECT_TRUE(Image::take() == unitValues) << "the image of the unit changed after a failure";
    std::vector<std::string> modes;
    for (const fake::Request& r : link->requests())
        if (r.command == LineaImpostaModo) modes.push_back(r.text());
    switch (t.mode) {
        case ModeAfter::Restored:
            EXPECT_EQ(link->trace().back(), fake::modeText(5));
            break;
        case ModeAfter::LeftInTransfer:
            // Fatal because back() on an empty vector is undefined.
            ASSERT_FALSE(modes.empty());
            EXPECT_EQ(modes.back(), fake::modeText(2));
            break;
        case ModeAfter::Untouched: EXPECT_TRUE(modes.empty()); break;
    }
}

// Builds names such as map_write_cut_short. The suffixes are indexed by the enumerator's value, so
// their order must follow that of Silence, and row names must stay unique and free of characters
// other than letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<size_t, Silence>>& info) {
    static const char* const how[] = {"status_zero", "empty_frame", "cut_short"};
    return std::string(Transactions()[std::get<0>(info.param)].name) + "_" + how[int(std::get<1>(info.param))];
}

// Pairs each row with the three ways of silence, so the 18 rows give 54 tests and a row added to
// the table brings three more by itself.
INSTANTIATE_TEST_SUITE_P(EveryTransaction, SilentUnit,
                         ::testing::Combine(::testing::Range<size_t>(0, Transactions().size()),
                                            ::testing::Values(Silence::StatusZero, Silence::EmptyFrame, Silence::CutShort)),
                         CaseName);

}  // namespace
