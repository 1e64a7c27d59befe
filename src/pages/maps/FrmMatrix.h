// The correction-map page (pages 6 and 11, band and free grid): the methods and controls the main
// window uses.
#pragma once
#include "link/ModBlck.h"
#include <QWidget>
#include <cstdint>

class QCheckBox;
class QLabel;
class QTableWidget;

class FrmMatrix : public QWidget {
    Q_OBJECT
public:
    explicit FrmMatrix(QWidget* parent = nullptr);

    QTableWidget* GrdInj = nullptr;
    QCheckBox* ChkAbilitaAll = nullptr;   // show both maps summed (band grid only)
    QCheckBox* ChkFreeT = nullptr;        // band grid / free grid
    uint8_t TipoMat = 0;                  // 0 band grid, 1 free grid

    void CaricaLingua();
    // Page 6 (band grid) or 11 (free grid): sets the mode and reloads the grid.
    void CambiaTipoGriglia(int32_t pagina);
    void AbilitaTasti();
    // Each map cell, as a signed byte, into grid cell (row + 1, column + 1).
    void CaricaMatriceInGriglia(QTableWidget* Grd, const Mappa& MatX);
    void CaricaMatriceInGrigliaAll(QTableWidget* Grd, const Mappa& MatX, const Mappa& MatY);
    void VisualizzaPuntoMatrice(int32_t rw, int32_t cl);
    void ChkFreeT_Click();

private:
    QLabel* titolo_ = nullptr;
};
