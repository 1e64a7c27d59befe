// Configuration files against the simulated unit through the real communication process, and the
// two default files that the installation ships (made by saving from the simulated unit).
//
// To make the default files again after the simulated unit's factory configuration changed:
//   GASTOOL_REGENERATE_DEFAULTS=1 ./comm_tests --gtest_filter='SimulatedUnitTest.RegenerateDefaultFiles'
// which rewrites data/root/lng/selvo.xar and selvocng.xar in the source tree.
#include "ConfigFileFixture.h"

#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

using ConfigFile::Esito;

namespace {

QString prjcom() { return QStringLiteral(ROOT_DIR "/bin/PrjCom"); }
QString shippedDefault(const char* name) { return QStringLiteral(TEST_SOURCE_DIR "/../data/root/lng/") + name; }

// The pipes of PrjCom, counting the requests the program writes.
class CountingTransport : public LinkTransport {
public:
    CountingTransport(std::unique_ptr<LinkTransport> inner, int* written) : inner_(std::move(inner)), written_(written) {}
    bool write(const ByteString& frame) override {
        ++*written_;
        return inner_->write(frame);
    }
    int available() override { return inner_->available(); }
    ByteString read(int maxBytes) override { return inner_->read(maxBytes); }

private:
    std::unique_ptr<LinkTransport> inner_;
    int* written_;
};

// The program's side of the link against PrjCom running the simulated unit on port 0.
class SimulatedUnitTest : public ::testing::Test {
protected:
    void SetUp() override {
        prompts = fake::ScriptedPrompt::install();
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath(QStringLiteral("lng"));
        ModMain::ImpostaPercorsi(root.path());
        ModBlck::CaricaSetCom(QStringLiteral(ROOT_DIR "/bin/SetCom.ini"));
        ASSERT_EQ(ModBlck::Blocchi.size(), 12u);
        ModMain::StatoComunicazione = StatoEsecuzioneRichiesta;
        ModMain::FlagCollegamentoPerso = 0;
    }
    void TearDown() override {
        ModPipe::ImpostaTrasporto(nullptr);   // PrjCom reads end of file and ends
        ::unsetenv("KSIM_OPTIONS");
        prompt::setPresenter(nullptr);
    }

    // Starts PrjCom with the unit's options, opens port 0 and reads the blocks the procedures consult.
    void connect(const char* options) {
        ::setenv("KSIM_OPTIONS", options, 1);
        ::unsetenv("PRJCOM_PORTS");
        QString why;
        auto t = ModPipe::CreaTrasportoProcesso(prjcom(), &why);
        ASSERT_TRUE(t) << why.toStdString();
        ModPipe::ImpostaTrasporto(std::make_unique<CountingTransport>(std::move(t), &requestsWritten));
        ASSERT_EQ(ModPipe::InviaComando(LineaApriPorta, ByteString(1, '\0'), ModBlck::AttesaPipe_usec), EsitoOk);
        ASSERT_EQ(ModPipe::RispostaStato, 1) << "the simulated unit answers on port 0";
        for (int b : {BloccoStato, BloccoConfigurazione, BloccoProduzione}) ASSERT_EQ(ModBlck::LeggiBlocco(b), EsitoOk);
    }
    bool unit(uint8_t command, const ByteString& payload) {
        return ModPipe::InviaComando(LineaTrama, ModBlck::CreaTrama(0x41, 0x02, command, payload),
                                     ModBlck::AttesaPipe_usec) == EsitoOk &&
               ModPipe::RispostaStato == 1;
    }
    QString path(const char* name) const { return root.path() + QLatin1Char('/') + name; }

    // The lines of a saved file with one section's data line replaced (nullptr: the section left out).
    void writeEdited(const QString& from, const QString& to, const char* header, const char* line) const {
        QFile in(from), out(to);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QList<QByteArray> lines = in.readAll().split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray l = lines[i].trimmed();
            if (l == header) {
                if (line) out.write(l + "\r\n" + line + "\r\n");
                ++i;
                continue;
            }
            if (!l.isEmpty()) out.write(l + "\r\n");
        }
    }

    std::shared_ptr<fake::ScriptedPrompt> prompts;
    QTemporaryDir root;
    int requestsWritten = 0;
};

std::map<std::string, std::string> sectionsOf(const QString& path) {
    ConfigFile::Contenuto c;
    QString why;
    EXPECT_TRUE(ConfigFile::LeggiContenuto(path, c, why)) << why.toStdString();
    return c.righe;
}

}  // namespace

// Save, change the unit, write the file back, save again: the two files agree in every section
// but the live measurements (which are not written back).
TEST_F(SimulatedUnitTest, WritingASavedFileBackRestoresTheUnit) {
    connect("key=off,seed=1");
    const QString first = path("first.var"), changed = path("changed.var"), second = path("second.var");
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(first), Esito::Riuscito);

    // Change the delay table, the first map chunk and the map parameters on the unit.
    ByteString delays = fake::replyData(fake::bytes(sectionsOf(first).at("[RIT_COM]")));
    for (char& c : delays) c = char(c ^ 0x01);
    ASSERT_TRUE(unit(EcuScriviBlocco6, delays));
    ByteString chunk = ByteString{0, 0, 0x6E} + ByteString(110, char(0x11));
    ASSERT_TRUE(unit(EcuScriviMappa, chunk));
    ASSERT_TRUE(unit(EcuScriviParametriMappa, cfgtest::pattern(16, 3)));
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(changed), Esito::Riuscito);
    auto before = sectionsOf(first), middle = sectionsOf(changed);
    for (const char* h : {"[RIT_COM]", "[MAP_0]", "[BLK_5]"}) EXPECT_NE(middle.at(h), before.at(h)) << h;

    ASSERT_EQ(ConfigFile::CaricaFileInCentralina(first, RicCaricaFile), Esito::Riuscito);
    EXPECT_TRUE(prompts->shown.empty());
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(second), Esito::Riuscito);

    auto after = sectionsOf(second);
    ASSERT_EQ(after.size(), 23u);
    for (const auto& [header, line] : before) {
        if (header == "[BLK_1]") continue;
        EXPECT_EQ(after.at(header), line) << header;
    }
}

// The map reset writes only block 2, the parameters and the maps: a changed delay table stays.
TEST_F(SimulatedUnitTest, AMapResetLeavesTheOtherTablesAsTheUnitHasThem) {
    connect("key=off,seed=1");
    const QString first = path("first.var"), second = path("second.var");
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(first), Esito::Riuscito);
    ByteString delays = fake::replyData(fake::bytes(sectionsOf(first).at("[RIT_COM]")));
    for (char& c : delays) c = char(c ^ 0x01);
    ASSERT_TRUE(unit(EcuScriviBlocco6, delays));
    ASSERT_TRUE(unit(EcuScriviMappa, ByteString{0, 0, 0x6E} + ByteString(110, char(0x11))));

    for (int k = 0; k < 16; ++k) ModBlck::ParametriMappa[k] = uint8_t(fake::bytes(sectionsOf(first).at("[BLK_5]"))[5 + k]);
    ASSERT_EQ(ConfigFile::CaricaFileInCentralina(first, RicRipristinaMappe), Esito::Riuscito);
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(second), Esito::Riuscito);
    auto before = sectionsOf(first), after = sectionsOf(second);
    EXPECT_EQ(after.at("[MAP_0]"), before.at("[MAP_0]"));
    EXPECT_EQ(after.at("[BLK_5]"), before.at("[BLK_5]"));
    EXPECT_NE(after.at("[RIT_COM]"), before.at("[RIT_COM]"));
}

// A section holding the reply of another read refuses the whole file before anything reaches the
// unit, which keeps every value it had.
TEST_F(SimulatedUnitTest, AFileWithAForeignFrameInASectionIsRefusedWithNothingSent) {
    connect("key=off,seed=1");
    const QString first = path("first.var"), bad = path("bad.var"), second = path("second.var");
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(first), Esito::Riuscito);
    const auto saved = sectionsOf(first);
    struct Case {
        const char* header;
        const char* holding;
    };
    for (const Case& c : {Case{"[BLK_2]", "[BLK_3]"}, Case{"[MAP_0]", "[ADAT_0]"}, Case{"[COM_GAS]", "[COM_RID]"}}) {
        SCOPED_TRACE(c.header);
        writeEdited(first, bad, c.header, saved.at(c.holding).c_str());
        prompts->shown.clear();
        const int before = requestsWritten;
        EXPECT_EQ(ConfigFile::CaricaFileInCentralina(bad, RicCaricaFile), Esito::Rifiutato);
        EXPECT_EQ(requestsWritten, before) << "nothing may reach the unit";
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_TRUE(prompts->shown[0].text.contains(QLatin1String(c.header))) << prompts->shown[0].text.toStdString();
    }
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(second), Esito::Riuscito);
    for (const auto& [header, line] : sectionsOf(second)) {
        if (header == "[BLK_1]") continue;
        EXPECT_EQ(line, saved.at(header)) << header;
    }
}

// An older file without the map parameters is written with every other section; the unit keeps its
// own parameters.
TEST_F(SimulatedUnitTest, AFileWithoutBlockFiveIsWrittenWithEveryOtherSection) {
    connect("key=off,seed=1");
    const QString first = path("first.var"), partial = path("partial.var"), changed = path("changed.var"),
                  second = path("second.var");
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(first), Esito::Riuscito);
    writeEdited(first, partial, "[BLK_5]", nullptr);

    ByteString delays = fake::replyData(fake::bytes(sectionsOf(first).at("[RIT_COM]")));
    for (char& c : delays) c = char(c ^ 0x01);
    ASSERT_TRUE(unit(EcuScriviBlocco6, delays));
    ASSERT_TRUE(unit(EcuScriviMappa, ByteString{0, 0, 0x6E} + ByteString(110, char(0x11))));
    ASSERT_TRUE(unit(EcuScriviMappaObd, ByteString{char(0xB8), 1, 0x70} + ByteString(112, char(0x22))));
    ASSERT_TRUE(unit(EcuScriviParametriMappa, cfgtest::pattern(16, 3)));
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(changed), Esito::Riuscito);

    for (int32_t code : {RicCaricaFile, RicRipristinaMappe}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(ConfigFile::CaricaFileInCentralina(partial, code), Esito::Riuscito);
        EXPECT_TRUE(prompts->shown.empty());
    }
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(second), Esito::Riuscito);
    const auto before = sectionsOf(first), middle = sectionsOf(changed), after = sectionsOf(second);
    ASSERT_EQ(after.size(), 23u);
    for (const auto& [header, line] : before) {
        if (header == "[BLK_1]") continue;
        EXPECT_EQ(after.at(header), header == "[BLK_5]" ? middle.at(header) : line) << header;
    }
}

// The shipped default files: whole, in the format, loadable, each of its own fuel.
TEST(DefaultFiles, AreCompleteAndLoadWithTheirFuel) {
    auto prompts = fake::ScriptedPrompt::install();
    ModBlck::CaricaSetCom(QStringLiteral(ROOT_DIR "/bin/SetCom.ini"));
    struct Case {
        const char* name;
        bool cng;
    };
    for (const Case& c : {Case{"selvo.xar", false}, Case{"selvocng.xar", true}}) {
        SCOPED_TRACE(c.name);
        QFile f(shippedDefault(c.name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        EXPECT_EQ(all.count("\r\n"), 48);
        EXPECT_EQ(all.count('\n'), 48) << "every line ends in CR LF";
        EXPECT_TRUE(all.startsWith("[INFO]\r\n"));
        const auto sections = sectionsOf(shippedDefault(c.name));
        EXPECT_EQ(sections.size(), 23u);
        for (const auto& [header, line] : sections) {
            ByteString frame;
            QString why;
            EXPECT_TRUE(ConfigFile::ControllaRiga(header, line, frame, why)) << header << ": " << why.toStdString();
        }
        ASSERT_EQ(ConfigFile::CaricaFileScollegato(RicCaricaFile, shippedDefault(c.name)), Esito::Riuscito);
        const Blocco& b3 = ModBlck::Blocchi[BloccoConfigurazione];
        EXPECT_EQ((b3.Val[33] & 0x20) != 0, c.cng) << "the fuel bit";
        EXPECT_GE(b3.Val[1], 1);
    }
    EXPECT_TRUE(prompts->shown.empty());
    prompt::setPresenter(nullptr);
}

// Writes the default files from the simulated unit's factory configurations. Skipped unless asked.
TEST_F(SimulatedUnitTest, RegenerateDefaultFiles) {
    if (!std::getenv("GASTOOL_REGENERATE_DEFAULTS")) GTEST_SKIP() << "set GASTOOL_REGENERATE_DEFAULTS=1 to rewrite them";
    // The title line names the program in the first language of the dictionary.
    QFile language(path("Dm3.con"));
    ASSERT_TRUE(language.open(QIODevice::WriteOnly));
    language.write("0\r\n");
    language.close();
    Lingue.SetPathDizionario(QStringLiteral(TEST_SOURCE_DIR "/../data/root/lng/Dm3.diz"));
    Lingue.SetPathAttualeLingua(path("Dm3.con"));
    ASSERT_TRUE(Lingue.LoadDizionario());
    for (const auto& [options, name] : {std::pair{"install=lpg,key=off,seed=1", "selvo.xar"},
                                        std::pair{"install=cng,key=off,seed=1", "selvocng.xar"}}) {
        connect(options);
        ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(shippedDefault(name)), Esito::Riuscito) << name;
        ModPipe::ImpostaTrasporto(nullptr);
    }
}
