// The boxes of the configuration-file procedures speak the installer's language from the dictionary,
// and fall back to English whenever the dictionary cannot give a usable text.
#include "ConfigFileFixture.h"

#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"

#include <QFile>
#include <functional>
#include <optional>

using namespace cfgtest;
using ConfigFile::Esito;

namespace {

// Compares the text of the message boxes, word for word where it can be known, with what the
// loaded dictionary should give. useDictionary writes the language number to a file and loads a
// dictionary into the global Lingue, smallDictionary builds a tiny one with chosen gaps, and
// refusalOfAnEmptyFile provokes one simple refusal and returns its text. Lingue keeps its
// dictionary until the next load and prompts->shown collects boxes, so each check needs the right
// dictionary loaded and the list cleared first.
class MessagesTest : public ConfigFileTest {
protected:
    // Loads a dictionary into the program's one dictionary with `language` as the current language.
    void useDictionary(const QString& dictionary, int language) {
        const QString con = path(QStringLiteral("lng/Dm3.con"));
        QFile f(con);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The tests pass 0 for English and 1 for Italian with the installed dictionary, and -1 for
        // a language not chosen yet.
        f.write(QByteArray::number(language) + "\r\n");
        // Closing flushes the number to disk; LoadDizionario could otherwise find the file still
        // empty.
        f.close();
        Lingue.SetPathDizionario(dictionary);
        Lingue.SetPathAttualeLingua(con);
        QString why;
        // ASSERT_TRUE leaves only this helper, so the calling test goes on even after a failed
        // load.
        ASSERT_TRUE(Lingue.LoadDizionario(&why)) << why.toStdString();
    }
    QString smallDictionary(const QByteArray& texts) {
        const QString p = path(QStringLiteral("lng/small.diz"));
        QFile f(p);
        // EXPECT_TRUE because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The one language declared here has the number 0, so callers pass 0 to useDictionary. The
        // given texts follow directly after the first entry.
        f.write("###\r\n#Italiano&0&\r\nSetup Iniezione Gas\r\n" + texts);
        return p;
    }
    // The one box shown by loading an empty file without a unit.
    QString refusalOfAnEmptyFile(const QString& file) {
        // No lines at all gives a file of zero bytes.
        writeLines(file, {});
        prompts->shown.clear();
        EXPECT_EQ(ConfigFile::CaricaFileScollegato(RicCaricaFile, file), Esito::Rifiutato);
        EXPECT_EQ(prompts->shown.size(), 1u);
        // A failed EXPECT_EQ does not stop the function, so the list may still be empty here and
        // must not be indexed.
        return prompts->shown.empty() ? QString() : prompts->shown[0].text;
    }
};

TEST_F(MessagesTest, TheEnglishStandsInWheneverTheDictionaryHasNoUsableText) {
    const QString file = path(QStringLiteral("empty.var"));
    const QString english = QStringLiteral("The file \"%1\" cannot be loaded: the file is empty.").arg(file);
    const QString italian = QStringLiteral("Impossibile caricare il file \"%1\": il file è vuoto.").arg(file);
    struct Case {
        const char* name;
        std::function<void()> prepare;   // nothing: no dictionary loaded at all
        QString expected;
    };
    // The case without a dictionary has to stay first, because each later one leaves its
    // dictionary loaded in Lingue. The lambdas delay each load until its own case runs.
    const std::vector<Case> cases = {
        {"no dictionary", nullptr, english},
        {"installed dictionary, English", [&] { useDictionary(installedFile("lng/Dm3.diz"), 0); }, english},
        {"installed dictionary, Italian", [&] { useDictionary(installedFile("lng/Dm3.diz"), 1); }, italian},
        {"installed dictionary, no language chosen yet", [&] { useDictionary(installedFile("lng/Dm3.diz"), -1); }, english},
        {"a dictionary without the section", [&] { useDictionary(smallDictionary("Fine\r\n"), 0); }, english},
        {"a section cut short", [&] { useDictionary(smallDictionary("[FileConfigurazione]\r\n"), 0); }, english},
        {"the empty-text placeholder",
         [&] { useDictionary(smallDictionary("[FileConfigurazione]\r\n_BLANK_\r\n"), 0); }, english},
        // Each text stands on its own: a box text that lost the file name gives way to the English,
        // while its sound reason is still used.
        {"a translation that lost a placeholder",
         [&] {
             // The box text is the first entry of the section and the reason the seventh, so five
             // placeholders keep the reason in its position. The box text has %2 but not %1 and is
             // dropped for the English one, into which the Italian reason is then put.
             useDictionary(smallDictionary("[FileConfigurazione]\r\nImpossibile caricare: %2.\r\n_BLANK_\r\n"
                                           "_BLANK_\r\n_BLANK_\r\n_BLANK_\r\nil file è vuoto\r\n"),
                           0);
         },
         QStringLiteral("The file \"%1\" cannot be loaded: il file è vuoto.").arg(file)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Calling an empty std::function would throw, and the first case has none.
        if (c.prepare) c.prepare();
        EXPECT_EQ(refusalOfAnEmptyFile(file).toStdString(), c.expected.toStdString());
    }
}

// A file name is shown as it is, even when it looks like a placeholder of the message.
TEST_F(MessagesTest, AFileNameThatLooksLikeAPlaceholderIsShownAsItIs) {
    useDictionary(installedFile("lng/Dm3.diz"), 1);
    // With chained arg calls, the second would replace the %1 inside the file name already
    // inserted. The expected text uses a single arg call, which does not look again at what it
    // inserted.
    const QString file = path(QStringLiteral("100%2 %1.var"));
    EXPECT_EQ(refusalOfAnEmptyFile(file).toStdString(),
              QStringLiteral("Impossibile caricare il file \"%1\": il file è vuoto.").arg(file).toStdString());
}

// Every procedure composes its box and its reason in Italian, with the file, the section and the
// numbers in their places.
TEST_F(MessagesTest, EveryProcedureRefusesInItalian) {
    useDictionary(installedFile("lng/Dm3.diz"), 1);
    // Shared by the cases below, each of which damages a copy, so no damage carries over to the
    // next.
    const auto sections = unitSections();
    const QString file = path(QStringLiteral("Kest.var"));
    struct Case {
        const char* name;
        std::function<Esito()> run;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"a line whose checksum does not match",
         [&] {
             auto s = sections;
             // Flips one bit of the last byte, the checksum. The data stay as they were, so the
             // checksum is the only thing wrong.
             s["[MAP_0]"].back() = char(s["[MAP_0]"].back() ^ 0x01);
             writeConfig(file, s);
             return ConfigFile::CaricaFileInCentralina(file, RicCaricaFile);
         },
         QStringLiteral("Impossibile scrivere il file \"%1\" nella centralina: la riga della sezione [MAP_0] ha "
                        "un checksum che non corrisponde ai suoi byte.")
             .arg(file)},
        {"a map chunk of 100 bytes",
         [&] {
             auto s = sections;
             // unitReply gives the short chunk a matching checksum, so the refusal comes from the
             // length and not from the checksum.
             s["[MAP_3]"] = fake::unitReply(EcuLeggiMappa, pattern(100, 1));
             writeConfig(file, s);
             return ConfigFile::CaricaFileInCentralina(file, RicCaricaFile);
         },
         QStringLiteral("Impossibile scrivere il file \"%1\" nella centralina: la sezione [MAP_3] contiene 100 byte "
                        "di mappa invece di 110.")
             .arg(file)},
        {"the block-3 reply under [BLK_2]",
         [&] {
             auto s = sections;
             // The frame is sound in itself; only its command byte, 0E where this section needs
             // 0D, gives it away.
             s["[BLK_2]"] = s["[BLK_3]"];
             writeConfig(file, s);
             return ConfigFile::CaricaFileScollegato(RicCaricaFile, file);
         },
         QStringLiteral("Impossibile caricare il file \"%1\": la riga della sezione [BLK_2] contiene la risposta della "
                        "centralina a un'altra richiesta (comando 0E invece di 0D).")
             .arg(file)},
        {"a delay table one byte longer than its block",
         [&] {
             auto s = sections;
             // The frame is rebuilt around the longer data so that its checksum fits.
             // ByteString(1, '\0') is needed because a literal holding just a zero would count as
             // empty text.
             s["[RIT_COM]"] = fake::unitReply(0x3C, fake::replyData(s["[RIT_COM]"]) + ByteString(1, '\0'));
             writeConfig(file, s);
             return ConfigFile::CaricaFileInCentralina(file, RicCaricaFile);
         },
         QStringLiteral("Impossibile scrivere il file \"%1\" nella centralina: la sezione [RIT_COM] contiene %2 byte "
                        "di dati invece dei %3 del suo blocco.")
             .arg(file)
             .arg(fake::replyData(sections.at("[RIT_COM]")).size() + 1)
             .arg(fake::replyData(sections.at("[RIT_COM]")).size())},
        {"a default file without block 3",
         [&] {
             auto s = sections;
             s.erase("[BLK_3]");
             // CambiaAlimentazione is given no file name and looks for the default file at this
             // path, so the incomplete file has to be written there.
             writeConfig(ModMain::PathXarCng, s);
             return ConfigFile::CambiaAlimentazione(RicAlimentazioneCng);
         },
         QStringLiteral("Impossibile cambiare il carburante con il file predefinito \"%1\": manca la sezione [BLK_3].")
             .arg(ModMain::PathXarCng)},
        {"a file of another kind",
         [&] {
             writeLines(file, {QStringLiteral("[Trace]"), QStringLiteral("Giri=1")});
             return ConfigFile::CaricaFileScollegato(RicCaricaFile, file);
         },
         QStringLiteral("Impossibile caricare il file \"%1\": il file non è un file di configurazione.").arg(file)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->shown.clear();
        EXPECT_EQ(c.run(), Esito::Rifiutato);
        // Has to be fatal, as the next line indexes the first box.
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->shown[0].text.toStdString(), c.expected.toStdString());
    }
}

TEST_F(MessagesTest, AFailedSaveIsReportedInItalian) {
    useDictionary(installedFile("lng/Dm3.diz"), 1);
    const QString file = path(QStringLiteral("no/such/folder/x.var"));
    EXPECT_EQ(ConfigFile::SalvaCentralinaSuFile(file), Esito::Rifiutato);
    ASSERT_EQ(prompts->shown.size(), 1u);
    const QString text = prompts->shown[0].text;
    // The reason between the colon and the full stop is not compared; only the frame of the
    // sentence around it is fixed.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Impossibile salvare la configurazione in \"%1\": ").arg(file)))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1Char('.'))) << text.toStdString();
}

}  // namespace

namespace {

// Every section a configuration file writes to the unit or only holds (as a box of missing sections names
// them), and the update's copies of two of them, go by a page's name in each language: never the raw
// header, never the name of something else.
TEST_F(MessagesTest, EverySectionOfAFileHasThePagesName) {
    // The order matters: positions 3 and 4 are two chunks of one map, and 5 and 6 two chunks of
    // the other, as the comparisons below expect.
    const std::vector<std::string> scritte = {"[BLK_2]",   "[BLK_3]",   "[BLK_5]",   "[MAP_0]",   "[MAP_4]",
                                              "[ADAT_0]",  "[ADAT_4]",  "[RIT_COM]", "[COM_GAS]", "[COM_RID]",
                                              "[COM_PRESS]", "[EMULA_LAMBDA]", "[COLL]", "[ERROR_ECU]",
                                              "[FW]", "[BLK_1]", "[FREEZE_FRAME]"};
    for (int lingua : {0, 1}) {
        useDictionary(QStringLiteral(ROOT_DIR "/lng/Dm3.diz"), lingua);
        SCOPED_TRACE(lingua);
        const QString comandiFinali = ConfigFile::NomeSezione("0x1E");
        QStringList nomi;
        for (const std::string& h : scritte) {
            const QString nome = ConfigFile::NomeSezione(h);
            // These checks do not stop the loop, so a bad name is still added and the positions in
            // nomi keep matching those in scritte.
            EXPECT_FALSE(nome.contains(QLatin1Char('[')) || nome.isEmpty() || nome == comandiFinali) << h;
            nomi << nome;
        }
        // Each block has a name of its own; a map's five chunks share one.
        EXPECT_EQ(nomi[3], nomi[4]);
        EXPECT_EQ(nomi[5], nomi[6]);
        // Comes after the comparisons by position, because removing names shifts the ones behind
        // them. Of 17 names two are repeats, which leaves 15.
        nomi.removeDuplicates();
        EXPECT_EQ(nomi.size(), static_cast<qsizetype>(scritte.size()) - 2);
        EXPECT_EQ(ConfigFile::NomeSezione("[BACKUP_BLK_3]"), ConfigFile::NomeSezione("[BLK_3]"));
        EXPECT_EQ(ConfigFile::NomeSezione("[BACKUP_BLK_5]"), ConfigFile::NomeSezione("[BLK_5]"));
    }
    EXPECT_EQ(ConfigFile::NomeSezione("[COM_PRESS]"), Lingue.VoceSezione(QStringLiteral("[FrmCompensaTbl]"), 3));
    // The loop ended with Italian loaded, and the names expected below are English.
    useDictionary(QStringLiteral(ROOT_DIR "/lng/Dm3.diz"), 0);
    EXPECT_EQ(ConfigFile::NomiSezioniMancanti({"[FW]", "[BLK_1]", "[FREEZE_FRAME]"}),
              (QStringList{"Firmware identification", "Live data", "Freeze frame"}));
}

}  // namespace
