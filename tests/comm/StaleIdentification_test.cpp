// A search that ends without reading a unit leaves the table's firmware identification as it was: here a
// file's, opened offline, from a unit whose firmware is newer than the program's image. The program must not
// close over it as if a unit on the cable had said it, whether the installer stopped the search or the
// communication program died and the one started in its place died before it could answer. Through PrjCom and
// a unit served by ecusim, on the virtual clock.
#include "comm/FrmRicercaPorta.h"
#include "comm/PortPanel.h"
#include "pages/service/FrmFirmware.h"
#include "support/LiveUnit.h"
#include "ui/FileDialogs.h"
#include <QPushButton>

namespace {

using live::LiveUnit;

// The LPG default file with the identification of a firmware one major version above the program's image.
QByteArray ConFirmwarePiuNuovo(const QString& predefinito) {
    QFile f(predefinito);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> righe = f.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < righe.size(); ++i) {
        if (righe[i].trimmed() != "[FW]") continue;
        ByteString trama = ModGlobFunct::ConvertiHexInStringa(righe[i + 1].trimmed().toStdString());
        trama[5] = static_cast<char>(ModMain::LeggiFwVersione(ModMain::IdFirmwareImmagine) + 1);
        trama.back() = 0;
        trama.back() = static_cast<char>(ModBlck::CalcolaChecksum(trama));
        righe[i + 1] = QByteArray::fromStdString(trama).toHex().toUpper() + (righe[i + 1].endsWith('\r') ? "\r" : "");
    }
    return righe.join('\n');
}

TEST(StaleIdentification, ASearchThatReadsNoUnitNeverClosesTheProgramOverTheIdentificationLeftInTheTable) {
    enum class Fine { StopPremuto, ProcessoMortoDueVolte };
    const struct {
        const char* nome;
        Fine fine;
    } casi[] = {
        {"the installer stops the search", Fine::StopPremuto},
        {"the communication program dies, and the one started in its place before it answers",
         Fine::ProcessoMortoDueVolte},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        LiveUnit unit(live::Clock::Virtual);
        unit.serveFromEcusim(0);
        unit.start();
        ASSERT_TRUE(unit.waitConnected());

        // Offline, a file from a unit with a newer firmware is opened: its identification is the table's now.
        unit.mdi->frmFirmware->CmdRun_Click();
        ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 10));
        const QString file = unit.path("Kest/ConfigLPG/piu-nuovo.var");
        unit.write("Kest/ConfigLPG/piu-nuovo.var", ConFirmwarePiuNuovo(unit.path("lng/selvo.xar")));
        dialogs::setChooser([&](const dialogs::FileRequest&) { return file; });
        unit.mdi->frmFirmware->CmdApriTutto_Click();
        dialogs::setChooser(nullptr);
        ASSERT_TRUE(unit.waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 10));
        const int16_t piuNuova = ModMain::LeggiFwVersione(ModMain::IdFirmwareImmagine) + 1;
        ASSERT_EQ(ModMain::LeggiFwVersione(ModBlck::Blocchi[BloccoFirmware].Risposta), piuNuova);
        unit.prompts->shown.clear();

        // The installer searches again; the search ends before it has read the unit.
        pid_t ultimoUcciso = -1;
        int uccisi = 0;
        ModPipe::OsservatoreRichieste = [&](const ByteString& richiesta) {
            if (c.fine == Fine::StopPremuto) {
                if (static_cast<uint8_t>(richiesta[2]) == LineaApriPorta) unit.mdi->frmRicercaPorta->CmdStop->click();
                return;
            }
            // Each communication program dies at the first request it is sent: the second never answers.
            const pid_t pid = LiveUnit::prjcomPid();
            if (uccisi < 2 && pid > 0 && pid != ultimoUcciso) {
                ultimoUcciso = pid;
                ++uccisi;
                LiveUnit::killPrjCom();
            }
        };
        unit.mdi->frmFirmware->FrmCom->CmdSearchCom->click();
        ASSERT_TRUE(unit.waitFor(
            [] {
                return ModMain::FlagUscita == 1 ||
                       (ModMain::FlagCollegamentoPerso == 0 && ModMain::StatoComunicazione == StatoScollegato);
            },
            60));
        ModPipe::OsservatoreRichieste = nullptr;
        ASSERT_EQ(ModMain::LeggiFwVersione(ModBlck::Blocchi[BloccoFirmware].Risposta), piuNuova)
            << "the search read a unit";
        if (c.fine == Fine::ProcessoMortoDueVolte) { ASSERT_EQ(uccisi, 2); }

        // The program works on without a unit: no unit said its firmware is newer.
        EXPECT_EQ(ModMain::FlagUscita, 0);
        EXPECT_EQ(ModMain::StatoComunicazione, StatoScollegato);
        EXPECT_TRUE(unit.mdi->isVisible());
        for (const prompt::Box& b : unit.prompts->shown)
            EXPECT_FALSE(b.text.contains(Lingue.Voce(39))) << b.text.toStdString();
    }
}

}  // namespace
