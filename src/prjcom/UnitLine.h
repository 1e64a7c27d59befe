// The line from PrjCom to the control unit: a serial device, or the simulated unit in this process.
#pragma once
#include "startup/ModGlobFunct.h"
#include <QString>

namespace prjcom {

// How opening a line ended: a device held by another program is told apart from one that cannot be
// opened at all, so that the installer learns which program to close.
enum class Opening { Opened, Failed, InUse };

class UnitLine {
public:
    virtual ~UnitLine() = default;
    // Opens the line at a speed, for this process alone; the reason in `error` when it is not Opened.
    virtual Opening open(int baud, QString* error) = 0;
    virtual void close() = 0;
    virtual bool setBaud(int baud) = 0;
    // Drops whatever arrived and was not read (leftovers of an abandoned exchange).
    virtual void discardInput() = 0;
    // False when the device is gone.
    virtual bool write(const ByteString& bytes) = 0;
    // Waits until bytes arrive or the monotonic clock reaches deadlineUsec; appends what came.
    // False when the device is gone.
    virtual bool read(ByteString& into, double deadlineUsec) = 0;
};

// Microseconds on the steady clock shared by every line.
double nowUsec();

}  // namespace prjcom
