// The service page (page 8): configuration files, unconnected work, the port panel, the language
// choice and the firmware-update panel.
#pragma once
#include "pages/service/Reflash.h"
#include "startup/ModGlobFunct.h"
#include <QStringList>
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
    // The firmware update, run to its end inside the handler.
    void CmdOk_Click();
    void CmdCancel_Click();
    // Brings up the unit-information page over the tab strip and this page.
    void CmdAbout_Click();

    // Checks that the image's records lie in the flash sectors, then erases the unit's flash; true
    // when the unit answered the erase. An image without records is reported with text 26.
    bool EraseAllFlash();
    // The six-digit address of every S2 record of the image file; one empty text when there is none.
    QStringList CaricaAdrFlash(const QString& path);
    // Writes the image's 128-byte block at this flash address ("%OK", also for a blank block not
    // sent, or "%KO").
    QString WriteMemoryToTab(int32_t indirizzo);

    // The unit's data saved by the last update (empty before the first), and how that update ended.
    const Reflash::Backup& BackupSalvato() const { return backup_; }
    const Reflash::Esito& UltimoEsito() const { return esito_; }
    // True while CmdOk_Click runs.
    bool AggiornamentoInCorso() const { return inCorso_; }
    // True when the installer chose to finish an update that did not finish; the permission then
    // takes the saved data from their file and reopens the unit's port (PredisponiUpdateFirmware).
    bool RecuperoRichiesto() const { return recupero_; }
    // Asks the main window for the update that finishes the unfinished one.
    void ChiediRecupero();
    // The update allowed: the panel ready to start. Until it is run or left the installer stays on this
    // page, where it says how things stand (the other pages would show a unit that is not polled).
    void ApriPannello();
    // The panel left without a run: by Cancel, by a reconnection, or for work without the unit (which no Start
    // could reach), then saying so. Ready for nothing afterwards: the tabs, the switch and the rest of the page
    // come back; an unfinished update keeps its record and is offered again by Update.
    void LasciaPannello();
    void LasciaPannelloPerLavoroScollegato();
    // The program went to work without the unit while this page was shown (not from the update panel): a new
    // update, which needs the unit, is offered no more, nor holds the installer here. An unfinished update is
    // still offered (Update finds its unit on its own port), and what the page says of it stays.
    void LavoroScollegato();
    // At start-up, before the first search for the unit: says that an update did not finish and, when
    // the installer chooses to finish it, brings up this page and asks for it (true: no search then).
    // A unit that runs its new firmware answers the search: it is connected first, and the update asked
    // for once it is (FinisciDopoCollegamento).
    bool AnnunciaAggiornamentoSospeso();
    // After each search for the unit: the finish asked for at start-up, once a unit is connected.
    void FinisciDopoCollegamento();
    // The search met a unit on `porta` that answers but whose data cannot be read. When the installer asked at
    // start-up to finish an update, the search ends there (true) and the finish asks that unit who it is, as
    // it asks a unit found on the record's port: the question whose default writes nothing.
    bool FinisciSuCentralinaIlleggibile(int32_t porta);
    // The key of the notice that says an update has ended, while it may still be open.
    static QString ChiaveAvvisoFine() { return QStringLiteral("FirmwareAggiornato"); }
    // Says why the program cannot be closed while the update panel is open, and what to do.
    void SpiegaChiusuraRifiutata();
    // False with the reason when the saved data cannot be read, or the unit that answers is not (or
    // not surely, and the installer did not say it is) the one they belong to: nothing is sent then.
    bool PreparaRecupero(QString& motivo);
    // Removes the record of an unfinished update the installer chose to forget; says so when it cannot.
    bool DimenticaSospeso();
    // The message of an update ready to start: what it will do with the unit and its data.
    QString TestoPronto() const;
    // The strip above the pages while the unit connected waits to have an unfinished update finished (its
    // own for certain, or one that cannot be told from it, which the installer may have said is the one for
    // the run the panel waits to start); empty otherwise.
    QString TestoAvvisoSospeso() const;
    // What the port search says first while an update is unfinished (it cannot find a unit waiting in its
    // loader); empty when none is.
    QString TestoRicercaSospeso() const;

    void Form_Resize();
    // Lays the unit-information page over the tab strip and this page together.
    void PosizionaAbout();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void AbilitaRestoDellaPagina(bool abilita);
    // The page while the program works without the unit and no update is unfinished.
    void MostraSenzaCentralina();
    // The unit's firmware as the page shows it (LblRelEcu_Val).
    void MostraFirmwareCentralina(const ByteString& firmware);
    // What the update panel says while it is open: ready to start, or how the last run ended.
    QString TestoPannello() const;

    Reflash::Backup backup_;
    Reflash::Esito esito_;
    // Where CmdOk starts: a new update, or the rest of one that failed after it had changed the unit.
    Reflash::Inizio ripresa_ = Reflash::Inizio::Backup;
    bool inCorso_ = false;
    bool recupero_ = false;
    // The installer chose at start-up to finish an update whose unit runs its new firmware: asked for once
    // the search has connected it.
    bool finireDopoCollegamento_ = false;
    // The port the finish asks on in place of the record's: where the search met a unit it could not read.
    std::optional<int32_t> portaRecupero_;
    // The port the finish opened itself, no unit being connected (one waiting in its loader answers nothing
    // there): the update runs on it, and the page and the title say so.
    std::optional<int32_t> portaAperta_;
    // The firmware the unit on that port said it runs (nothing while it has said none).
    std::optional<ByteString> firmwarePorta_;
    // The panel shows how the last run ended (else it is ready to start).
    bool esitoMostrato_ = false;
    // The record of the update under way or left unfinished: the unit's port and identity, its stage.
    Reflash::Sospeso registro_;
    // The unit the installer accepted as the record's before the run that follows (or the certain one).
    std::optional<IdentitaCentralina> accettata_;
};

namespace ModMain {
// What the last live block read says: the key is off and the engine stopped, as the update needs.
bool MotoreFermoEChiaveSpenta();
// True when the firmware update may start (key off, engine stopped), after link mode 2 was set;
// otherwise false with the reason in the service page's message label.
bool PredisponiUpdateFirmware();
}  // namespace ModMain
