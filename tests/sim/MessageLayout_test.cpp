// The simulated unit's reading of the message definitions: the program's reader and checks, so a
// number the program refuses never sizes or places a reply here either.
#include "sim/ControlUnit.h"
#include "sim/MessageLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList InstalledLines() {
    QFile f(QStringLiteral(ROOT_DIR "/bin/SetCom.ini"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
}

// The installed definitions with variable `e` of record `k` replaced (or its number, for e < 0).
QStringList WithEntry(int k, int e, const QString& text) {
    QStringList lines = InstalledLines();
    int seen = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i] != QLatin1String("[MSG]") || ++seen != k) continue;
        if (e < 0) {
            lines[i + 1] = text;
        } else {
            QStringList entries = lines[i + 7].split(u';');
            entries[e] = text;
            lines[i + 7] = entries.join(u';');
        }
    }
    return lines;
}

TEST(MessageLayout, RefusesOutOfRangeNumbersAndNamesTheFile) {
    struct Case {
        const char* what;
        QStringList lines;
        const char* detail;
    };
    const Case cases[] = {
        {"SL at 2^31 - 1 (its last byte past the type)", WithEntry(1, 49, "SL,2147483647,1"), "(1 to 252)"},
        {"UW at 2^31 - 1 (a reply of 2 GB)", WithEntry(3, 3, "UW,2147483647,1"), "\"UW,2147483647,1\""},
        {"UB at 2^31", WithEntry(11, 0, "UB,2147483648,1"), "element 0 of block 11"},
        {"block number 2^31", WithEntry(4, -1, "2147483648"), "has the number \"2147483648\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        QFile f(dir.filePath("SetCom.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.lines.join(QStringLiteral("\r\n")).toLatin1());
        f.close();
        sim::MessageLayout layout;
        EXPECT_FALSE(layout.load(f.fileName()));
        EXPECT_EQ(layout.count(), 0);
        EXPECT_TRUE(layout.problem().contains(QDir::toNativeSeparators(f.fileName()))) << layout.problem().toStdString();
        EXPECT_TRUE(layout.problem().contains(QString::fromLatin1(c.detail))) << layout.problem().toStdString();
        // A unit built on such definitions answers nothing.
        sim::ControlUnit unit({dir.path(), nullptr});
        EXPECT_FALSE(unit.valid());
    }
}

TEST(MessageLayout, InstalledDefinitionsLoad) {
    sim::MessageLayout layout;
    ASSERT_TRUE(layout.load(QStringLiteral(ROOT_DIR "/bin/SetCom.ini"))) << layout.problem().toStdString();
    EXPECT_EQ(layout.count(), 12);
    EXPECT_EQ(layout.replyDataLength(3), 75);
    EXPECT_EQ(layout.readCommand(3), 0x0E);
    EXPECT_TRUE(layout.problem().isEmpty());
}

}  // namespace
