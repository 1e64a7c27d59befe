// The production-data panel as the installer uses it: the program and its communication process against
// the simulated unit served by ecusim, on the test's clock; a value typed into a box of the panel and
// confirmed with Enter, judged from the unit's own block 5. Only what was typed reaches the unit, as the
// installer's language writes it; a value the field cannot carry is refused with the field's range, and
// every field not edited keeps the unit's own bytes (a cylinder count the program reads as 8 stays 2); a value
// confirmed while the last one is still on its way is not written, and said.
#include "comm/MDIFrm.h"
#include "link/ModBlck.h"
#include "pages/diagnostics/FrmAbout.h"
#include "startup/ModMain.h"
#include "support/LiveUnit.h"
#include "support/PageHands.h"
#include "support/UnitReadings.h"
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using live::LiveUnit;

// The unit's block 5 as it starts: serial 77 of batch 42, week 3 of year 9, client 17, SL 0, the cylinder
// byte 2 (no count the program knows: it reads 8), hardware configuration 0x25.
const std::vector<int32_t> Iniziale{77, 42, 3, 9, 17, 0, 2, 0x25};
// The same as the unit keeps it (its state file): the data bytes of a block-5 write.
const char* const InizialeInByte = "4D002A000309110000000225";

// Types `testo` into the box over what it shows, a key at a time (or pastes it), and confirms it with Enter.
void ScriviEConferma(QLineEdit* box, const QString& testo, bool incolla) {
    box->setFocus();
    box->selectAll();
    if (incolla) box->insert(testo);
    for (const QChar c : incolla ? QString() : testo) {
        const int tasto = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.unicode();
        QKeyEvent giu(QEvent::KeyPress, tasto, Qt::NoModifier, QString(c));
        QKeyEvent su(QEvent::KeyRelease, tasto, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &giu);
        QApplication::sendEvent(box, &su);
    }
    ASSERT_EQ(box->text(), testo) << "the box took every key";
    hands::Tasto(box, Qt::Key_Return);
}

TEST(ProductionDataEndToEnd, OnlyWhatWasTypedReachesTheUnitAsTheInstallersLanguageWritesIt) {
    struct Caso {
        const char* nome;
        const char* separatore;   // the installer's decimal separator
        int campo;
        const char* testo;
        std::optional<int32_t> scritto;   // the field's value in the unit afterwards; nothing: not written
        const char* intervallo;           // the range a refusal names, when the text is refused
        bool incolla = false;             // pasted: a keystroke that leaves no number is undone at once
    };
    const Caso casi[] = {
        {"a week beyond a byte", ".", 2, "300", std::nullopt, "from 0 to 255"},
        {"a batch beyond a word", ".", 1, "70000", std::nullopt, "from 0 to 65535"},
        {"a negative year", ".", 3, "-1", std::nullopt, "from 0 to 255", true},
        {"a week the unit takes: the cylinder byte stays the unit's", ".", 2, "12", 12, nullptr},
        {"Enter on the cylinder count the program shows", ".", 6, "8", std::nullopt, nullptr},
        {"Enter on an unchanged serial number", ".", 0, "77", std::nullopt, nullptr},
        {"Italian: a serial number with a group separator", ",", 0, "1.234", 1234, nullptr},
        {"Italian: a decimal serial number", ",", 0, "1,5", std::nullopt, "from 0 to 65535"},
        {"Italian: a group of two digits", ",", 4, "12.34", std::nullopt, "from 0 to 65535"},
        {"English: a batch with a group separator", ".", 1, "1,234", 1234, nullptr},
        {"English: a decimal batch", ".", 1, "1.234", std::nullopt, "from 0 to 65535"},
        {"the cylinder count typed", ".", 6, "6", 6, nullptr},
    };

    LiveUnit unit(live::Clock::Virtual);
    unit.write("b5.txt", QByteArray("B5=") + InizialeInByte + "\r\n");
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, {"state=" + unit.path("b5.txt")}));
    auto b5 = [&] { return readings::Values(unit.unitReport().at("b5")); };
    ASSERT_EQ(b5(), Iniziale);
    ASSERT_NO_FATAL_FAILURE(hands::ApriPagina(unit, PaginaServizio));
    unit.mdi->frmFirmware->CmdAbout->click();
    FrmAbout* a = unit.mdi->frmAbout;
    ASSERT_TRUE(a->isVisible());
    a->Form_KeyUp('J', 1 | 2 | 4);
    ASSERT_TRUE(a->Frame1->isVisible());
    ASSERT_EQ(a->Text1[6]->text(), "8") << "the program reads the cylinder byte 2 as 8";

    std::vector<int32_t> atteso = Iniziale;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ModMain::SeparatoreDecimale = QString::fromLatin1(c.separatore);
        const size_t scritture = unit.unitFrames(EcuScriviBlocco5), avvisi = unit.prompts->shown.size();
        ASSERT_NO_FATAL_FAILURE(ScriviEConferma(a->Text1[c.campo], QString::fromLatin1(c.testo), c.incolla));
        ASSERT_TRUE(hands::Eseguito(unit));

        if (c.scritto) atteso[size_t(c.campo)] = *c.scritto;
        EXPECT_EQ(b5(), atteso);
        EXPECT_EQ(unit.unitFrames(EcuScriviBlocco5) - scritture, c.scritto ? 1u : 0u);
        // The box shows the value the program holds for the unit, typed or not.
        EXPECT_EQ(a->Text1[c.campo]->text(), QString::number(ModBlck::Blocchi[BloccoProduzione].Val[size_t(c.campo)]));
        ASSERT_EQ(unit.prompts->shown.size() - avvisi, c.intervallo ? 1u : 0u);
        if (c.intervallo) {
            const QString testo = unit.prompts->shown.back().text;
            EXPECT_TRUE(testo.contains(a->Label1[c.campo]->text().mid(4))) << testo.toStdString();
            EXPECT_TRUE(testo.contains(QLatin1String(c.intervallo))) << testo.toStdString();
        }
    }

    // A second value confirmed before the first one's write has run: the first reaches the unit, the
    // second does not, its box shows the unit's value again and says so.
    ModMain::SeparatoreDecimale = QStringLiteral(".");
    const size_t avvisi = unit.prompts->shown.size();
    ASSERT_NO_FATAL_FAILURE(ScriviEConferma(a->Text1[2], QStringLiteral("20"), false));
    ASSERT_EQ(ModMain::RichiestaPendente, RicScriviBlocco5);
    ASSERT_NO_FATAL_FAILURE(ScriviEConferma(a->Text1[4], QStringLiteral("18"), false));
    ASSERT_TRUE(hands::Eseguito(unit));
    atteso[2] = 20;
    EXPECT_EQ(b5(), atteso);
    EXPECT_EQ(a->Text1[4]->text(), QStringLiteral("17"));
    ASSERT_EQ(unit.prompts->shown.size() - avvisi, 1u);
    EXPECT_TRUE(unit.prompts->shown.back().text.contains(QStringLiteral("was not stored")))
        << unit.prompts->shown.back().text.toStdString();
}

}  // namespace
