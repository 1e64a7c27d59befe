// The splash: the program's picture on which the version and then the title fade in; it closes itself.
#pragma once
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <functional>

class FrmLogo : public QDialog {
    Q_OBJECT
public:
    // The sequence's pauses and limit. The pauses block on purpose: nothing else runs while they last.
    struct Tempi {
        int pausaCaricamentoMs = 500;
        int pausaPrimaVersioneMs = 1000;
        int pausaPrimaTitoloMs = 500;
        int pausaFinaleMs = 2000;
        int periodoTimerMs = 50;
        double durataMassima_usec = 7'000'000;
        std::function<double()> orologio;   // microseconds; the monotonic clock when empty
        std::function<void(int ms)> pausa;  // a sleep that handles no events when empty
    };
    // The normal timing, or a splash that closes at its first tick when the environment variable
    // GASTOOL_SKIP_SPLASH is set (automated runs).
    static Tempi TempiPredefiniti();

    explicit FrmLogo(QWidget* parent = nullptr, Tempi tempi = TempiPredefiniti());
    ~FrmLogo() override;

    QLabel* lblName = nullptr;
    QLabel* lblVer = nullptr;
    QTimer* TimerVisual = nullptr;
    double TempoChiusura_usec = 0;

    // Text colour of a label as the colour number red + 256 green + 65536 blue.
    static uint32_t ColoreTesto(const QLabel* l);

    static constexpr int Larghezza = 7500;  // twips
    static constexpr int Altezza = 1800;

    void Form_Load();
    void TimerVisual_Timer();

    // Shows the splash modally and returns when it has closed itself.
    int exec() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void attendi(int ms);
    double adesso() const;
    void chiudi();
    void ripristinaPuntatore();

    Tempi tempi_;
    bool puntatoreAttesa_ = false;
};
