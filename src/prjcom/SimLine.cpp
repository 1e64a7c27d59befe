// The in-process line to the simulated unit: answers arrive when the unit sends them, in real time.
#include "prjcom/SimLine.h"
#include "platform/Clock.h"
#include <algorithm>

namespace prjcom {

SimLine::SimLine(const QString& binDir, const QString& options) {
    QString unitOptions = options;
    control_ = sim::ControlFile(sim::ControlFile::takeFrom(unitOptions));
    unit_ = std::make_unique<sim::ControlUnit>(sim::ControlUnit::Setup{binDir, &clock_}, unitOptions);
    player_ = std::make_unique<sim::LinePlayer>(*unit_);
    if (!unit_->optionErrors().isEmpty()) optionError_ = QStringLiteral("simulated unit: ") + unit_->optionErrors();
}

Opening SimLine::open(int baud, QString* error) {
    if (!unit_->valid()) {
        if (error) *error = QStringLiteral("simulated unit: no message definitions (SetCom.ini)");
        return Opening::Failed;
    }
    if (!optionError_.isEmpty() && error) *error = optionError_;   // reported, but the unit still runs
    baud_ = baud;
    open_ = true;
    return Opening::Opened;
}

void SimLine::discardInput() { player_->due(nowUsec()); }

bool SimLine::write(const ByteString& bytes) {
    if (!open_) return false;
    control_.apply(*unit_, "PrjCom");
    player_->fromHost(bytes, nowUsec(), baud_);
    return true;
}

bool SimLine::read(ByteString& into, double deadlineUsec) {
    if (!open_) return false;
    for (;;) {
        // Bytes the unit sends after the deadline have not arrived by it, however late we look.
        const double now = nowUsec();
        const ByteString due = player_->due(std::min(now, deadlineUsec));
        if (!due.empty()) {
            into += due;
            return true;
        }
        if (now >= deadlineUsec) return true;
        double until = deadlineUsec;
        if (auto next = player_->nextDue()) until = std::min(until, *next);
        // On a test's virtual clock this moves the shared time on instead of sleeping.
        platform::sleepMicros(std::max(0.0, until - now) + 1.0);
    }
}

}  // namespace prjcom
