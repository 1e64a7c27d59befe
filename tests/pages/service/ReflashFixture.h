// Shared set-up of the firmware-update tests against the fake unit: an installation root of the
// test's own with the installed image and flash layout, the dictionary in English, a unit whose
// firmware is one version older than the image, and the main window with its timers stopped, connected.
#pragma once
#include "comm/MDIFrm.h"
#include "pages/service/FrmFirmware.h"
#include "support/FakeLink.h"
#include "support/SRecords.h"
#include <QAbstractButton>
#include <QPushButton>
#include "comm/PortPanel.h"
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TwoRowTabStrip;

namespace reflashtest {

// A 38-byte identification with this stamp ("010322022008" style hex).
ByteString Identificazione(const std::string& timbroHex);

// An S2 record line of `data` at `address`, with a right byte count and checksum.
inline QString RecordS2(uint32_t address, const QByteArray& data) { return fake::S2Record(address, data); }

// Presses and releases the left mouse button over the middle of a button.
void Clic(QAbstractButton* b);
// The same over a tab of the tab strip.
void Clic(TwoRowTabStrip* schede, int scheda);

class ReflashTest : public fake::LinkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file of the test's root ("bin/Flash.ini").
    void Scrivi(const QString& relative, const QByteArray& content);
    // Replaces the image (and the layout when given) and loads it as start-up does.
    void ImpostaImmagine(const QStringList& righe, const QStringList& settori = {});

    // The main window as the program starts it, with its timers stopped (the tests tick it).
    void CreaFinestra();
    void Tick() { mdi->Timer1_Timer(); }
    // Update button, then the tick that asks for the permission.
    void ChiediAggiornamento();
    // The whole update from the page: update button, tick, start button.
    void Aggiorna();

    // The command bytes of the unit frames sent since the recording was cleared.
    std::vector<int> Comandi() const;
    int Conta(int comando) const;
    // The unit frames of one command, in order.
    std::vector<ByteString> Trame(int comando) const;
    bool Inviato(int comando) const { return Conta(comando) > 0; }

    FrmFirmware* pagina() const { return mdi->frmFirmware; }
    QString Messaggio() const;
    QString Radice(const QString& relative) const { return root.filePath(relative); }

    // Every request as a token: "6:0E" for a unit frame by its command, "8:1000" for a link wait
    // in milliseconds, "4:2" for a link mode, "3" and so on for the other link commands.
    std::vector<std::string> Sequenza() const;

    QTemporaryDir root;
    std::unique_ptr<MDIFrm> mdi;
    // Called after each unit frame the fake unit answered (the fake also erases its data on 0x07).
    std::function<void(const ByteString&)> dopoTrama;
    // The unit's data as the test set them up, to compare with after a restore.
    std::map<int, ByteString> blocchiIniziali;
    std::array<uint8_t, 552> mappaIniziale{}, obdIniziale{};
    std::array<uint8_t, 16> parametriIniziali{};
};

}  // namespace reflashtest
