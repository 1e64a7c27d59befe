// A simulated unit on a hand-driven clock, built from the installed files, and small frame helpers.
#pragma once
#include "link/ModBlck.h"
#include "sim/ControlUnit.h"
#include "sim/Elements.h"
#include <gtest/gtest.h>
#include <QString>
#include <functional>
#include <memory>

namespace simtest {

inline QString binDir() { return QStringLiteral(ROOT_DIR "/bin"); }

// A request frame as the program builds it.
inline ByteString request(uint8_t command, const ByteString& payload = {}) {
    return ModBlck::CreaTrama(0x41, 0x02, command, payload);
}
// The data bytes of a reply frame.
inline ByteString dataOf(const ByteString& reply) {
    return reply.size() >= 6 ? reply.substr(5, reply.size() - 6) : ByteString();
}
inline ByteString mapChunkPayload(int offset, int length) {
    return ByteString{char(offset & 0xFF), char(offset >> 8), char(length)};
}

class UnitTest : public ::testing::Test {
protected:
    void SetUp() override { make(); }
    void make(const QString& options = QString()) {
        unit = std::make_unique<sim::ControlUnit>(sim::ControlUnit::Setup{binDir(), &clock}, options);
        ASSERT_TRUE(unit->valid());
    }
    // Lets `seconds` of unit time pass in 50 ms ticks, calling `each` after every tick.
    void run(double seconds, const std::function<void()>& each = {}) {
        for (double t = 0; t < seconds - 1e-9; t += 0.05) {
            clock.advanceMs(50);
            unit->values(1);
            if (each) each();
        }
    }
    int32_t value(int block, int element) { return unit->values(block).at(size_t(element)); }
    ByteString ask(uint8_t command, const ByteString& payload = {}) {
        auto r = unit->reply(request(command, payload));
        return r.value_or(ByteString());
    }
    // Writes a whole block with the program's encoder, after changing one element.
    bool writeElement(int block, uint8_t writeCommand, int element, int32_t newValue) {
        Blocco b = programBlock(block);
        b.Val = unit->values(block);
        b.Val.at(size_t(element)) = newValue;
        ByteString data;
        ModBlck::CodificaMessaggio(data, b);
        return unit->reply(request(writeCommand, data)).has_value();
    }
    // The program's own record of a block, from the installed message definitions.
    static Blocco programBlock(int block) {
        if (ModBlck::Blocchi.size() < 12) ModBlck::CaricaSetCom(binDir() + QStringLiteral("/SetCom.ini"));
        return ModBlck::Blocchi.at(size_t(block));
    }

    sim::ManualClock clock;
    std::unique_ptr<sim::ControlUnit> unit;
};

}  // namespace simtest
