// Shared set-up of the configuration-file tests.
#include "ConfigFileFixture.h"

#include "startup/ModMain.h"

#include <QDir>
#include <QFile>

namespace cfgtest {

// Prepares the fake unit and the program's globals before each test, then gives the tests ways to
// build, damage and reread configuration files. SetUp points the program's paths at a temporary
// folder and has fillUnit load the unit; unitSections turns what the link holds at that moment
// into reply frames, and writeConfig writes those as text. A test that changes the link's data
// must therefore do so before it calls unitSections. Image copies the program's own variables so
// that two moments can be compared.
ByteString pattern(size_t n, int seed, int step) {
    ByteString out;
    for (size_t i = 0; i < n; ++i) out += char((seed + int(i) * step) & 0xFF);
    return out;
}

Image Image::take() {
    Image im;
    for (const Blocco& b : ModBlck::Blocchi) {
        im.values.push_back(b.Val);
        im.replies.push_back(b.Risposta);
    }
    im.map = ModBlck::MappaCorrezione;
    im.mapObd = ModBlck::MappaObd;
    im.parameters = ModBlck::ParametriMappa;
    im.rpmConstant = ModBlck::CostanteGiri;
    return im;
}

bool Image::operator==(const Image& o) const {
    return values == o.values && replies == o.replies && map == o.map && mapObd == o.mapObd &&
           parameters == o.parameters && rpmConstant == o.rpmConstant;
}

// The prefix brings the opening bracket. k must be 0 to 9, because it is added to the character
// '0'.
std::string chunkHeader(const char* prefix, int k) { return std::string(prefix) + char('0' + k) + "]"; }

void ConfigFileTest::SetUp() {
    LinkTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
    // valid folder.
    ASSERT_TRUE(root.isValid());
    QDir(root.path()).mkpath(QStringLiteral("lng"));
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    ModMain::ImpostaPercorsi(root.path());
    ModMain::StatoComunicazione = StatoEsecuzioneRichiesta;
    ModBlck::AttesaGlobale_usec = 100000;   // waits of 1000 ms and 100 ms around the store command
    ModBlck::MolAttesaGlobale = 10;
    link->mode = 5;   // a mode that differs from the transfer mode, to see it restored
    ModPipe::RispostaModo = 5;
    ModMain::FlagCollegamentoPerso = 0;
    fillUnit();
}

void ConfigFileTest::TearDown() {
    // The hook is global and outlives the test object; left set, it could run in a later test with
    // captured variables that are gone.
    ConfigFile::AggiornaPagineDopoCaricamento = nullptr;
    LinkTest::TearDown();
}

void ConfigFileTest::fillUnit() {
    for (int i = 0; i < int(ModBlck::Blocchi.size()); ++i)
        link->setBlockData(i, pattern(link->blockData(i).size(), 0x10 * i + 1));
    // Block 3: 4 coils, 4 cylinders, injector states 0 3 0 4 0 2 4 3 at data bytes 14..21 (their
    // patch changes the checksum).
    ByteString b3 = link->blockData(BloccoConfigurazione);
    b3[0] = 4;
    b3[1] = 4;
    const ByteString states = fake::bytes("00 03 00 04 00 02 04 03");
    b3.replace(14, states.size(), states);
    link->setBlockData(BloccoConfigurazione, b3);
    // Block 2: on petrol, master/slave bit already set (a changeover then needs no polling).
    ByteString b2 = link->blockData(BloccoStato);
    b2[0] = 0;
    b2[1] = 0;
    b2[2] = 0x01;
    link->setBlockData(BloccoStato, b2);
    // Block 0: firmware 1.03 of 12/01/2009.
    ByteString b0 = link->blockData(BloccoFirmware);
    b0.replace(0, 6, fake::bytes("01 03 12 01 20 09"));
    link->setBlockData(BloccoFirmware, b0);
    for (size_t k = 0; k < link->mapCorrection.size(); ++k) {
        // The values wrap at 256, yet the chunks at 0, 110, 220, 330 and 440 start with 00, 6E,
        // DC, 4A and B8, so swapped chunks show. 3k + 1 and k never agree modulo 256, so the two
        // maps differ at each offset.
        link->mapCorrection[k] = uint8_t(k);
        link->mapObd[k] = uint8_t(3 * k + 1);
    }
    for (size_t k = 0; k < link->mapParameters.size(); ++k) link->mapParameters[k] = uint8_t(0xA0 + k);
}

std::map<std::string, ByteString> ConfigFileTest::unitSections() const {
    std::map<std::string, ByteString> s;
    const std::map<std::string, int> blocks = {
        {"[FW]", BloccoFirmware},          {"[COLL]", BloccoProduzione},
        {"[BLK_1]", BloccoMisure},         {"[BLK_2]", BloccoStato},
        {"[BLK_3]", BloccoConfigurazione}, {"[RIT_COM]", BloccoRitardoCommutazione},
        {"[COM_GAS]", BloccoCompensazioneGas}, {"[COM_RID]", BloccoCompensazioneRiduttore},
        {"[COM_PRESS]", BloccoCompensazionePressione}, {"[EMULA_LAMBDA]", BloccoEmulazioneLambda},
        {"[ERROR_ECU]", BloccoErrori},     {"[FREEZE_FRAME]", BloccoFreezeFrame}};
    for (const auto& [header, index] : blocks) {
        const ByteString request = blockReadFrame(index);
        // Byte 3 of a request is its command, 0E in "41 02 03 0E 4E", and the reply has to carry
        // the same one.
        s[header] = fake::unitReply(uint8_t(request[3]), link->blockData(index));
    }
    const int offsets[5] = {0, 110, 220, 330, 440};
    for (int k = 0; k < 5; ++k) {
        // The last chunk takes the two bytes left over: 440 + 112 = 552.
        const int len = k == 4 ? 112 : 110;
        ByteString a, b;
        for (int i = 0; i < len; ++i) {
            a += char(link->mapCorrection[offsets[k] + i]);
            b += char(link->mapObd[offsets[k] + i]);
        }
        s[chunkHeader("[MAP_", k)] = fake::unitReply(EcuLeggiMappa, a);
        s[chunkHeader("[ADAT_", k)] = fake::unitReply(EcuLeggiMappaObd, b);
    }
    // This section holds the map parameters, which have a read command of their own, and not a
    // block of ModBlck::Blocchi.
    s["[BLK_5]"] = fake::unitReply(EcuLeggiParametriMappa,
                                   ByteString(link->mapParameters.begin(), link->mapParameters.end()));
    return s;
}

void ConfigFileTest::writeConfig(const QString& p, const std::map<std::string, ByteString>& sections) const {
    QStringList lines = {QStringLiteral("[INFO]"), QStringLiteral("Test file")};
    // The std::map is sorted by name, so the file order comes from this list. A section missing
    // from the map loses both its lines, and a header unknown to the list is silently not written.
    for (const std::string& header : ConfigFile::IntestazioniSezioni()) {
        auto it = sections.find(header);
        if (it == sections.end()) continue;
        lines << QString::fromStdString(header) << QString::fromStdString(ModGlobFunct::ConvertiStringaInHex(it->second));
    }
    writeLines(p, lines);
}

void ConfigFileTest::writeLines(const QString& p, const QStringList& lines) const {
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString& l : lines) f.write(l.toUtf8() + "\r\n");
}

QStringList ConfigFileTest::readLines(const QString& p) const {
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString all = QString::fromUtf8(f.readAll());
    // Without this the final CR LF would give an extra empty line at the end of the list.
    if (all.endsWith(QStringLiteral("\r\n"))) all.chop(2);
    return all.split(QStringLiteral("\r\n"));
}

QStringList ConfigFileTest::cutInside(const QStringList& lines, const char* header) {
    // Keeps everything up to the header and its data line, then halves that line: a 110-byte chunk
    // has 116 frame bytes, so 232 digits become 116. The header must be present, since an index of
    // -1 would keep just the first line.
    QStringList l = lines.mid(0, lines.indexOf(QString::fromLatin1(header)) + 2);
    l.last().truncate(l.last().size() / 2);
    return l;
}

QString ConfigFileTest::path(const QString& relative) const { return root.path() + QLatin1Char('/') + relative; }

ByteString ConfigFileTest::blockReadFrame(int index) {
    return ModGlobFunct::ConvertiHexInStringa(ModBlck::Blocchi[index].Richiesta);
}

std::string ConfigFileTest::blockRead(int index) { return fake::frameText(blockReadFrame(index)); }

}  // namespace cfgtest
