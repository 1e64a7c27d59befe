// A serial device (a USB interface, a COM port, a pseudo-terminal) in raw mode.
#pragma once
#include "prjcom/UnitLine.h"

namespace prjcom {

class TtyLine : public UnitLine {
public:
    explicit TtyLine(QString device) : device_(std::move(device)) {}
    ~TtyLine() override { close(); }
    bool open(int baud, QString* error) override;
    void close() override;
    bool setBaud(int baud) override;
    void discardInput() override;
    bool write(const ByteString& bytes) override;
    bool read(ByteString& into, double deadlineUsec) override;

private:
    QString device_;
    int fd_ = -1;
};

}  // namespace prjcom
