// The port the next connection tries first (PortCom.ini), the port search's order of attempts,
// and the list of ports the service page offers.
#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct SezioneLetta;

namespace PortChoice {

// The first line of PortCom.ini as a port number (blanks around it accepted); nothing when the file is
// missing, the line is empty or not a whole number, or the number is no port (0 USB, 1..maxPorta COM).
std::optional<int32_t> LeggiPortaSalvata(const QString& path, int32_t maxPorta);

// Replaces PortCom.ini with one line (CR LF); false when the file cannot be written.
bool ScriviPortaSalvata(const QString& path, const QString& riga);
// The three forms the port panel writes.
QString RigaRicercaCompleta();            // empty: search every port
QString RigaUsb();                         // " 0 ": USB, written as a printed number
QString RigaCom(int32_t porta);            // the COM number as text

// Order of the attempts of one connection: every line setting on a port, then the next port; a saved
// port is tried first for six passes, then the full search continues upward from it.
struct SequenzaRicerca {
    bool portaSalvata = false;
    int32_t porta = 0;       // 0 USB, n COMn
    int32_t impostazione = 0;  // index into the line settings
    int32_t passaggi = 0;    // completed passes, shown as "searching every port" from 6 on
    int32_t numeroImpostazioni = 1;
    int32_t maxPorta = 19;

    void Avanza();
};

// How the port search names a port: "USB" for 0, "COM n" for n.
QString NomePorta(int32_t porta);

// The device of `porta` when the search expects one there and it does not exist: USB (the interface the
// installation is set up for) or the port chosen for the next connection (`scelta`). Nothing for another COM
// port the computer simply lacks, the simulated unit, or a device that is there.
std::optional<QString> DispositivoMancante(int32_t porta, bool scelta);

// The notes the search window shows under the port being tried, from what opening each port told.
class NoteRicerca {
public:
    // After LineaApriPorta on `porta` was answered. A port another program holds is named with its
    // device until it is tried again and found free; a port whose unit answers with damaged replies is
    // named for the rest of the search.
    void PortaProvata(int32_t porta, bool occupata, bool disturbata);
    // No unit answered on `porta` (or the port could not be tried).
    void NessunaRisposta(int32_t porta);
    // After `porta` was tried: the device the search expected there and that does not exist (see
    // DispositivoMancante), or nothing. Named until the port is tried again and its device is there.
    void DispositivoProvato(int32_t porta, const std::optional<QString>& mancante);
    // A unit answered on `porta`, and the connection's reads stopped at the one of this configuration-file
    // section ("[COLL]"): once the same read has failed this many times running there, the unit is said to
    // be one whose data cannot be read, until that port answers no more or another read fails there.
    void LetturaFallita(int32_t porta, const std::string& sezione);
    static constexpr int LettureFalliteDaDire = 3;
    // The port of a unit said to be unreadable; nothing while none is.
    std::optional<int32_t> PortaIlleggibile() const;
    // What the search is to say first, whatever port it tries: why it looks for the unit again, then an
    // unfinished update it cannot finish by itself (empty: nothing).
    void ImpostaMotivo(const QString& testo) { motivo_ = testo; }
    void ImpostaPremessa(const QString& testo) { premessa_ = testo; }
    // The notes, a blank line between two.
    QString Testo() const;

private:
    int32_t portaOccupata_ = -1;
    QString occupata_, disturbi_, motivo_, premessa_;
    std::map<int32_t, QString> mancanti_;   // port -> what is said of its missing device
    // The read that failed last on the port of a unit that answers, and how many times running.
    int32_t portaLettura_ = -1;
    std::string lettura_;
    int volte_ = 0;
};

// What the search says of a unit whose data cannot be read: the port, the data, and the Stop button's
// caption (it works without the unit).
QString TestoCentralinaIlleggibile(const QString& porta, const QString& dati, const QString& stop);
// The name the installer knows the data of a configuration-file section by ("[COLL]": the production data).
QString NomeDati(const std::string& sezione);
// Our own texts of the search ("[Msg_Ricerca]"), and how many.
SezioneLetta SezioneMessaggi();

// Ports that exist, in ascending order: COM1..maxPorta that can be opened, plus the port the link
// process holds (it cannot be opened while held).
std::vector<int32_t> ElencaPorte(const std::function<bool(int32_t)>& esiste, int32_t rispostaStato,
                                 int32_t rispostaPorta, int32_t maxPorta);
// "Com " and the port number in two digits (Com 03).
QString CaptionCom(int32_t porta);

}  // namespace PortChoice
