// Shared set-up of the firmware-update tests (see ReflashFixture.h).
#include "ReflashFixture.h"
#include "support/TestWindow.h"
#include "comm/PortPanel.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "platform/VirtualTime.h"
#include "startup/ModMain.h"
#include "ui/TwoRowTabStrip.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QCheckBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>

namespace reflashtest {

// The hex stamp comes first as bytes, then the name, and blanks fill it up to 38. "010222022008"
// gives 6 bytes, the name 18 more, so 14 blanks follow. A longer stamp would have the tail cut off
// by the same resize.
ByteString Identificazione(const std::string& timbroHex) {
    ByteString id = ModGlobFunct::ConvertiHexInStringa(timbroHex) + "GAS ECU UNDER TEST";
    id.resize(38, ' ');
    return id;
}

void Clic(QAbstractButton* b) {
    // An option button takes the click on its circle and caption, not across its whole width.
    const bool opzione = qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b);
    // An option button is hit 8 pixels from its left edge, or at half its width when it is
    // narrower than 16.
    const QPointF centro(opzione ? std::min(8.0, b->width() / 2.0) : b->width() / 2.0, b->height() / 2.0);
    QMouseEvent giu(QEvent::MouseButtonPress, centro, b->mapToGlobal(centro), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The release names no button as still held, because Qt reports the state after the event.
    QMouseEvent su(QEvent::MouseButtonRelease, centro, b->mapToGlobal(centro), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so whatever the button's handler does is finished when Clic
    // returns.
    QCoreApplication::sendEvent(b, &giu);
    QCoreApplication::sendEvent(b, &su);
}

// The tabs are areas of the strip and not widgets, so the events go to the strip with a position
// inside the tab's rectangle.
void Clic(TwoRowTabStrip* schede, int scheda) {
    const QPointF centro = schede->tabRect(scheda).center();
    QMouseEvent giu(QEvent::MouseButtonPress, centro, schede->mapToGlobal(centro), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent su(QEvent::MouseButtonRelease, centro, schede->mapToGlobal(centro), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(schede, &giu);
    QCoreApplication::sendEvent(schede, &su);
}

void ReflashTest::SetUp() {
    LinkTest::SetUp();
    // The update's seconds of pauses and blinking pass on a clock the test drives, at their real length.
    ASSERT_TRUE(platform::virtualtime::enable());
    ModBlck::PauseScale = 1.0;
    ASSERT_TRUE(root.isValid());
    for (const char* d : {"bin", "lng", "Kest/ConfigLPG", "Kest/ConfigCNG", "Kest/Acquisizioni"})
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(d)));
    // Copies, because ImpostaImmagine overwrites the image and the layout. QFile::copy does not
    // create directories, hence the mkpath loop first.
    for (const char* f : {"bin/Flash.ini", "bin/Tessil560.frh", "lng/selvo.xar", "lng/selvocng.xar", "lng/about.rtf"})
        ASSERT_TRUE(QFile::copy(installedFile(QString::fromLatin1(f)), Radice(QString::fromLatin1(f)))) << f;
    Scrivi(QStringLiteral("lng/Dm3.con"), "0\r\n");
    ModMain::ImpostaPercorsi(root.path());
    ModMain::MaxPortaCom = 19;
    ModMain::PrimoAvvio = 1;
    // This state is static and outlives a test, so each set-up puts it back before the window
    // reads it.
    ModMain::StatoComunicazione = StatoNonConnesso;
    ModMain::FlagAggiornaFirmware = 0;
    ModMain::FlagCollegamentoPerso = 0;
    ModMain::RichiestaPendente = RicNessuna;
    ModMain::IndirizzoIdFirmware = QStringLiteral("00FFC000");
    ModMain::IdFirmwareImmagine = ModMain::CaricaImmagineFirmware(ModMain::PathFirmware);
    ASSERT_TRUE(ModMain::ImmagineFirmwareValida);

    Lingue.SetPathDizionario(installedFile(QStringLiteral("lng/Dm3.diz")));
    Lingue.SetPathAttualeLingua(Radice(QStringLiteral("lng/Dm3.con")));
    ASSERT_TRUE(Lingue.LoadDizionario());

    // A unit one minor version older than the image, with data of its own everywhere.
    link->setBlockData(BloccoFirmware, Identificazione("010222022008"));
    for (int b : {BloccoStato, BloccoConfigurazione, BloccoProduzione, BloccoRitardoCommutazione,
                  BloccoCompensazioneRiduttore, BloccoCompensazioneGas, BloccoCompensazionePressione,
                  BloccoEmulazioneLambda}) {
        ByteString d = link->blockData(b);
        // The block number shifts the pattern and the step of 7 changes each byte from the one
        // before: a block numbered 2 would begin 63, 70, 77. The mask keeps the values below 0x80.
        for (size_t k = 0; k < d.size(); ++k) d[k] = char((b * 31 + k * 7 + 1) & 0x7F);
        link->setBlockData(b, d);
    }
    // Both patterns wrap at 256 (k = 51 gives 258, stored as 2). At the same index one map is odd
    // where the other is even, so a mix-up of the two shows at every byte.
    for (size_t k = 0; k < 552; ++k) {
        link->mapCorrection[k] = uint8_t(k * 5 + 3);
        link->mapObd[k] = uint8_t(k * 11 + 2);
    }
    for (size_t k = 0; k < 16; ++k) link->mapParameters[k] = uint8_t(0xA0 + k);
    // Taken after the filling, as the reference for a restore. The firmware block is not among the
    // keys, so the erase below, which goes through this map, leaves the identification alone.
    for (int b : {BloccoStato, BloccoConfigurazione, BloccoProduzione, BloccoRitardoCommutazione,
                  BloccoCompensazioneRiduttore, BloccoCompensazioneGas, BloccoCompensazionePressione,
                  BloccoEmulazioneLambda})
        blocchiIniziali[b] = link->blockData(b);
    mappaIniziale = link->mapCorrection;
    obdIniziale = link->mapObd;
    parametriIniziali = link->mapParameters;
    // Like a real unit, the erase leaves the new firmware's blank data behind; the production data,
    // which tell the unit from another, stay.
    link->afterFrame = [this](const ByteString& f) {
        if (f.size() > 3 && uint8_t(f[3]) == EcuCancellaFlash) {
            // Blanked at its own length, so the blocks keep their sizes.
            for (const auto& [b, dati] : blocchiIniziali)
                if (b != BloccoProduzione) link->setBlockData(b, ByteString(dati.size(), '\0'));
            link->mapCorrection.fill(0);
            link->mapObd.fill(0);
            link->mapParameters.fill(0);
        }
        // Runs after the blanking, so a test's hook on the erase command already finds the unit
        // empty. It is looked up at each frame, so a test can set it after SetUp.
        if (dopoTrama) dopoTrama(f);
    };
    ModPipe::RispostaModo = 0;
    link->mode = 0;

    CreaFinestra();
    Tick();   // connects, finds the older firmware and brings up the service page
    ASSERT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    ASSERT_EQ(ModMain::PaginaAttiva, PaginaServizio);
    // Drops the traffic and prompts of the connection, so a test sees only what it causes itself.
    link->clearRecording();
    prompts->shown.clear();
}

void ReflashTest::CreaFinestra() {
    // The old window goes before the new one is built; the assignment alone would have both alive
    // for a moment.
    mdi.reset();
    mdi = fake::FinestraDiProva();
    mdi->resize(1024, 768);
    mdi->show();
}

void ReflashTest::TearDown() {
    // As a member, the window would otherwise outlive the base class's TearDown.
    mdi.reset();
    LinkTest::TearDown();
}

// Replaces the whole file, which is closed on return and can be loaded straight away. The
// directory must exist. A failed open ends only this helper, not the calling test.
void ReflashTest::Scrivi(const QString& relative, const QByteArray& content) {
    QFile f(Radice(relative));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Without sectors the present layout stays. The identification address returns to its default
// before the load, so an earlier image leaves nothing behind. The outcome is not asserted, so a
// test can load a bad image and check ImmagineFirmwareValida itself.
void ReflashTest::ImpostaImmagine(const QStringList& righe, const QStringList& settori) {
    if (!settori.isEmpty()) Scrivi(QStringLiteral("bin/Flash.ini"), settori.join(QStringLiteral("\r\n")).toLatin1());
    Scrivi(QStringLiteral("bin/Tessil560.frh"), righe.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    ModMain::IndirizzoIdFirmware = QStringLiteral("00FFC000");
    ModMain::IdFirmwareImmagine = ModMain::CaricaImmagineFirmware(ModMain::PathFirmware);
}

void ReflashTest::ChiediAggiornamento() {
    Clic(pagina()->CmdUpdate);
    Tick();
}

void ReflashTest::Aggiorna() {
    ChiediAggiornamento();
    ASSERT_EQ(ModMain::StatoComunicazione, StatoAggiornamentoFirmware) << Messaggio().toStdString();
    ASSERT_TRUE(pagina()->CmdOk->isEnabled());
    // Cleared after the permission step, so Comandi, Trame and Sequenza cover only what the start
    // button sets off.
    link->clearRecording();
    Clic(pagina()->CmdOk);
}

std::vector<int> ReflashTest::Comandi() const {
    std::vector<int> out;
    // A frame too short to hold a command counts as -1, which keeps the positions in step with
    // unitFrames.
    for (const ByteString& f : link->unitFrames()) out.push_back(f.size() > 3 ? uint8_t(f[3]) : -1);
    return out;
}

int ReflashTest::Conta(int comando) const {
    const auto c = Comandi();
    return int(std::count(c.begin(), c.end(), comando));
}

std::vector<ByteString> ReflashTest::Trame(int comando) const {
    std::vector<ByteString> out;
    for (const ByteString& f : link->unitFrames())
        if (f.size() > 3 && uint8_t(f[3]) == comando) out.push_back(f);
    return out;
}

std::vector<std::string> ReflashTest::Sequenza() const {
    std::vector<std::string> out;
    for (const fake::Request& r : link->requests()) {
        std::string t = std::to_string(r.command);
        if (r.command == LineaTrama && r.payload.size() > 3) {
            char h[4];
            // The cast to uint8_t stops a byte from 0x80 up being sign-extended, which would not
            // fit the two digits and terminator of the buffer.
            std::snprintf(h, sizeof h, "%02X", unsigned(uint8_t(r.payload[3])));
            t += std::string(":") + h;
        } else if (r.command == LineaAttesa && r.payload.size() >= 2) {
            // The wait is sent low byte first: E8 03 is 232 + 256 * 3, giving "8:1000". A payload
            // too short for its case leaves the bare command number.
            t += ":" + std::to_string(uint8_t(r.payload[0]) + 256 * uint8_t(r.payload[1]));
        } else if (r.command == LineaImpostaModo && !r.payload.empty()) {
            t += ":" + std::to_string(uint8_t(r.payload[0]));
        }
        out.push_back(t);
    }
    return out;
}

QString ReflashTest::Messaggio() const { return pagina()->LblMsg->text(); }

}  // namespace reflashtest
