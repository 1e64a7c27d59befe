// The service page (page 8): configuration files, unconnected work, the port panel, the language
// choice and the firmware-update panel.
#pragma once
#include "startup/ModGlobFunct.h"
#include <QWidget>
#include <array>
#include <cstdint>

class PortPanel;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class Shape;

class FrmFirmware : public QWidget {
    Q_OBJECT
public:
    explicit FrmFirmware(QWidget* parent = nullptr);

    // 1 while options are selected from code (the language options then do not switch language).
    uint8_t InAggiornamento = 0;

    // Languages frame: option j stands for language id j.
    QGroupBox* FrmLingua = nullptr;
    std::array<QRadioButton*, 7> OptLng{};
    // Port panel (its frame, its eight options and its search button).
    PortPanel* FrmCom = nullptr;
    // Files frame.
    QGroupBox* Frmtasti = nullptr;
    QPushButton* CmdSave = nullptr;
    QPushButton* CmdApriTutto = nullptr;
    QPushButton* CmdRipristinaTutto = nullptr;
    QPushButton* CmdRun = nullptr;
    // Firmware frame.
    QGroupBox* FrmFirmwareFrame = nullptr;
    QLabel* LblRelEcu = nullptr;
    QLabel* LblRelEcu_Val = nullptr;
    QLabel* LblRelFle = nullptr;
    QLabel* LblRelFle_Val = nullptr;
    QLabel* LblMsg = nullptr;
    QPushButton* CmdUpdate = nullptr;
    QPushButton* CmdOk = nullptr;
    QPushButton* CmdCancel = nullptr;
    QPushButton* CmdAbout = nullptr;
    Shape* ShpBarUpDate = nullptr;
    QLabel* LblBackBar = nullptr;

    void CaricaLingua();
    // Both firmware stamps, their comparison and which update buttons are enabled.
    void CaricaVersioneCentralina(const ByteString& Firmware, const ByteString& FirmwareFile);
    // One option per dictionary language, the current one selected.
    void ElencaSelezionaLingue();
    void OptLng_Click(int Index);

    // The port panel.
    void ElencaPorteDisponibili();
    void SettaPortaDiComunicazione(int32_t QualeCom);
    void CmdSearchCom_Click();
    void OptCom_MouseDown(int index);

    // Buttons.
    void CmdApriTutto_Click();
    void CmdSave_Click();
    void CmdRipristinaTutto_Click();
    void CmdRun_Click();
    void CmdUpdate_Click();
    void CmdOk_Click();
    void CmdCancel_Click();

    // Sends the unit's flash-erase frame; true when the exchange succeeded and the unit answered.
    bool EraseAllFlash();

    void Form_Resize();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

namespace ModMain {
// True when the firmware update may start (key off, engine stopped), after link mode 2 was set;
// otherwise false with the reason in the service page's message label.
bool PredisponiUpdateFirmware();
}  // namespace ModMain
