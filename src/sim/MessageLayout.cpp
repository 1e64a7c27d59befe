// Reader of the message definitions for the simulated unit, and the byte layout of its replies and writes.
#include "sim/MessageLayout.h"
#include <QFile>
#include <QStringList>
#include <cmath>

namespace sim {

namespace {

QStringList readLines(const QString& path, bool* ok) {
    QFile f(path);
    *ok = f.open(QIODevice::ReadOnly);
    if (!*ok) return {};
    QString text = QString::fromLatin1(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(QLatin1Char('\n'));
}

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
    bool ok = false;
    const QStringList lines = readLines(path, &ok);
    if (!ok) return false;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].toUpper() != QLatin1String("[MSG]")) continue;
        Message m;
        auto line = [&](int k) { return i + k < lines.size() ? lines[i + k] : QString(); };
        m.id = line(1).trimmed().toInt();
        m.name = line(2);
        m.request = ModGlobFunct::ConvertiHexInStringa(line(3).trimmed().toStdString());
        const QStringList entries = line(7).split(QLatin1Char(';'));
        for (const QString& e : entries) {
            const QStringList items = e.split(QLatin1Char(','));
            Variable v;
            if (items.size() >= 3) {
                v.type = items[0].trimmed();
                v.position = items[1].trimmed().toInt();
                v.factor = items[2].trimmed().toInt();
            }
            m.vars.push_back(v);
        }
        messages_.push_back(std::move(m));
    }
    return !messages_.empty();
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
