// A serial device (a USB interface, a COM port, a pseudo-terminal) in raw mode.
#pragma once
#include "prjcom/UnitLine.h"
#include <optional>

namespace platform::virtualtime {
class LineBooks;
}

namespace prjcom {

class TtyLine : public UnitLine {
public:
    explicit TtyLine(QString device) : device_(std::move(device)) {}
    ~TtyLine() override { close(); }
    // Takes the device for this process alone, as serial programs do: an advisory lock that they honour
    // (flock) and the tty's exclusive mode, so that no further open() of it succeeds; close() gives both up.
    Opening open(int baud, QString* error) override;
    void close() override;
    bool setBaud(int baud) override;
    void discardInput() override;
    bool write(const ByteString& bytes) override;
    bool read(ByteString& into, double deadlineUsec) override;

private:
    // On a line to a unit that keeps its books with us (a test's virtual clock): the time moves on
    // only when the unit has done all it had to by now, straight to its next answer or the deadline.
    bool readInStep(ByteString& into, double deadlineUsec);
    // Waits in real time until the unit has taken every byte sent and its answers due by now have
    // crossed the line (then `nextAnswer`, if asked, is when its next one is due), or bytes came
    // (appended to `into`), or the device is gone. A unit that does not catch up within a generous
    // guard is taken for hung: its books are dropped, and said so.
    enum class Turn { CaughtUp, BytesCame, Gone };
    Turn awaitUnit(ByteString& into, std::optional<double>* nextAnswer = nullptr);

    QString device_;
    int fd_ = -1;
    bool exclusive_ = false;   // the tty's exclusive mode is ours to give up
    platform::virtualtime::LineBooks* books_ = nullptr;
};

}  // namespace prjcom
