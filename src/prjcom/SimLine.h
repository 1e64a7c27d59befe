// The simulated unit, run inside PrjCom on a line of its own. Besides the unit's options (see
// sim/ControlUnit.h) it takes "control=PATH": a file to which a test or a user appends option lines
// ("key=off", "rpm=3000,load=40"); each new line acts on the unit before the next frame reaches it.
#pragma once
#include "prjcom/UnitLine.h"
#include "sim/ControlFile.h"
#include "sim/ControlUnit.h"
#include "sim/LinePlayer.h"
#include <memory>

namespace prjcom {

class SimLine : public UnitLine {
public:
    // binDir: where the unit finds its installation files; options: the unit's options.
    SimLine(const QString& binDir, const QString& options);
    Opening open(int baud, QString* error) override;
    void close() override { open_ = false; }
    bool setBaud(int baud) override {
        baud_ = baud;
        return true;
    }
    void discardInput() override;
    bool write(const ByteString& bytes) override;
    bool read(ByteString& into, double deadlineUsec) override;

private:
    sim::SteadyClock clock_;
    std::unique_ptr<sim::ControlUnit> unit_;
    std::unique_ptr<sim::LinePlayer> player_;
    QString optionError_;
    sim::ControlFile control_;
    int baud_ = 57600;
    bool open_ = false;
};

}  // namespace prjcom
