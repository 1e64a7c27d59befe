// PrjCom's link protocol: one reply per request frame from the program, the port it holds, its
// link mode, its wait for the unit and the line setting, and the relay of control-unit frames.
//
// What the program may rely on:
// - every request gets exactly one reply, written at once; the reply code echoes the link command;
// - byte 4 (status) is 1 only while the unit answers (the last exchange with it got a valid reply);
// - byte 5 is 1 when the port the last 3 asked for is held by another program (its lock or its
//   exclusive mode): nothing was sent on it, and the status is 0; else 0;
// - byte 6 is the current link mode, byte 7 the port held (0 when none); byte 8 is 1 when the last
//   exchange with the unit brought bytes that made no valid reply (damaged replies), else 0;
// - 3 opens the port's device (root/bin/Ports.ini beside PrjCom, or the file named by PRJCOM_PORTS)
//   for this process alone and sends the identification read; status 1 when a valid reply came;
// - 6 relays one frame and returns the unit's whole reply frame (42 01 LEN ..., checksum checked,
//   command byte matching the request), or status 0 and no payload when none came within the wait;
// - 8 sets the wait for the unit in ms (payload low byte first; 0 restores the default 100 ms);
// - 10 sets the line speed: a 32-bit baud rate, low byte first (default 57600, 8N1);
// - 4 sets the link mode, reported in every later reply; the mode has no further meaning here;
// - 1 releases the port; PrjCom keeps serving until its standard input ends (the program closes its
//   pipes when it exits), so a later 3 can open a port again.
#pragma once
#include "prjcom/UnitLine.h"
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace prjcom {

class LinkServer {
public:
    // Makes the line for a device name ("sim", "sim:OPTIONS" or a tty path).
    using LineFactory = std::function<std::unique_ptr<UnitLine>(const QString& device)>;
    using DeviceLookup = std::function<QString(int port)>;

    LinkServer(DeviceLookup lookup, LineFactory factory);

    // One request frame (length low byte first, command, five bytes, payload) -> its reply frame.
    ByteString handle(const ByteString& request);

    static constexpr int DefaultWaitMs = 100;
    static constexpr int DefaultBaud = 57600;

private:
    ByteString replyFrame(uint8_t code, const ByteString& payload = {}) const;
    bool openPort(int port);
    void releasePort();
    // Sends a frame to the unit and waits for its reply; nothing when none came.
    std::optional<ByteString> exchange(const ByteString& frame);

    DeviceLookup lookup_;
    LineFactory factory_;
    // Every line opened so far, by device: a simulated unit lives as long as PrjCom, so reopening
    // its port (the search going round the ports) finds the same unit, as on a real car.
    std::map<QString, std::unique_ptr<UnitLine>> lines_;
    UnitLine* line_ = nullptr;   // the line of the port held
    int port_ = -1;
    uint8_t mode_ = 0;
    int waitMs_ = DefaultWaitMs;
    int baud_ = DefaultBaud;
    bool answering_ = false;
    bool damaged_ = false;
    bool inUse_ = false;   // the port asked for is held by another program
};

}  // namespace prjcom
