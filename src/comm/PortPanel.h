// The port panel of the service page: one option per existing port plus USB, showing the port the
// link holds; choosing one, or asking to search every port, is written to PortCom.ini and reconnects.
#pragma once
#include <QGroupBox>
#include <array>
#include <cstdint>
#include <functional>

class QButtonGroup;
class QPushButton;
class QRadioButton;

class PortPanel : public QGroupBox {
    Q_OBJECT
public:
    // `inAggiornamento` is the hosting page's guard byte, raised while options are set from code.
    explicit PortPanel(uint8_t& inAggiornamento, QWidget* parent = nullptr);

    // OptCom(0) is USB (tag "0"); 1..7 are COM slots, tagged with their number or "-1" when empty.
    std::array<QRadioButton*, 8> OptCom{};
    QPushButton* CmdSearchCom = nullptr;

    // Whether COM n exists; the installation's port map by default (tests put their own).
    std::function<bool(int32_t)> PortaEsiste;

    // Rebuilds the COM slots from the ports that exist now.
    void ElencaPorteDisponibili();
    // Selects the option of a port (0 USB, n COMn); a negative port changes nothing.
    void SettaPortaDiComunicazione(int32_t QualeCom);
    void CmdSearchCom_Click();
    // Any mouse button on an option, also the one already selected.
    void OptCom_MouseDown(int index);

    // The tag of an option as a number (-1 for an empty slot).
    int32_t Tag(int index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ImpostaTag(int index, int32_t tag);
    bool ScriviScelta(const QString& riga, const char* procedura);

    uint8_t& inAggiornamento_;
    QButtonGroup* gruppo_ = nullptr;
};
