// A communication program started by hand beside the one under test, as a second program started by
// accident would start its own: it takes a port and holds it, or lets it go, on the test's word.
#pragma once
#include "link/ModPipe.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include <gtest/gtest.h>
#include <QString>
#include <array>

namespace fake {

class OtherPrjCom {
public:
    explicit OtherPrjCom(const QString& program = QStringLiteral(ROOT_DIR "/bin/PrjCom")) {
        QString why;
        EXPECT_TRUE(child_.start(program, &why)) << why.toStdString();
    }

    // One link command and its whole reply, parsed: the reply's status bytes (byte 4 at [0] .. byte 8
    // at [4]); false when no whole reply came (the deadline only stops a broken run, it is far above
    // any exchange on a busy machine).
    bool request(uint8_t command, const ByteString& payload, uint8_t status[5]) {
        if (!child_.write(ModPipe::CreaRichiesta(command, payload))) return false;
        ByteString got;
        const double deadline = platform::monotonicMicros() + 30e6;
        while (platform::monotonicMicros() < deadline) {
            if (const int n = child_.available(); n > 0) got += child_.read(n);
            if (got.size() >= 2 && got.size() >= size_t(uint8_t(got[0]) * 256 + uint8_t(got[1]))) break;
            platform::waitReadableMicros(child_.outputDescriptor(), 10000);
        }
        int32_t code = -1;
        ByteString payloadBack;
        return ModPipe::DecodificaRisposta(got, code, status, payloadBack) == EsitoOk && code == command;
    }
    // Opens a port: the status bytes of the reply (all 0xFF when none came).
    std::array<uint8_t, 5> open(int port) {
        std::array<uint8_t, 5> status{0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        EXPECT_TRUE(request(LineaApriPorta, ByteString(1, char(port)), status.data()));
        return status;
    }
    bool close() {
        uint8_t status[5];
        return request(LineaChiudi, {}, status);
    }
    pid_t pid() const { return child_.pid(); }

private:
    platform::ChildProcess child_;
};

}  // namespace fake
