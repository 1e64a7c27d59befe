// The link protocol of PrjCom and the relay of frames to the unit.
#include "prjcom/LinkServer.h"
#include "sim/FrameReader.h"
#include <cstdio>

namespace prjcom {

namespace {
constexpr uint8_t kIdentification[] = {0x41, 0x02, 0x03, 0x21, 0x61};
}

LinkServer::LinkServer(DeviceLookup lookup, LineFactory factory)
    : lookup_(std::move(lookup)), factory_(std::move(factory)) {}

ByteString LinkServer::replyFrame(uint8_t code, const ByteString& payload) const {
    const size_t n = 8 + payload.size();
    ByteString r;
    r.push_back(char((n >> 8) & 0xFF));
    r.push_back(char(n & 0xFF));
    r.push_back(char(code));
    r.push_back(char(answering_ ? 1 : 0));
    r.push_back(char(inUse_ ? 1 : 0));
    r.push_back(char(mode_));
    r.push_back(char(port_ > 0 ? port_ : 0));
    r.push_back(char(damaged_ ? 1 : 0));
    return r + payload;
}

ByteString LinkServer::handle(const ByteString& request) {
    if (request.size() < 8) return replyFrame(0);   // not a request: answered, nothing done
    const uint8_t command = uint8_t(request[2]);
    const ByteString payload = request.substr(8);
    switch (command) {
    case 1:   // LineaChiudi
        releasePort();
        return replyFrame(command);
    case 3:   // LineaApriPorta
        if (payload.empty()) {
            releasePort();
            return replyFrame(command);
        }
        openPort(uint8_t(payload[0]));
        return replyFrame(command);
    case 4:   // LineaImpostaModo
        if (!payload.empty()) mode_ = uint8_t(payload[0]);
        return replyFrame(command, ByteString(1, char(mode_)));
    case 6: {   // LineaTrama
        std::optional<ByteString> reply = exchange(payload);
        answering_ = reply.has_value();
        return replyFrame(command, reply.value_or(ByteString()));
    }
    case 8: {   // LineaAttesa
        int ms = 0;
        for (size_t i = 0; i < payload.size() && i < 4; ++i) ms |= int(uint8_t(payload[i])) << (8 * i);
        waitMs_ = ms > 0 ? std::min(ms, 60000) : DefaultWaitMs;
        return replyFrame(command);
    }
    case 10: {   // LineaParametri
        if (payload.size() >= 4) {
            uint32_t baud = 0;
            for (int i = 0; i < 4; ++i) baud |= uint32_t(uint8_t(payload[size_t(i)])) << (8 * i);
            if (baud >= 300 && baud <= 4000000) {
                baud_ = int(baud);
                if (line_) line_->setBaud(baud_);
            }
        }
        return replyFrame(command);
    }
    default:
        return replyFrame(command);
    }
}

void LinkServer::releasePort() {
    if (line_) line_->close();
    line_ = nullptr;
    port_ = -1;
    answering_ = false;
    damaged_ = false;
    inUse_ = false;
}

bool LinkServer::openPort(int port) {
    releasePort();
    const QString device = lookup_(port);
    std::unique_ptr<UnitLine>& kept = lines_[device];
    if (!kept) kept = factory_(device);
    QString error;
    const Opening opening = kept ? kept->open(baud_, &error) : Opening::Failed;
    if (opening != Opening::Opened) {
        if (!error.isEmpty()) std::fprintf(stderr, "PrjCom: %s\n", qPrintable(error));
        lines_.erase(device);
        line_ = nullptr;
        inUse_ = opening == Opening::InUse;
        return false;
    }
    line_ = kept.get();
    if (!error.isEmpty()) std::fprintf(stderr, "PrjCom: %s\n", qPrintable(error));
    port_ = port;
    answering_ = exchange(ByteString(reinterpret_cast<const char*>(kIdentification), sizeof kIdentification)).has_value();
    return answering_;
}

std::optional<ByteString> LinkServer::exchange(const ByteString& frame) {
    if (!line_ || port_ < 0 || frame.size() < 4) return std::nullopt;
    line_->discardInput();
    damaged_ = false;
    if (!line_->write(frame)) {
        releasePort();   // the device is gone; the next LineaApriPorta tries again
        return std::nullopt;
    }
    const uint8_t command = uint8_t(frame[3]);
    sim::FrameReader replies(0x42, 0x01, 4);
    const double deadline = nowUsec() + waitMs_ * 1000.0;
    ByteString chunk;
    bool lastLook = false;
    for (;;) {
        while (auto reply = replies.next()) {
            // A late answer to an earlier request carries that request's command: skip it.
            if (uint8_t((*reply)[3]) == command) return reply;
        }
        if (lastLook) {
            // Bytes came, but no reply could be made of them: a unit is there and its line is bad.
            damaged_ = replies.rejected() > 0 || replies.pending() > 0;
            return std::nullopt;
        }
        // Past the deadline, one more look at what has come by then: a busy machine may not have run this
        // process since some time before it (since the frame went out, say), and an answer that came in
        // time is the unit's answer.
        lastLook = nowUsec() >= deadline;
        chunk.clear();
        if (!line_->read(chunk, deadline)) {
            releasePort();
            return std::nullopt;
        }
        replies.feed(chunk);
    }
}

}  // namespace prjcom
