// The keys the X server delivered to the program, as its windows took them in, counted apart from anything
// a page makes of them: what the tests that tap and hold keys judge a page's steps and writes against.
// Header-only: only the tests under a real X server include it.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace xserver {

// Each tap of a key that is not a modifier (a key going down that was up; the server's repeats of a held
// key are presses of a key already down), when the program's window took it in, and when it took in the
// key's release. Shift, Ctrl and Alt pressed between the taps are no taps: they change the step of the next
// one, but no step is made of them, and they do not bridge a pause between two taps. A page's held-key
// loop steps and ends by the same moments (it waits from the press it was given), so from them, what a
// page may have made of the taps.
class TastiConsegnati : public QObject {
public:
    explicit TastiConsegnati(int periodoMs) : periodoMs_(periodoMs) {
        orologio_.start();
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TastiConsegnati() override { QCoreApplication::instance()->removeEventFilter(this); }
    TastiConsegnati(const TastiConsegnati&) = delete;
    TastiConsegnati& operator=(const TastiConsegnati&) = delete;

    int Tocchi() const { return static_cast<int>(tocchi_.size()); }
    // Every key pressed is up again, as the program took it in.
    bool TuttiSu() const { return !tocchi_.empty() && giu_.empty(); }
    // The steps the taps may have made: one each, and one more per period each was down.
    int PassiAlPiu() const {
        int n = 0;
        for (const Tocco& t : tocchi_) n += 1 + static_cast<int>((t.su - t.giu) / periodoMs_);
        return n;
    }
    // Pauses of a whole period or more between one tap and the next: only there can a series of taps
    // end, and its write be on its way when the next tap comes.
    int Pause() const {
        int n = 0;
        for (size_t i = 1; i < tocchi_.size(); ++i) n += tocchi_[i].giu - tocchi_[i - 1].giu >= periodoMs_;
        return n;
    }
    // The taps before the first such pause: one series, each tap a step of it.
    int TocchiSenzaPausa() const {
        size_t i = 1;
        while (i < tocchi_.size() && tocchi_[i].giu - tocchi_[i - 1].giu < periodoMs_) ++i;
        return tocchi_.empty() ? 0 : static_cast<int>(i);
    }
    // Judges the steps a page made of the taps (as the unit holds them) and the writes that reached the
    // unit: every tap of the series a step, no step without a tap or a period held, one write per series.
    void VerificaPassi(int passi, int scritture) const {
        EXPECT_GE(passi, TocchiSenzaPausa()) << "a tap the X server delivered made no step (" << Tocchi() << " taps)";
        EXPECT_LE(passi, PassiAlPiu()) << "more steps than taps and the time they were held";
        EXPECT_GE(scritture, 1);
        EXPECT_LE(scritture, 1 + Pause()) << "a write within a series of taps";
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The window gets each key event from the window system first, once; its widgets get it after.
        if ((e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) || !e->spontaneous() ||
            !o->isWindowType())
            return false;
        const auto* k = static_cast<const QKeyEvent*>(e);
        const quint32 tasto = k->nativeScanCode();
        const qint64 ora = orologio_.elapsed();
        if (e->type() == QEvent::KeyPress) {
            if (giu_.count(tasto) == 0) {
                giu_[tasto] = Modificatore(k->key()) ? -1 : static_cast<int>(tocchi_.size());
                if (giu_[tasto] >= 0) tocchi_.push_back({ora, ora});
            }
        } else if (const auto it = giu_.find(tasto); it != giu_.end()) {
            if (it->second >= 0) tocchi_[static_cast<size_t>(it->second)].su = ora;
            giu_.erase(it);
        }
        return false;
    }

private:
    static bool Modificatore(int key) {
        return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
               key == Qt::Key_Meta;
    }
    struct Tocco {
        qint64 giu, su;   // when the program took in the press and the release, in ms
    };
    const int periodoMs_;
    QElapsedTimer orologio_;
    std::vector<Tocco> tocchi_;
    std::map<quint32, int> giu_;   // the keys down, and their taps (-1: a modifier)
};

}  // namespace xserver
