// The program's window timers: a QTimer in real time, a timer of the virtual clock's scheduler when
// a test runs the program on virtual time.
#pragma once
#include <QObject>

class QTimer;

namespace platform {

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    void setInterval(int ms);
    int interval() const { return interval_; }
    void setSingleShot(bool single) { singleShot_ = single; }
    bool isSingleShot() const { return singleShot_; }
    // (Re)starts the timer: it fires `interval` ms from now.
    void start();
    void start(int ms);
    void stop();
    bool isActive() const;

    // ---- For the virtual clock's scheduler.
    double dueUsec() const { return due_; }
    // True while its own handler runs: like a Qt timer, it does not fire again inside it.
    bool firing() const { return firing_; }
    // Called when the timer's time has come: re-arms (or stops a single shot) and emits timeout().
    void fireVirtual();

signals:
    void timeout();

private:
    QTimer* real_ = nullptr;
    int interval_ = 0;
    bool singleShot_ = false;
    bool virtualActive_ = false;
    double due_ = 0.0;
    bool firing_ = false;
};

}  // namespace platform
