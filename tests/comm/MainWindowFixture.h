// Shared set-up of the main-window tests: the fake unit on the link, scripted boxes, the installed
// dictionary in English, an installation root of the test's own (PortCom.ini, default files), and
// the main window built with its timers stopped so that each test drives the ticks itself.
#pragma once
#include "comm/MDIFrm.h"
#include "support/FakeLink.h"
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

namespace mwtest {

// The firmware identification both the image and the fake unit carry: version 1.03 of 12/01/2009.
ByteString Identificazione(uint8_t major = 1, uint8_t minor = 3, uint8_t day = 0x12, uint8_t month = 0x01);

class MainWindowTest : public fake::LinkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void Tick() { mdi->Timer1_Timer(); }
    // The first tick, which connects; then the recording, the boxes and the calls are cleared.
    void Connetti();
    // Reads the unit's read frame of a block as the trace shows it.
    static std::string Lettura(int block);
    // Boxes the request dispatcher shows for a failed request: text 9 (then what was not done), OK, no
    // icon, no title of its own.
    int BoxFallimento() const;
    int BoxConTesto(int text) const;
    void ScriviPortCom(const QByteArray& content);
    QString Radice(const QString& relative) const { return root.filePath(relative); }

    QTemporaryDir root;
    std::unique_ptr<MDIFrm> mdi;
    std::vector<QString> calls;   // page methods the main window called, in order
};

}  // namespace mwtest
