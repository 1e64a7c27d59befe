// Shared set-up of the main-window tests (see MainWindowFixture.h).
#include "MainWindowFixture.h"
#include "support/TestWindow.h"
#include "comm/ConfigFile.h"
#include "comm/PortPanel.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "pages/service/FrmFirmware.h"
#include "startup/ModMain.h"
#include <QDir>
#include <QFile>
#include <QTimer>

namespace mwtest {

// Prepares the state the main-window tests start from and gives them shared helpers. SetUp lays
// out the language choice and default files under the test's root, gives image and fake unit the
// same identification, then creates the window and empties the recordings. Connetti spends one
// tick on connecting and empties them again, so the box counters see just what a test causes
// afterwards.
ByteString Identificazione(uint8_t major, uint8_t minor, uint8_t day, uint8_t month) {
    ByteString id;
    id.push_back(static_cast<char>(major));
    id.push_back(static_cast<char>(minor));
    id.push_back(static_cast<char>(day));
    id.push_back(static_cast<char>(month));
    // Date bytes carry decimal digits in hex: the defaults give 0x12 0x01 0x20 0x09, that is
    // 12/01/2009.
    id.push_back(static_cast<char>(0x20));
    id.push_back(static_cast<char>(0x09));
    const std::string nome = "GAS ECU TEST";
    id += nome;
    // Four arguments, two year bytes and twelve letters make 18 bytes; 20 spaces fill up the rest.
    id.resize(38, ' ');
    return id;
}

void MainWindowTest::SetUp() {
    LinkTest::SetUp();
    ASSERT_TRUE(fake::RadiceDiProva(root));

    // The installed dictionary, English chosen.
    {
        // The block closes the file, flushing it before the dictionary is loaded.
        QFile con(Radice(QStringLiteral("lng/Dm3.con")));
        ASSERT_TRUE(con.open(QIODevice::WriteOnly));
        con.write("0\r\n");
    }
    Lingue.SetPathDizionario(installedFile(QStringLiteral("lng/Dm3.diz")));
    Lingue.SetPathAttualeLingua(Radice(QStringLiteral("lng/Dm3.con")));
    ASSERT_TRUE(Lingue.LoadDizionario());

    // A unit of the image's version, with 3 coils and 6 cylinders.
    ModMain::IdFirmwareImmagine = Identificazione();
    link->setBlockData(BloccoFirmware, Identificazione());
    ByteString b3 = link->blockData(BloccoConfigurazione);
    b3[0] = 3;
    b3[1] = 6;
    link->setBlockData(BloccoConfigurazione, b3);
    for (size_t k = 0; k < 552; ++k) {
        // Values wrap at 256 (k = 37 gives 259, stored as 3). The two maps differ at every index,
        // so swapping them shows.
        link->mapCorrection[k] = static_cast<uint8_t>(k * 7);
        link->mapObd[k] = static_cast<uint8_t>(k * 3 + 1);
    }

    // The default configuration files, saved from the fake unit.
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(ModMain::PathXarGpl), ConfigFile::Esito::Riuscito);
    // The copy fails if the target already exists.
    ASSERT_TRUE(QFile::copy(ModMain::PathXarGpl, ModMain::PathXarCng));
    ModPipe::RispostaModo = 0;
    link->mode = 0;

    mdi = fake::FinestraDiProva();
    mdi->OsservatoreChiamate = [this](const QString& c) { calls.push_back(c); };
    link->clearRecording();
    prompts->shown.clear();
}

void MainWindowTest::TearDown() {
    // The window goes before the base fixture tears down the link.
    mdi.reset();
    LinkTest::TearDown();
}

void MainWindowTest::Connetti() {
    Tick();
    // A failed ASSERT leaves only this function; the calling test carries on.
    ASSERT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    link->clearRecording();
    prompts->shown.clear();
    calls.clear();
}

std::string MainWindowTest::Lettura(int block) {
    return fake::frameText(ModGlobFunct::ConvertiHexInStringa(std::string(ModBlck::Blocchi[block].Richiesta)));
}

// Only the first line is compared, so any detail after it still counts; BoxConTesto needs the
// whole text to match.
int MainWindowTest::BoxFallimento() const {
    int n = 0;
    for (const prompt::Box& b : prompts->shown)
        if (b.text.section(QLatin1Char('\n'), 0, 0) == Lingue.Voce(9) && b.buttons == prompt::Buttons::Ok &&
            b.icon == prompt::Icon::None &&
            b.title == prompt::applicationTitle())
            ++n;
    return n;
}

int MainWindowTest::BoxConTesto(int text) const {
    int n = 0;
    for (const prompt::Box& b : prompts->shown)
        if (b.text == Lingue.Voce(text)) ++n;
    return n;
}

void MainWindowTest::ScriviPortCom(const QByteArray& content) {
    QFile f(ModMain::PathPortCom);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

}  // namespace mwtest
