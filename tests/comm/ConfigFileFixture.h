// Shared set-up of the configuration-file tests: a fake unit with a distinct value in every byte, an
// installation root of their own for the default files, and helpers to build and mangle files.
#pragma once
#include "comm/ConfigFile.h"
#include "support/FakeLink.h"

#include <QStringList>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>

namespace cfgtest {

// n bytes seed, seed + step, seed + 2 step ... (mod 256).
ByteString pattern(size_t n, int seed, int step = 7);

// The program's image of the unit, to show that a refused file changed nothing.
struct Image {
    std::vector<std::vector<int32_t>> values;
    std::vector<ByteString> replies;
    Mappa map{}, mapObd{};
    ParametriMappaT parameters{};
    float rpmConstant = 0;
    static Image take();
    bool operator==(const Image& o) const;
};

// The section headers whose frame a read command other than a block read gives.
std::string chunkHeader(const char* prefix, int k);   // "[MAP_2]"

class ConfigFileTest : public fake::LinkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Gives the fake unit a distinct value in every byte of every block, both maps and the
    // parameters; block 3 with 4 cylinders and injector states 0 3 0 4 0 2 4 3 (injectors 7..0).
    void fillUnit();
    // Every section's reply frame as the fake unit would give it now.
    std::map<std::string, ByteString> unitSections() const;
    // Writes a configuration file: "[INFO]", a title and the given sections in file order (CR LF).
    void writeConfig(const QString& path, const std::map<std::string, ByteString>& sections) const;
    void writeLines(const QString& path, const QStringList& lines) const;
    QStringList readLines(const QString& path) const;   // split at CR LF
    // A file's lines cut in the middle of a section's data line (what a full disk leaves behind).
    static QStringList cutInside(const QStringList& lines, const char* header);
    QString path(const QString& relative) const;        // inside the test's own installation root

    // The read frame of block `index` as the trace shows it ("6:41 02 03 0E 4E").
    static std::string blockRead(int index);
    static ByteString blockReadFrame(int index);

    QTemporaryDir root;
};

}  // namespace cfgtest
