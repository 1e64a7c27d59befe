// The installation-configuration page (page 1): changeover, sensors, end-of-gas, level sensor and the
// changeover-delay grid; every choice is queued as a block-3 or block-6 write for the main window.
#pragma once
#include "link/ModBlck.h"
#include "ui/PanelChord.h"
#include "ui/StepKeys.h"
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QGroupBox;
class QScrollBar;
class QPushButton;
class QKeyEvent;
class FlexGrid;
class Shape;

class FrmConfig : public QWidget {
    Q_OBJECT
public:
    explicit FrmConfig(QWidget* parent = nullptr);

    // ---- controls (the page's own names)
    Shape* Contorno = nullptr;
    QGroupBox *FrmCommutazione = nullptr, *FrmSensoristica = nullptr, *FrmFineGas = nullptr, *FrmLivello = nullptr,
              *FrmHiddenConfig = nullptr;
    QLabel *LblNumCil = nullptr, *LblNumBobine = nullptr, *LblSwtchRpm = nullptr, *LblDirSwtich = nullptr,
           *LblSwtchTemp = nullptr, *LblRitardoCommutazione = nullptr, *LblSwtchForce = nullptr,
           *LblTempoSeqInj = nullptr, *LblSwitchSovra = nullptr, *LblSogliaMaxPower = nullptr,
           *LblDissuasore = nullptr;
    QComboBox *CmbNumCilindri = nullptr, *CmbNumBobine = nullptr, *CmbSwtchRpm = nullptr, *CmbSwtchAccDec = nullptr,
              *CmbSwtchTemp = nullptr, *CmbSwtchRitardo = nullptr, *CmbSwtchForce = nullptr,
              *CmbTempoSeqInj = nullptr, *CmbSwitchSovrap = nullptr, *CmbSogliaMaxPw = nullptr,
              *CmbDissuasore = nullptr;
    QLabel *LblTipoCarburante = nullptr, *LblBadBit = nullptr, *LblSens = nullptr, *LblBancata = nullptr,
           *LblTipoSensMap = nullptr, *LblTipoLev = nullptr;
    QComboBox *CmbTipoAlim = nullptr, *CmbBancata = nullptr, *CmbTipoSensMap = nullptr, *CmbTipoLev = nullptr;
    QScrollBar* SldSens = nullptr;
    QPushButton *CmdSensPressPannello = nullptr, *CmdLivelloPannello = nullptr;
    QLabel *LblFineGas = nullptr, *LblSwtchBar = nullptr, *LblSwtchDelayPress = nullptr;
    QComboBox *CmbFineGas = nullptr, *CmbSwtchBar = nullptr, *CmbSwtchDelayPress = nullptr;
    std::array<QLabel*, 4> LblLevel{}, LblLevelVal{};
    std::array<QScrollBar*, 4> HScrLevel{};
    QPushButton* CmdLevDef = nullptr;
    QLabel *LblSensValFiltrato = nullptr, *LblSensValNoFiltrato = nullptr;
    FlexGrid* GrdTemp = nullptr;

    // 1 while the page redraws its controls from the block table (their handlers then do nothing).
    uint8_t InAggiornamento = 0;
    // The level panel's own guard while its code moves the list or the bars.
    bool InAggiornamentoLivello = false;
    // The step key held on the delay grid and its repeat loop.
    ui::HeldStepKey TastoPremuto;
    // Words before the immediate and the filtered level voltage.
    QString Str_Immediato, Str_Filtrato;
    // Wait between two steps of a held key, in µs.
    static constexpr double AttesaPasso_usec = 150000;

    void CaricaLingua();
    void AggiornaSelezioni();
    void SelezionaSensoreLivello();
    void CaricaSoglieLivello();
    void CaricaLivelliAttuale();
    // Fills the page's value lists from the scale file's lines.
    void RiempiCmbSwtch(const QStringList& righe);
    void CaricaComboSensori();

    // ---- handlers of the installer's choices
    void CmbDissuasore_Click();
    void CmbFineGas_Click();
    void CmbSwtchAccDec_Click();
    void CmbTipoSensMap_Click();
    void CmbSwitchSovrap_Click();
    void CmbTempoSeqInj_Click();
    void CmbSwtchBar_Click();
    void CmbSwtchDelayPress_Click();
    void CmbSwtchForce_Click();
    void CmbSwtchTemp_Click();
    void CmbSogliaMaxPw_Click();
    void CmbNumBobine_Click();
    void CmbSwtchRpm_Click();
    void CmbBancata_Click();
    void SldSens_Change();
    void CmbNumCilindri_Click();
    void CmbTipoAlim_Click();
    void CmbTipoLev_Click();
    void CmdLevDef_Click();
    void HScrLevel_Change(int index);
    void CmbSwtchRitardo_Click();
    void GrdTemp_KeyDown(int keyCode, int shift);
    void GrdTemp_KeyUp();
    void CmdLivelloPannello_Click();
    void CmdSensPressPannello_Click();
    void Form_KeyUp(int keyCode, int shift);
    void Form_Resize();

    // Which spanner picture a panel button shows: true for the open-panel picture.
    bool MostraSpannerOff(const QPushButton* b) const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void EvidenziaCella();
    void RipristinaCella();
    // Steps the current cell while the key is held; false when the key was a repeat of a held one.
    bool ModificaCella(int keyCode, int shift, int32_t lo, int32_t hi);
    void ScriviBlocco6DaGriglia();
    // What puts the page back on the unit's values where a change is not stored.
    std::function<void()> Ripristino();
    void PostaBlocco3(const ListaModifiche& l);
    // A level sensor or its default thresholds chosen (offline they change the program's copy at once).
    void PostaSensore(const ListaModifiche& l);
    void ImpostaSpanner(QPushButton* b, bool aperto);
    QString TitoloPrincipale() const;
    // The rpm item whose threshold the unit holds, when one does: the changeover rpm a coil or cylinder
    // change keeps.
    std::optional<QString> GiriTenuti() const;
    void TastoRilasciato(QKeyEvent* e);

    QPixmap spannerOn_, spannerOff_;
    // The page previews its controls' keys: each real release reaches Form_KeyUp once.
    ui::PageKeys rilasci_;
};
