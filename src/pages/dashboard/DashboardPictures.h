// The pictures the dashboard carries with it: the lamp icons, the lambda colour scale and the built-in
// picture of the changeover switch (used when the installation's picture file is missing).
#pragma once
#include "pages/dashboard/DashboardLogic.h"
#include "ui/ImageBox.h"
#include "ui/Shape.h"
#include <QImage>

namespace dashboard {

constexpr int LatoIconaPixel = 22;
constexpr int LarghezzaScalaPixel = 245, AltezzaScalaPixel = 13;
constexpr int LarghezzaCommutatorePixel = 77, AltezzaCommutatorePixel = 73;

// A 22 x 22 square lamp in the colour of the state (grey when off).
QImage IconaLampada(Lampada colore);
// The 245 x 13 lambda scale: green, turning through yellow, to red.
QImage ScalaLambda();
// The 77 x 73 changeover switch with the sockets of its seven LEDs.
QImage ImmagineCommutatore();

// The lambda scale as a stretched picture control, and the cursor that slides over it; the general
// page and the status bar build theirs the same way.
ImageBox* NuovaScalaLambda(QWidget* parent, const char* name);
Shape* NuovoCursoreLambda(QWidget* parent, const char* name, Shape::Kind kind);

}  // namespace dashboard
