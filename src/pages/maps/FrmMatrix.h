// The correction-map page (pages 6 and 11): the map in a 24 x 25 grid with its axes, band mode with
// coloured bands and free mode with a selected rectangle, the step buttons, the Enter value dialog,
// undo/redo, the reset from the default file and the live working-point cursor.
#pragma once
#include "link/ModBlck.h"
#include "pages/maps/MapLogic.h"
#include <QWidget>
#include <cstdint>
#include <functional>

class FlexGrid;
class QCheckBox;
class QLabel;
class QPushButton;
class WrapButton;
class Shape;

class FrmMatrix : public QWidget {
    Q_OBJECT
public:
    explicit FrmMatrix(QWidget* parent = nullptr);

    FlexGrid* GrdInj = nullptr;
    QPushButton* CmdDw = nullptr;       // one step down, or a boundary up the screen
    QPushButton* CmdUp = nullptr;       // one step up, or a boundary down the screen / the column mark right
    QPushButton* CmdUndo = nullptr;     // undo; a second press redoes
    WrapButton* CmdResMap = nullptr;    // both maps from the fuel's default file
    QCheckBox* ChkAbilitaAll = nullptr; // show both maps summed (band grid only)
    WrapButton* ChkFreeT = nullptr;     // band grid / free grid: a check box drawn as a toggle button
    QLabel* Image1 = nullptr;           // the summed-view box's pictures, ticked and unticked
    QLabel* Image2 = nullptr;
    QWidget* PicMtx = nullptr;          // the working-point cursor
    QLabel* TxtMtx = nullptr;           // the value under the cursor, white on the cursor
    QLabel* Lblms = nullptr;
    QLabel* LblRpm = nullptr;
    QLabel* lblfantoccio = nullptr;     // hidden, measures the grid's font size
    Shape* Contorno = nullptr;

    uint8_t TipoMat = ModoMappaFasce;   // 0 band grid, 1 free grid, 2 edits go to the OBD map
    int32_t Selezione = SelNessuna;     // what the next edit applies to
    uint8_t InRidimensionamento = 0;

    // Shows the value dialog modally; its result is in OperazioneScelta / ValoreScelto afterwards.
    // Tests put a scripted answer here.
    std::function<void()> MostraDialogoValore;

    void CaricaLingua();
    // Page 6 (band grid) or 11 (free grid): sets the mode and reloads the grid.
    void CambiaTipoGriglia(int32_t pagina);
    void ColoraMatriceVuota(FlexGrid* Grd, uint32_t ForeClr, uint32_t BackClr);
    void ColoraMatriceFascie(FlexGrid* Grd, uint8_t Y1, uint8_t Y2, uint8_t Y3, int32_t Sel);
    // Each map cell, as a signed byte, into grid cell (row + 1, column + 1).
    void CaricaMatriceInGriglia(FlexGrid* Grd, const Mappa& MatX);
    void CaricaMatriceInGrigliaAll(FlexGrid* Grd, const Mappa& MatX, const Mappa& MatY);
    void CaricaGrigliaInMatrice(FlexGrid* Grd, Mappa& MatX);
    void ModificaValoriGrigliaFascie(FlexGrid* Grd, int32_t Sel, int32_t TpyO, int32_t Value);
    void ModificaValoriGrigliaLibera(FlexGrid* Grd, int32_t TpyO, int32_t Value);
    void AggiornaUndo();
    void AggiornaUndoObd();
    void ReplaceUndo();
    void ReplaceUndoObd();
    void AbilitaTasti();
    void VisualizzaPuntoMatrice(int32_t rw, int32_t cl);

    // Event handlers (public so that tests can drive them as the installer does).
    void ChkFreeT_Click();
    void ChkAbilitaAll_Click();
    void GrdInj_Click();
    void GrdInj_KeyUp(int keyCode);
    void CmdDw_Click() { Passo(false); }
    void CmdUp_Click() { Passo(true); }
    void CmdUndo_Click();
    void CmdResMap_Click();
    void PicMtx_Click();
    void Form_Resize();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* ev) override;

private:
    // Fits the wrapped captions of the free-mode and reset buttons to their buttons.
    void AdattaDidascalie();
    void Passo(bool su);
    void DisabilitaTasti(QPushButton* premuto);
    // The undo button enabled exactly while the map of the mode in view has an edit to take back.
    void AggiornaTastoUndo();
    void RicaricaGriglia();
    void MemorizzaEPosta();
    // The request that writes the map in view.
    int32_t CodiceScrittura() const;
    void ApplicaColori(FlexGrid* Grd, const mappe::Colori& k);
    mappe::Testi LeggiTesti(FlexGrid* Grd) const;
    void ScriviDati(FlexGrid* Grd, const mappe::Testi& t);
    void CaricaScaleGriglia(const QStringList& righe);

    mappe::Colori colori_;   // the back colours as painted, for the click selection
};
