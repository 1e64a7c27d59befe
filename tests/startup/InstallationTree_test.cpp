// The build's lay-out of the installation tree: what the installation itself edits (its port map, its
// language, the port it saved) stays as it left it at every build and `scripts/run`; the rest follows
// the sources.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Sorgenti = QStringLiteral(TEST_SOURCE_DIR "/../data/root");

// Lays the tree out into `radice` as the build does.
void Disponi(const QString& radice) {
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    ASSERT_FALSE(cmake.isEmpty()) << "cmake, which builds the program, is needed";
    QProcess p;
    p.start(cmake, {QStringLiteral("-DSRC=") + Sorgenti, QStringLiteral("-DDST=") + radice, QStringLiteral("-P"),
                    QStringLiteral(TEST_SOURCE_DIR "/../cmake/LayOutInstallTree.cmake")});
    ASSERT_TRUE(p.waitForFinished(-1));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

QByteArray Leggi(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(InstallationTree, WhatTheInstallationEditsOutlivesTheNextLayOut) {
    const struct {
        const char* file;
        bool suo;   // the installation's own: kept as edited
    } casi[] = {{"bin/Ports.ini", true}, {"bin/PortCom.ini", true}, {"lng/Dm3.con", true}, {"bin/SetCom.ini", false}};
    QTemporaryDir radice;
    ASSERT_NO_FATAL_FAILURE(Disponi(radice.path()));
    for (const auto& c : casi) {
        const QString file = QDir(radice.path()).filePath(QLatin1String(c.file));
        EXPECT_EQ(Leggi(file), Leggi(QDir(Sorgenti).filePath(QLatin1String(c.file)))) << c.file << ": laid out where none is";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("0=/dev/ttyUSB1\r\n");
    }
    ASSERT_NO_FATAL_FAILURE(Disponi(radice.path()));
    for (const auto& c : casi) {
        const QByteArray atteso = c.suo ? QByteArray("0=/dev/ttyUSB1\r\n") : Leggi(QDir(Sorgenti).filePath(QLatin1String(c.file)));
        EXPECT_EQ(Leggi(QDir(radice.path()).filePath(QLatin1String(c.file))), atteso) << c.file;
    }
}

}  // namespace
