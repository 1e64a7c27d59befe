// The general page: the live dashboard with the indicator lamps, the chosen injector's times, one pair of
// injection-time bars per cylinder, the engine and gas values, the two lambda gauges and the switch.
#pragma once
#include "pages/dashboard/DashboardLogic.h"
#include "pages/dashboard/SwitchControls.h"
#include "ui/ImageBox.h"
#include "ui/PictureBox.h"
#include "ui/Shape.h"
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

class FrmGenerale : public QWidget {
    Q_OBJECT
public:
    explicit FrmGenerale(QWidget* parent = nullptr);

    // ---- public methods called by the main window and the other pages
    void PiazzaLaLambda(Shape* ShpLam, Shape* ShpBor, ImageBox* ShpGra, Shape* ShpCur);
    void MoveLaLambda(int32_t Landa, ImageBox* ShpGra, Shape* ShpCur, int32_t Minimo, int32_t Massimo);
    void VisualizzazioneBarreTempoInj();
    void AggiornaStatoEcu();
    void CaricaImgCommutatore(const QString& PathImg);
    void VisualizzaStatoCommutatore();
    void AggiornaSelezioni();
    void CaricaLingua();
    double ResizeMyFont(const QWidget* Obj, const QString& Tx) const;

    // ---- texts of the lamp captions, filled by CaricaLingua
    QString Str_ECUPlugON, Str_ECUPlugOFF, Str_EVGAsON, Str_EVGAsOFF, Str_KeyON, Str_KeyOFF, Str_Petrol, Str_Gas;

    // ---- bar geometry and lengths (twips)
    int32_t X0 = 30, Y1 = 15, Y2 = 0, Y3 = 0;
    std::array<int32_t, 8> LunghezzaBenzina{}, LunghezzaGas{};

    // ---- controls
    Shape* Contorno = nullptr;
    QFrame* FrmVisual = nullptr;
    QFrame* FrmInjBar = nullptr;
    QFrame* FrmStatus = nullptr;

    ImageBox *ImgCom = nullptr, *ImgKey = nullptr, *ImgEv1 = nullptr, *ImgAlim = nullptr;
    QLabel *LblCom = nullptr, *LblKey = nullptr, *LblEv1 = nullptr, *LblAlim = nullptr;
    // The pictures the lamps copy from.
    QImage ImgOnline, ImgOffline, ImgEvOn, ImgEvOff, ImgKeyOn, ImgKeyOff, ImgGasOn, ImgGasOff;
    QLabel *LabBenMs = nullptr, *BenLabel = nullptr, *LabGasMs = nullptr, *GasLabel = nullptr;
    Shape *BenShape = nullptr, *GasShape = nullptr;
    QComboBox* CmbInjectors = nullptr;

    std::array<PictureBox*, 8> PctInjLoad{};
    std::array<QLabel*, 8> LblInjNum{};

    Shape *ShapeRPM = nullptr, *ShapeTemp1 = nullptr, *ShapeTemp2 = nullptr, *ShapeMap1 = nullptr,
          *ShapeMap2 = nullptr, *ShapeLambda1 = nullptr, *ShapeLambda2 = nullptr;
    QLabel *LabelRPM = nullptr, *LabelTemp1 = nullptr, *LabelTemp2 = nullptr, *LabelMap1 = nullptr,
           *LabelMap2 = nullptr, *LabelLambda1 = nullptr, *LabelLambda2 = nullptr;
    QLabel *LabelDidaRPM = nullptr, *LabelDidaTemp1 = nullptr, *LabelDidaTemp2 = nullptr, *LabelDidaMap1 = nullptr,
           *LabelDidaMap2 = nullptr, *LabelDidaLambda1 = nullptr, *LabelDidaLambda2 = nullptr;
    Shape *shpBorder1 = nullptr, *shpBorder2 = nullptr, *shpLambda1 = nullptr, *shpLambda2 = nullptr;
    ImageBox *ImgLanda1 = nullptr, *ImgLanda2 = nullptr;
    QLabel* LabelDidaSwitch = nullptr;

    // The changeover switch with its own blink state.
    dashboard::Commutatore Interruttore;
    ImageBox*& ImgLogoS = Interruttore.ImgLogoS;
    Shape*& ShpLevelS = Interruttore.ShpLevelS;
    std::array<Shape*, 7>& ShpLevAct = Interruttore.ShpLevAct;

    // Designed sizes the layout reads.
    dashboard::MisureGenerale Misure;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void Form_Load();
    void Form_Resize();
    void CmbInjectors_Click();
    void LblAlim_Change();
    void ImpostaDidascalia(QLabel* label, const QString& text);
    QString Testo(dashboard::Dicitura d) const;
    const QImage& Icona(dashboard::Lampada l) const;
    // Fits a label's font to its text (and, when given, to a sample of the widest text it may show).
    void AdattaFont(QLabel* label, const QString& campione = QString());
    // Fits every label's font to its box and text (the last step of the layout).
    void AdattaFontEtichette();
    // Draws one cylinder's boxes into its bar picture.
    static void DisegnaRettangoli(PictureBox* Barra, const std::array<dashboard::RettangoloBarra, 6>& rettangoli);
    bool impaginata_ = false;
    // The boxes last drawn into each bar picture, and the picture's contents they left (its cache key, which
    // any later change to it, a resize included, alters): a refresh that would draw the same boxes into
    // the same contents leaves the picture alone instead of repainting it.
    struct BarraDisegnata {
        std::array<dashboard::RettangoloBarra, 6> rettangoli;
        qint64 contenuto = 0;
        bool operator==(const BarraDisegnata&) const = default;
    };
    std::array<std::optional<BarraDisegnata>, 8> barreDisegnate_;
};
