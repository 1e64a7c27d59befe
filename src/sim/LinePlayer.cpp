// Plays the simulated unit's answers onto a line in time order.
#include "sim/LinePlayer.h"
#include <algorithm>

namespace sim {

LinePlayer::LinePlayer(ControlUnit& unit) : unit_(unit), requests_(0x41, 0x02, 3) {}

void LinePlayer::fromHost(const ByteString& bytes, double nowUsec, int hostBaud) {
    if (hostBaud > 0 && hostBaud != unit_.listeningBaud()) return;
    requests_.feed(bytes);
    while (auto frame = requests_.next()) {
        // The unit handles one request after another: an answer never overtakes an earlier one.
        double earliest = pending_.empty() ? nowUsec : pending_.back().afterUsec;
        for (Piece& p : unit_.receive(*frame)) {
            p.afterUsec = std::max(nowUsec + p.afterUsec, earliest);
            earliest = p.afterUsec;
            pending_.push_back(std::move(p));
        }
        if (taken) taken(*frame);
    }
}

ByteString LinePlayer::due(double nowUsec) {
    ByteString out;
    while (!pending_.empty() && pending_.front().afterUsec <= nowUsec) {
        out += pending_.front().bytes;
        pending_.pop_front();
    }
    return out;
}

std::optional<double> LinePlayer::nextDue() const {
    if (pending_.empty()) return std::nullopt;
    return pending_.front().afterUsec;
}

}  // namespace sim
