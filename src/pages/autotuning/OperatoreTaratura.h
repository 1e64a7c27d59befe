// A scripted operator for autotuning runs against the simulated car, for tests and demonstrations: it
// follows the run's phase and acts on the car through the simulated unit's control surface (the
// control file PrjCom's simulated unit reads): it warms the reducer, holds the engine at the speed
// the run asks for in phases 4 and 5, lets it fall back to idle in phase 6, chooses the injector
// type and confirms the result; scripted actions (key off, engine stopped, fuel flipped, a refused
// command) fire at a chosen moment of a chosen phase.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include "platform/Timer.h"
#include <array>
#include <functional>
#include <vector>

class FrmAutotuning;
class QPushButton;

class OperatoreTaratura : public QObject {
    Q_OBJECT
public:
    // `controllo`: the simulated unit's control file; `pagina`: the autotuning page it watches.
    OperatoreTaratura(const QString& controllo, FrmAutotuning* pagina, QObject* parent = nullptr);

    // A line for the control surface (or something to do on the page), `dopo_ms` after the run
    // entered phase `fase`.
    struct Azione {
        int fase = 1;
        double dopo_ms = 0;
        QString riga;
        std::function<void()> fai;
        bool fatta = false;
    };
    void Programma(int fase, double dopo_ms, const QString& riga) { azioni_.push_back({fase, dopo_ms, riga, {}}); }
    void Programma(int fase, double dopo_ms, std::function<void()> fai) {
        azioni_.push_back({fase, dopo_ms, QString(), std::move(fai)});
    }
    // Presses Cancel `dopo_ms` into phase `fase`.
    void Annulla(int fase, double dopo_ms);

    // Speed held in phases 4 and 5 above the run's "Rpm Massimo"; idle speed.
    int MargineGiri = 300;
    int GiriMinimo = 800;
    // The injector type to choose when the run offers a choice.
    int TipoIniettore = 0;
    // Confirms the result view with Ok (false: the test does it, or cancels).
    bool ConfermaRisultato = true;
    // Closes a failure message (it stays until Cancel) once it has been read.
    bool ChiudiMessaggi = true;
    // Brings up the autotuning page and presses Start once, as soon as the unit is connected: a run
    // that starts by itself (a demonstration, a program run by a test as a process of its own).
    bool AvviaDaSolo = false;
    // How a button is pressed (a click by default; tests put real mouse events here).
    std::function<void(QPushButton*)> Premi;
    // How a line reaches the car: appended to the control file by default; a unit served by a
    // process of its own takes its lines another way.
    std::function<void(const QString&)> Scrivi;

    void Avvia();
    void Ferma();
    // Appends one line to the control file.
    void Invia(const QString& riga);
    // The phase the operator saw last, and the lines it sent (in order).
    int FaseVista() const { return faseVista_; }
    const QStringList& RigheInviate() const { return inviate_; }

private:
    void Osserva();

    QString controllo_;
    FrmAutotuning* pagina_;
    platform::Timer timer_;
    std::vector<Azione> azioni_;
    std::array<double, 8> inizioFase_{};
    int faseVista_ = -1;   // -1: no run in progress
    int ultimaFase_ = 0;
    QString chiudi_;   // the failure message's last line, read when a run begins
    bool avviata_ = false;   // Start pressed by AvviaDaSolo
    QStringList inviate_;
};
