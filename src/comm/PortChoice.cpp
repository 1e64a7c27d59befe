// The saved port, the order of the port search and the list of existing ports (see PortChoice.h).
#include "comm/PortChoice.h"
#include "comm/ConfigFile.h"
#include "comm/StatusTexts.h"
#include "lingue/ClsLingue.h"
#include "link/ModPipe.h"
#include "platform/Ports.h"
#include "startup/OneProgram.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <iterator>

namespace PortChoice {

namespace {

// Turns the one-line port file into a starting point for the search, steps the search through line
// settings and ports, and words what the search has to tell the installer. The writer and the
// reader share a format: a number names a port, and an empty line reads back as no port, meaning
// search them all. NoteRicerca keeps state between attempts, so its text depends on the results
// reported to it for each port tried.
const QString Marcatore = QStringLiteral("[Msg_Ricerca]");
enum class Testo { Illeggibile = 1, Identificazione, Misure };
const char* const TestiInglesi[] = {
    "The control unit on %1 answers, but \"%2\" cannot be read from it: the program may not know this control "
    "unit's firmware, or the control unit has a fault. Nothing is written to it. The search goes on; press %3 to "
    "work without the control unit.",
    "Firmware identification",
    "Live data",
};
QString Messaggio(Testo t) {
    // The enum starts at 1 as the dictionary entries do, while the array starts at 0, hence i - 1.
    // A new text needs its enum value and its array entry at the same position.
    const int i = static_cast<int>(t);
    return Lingue.VoceSezioneOppure(Marcatore, i, QString::fromUtf8(TestiInglesi[i - 1]));
}

}  // namespace

std::optional<int32_t> LeggiPortaSalvata(const QString& path, int32_t maxPorta) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray riga = f.readLine();
    while (riga.endsWith('\n') || riga.endsWith('\r')) riga.chop(1);
    bool ok = false;
    // Trimming lets the USB line " 0 " read as 0. An empty line fails the conversion and so gives
    // no port.
    const int32_t n = QString::fromLatin1(riga).trimmed().toInt(&ok);
    // A negative or too large number names no port: search every port rather than send a bad byte.
    if (!ok || n < 0 || n > maxPorta) return std::nullopt;
    return n;
}

bool ScriviPortaSalvata(const QString& path, const QString& riga) {
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves the previous choice in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray testo = riga.toLatin1() + "\r\n";
    if (f.write(testo) != testo.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QString RigaRicercaCompleta() { return QString(); }
QString RigaUsb() { return QStringLiteral(" 0 "); }
QString RigaCom(int32_t porta) { return QString::number(porta); }

// With two line settings and port 3 saved, two calls make one pass. The sixth pass clears
// portaSalvata but leaves porta at 3, so the full search begins with 3 again, then goes to 4 and
// up to maxPorta, wraps to 0 (USB) and counts another pass.
void SequenzaRicerca::Avanza() {
    if (impostazione < numeroImpostazioni - 1) {
        ++impostazione;
        return;
    }
    impostazione = 0;
    if (!portaSalvata) {
        ++porta;
        if (porta > maxPorta) {
            porta = 0;
            ++passaggi;
        }
    } else {
        ++passaggi;
        if (passaggi > 5) portaSalvata = false;  // the full search goes on upward from the saved port
    }
}

QString NomePorta(int32_t porta) { return porta != 0 ? QStringLiteral("COM ") + QString::number(porta) : QStringLiteral("USB"); }

// Only one busy port is remembered: a newer one replaces it, and a free result clears the note
// only when it comes from that same port.
void NoteRicerca::PortaProvata(int32_t porta, bool occupata, bool disturbata) {
    if (occupata) {
        portaOccupata_ = porta;
        occupata_ = OneProgram::TestoPortaInUso(NomePorta(porta), ports::deviceForPort(porta));
    } else if (porta == portaOccupata_) {
        portaOccupata_ = -1;
        occupata_.clear();
    }
    if (disturbata) disturbi_ = ModPipe::TestoRispostaDisturbata(NomePorta(porta));
}

std::optional<QString> DispositivoMancante(int32_t porta, bool scelta) {
    // USB is checked whether chosen or not; a COM port only when it was chosen.
    if (porta != 0 && !scelta) return std::nullopt;
    const QString dispositivo = ports::deviceForPort(porta);
    if (ports::isSimulated(dispositivo) || QFileInfo::exists(dispositivo)) return std::nullopt;
    return dispositivo;
}

void NoteRicerca::DispositivoProvato(int32_t porta, const std::optional<QString>& mancante) {
    if (!mancante) {
        mancanti_.erase(porta);
        return;
    }
    mancanti_[porta] = StatusTexts::Messaggio(StatusTexts::Testo::DispositivoMancante)
                           .arg(NomePorta(porta), *mancante, QDir::toNativeSeparators(ports::mapPath()));
}

void NoteRicerca::NessunaRisposta(int32_t porta) {
    // Silence on another port must not reset the count, since the search visits other ports
    // between two failures on this one.
    if (porta != portaLettura_) return;
    portaLettura_ = -1;
    lettura_.clear();
    volte_ = 0;
}

// Three calls with the same port and section bring volte_ to 3 and make PortaIlleggibile return
// the port. A different section or port starts again at 1, because only repeated failure of the
// same read counts.
void NoteRicerca::LetturaFallita(int32_t porta, const std::string& sezione) {
    if (porta == portaLettura_ && sezione == lettura_) {
        ++volte_;
        return;
    }
    portaLettura_ = porta;
    lettura_ = sezione;
    volte_ = 1;
}

std::optional<int32_t> NoteRicerca::PortaIlleggibile() const {
    if (volte_ < LettureFalliteDaDire) return std::nullopt;
    return portaLettura_;
}

QString NoteRicerca::Testo() const {
    QStringList righe;
    QString illeggibile;
    if (PortaIlleggibile())
        illeggibile = TestoCentralinaIlleggibile(NomePorta(portaLettura_), NomeDati(lettura_), Lingue.Voce(50));
    // Reasons come first, then port troubles, then missing devices in ascending port order (the
    // map's order), and the unreadable unit last.
    for (const QString& nota : {motivo_, premessa_, occupata_, disturbi_})
        if (!nota.isEmpty()) righe << nota;
    for (const auto& [porta, nota] : mancanti_) righe << nota;
    if (!illeggibile.isEmpty()) righe << illeggibile;
    // A blank line between two notes, each of which may wrap over several lines.
    return righe.join(QStringLiteral("\n\n"));
}

QString TestoCentralinaIlleggibile(const QString& porta, const QString& dati, const QString& stop) {
    // The three-argument arg() substitutes in a single pass, so a percent sign inside one value is
    // not taken for a place marker.
    return Messaggio(Testo::Illeggibile).arg(porta, dati, stop);
}

QString NomeDati(const std::string& sezione) {
    // The two blocks a configuration file holds but never writes back have no page name of their own.
    if (sezione == "[FW]") return Messaggio(Testo::Identificazione);
    if (sezione == "[BLK_1]") return Messaggio(Testo::Misure);
    return ConfigFile::NomeSezione(sezione);
}

SezioneLetta SezioneMessaggi() { return {Marcatore, static_cast<int>(std::size(TestiInglesi))}; }

std::vector<int32_t> ElencaPorte(const std::function<bool(int32_t)>& esiste, int32_t rispostaStato,
                                 int32_t rispostaPorta, int32_t maxPorta) {
    std::vector<int32_t> porte;
    for (int32_t n = 1; n <= maxPorta; ++n)
        if (esiste && esiste(n)) porte.push_back(n);
    // The held port is appended only if probing did not find it, and 0 is left out because it
    // means USB. With 1 and 4 found and 3 held, the list is 1, 4, 3 until the sort below.
    if (rispostaStato != 0 && rispostaPorta != 0 &&
        std::find(porte.begin(), porte.end(), rispostaPorta) == porte.end())
        porte.push_back(rispostaPorta);
    std::sort(porte.begin(), porte.end());
    return porte;
}

QString CaptionCom(int32_t porta) {
    // Port 3 gives "003" and then "03"; port 12 gives "0012" and then "12".
    const QString due = (QStringLiteral("00") + QString::number(porta)).right(2);
    return QStringLiteral("Com ") + due;
}

}  // namespace PortChoice
