// The unit's end of a serial line: bytes from the host are cut into request frames for the unit,
// and the unit's answers come back as bytes at the times the unit (and its line faults) sends them.
#pragma once
#include "sim/ControlUnit.h"
#include "sim/FrameReader.h"
#include <deque>
#include <functional>
#include <optional>

namespace sim {

class LinePlayer {
public:
    explicit LinePlayer(ControlUnit& unit);

    // Bytes the host wrote at `nowUsec`, at the host's line speed (a speed the unit does not listen
    // at reaches it as noise).
    void fromHost(const ByteString& bytes, double nowUsec, int hostBaud = 0);
    // The answer bytes due by `nowUsec`, in order.
    ByteString due(double nowUsec);
    // When the next answer bytes are due, if any are waiting.
    std::optional<double> nextDue() const;

    // Told each request frame once the unit has taken it (ecusim halts there when a test asks it to).
    std::function<void(const ByteString& frame)> taken;

private:
    ControlUnit& unit_;
    FrameReader requests_;
    std::deque<Piece> pending_;   // absolute times
};

}  // namespace sim
