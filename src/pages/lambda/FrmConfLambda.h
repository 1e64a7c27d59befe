// The lambda page (page 4): probe type and signal kinds, emulation on/off, delay, levels and the
// emulation map with its axes; every edit is queued for the emulation block and posted as a request.
#pragma once
#include "pages/lambda/LambdaLogic.h"
#include "ui/StepKeys.h"
#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class FlexGrid;
class PictureBox;
class Shape;

class FrmConfLambda : public QWidget {
    Q_OBJECT
public:
    explicit FrmConfLambda(QWidget* parent = nullptr);

    // ---- Controls
    QComboBox *CmbSondaSel = nullptr, *CmbSonda1 = nullptr, *CmbSonda2 = nullptr, *CmbAbilEmula = nullptr,
              *CmbRitardo = nullptr;
    QLineEdit *TxtEmulLevAltoAnte = nullptr, *TxtEmulLevBassoAnte = nullptr, *TxtEmulLevAltoPost = nullptr,
              *TxtEmulLevBassoPost = nullptr;
    FlexGrid *GrdRpm = nullptr, *GrdBar = nullptr, *GrdEmul = nullptr, *GrdTitolo = nullptr;
    PictureBox* PicMtx = nullptr;
    QLabel* TxtMtx = nullptr;
    QLabel *LblTipoSonda = nullptr, *LblSonda1 = nullptr, *LblSonda2 = nullptr, *LblAbilEmula = nullptr,
           *LblRitardo = nullptr, *LblAnte = nullptr, *LblPost = nullptr, *LblEmulLevAlto = nullptr,
           *LblEmulLevBasso = nullptr, *LblTabSoglie = nullptr, *LblHelpTabDelay = nullptr;
    Shape* Shape1 = nullptr;

    // ---- Form state
    int16_t InAggiornamento = 0;
    // The step key held on one of the three grids and its repeat loop.
    ui::HeldStepKey TastoPremuto;
    int16_t RipristinoInCorso = 0;
    int32_t NumRighe = lambda::NumRighe;
    int32_t NumColonne = lambda::NumColonne;
    double ValorePrecedente = 0;
    // The map mode ("0" volts, "1" offsets), kept as GrdEmul's tag.
    QString GrdEmulTag = QStringLiteral("0");
    // Shows the value dialog modally; tests replace it with a scripted answer.
    std::function<void()> MostraDialogoValore;
    // Sounds the cancel beep (frequency Hz, duration ms); tests count it.
    std::function<void(int, int)> Beep;

    // ---- Public methods the main window calls
    void CaricaLingua();
    // Redraws every control from blocks 3, 2 and 11.
    void AggiornaSelezioni();
    // Moves the working-point marker over the emulation map.
    void AggiornaVisualizzazioni();
    // Fills the page's value lists from the scale file's lines.
    void RiempiCmbSwtch(const QStringList& righe);

    // ---- Handlers (public so that the tests can drive them as the events would)
    void CmbSondaSel_Click();
    void CmbSonda1_Click();
    void CmbSonda2_Click();
    void CmbAbilEmula_Click();
    void CmbRitardo_Click();
    void GrdBar_KeyDown(int keyCode, int shift);
    void GrdRpm_KeyDown(int keyCode, int shift);
    void GrdEmul_KeyDown(int keyCode, int shift);
    void GrdEmul_KeyUp(int keyCode);
    void Livello_KeyUp(QLineEdit* box, int keyCode);
    void Livello_GotFocus(QLineEdit* box);
    void Livello_LostFocus(QLineEdit* box);
    void PicMtx_Click();
    void EvidenziaCella(FlexGrid* grid);
    void RipristinaCelle(FlexGrid* grid);
    // The working cell found by the last marker refresh.
    int RigaLavoro() const { return rigaLavoro_; }
    int ColonnaLavoro() const { return colonnaLavoro_; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Resize();
    void DimensionaGriglie();
    // The steppers; false when the key was a repeat of a held one (nothing to write then).
    bool ModificaAsse(FlexGrid* grid, int keyCode, int shift, bool bar);
    bool ModificaCelleEmulazione(FlexGrid* grid, int keyCode, int shift);
    void ApplicaOperazioneCelle(FlexGrid* grid, double valore, int32_t operazione);
    // The map's cells as the grid shows them.
    std::array<std::array<QString, lambda::NumColonne>, lambda::NumRighe> CelleMappa() const;
    // The whole axes and map stepped since the last edit was posted (a loop a newer press overtook leaves
    // them to that one's write).
    ListaModifiche VociToccate();
    // Posts an edit of the emulation block: `voci`, what was stepped meanwhile, and what an edit still
    // waiting holds, which this one joins. True when posted.
    bool PostaEmulazione(const ListaModifiche& voci);
    // Tells the installer which bound took the place of the level typed into box `livello`, and why; a
    // level later taken as typed closes the notice that still spoke of it.
    void DiLimiteLivello(int livello, lambda::Limite limite, const QString& digitato, const QString& finale,
                         const QString& testoPartner);
    void CalcolaCellaLavoro(int& riga, int& colonna) const;
    void EvidenziaTesto(QLineEdit* box);
    void RipristinaTesto(QLineEdit* box);
    bool VerificaValore(QLineEdit* box);
    int LivelloDi(const QLineEdit* box) const;
    QLineEdit* Livello(int l) const;
    lambda::ModoCelle Modo() const;
    // What puts the page back on the unit's values where a change is not stored.
    std::function<void()> Ripristino();
    // Whether a key steps a grid now (an up or down key, and no other change being written).
    bool PassoPossibile(int keyCode, bool asse);

    // Real releases on the level boxes (a held Enter confirms once, when let go).
    ui::KeyReleaseGate rilasciLivelli_;
    // What was stepped and not yet posted, and the edit waiting to be handed over to the block's writer.
    bool giriToccati_ = false, barToccati_ = false, mappaToccata_ = false;
    ListaModifiche inAttesa_;
    // The level the open notice of a bound speaks of (-1: none).
    int livelloAvvisato_ = -1;

    QLabel* titolo_ = nullptr;
    int rigaLavoro_ = 0, colonnaLavoro_ = 0;
};
