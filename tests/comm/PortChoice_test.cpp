// The saved port (PortCom.ini), the order in which the search tries ports and settings, and the
// list of ports the service page offers.
#include "comm/PortChoice.h"
#include "comm/StatusTexts.h"
#include "lingue/ClsLingue.h"
#include "link/ModPipe.h"
#include "platform/Ports.h"
#include "startup/OneProgram.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

namespace {

QString WriteFile(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath(QStringLiteral("PortCom.ini"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
}

TEST(PortChoice, SavedPortIsTheFirstLineWhenItNamesAPort) {
    QTemporaryDir dir;
    struct Case {
        QByteArray content;
        std::optional<int32_t> port;
    };
    const std::vector<Case> cases = {
        {"3\r\n", 3},
        {" 0 \r\n", 0},           // USB, as the panel writes it
        {"12", 12},               // no line end
        {"19\n7\n", 19},          // only the first line counts; bare LF accepted
        {"\r\n5\r\n", std::nullopt},   // an empty first line: search every port
        {"COM3\r\n", std::nullopt},
        {"-1\r\n", std::nullopt},  // no such port: full search instead of a bad port byte
        {"20\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString path = WriteFile(dir, c.content);
        EXPECT_EQ(PortChoice::LeggiPortaSalvata(path, 19), c.port) << c.content.toStdString();
    }
    EXPECT_EQ(PortChoice::LeggiPortaSalvata(dir.filePath(QStringLiteral("missing.ini")), 19), std::nullopt);
}

TEST(PortChoice, ThePanelsThreeFormsReadBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PortCom.ini"));
    ASSERT_TRUE(PortChoice::ScriviPortaSalvata(path, PortChoice::RigaUsb()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(" 0 \r\n"));
    f.close();
    EXPECT_EQ(PortChoice::LeggiPortaSalvata(path, 19), 0);

    ASSERT_TRUE(PortChoice::ScriviPortaSalvata(path, PortChoice::RigaCom(3)));
    EXPECT_EQ(PortChoice::LeggiPortaSalvata(path, 19), 3);

    ASSERT_TRUE(PortChoice::ScriviPortaSalvata(path, PortChoice::RigaRicercaCompleta()));
    EXPECT_EQ(PortChoice::LeggiPortaSalvata(path, 19), std::nullopt);
}

TEST(PortChoice, WritingIntoAMissingFolderFails) {
    QTemporaryDir dir;
    EXPECT_FALSE(PortChoice::ScriviPortaSalvata(dir.filePath(QStringLiteral("no/such/PortCom.ini")), QStringLiteral("3")));
}

// (port, setting, passes) of the attempts, in order.
std::vector<std::tuple<int, int, int>> Attempts(PortChoice::SequenzaRicerca s, int n) {
    std::vector<std::tuple<int, int, int>> v;
    for (int i = 0; i < n; ++i) {
        v.emplace_back(s.porta, s.impostazione, s.passaggi);
        s.Avanza();
    }
    return v;
}

TEST(PortChoice, FullSearchTriesEverySettingOnEveryPortThenWraps) {
    PortChoice::SequenzaRicerca s;
    s.numeroImpostazioni = 2;
    s.maxPorta = 2;
    const std::vector<std::tuple<int, int, int>> expected = {
        {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {0, 0, 1}, {0, 1, 1}};
    EXPECT_EQ(Attempts(s, 8), expected);
}

TEST(PortChoice, SavedPortIsTriedSixPassesThenTheSearchGoesOnUpwardFromIt) {
    PortChoice::SequenzaRicerca s;
    s.portaSalvata = true;
    s.porta = 3;
    s.numeroImpostazioni = 1;
    s.maxPorta = 19;
    const auto v = Attempts(s, 9);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(std::get<0>(v[i]), 3) << i;
    // The seventh attempt is COM3 again, now as part of the full search, then COM4, COM5.
    EXPECT_EQ(std::get<0>(v[6]), 3);
    EXPECT_EQ(std::get<2>(v[6]), 6);
    EXPECT_EQ(std::get<0>(v[7]), 4);
    EXPECT_EQ(std::get<0>(v[8]), 5);
}

TEST(PortChoice, ListOfPortsAddsTheHeldPortAndSorts) {
    struct Case {
        std::vector<int32_t> exist;
        int32_t status, held;
        std::vector<int32_t> expected;
    };
    const std::vector<Case> cases = {
        {{1, 3, 12}, 1, 4, {1, 3, 4, 12}},   // the link holds COM4, which cannot be opened meanwhile
        {{1, 3, 12}, 0, 4, {1, 3, 12}},      // no unit answering: nothing added
        {{2}, 1, 0, {2}},                    // USB held: USB is always offered anyway
        {{5, 6}, 1, 5, {5, 6}},              // a held port that also opens is listed once
        {{}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        auto exists = [&](int32_t n) { return std::find(c.exist.begin(), c.exist.end(), n) != c.exist.end(); };
        EXPECT_EQ(PortChoice::ElencaPorte(exists, c.status, c.held, 19), c.expected);
    }
}

// The search window's notes follow what opening each port told last: a port another program holds is
// named until it is tried again and found free; a unit with damaged replies for the rest of the search.
TEST(PortChoice, SearchNotesFollowWhatEachPortToldLast) {
    const QString com3Held = OneProgram::TestoPortaInUso(QStringLiteral("COM 3"), ports::deviceForPort(3));
    const QString usbDamaged = ModPipe::TestoRispostaDisturbata(QStringLiteral("USB"));
    const struct {
        int32_t port;
        bool held, damaged;
        QStringList notes;
    } steps[] = {
        {3, true, false, {com3Held}},
        {4, false, false, {com3Held}},   // another port tried: COM 3 is still held
        {0, false, true, {com3Held, usbDamaged}},
        {3, false, false, {usbDamaged}},   // COM 3 found free
        {0, false, false, {usbDamaged}},   // damaged replies once are named for the rest of the search
    };
    PortChoice::NoteRicerca note;
    for (const auto& s : steps) {
        note.PortaProvata(s.port, s.held, s.damaged);
        EXPECT_EQ(note.Testo(), s.notes.join(QStringLiteral("\n\n")));
    }
}

// A unit that answers but whose data cannot be read is said once the same read has failed a few times
// running on its port; another read failing there starts the count again, and the port answering no
// more (the unit unplugged) drops what was said of it. Other ports answering nothing change nothing.
TEST(PortChoice, AUnitWhoseDataCannotBeReadIsSaidAfterTheSameReadFailedAFewTimes) {
    const QString usbProduzione = PortChoice::TestoCentralinaIlleggibile(
        QStringLiteral("USB"), PortChoice::NomeDati("[COLL]"), Lingue.Voce(50));
    const QString usbMappa = PortChoice::TestoCentralinaIlleggibile(
        QStringLiteral("USB"), PortChoice::NomeDati("[MAP_0]"), Lingue.Voce(50));
    const struct {
        int32_t port;
        const char* failed;   // the read that failed; null: the port did not answer
        QString note;
    } steps[] = {
        {0, "[COLL]", {}}, {0, "[COLL]", {}}, {0, "[COLL]", usbProduzione},
        {5, nullptr, usbProduzione},   // the search goes round the other ports
        {0, "[COLL]", usbProduzione},
        {0, "[MAP_0]", {}}, {0, "[MAP_0]", {}}, {0, "[MAP_0]", usbMappa},
        {0, nullptr, {}},   // unplugged
        {0, "[MAP_0]", {}},
    };
    PortChoice::NoteRicerca note;
    for (const auto& s : steps) {
        if (s.failed) note.LetturaFallita(s.port, s.failed);
        else note.NessunaRisposta(s.port);
        EXPECT_EQ(note.Testo(), s.note) << &s - steps;
        EXPECT_EQ(note.PortaIlleggibile().has_value(), !s.note.isEmpty()) << &s - steps;
    }
}

// The device the search expects on a port (USB, or the port chosen for the connection) that does not exist is
// named with the map that gives it, until that port is tried again and its device is there; a COM port the
// computer simply lacks, the simulated unit and a device that is there are not named.
TEST(PortChoice, SearchNotesNameAnExpectedDeviceThatDoesNotExist) {
    QTemporaryDir dir;
    const QString tty7 = dir.filePath(QStringLiteral("tty7")), mappa = dir.filePath(QStringLiteral("Ports.ini"));
    QFile(tty7).open(QIODevice::WriteOnly);
    QFile f(mappa);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("0=/nonexistent/usb\r\n3=/nonexistent/com3\r\n5=sim\r\n7=" + tty7.toLocal8Bit() + "\r\n");
    f.close();
    const QByteArray primaMappa = qgetenv("PRJCOM_PORTS");
    qputenv("PRJCOM_PORTS", mappa.toLocal8Bit());

    const struct {
        int32_t porta;
        bool scelta;
        std::optional<QString> mancante;
    } decisioni[] = {
        {0, false, QStringLiteral("/nonexistent/usb")},
        {3, false, std::nullopt},   // a COM port the computer lacks, not chosen
        {3, true, QStringLiteral("/nonexistent/com3")},
        {5, true, std::nullopt},    // the simulated unit
        {7, true, std::nullopt},    // there
    };
    for (const auto& d : decisioni)
        EXPECT_EQ(PortChoice::DispositivoMancante(d.porta, d.scelta), d.mancante) << d.porta << " " << d.scelta;

    auto nota = [&](const char* porta, const char* dispositivo) {
        return StatusTexts::Messaggio(StatusTexts::Testo::DispositivoMancante)
            .arg(QLatin1String(porta), QLatin1String(dispositivo), QDir::toNativeSeparators(mappa));
    };
    const struct {
        int32_t porta;
        std::optional<QString> mancante;
        QStringList note;
    } passi[] = {
        {3, QStringLiteral("/nonexistent/com3"), {nota("COM 3", "/nonexistent/com3")}},
        {0, QStringLiteral("/nonexistent/usb"), {nota("USB", "/nonexistent/usb"), nota("COM 3", "/nonexistent/com3")}},
        {4, std::nullopt, {nota("USB", "/nonexistent/usb"), nota("COM 3", "/nonexistent/com3")}},
        {3, std::nullopt, {nota("USB", "/nonexistent/usb")}},   // plugged in
    };
    PortChoice::NoteRicerca note;
    for (const auto& p : passi) {
        note.DispositivoProvato(p.porta, p.mancante);
        EXPECT_EQ(note.Testo(), p.note.join(QStringLiteral("\n\n"))) << &p - passi;
    }
    // Why the search looks again comes first, then what it has to say of the ports.
    note.ImpostaMotivo(QStringLiteral("lost"));
    EXPECT_EQ(note.Testo(), QStringLiteral("lost\n\n") + nota("USB", "/nonexistent/usb"));

    if (primaMappa.isNull()) qunsetenv("PRJCOM_PORTS");
    else qputenv("PRJCOM_PORTS", primaMappa);
}

TEST(PortChoice, ComCaptionsHaveTwoDigits) {
    EXPECT_EQ(PortChoice::CaptionCom(3), QStringLiteral("Com 03"));
    EXPECT_EQ(PortChoice::CaptionCom(12), QStringLiteral("Com 12"));
}

}  // namespace
