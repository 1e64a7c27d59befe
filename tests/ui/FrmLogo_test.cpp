// Tests of the splash: the fade sequence and its pauses, the time limit, and the quick mode for automated runs.
#include "comm/FrmLogo.h"
#include "startup/ModMain.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Tick {
    uint32_t ver, nome;
    bool verVisibile, nomeVisibile;
};

// Runs the splash with recorded pauses and a clock the test controls; returns one record per tick.
struct Registro {
    FrmLogo* logo = nullptr;
    std::vector<Tick> ticks;
    std::vector<int> pause;
    double ora = 0;
    std::function<void(int)> allaTick;

    // `t`'s pauses and limit, with the recorded pauses and the test's clock.
    FrmLogo::Tempi tempi(FrmLogo::Tempi t = {}) {
        t.periodoTimerMs = 1;
        t.pausa = [this](int ms) { pause.push_back(ms); };
        t.orologio = [this] {
            if (logo) {  // the constructor reads the clock once before any tick
                ticks.push_back({FrmLogo::ColoreTesto(logo->lblVer), FrmLogo::ColoreTesto(logo->lblName),
                                 logo->lblVer->isVisible(), logo->lblName->isVisible()});
                if (allaTick) allaTick(static_cast<int>(ticks.size()));
            }
            return ora;
        };
        return t;
    }
    void esegui(const QString& titolo, const FrmLogo::Tempi& base = {}) {
        FrmLogo f(nullptr, tempi(base));
        logo = &f;
        f.lblName->setText(titolo);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);  // hourglass while the splash runs
        QTimer::singleShot(10000, &f, &QDialog::reject);   // never hang the suite
        EXPECT_EQ(f.exec(), QDialog::Accepted);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        fineVer = FrmLogo::ColoreTesto(f.lblVer);
        fineNome = FrmLogo::ColoreTesto(f.lblName);
        versione = f.lblVer->text();
        logo = nullptr;
    }
    uint32_t fineVer = 1, fineNome = 1;
    QString versione;
};

TEST(Splash, VersionThenTitleFadeInFromWhiteInFifteenStepsEach) {
    Registro r;
    r.esegui("Gas Injection Setup");
    EXPECT_EQ(r.versione, "1.03.68 - 12/01/2009");
    EXPECT_EQ(r.pause, (std::vector<int>{500, 1000, 500, 2000}));
    ASSERT_EQ(r.ticks.size(), 31u);  // 15 steps for each label, then the closing tick
    for (int k = 0; k < 31; ++k) {
        SCOPED_TRACE(k);
        const Tick& t = r.ticks[k];
        EXPECT_TRUE(t.verVisibile);
        EXPECT_EQ(t.ver, k < 15 ? 0xFFFFFFu - k * 0x111111u : 0u);
        EXPECT_EQ(t.nomeVisibile, k >= 15);
        EXPECT_EQ(t.nome, k < 15 ? 0xFFFFFFu : 0xFFFFFFu - (k - 15) * 0x111111u);
    }
    EXPECT_EQ(r.fineVer, 0u);
    EXPECT_EQ(r.fineNome, 0u);
}

TEST(Splash, ClosesAtTheFirstTickPastTheLimitWhateverTheColours) {
    Registro r;
    // A slow machine: the clock jumps past seven seconds from loading while the version still fades.
    r.allaTick = [&r](int n) {
        if (n == 3) r.ora = 7'000'001;
    };
    r.esegui("Title");
    EXPECT_EQ(r.ticks.size(), 3u);
    EXPECT_EQ(r.fineVer, 0xFFFFFFu - 2 * 0x111111u);
    EXPECT_EQ(r.fineNome, 0xFFFFFFu);
}

TEST(Splash, EmptyTitleKeepsTheSameSequence) {
    Registro r;
    r.esegui("");
    EXPECT_EQ(r.ticks.size(), 31u);
    EXPECT_EQ(r.pause, (std::vector<int>{500, 1000, 500, 2000}));
}

TEST(Splash, AutomatedRunsSkipTheSequence) {
    qputenv("GASTOOL_SKIP_SPLASH", "1");
    Registro r;
    r.allaTick = [&r](int) { r.ora += 1; };   // the clock moves on between ticks
    r.esegui("Title", FrmLogo::TempiPredefiniti());
    EXPECT_TRUE(r.pause.empty()) << "no pause";
    EXPECT_EQ(r.ticks.size(), 1u) << "it closes at its first tick";
}

TEST(Splash, ALongTitleIsShrunkToItsLine) {
    qputenv("GASTOOL_SKIP_SPLASH", "1");
    FrmLogo f;
    f.lblName->setText("Programma di configurazione iniezione gas sequenziale");
    f.show();
    const QFontMetrics fm(f.lblName->font());
    EXPECT_LE(fm.horizontalAdvance(f.lblName->text()), f.lblName->width());
    f.done(QDialog::Accepted);
}

}  // namespace
