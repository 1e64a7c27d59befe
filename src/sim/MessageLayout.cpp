// Reader of the message definitions for the simulated unit, and the byte layout of its replies and writes.
#include "sim/MessageLayout.h"
#include "link/ModBlck.h"
#include <cmath>

namespace sim {

namespace {

// The raw number a value stands for: value / factor, rounded (a factor of 0 counts as 1).
int64_t rawOf(int32_t value, int factor) {
    if (factor == 0 || factor == 1) return value;
    return std::llround(double(value) / factor);
}

void putRaw(ByteString& data, int offset, int size, int64_t raw) {
    for (int b = 0; b < size; ++b) {
        if (offset + b >= 0 && offset + b < int(data.size())) data[offset + b] = char((raw >> (8 * b)) & 0xFF);
    }
}

}  // namespace

int typeSize(const QString& type) {
    if (type == QLatin1String("UB") || type == QLatin1String("SB")) return 1;
    if (type == QLatin1String("UW") || type == QLatin1String("SW")) return 2;
    if (type == QLatin1String("SL")) return 4;
    return 0;
}

bool MessageLayout::load(const QString& path) {
    messages_.clear();
    // The program's own reader and checks: a file the program refuses serves no unit either, and no
    // number in it is taken past its range.
    const ModBlck::DefinizioniSetCom d = ModBlck::LeggiDefinizioni(path);
    problem_ = ModMain::DescriviProblema(d.problema);
    if (d.problema) return false;
    for (const Blocco& b : d.blocchi) {
        Message m;
        m.id = b.Id;
        m.name = b.Nome;
        m.request = ModGlobFunct::ConvertiHexInStringa(b.Richiesta);
        for (size_t k = 0; k < b.Tipi.size(); ++k) m.vars.push_back(Variable{b.Tipi[k], b.Posizioni[k], b.Fattori[k]});
        messages_.push_back(std::move(m));
    }
    return true;
}

int MessageLayout::readCommand(int index) const {
    if (index < 0 || index >= count()) return -1;
    const ByteString& r = messages_[index].request;
    return r.size() >= 4 ? uint8_t(r[3]) : -1;
}

int MessageLayout::blockForReadCommand(int command) const {
    for (int i = 0; i < count(); ++i) {
        if (readCommand(i) == command) return i;
    }
    return -1;
}

int MessageLayout::replyDataLength(int index, int minimum) const {
    int last = 5;   // the data start after the five header bytes
    for (const Variable& v : messages_.at(index).vars) {
        const int size = typeSize(v.type);
        if (size == 0) continue;
        // "SL" is read from the four bytes after its position.
        const int end = v.type == QLatin1String("SL") ? v.position + 4 : v.position + size - 1;
        last = std::max(last, end);
    }
    return std::max(last - 5, minimum);
}

ByteString MessageLayout::encodeReplyData(int index, const std::vector<int32_t>& values, int length) const {
    ByteString data(size_t(std::max(length, 0)), '\0');
    const auto& vars = messages_.at(index).vars;
    for (size_t k = 0; k < vars.size() && k < values.size(); ++k) {
        const Variable& v = vars[k];
        const int size = typeSize(v.type);
        if (size == 0) continue;
        const int64_t raw = rawOf(values[k], v.factor);
        const int at = v.position - 6;   // offset in the data area
        if (size == 4) {
            // Two 16-bit words after the position, low word first, each high byte first.
            putRaw(data, at + 2, 1, raw & 0xFF);
            putRaw(data, at + 1, 1, (raw >> 8) & 0xFF);
            putRaw(data, at + 4, 1, (raw >> 16) & 0xFF);
            putRaw(data, at + 3, 1, (raw >> 24) & 0xFF);
        } else {
            putRaw(data, at, size, raw);
        }
    }
    return data;
}

int MessageLayout::writeLength(int index) const {
    int n = 0;
    for (const Variable& v : messages_.at(index).vars) n += typeSize(v.type);
    return n;
}

bool MessageLayout::decodeWritePayload(int index, const ByteString& payload, std::vector<int32_t>& values) const {
    if (index < 0 || index >= count() || int(payload.size()) != writeLength(index)) return false;
    const auto& vars = messages_[index].vars;
    std::vector<int32_t> out(vars.size(), 0);
    size_t at = 0;
    for (size_t k = 0; k < vars.size(); ++k) {
        const Variable& v = vars[k];
        const int size = typeSize(v.type);
        uint32_t raw = 0;
        for (int b = 0; b < size; ++b) raw |= uint32_t(uint8_t(payload[at + b])) << (8 * b);
        at += size;
        int64_t number = raw;
        if (v.type == QLatin1String("SB")) number = int8_t(raw);
        else if (v.type == QLatin1String("SW")) number = int16_t(raw);
        else if (v.type == QLatin1String("SL")) number = int32_t(raw);
        const int factor = v.factor == 0 ? 1 : v.factor;
        out[k] = int32_t(number * factor);
    }
    values = std::move(out);
    return true;
}

}  // namespace sim
