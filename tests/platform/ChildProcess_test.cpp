// The child process on two pipes: start failures, a round trip, and a child that has died.
#include "platform/ChildProcess.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

const QString Scripted = QStringLiteral(TESTBIN_DIR "/scripted_prjcom");

// Reads until `n` bytes came or ten seconds passed (a child slow to start on a busy machine still answers).
std::string readFor(platform::ChildProcess& p, size_t n) {
    std::string got;
    const double deadline = platform::monotonicMicros() + 10'000'000;
    while (got.size() < n && platform::monotonicMicros() < deadline) {
        const int a = p.available();
        if (a > 0) got += p.read(a);
        else platform::waitMicros(1000);
    }
    return got;
}

}  // namespace

TEST(ChildProcess, MissingProgramFailsWithAReason) {
    platform::ChildProcess p;
    QString why;
    EXPECT_FALSE(p.start(QStringLiteral("/no/such/folder/PrjCom"), &why));
    EXPECT_FALSE(p.started());
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(p.write("x"));
    EXPECT_EQ(p.available(), 0);
}

TEST(ChildProcess, RequestAndReplyThroughThePipes) {
    ::setenv("SCRIPTED_PRJCOM", "ok", 1);
    platform::ChildProcess p;
    QString why;
    ASSERT_TRUE(p.start(Scripted, &why)) << why.toStdString();
    EXPECT_EQ(p.available(), 0);
    const std::string request("\x09\x00\x06\x00\x00\x00\x00\x00\x41", 9);
    ASSERT_TRUE(p.write(request));
    const std::string reply = readFor(p, 9);
    EXPECT_EQ(reply, std::string("\x00\x09\x06\x01\x00\x00\x00\x00\x41", 9));
}

TEST(ChildProcess, WritingToADeadChildFailsWithoutASignal) {
    ::setenv("SCRIPTED_PRJCOM", "die", 1);
    platform::ChildProcess p;
    ASSERT_TRUE(p.start(Scripted));
    ASSERT_TRUE(p.write(std::string("\x08\x00\x01\x00\x00\x00\x00\x00", 8)));
    const double deadline = platform::monotonicMicros() + 10'000'000;
    while (p.running() && platform::monotonicMicros() < deadline) platform::waitMicros(5000);
    EXPECT_FALSE(p.running());
    // The read end is closed: this would raise SIGPIPE and end the test program if it were not ignored.
    EXPECT_FALSE(p.write(std::string("\x08\x00\x01\x00\x00\x00\x00\x00", 8)));
    EXPECT_EQ(p.available(), 0);
    EXPECT_TRUE(p.read(16).empty());
}
