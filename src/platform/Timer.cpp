// Window timers on the real clock or on the virtual clock's scheduler.
#include "platform/Timer.h"

#include "platform/Clock.h"
#include "platform/VirtualTime.h"
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace platform {

std::vector<Timer*>& virtualTimers();

namespace {

void forget(Timer* t) {
    auto& all = virtualTimers();
    all.erase(std::remove(all.begin(), all.end(), t), all.end());
}

}  // namespace

Timer::Timer(QObject* parent) : QObject(parent) {}

Timer::~Timer() { forget(this); }

void Timer::setInterval(int ms) {
    interval_ = std::max(0, ms);
    if (real_) real_->setInterval(interval_);
}

void Timer::start(int ms) {
    setInterval(ms);
    start();
}

void Timer::start() {
    if (virtualtime::enabled()) {
        // A zero interval would fire again at the same instant for ever: the virtual clock gives it 1 ms.
        due_ = virtualtime::now() + std::max(1, interval_) * 1000.0;
        if (!virtualActive_) virtualTimers().push_back(this);
        virtualActive_ = true;
        return;
    }
    if (!real_) {
        real_ = new QTimer(this);
        connect(real_, &QTimer::timeout, this, &Timer::timeout);
    }
    real_->setSingleShot(singleShot_);
    real_->start(interval_);
}

void Timer::stop() {
    if (real_) real_->stop();
    if (virtualActive_) forget(this);
    virtualActive_ = false;
}

bool Timer::isActive() const { return virtualActive_ || (real_ && real_->isActive()); }

void Timer::fireVirtual() {
    if (!virtualActive_) return;
    if (singleShot_) {
        stop();
    } else {
        due_ = virtualtime::now() + std::max(1, interval_) * 1000.0;
    }
    firing_ = true;
    // The handler may delete the timer (through its parent): touch nothing after it when it did.
    QPointer<Timer> self(this);
    emit timeout();
    if (self) firing_ = false;
}

}  // namespace platform
