// The unit-information page: the report built from the installed template with the unit's production
// data and firmware stamps, an exit button, and the hidden production-data panel that writes block 5.
#pragma once
#include "startup/ModGlobFunct.h"
#include "ui/RichTextBox.h"
#include "ui/Shape.h"
#include "ui/PanelChord.h"
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>

class FrmAbout : public QWidget {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* parent = nullptr);

    // Rebuilds the report from the template and refills the production-data boxes from block 5.
    // `Firmware` is the unit's identification (block 0's reply), `FirmwareFile` the image's.
    void VisualizzaDatiCentralina(const ByteString& Firmware, const ByteString& FirmwareFile);

    RichTextBox* RtbAbout = nullptr;
    QPushButton* CmdExitfromAbout = nullptr;
    QGroupBox* Frame1 = nullptr;
    std::array<QLabel*, 8> Label1{};
    std::array<QLineEdit*, 8> Text1{};
    Shape* Contorno = nullptr;

    // True while the report and the boxes are being filled.
    bool InAggiornamento = false;
    QString TestoPrecedente;   // the box's text when it got the focus, or after a confirmed entry
    QString TestoValido;       // the last text of the focused box that could be typed (a number on its way)

    // Event handlers (the window's own events call them; tests may too). Key codes are the
    // model's (13 Enter, letters their capital's code); `shift` is 1 shift, 2 ctrl, 4 alt.
    void Form_KeyUp(int keyCode, int shift);
    void Text1_GotFocus(int index);
    void Text1_KeyDown(int index);
    void Text1_Change(int index);
    void Text1_KeyUp(int index, int keyCode);
    void Text1_LostFocus(int index);
    void CmdExitfromAbout_Click();

    // Whether the box shows the colour of an unconfirmed edit.
    bool BoxInModifica(int index) const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Resize();
    void ColoraBox(int index, bool inModifica);
    // A key let go on the page or on one of its controls: the chord's panel, once per real release.
    void TastoRilasciato(const QKeyEvent& e);
    // Takes the box's text as the one a refused key returns to, with its cursor and selection.
    void RicordaValido(int index);

    // Where the cursor and the selection stood with `TestoValido`: a refused key leaves the box as it found
    // it, so that the next key replaces the selection it meant to replace rather than adding to its text.
    struct Cursore {
        int posizione = 0;
        int inizio = -1;     // the selection's start, -1 for none
        int lunghezza = 0;
    };
    Cursore cursoreValido_;

    // A held key acts once, when it is really let go: Enter in a box (which writes the unit) and the
    // chord on the page each judge the release on their own, since the page sees the box's release too.
    ui::KeyReleaseGate rilasciTesti_;
    ui::PageKeys tastiPagina_;
};
