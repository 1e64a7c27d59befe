// Configuration files: reading and checking them, saving the unit into one, writing one back to the
// unit, loading one without a unit, and the fuel change driven by the default files.
#include "comm/ConfigFile.h"
#include "comm/ChangeNotices.h"
#include "comm/FileNotices.h"
#include "comm/StatusTexts.h"

#include "lingue/ClsLingue.h"
#include "link/LinkSteps.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "pages/maps/MapLogic.h"
#include "pages/service/Reflash.h"
#include "platform/UserPrompt.h"
#include "ui/MessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QFileInfo>
#include <QTemporaryFile>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace ConfigFile {

std::function<void()> AggiornaPagineDopoCaricamento;

namespace {

using ModBlck::Blocchi;

// ---- Sections

enum class Genere { Identificazione, Blocco, Parametri, Mappa, MappaObd };

struct Sezione {
    const char* header;
    Genere genere;
    int indice;          // block index, or map chunk number
    uint8_t scrittura;   // the unit's command that writes the section back from a file; 0: never written
};

// In the order of the file, which is also the order in which a file is written to the unit.
const std::array<Sezione, 23> Sezioni = {{
    {"[FW]", Genere::Identificazione, BloccoFirmware, 0},
    {"[COLL]", Genere::Blocco, BloccoProduzione, 0},
    {"[BLK_1]", Genere::Blocco, BloccoMisure, 0},
    {"[BLK_2]", Genere::Blocco, BloccoStato, EcuScriviBlocco2},
    {"[BLK_3]", Genere::Blocco, BloccoConfigurazione, EcuScriviBlocco3},
    {"[BLK_5]", Genere::Parametri, 0, EcuScriviParametriMappa},
    {"[MAP_0]", Genere::Mappa, 0, EcuScriviMappa},
    {"[MAP_1]", Genere::Mappa, 1, EcuScriviMappa},
    {"[MAP_2]", Genere::Mappa, 2, EcuScriviMappa},
    {"[MAP_3]", Genere::Mappa, 3, EcuScriviMappa},
    {"[MAP_4]", Genere::Mappa, 4, EcuScriviMappa},
    {"[ADAT_0]", Genere::MappaObd, 0, EcuScriviMappaObd},
    {"[ADAT_1]", Genere::MappaObd, 1, EcuScriviMappaObd},
    {"[ADAT_2]", Genere::MappaObd, 2, EcuScriviMappaObd},
    {"[ADAT_3]", Genere::MappaObd, 3, EcuScriviMappaObd},
    {"[ADAT_4]", Genere::MappaObd, 4, EcuScriviMappaObd},
    {"[RIT_COM]", Genere::Blocco, BloccoRitardoCommutazione, EcuScriviBlocco6},
    {"[COM_GAS]", Genere::Blocco, BloccoCompensazioneGas, EcuScriviBlocco8},
    {"[COM_RID]", Genere::Blocco, BloccoCompensazioneRiduttore, EcuScriviBlocco7},
    {"[COM_PRESS]", Genere::Blocco, BloccoCompensazionePressione, EcuScriviBlocco9},
    {"[EMULA_LAMBDA]", Genere::Blocco, BloccoEmulazioneLambda, EcuScriviBlocco11},
    {"[ERROR_ECU]", Genere::Blocco, BloccoErrori, 0},
    {"[FREEZE_FRAME]", Genere::Blocco, BloccoFreezeFrame, 0},
}};

const Sezione* TrovaSezione(const std::string& header) {
    for (const Sezione& s : Sezioni)
        if (header == s.header) return &s;
    return nullptr;
}

// The five chunks in which both maps travel: offset low, offset high, length.
constexpr int NumeroPezzi = 5;
const std::array<std::array<uint8_t, 3>, NumeroPezzi> Pezzi = {{
    {0x00, 0x00, 0x6E}, {0x6E, 0x00, 0x6E}, {0xDC, 0x00, 0x6E}, {0x4A, 0x01, 0x6E}, {0xB8, 0x01, 0x70}}};
constexpr int ByteMappa = 23 * 24;
constexpr int ByteParametri = 16;
constexpr size_t IntestazioneRisposta = 5;   // reply header bytes before the data
constexpr size_t MassimoDatiTrama = 252;     // the longest payload a frame can carry

ByteString PayloadPezzo(int chunk) {
    const auto& p = Pezzi[chunk];
    return ByteString{char(p[0]), char(p[1]), char(p[2])};
}
int OffsetPezzo(int chunk) { return Pezzi[chunk][0] + 256 * Pezzi[chunk][1]; }
int LunghezzaPezzo(int chunk) { return Pezzi[chunk][2]; }
// "[MAP_2]", "[ADAT_4]": the section of one chunk of a map.
std::string IntestazionePezzo(const char* prefisso, int chunk) { return prefisso + std::to_string(chunk) + "]"; }

ByteString Dati(const ByteString& frame) {
    return frame.size() > IntestazioneRisposta ? frame.substr(IntestazioneRisposta, frame.size() - IntestazioneRisposta - 1)
                                                : ByteString();
}

QString TestoSezione(const std::string& header) { return QString::fromStdString(header); }

// ---- Messages

// Our own messages, at these offsets after the marker in every language of the dictionary. Each one
// is either a whole box text or a reason that fills its %2; %1 and the rest are filled with arg().
enum class Testo {
    NonCaricabile = 1,            // "%1" path, "%2" reason
    NonScrivibile,                // "%1" path, "%2" reason
    AlimentazioneNonCambiabile,   // "%1" default file, "%2" reason
    NonSalvabile,                 // "%1" path, "%2" reason
    NonApribile,                  // "%1" the system's reason
    FileVuoto,
    NonConfigurazione,
    SezioneMancante,              // "%1" section
    RigaVuota,                    // "%1" section, as for every line reason below
    CifreDispari,
    NonEsadecimale,
    TramaCorta,
    IntestazioneSbagliata,
    LunghezzaSbagliata,
    ChecksumSbagliato,
    ByteMappaSbagliati,           // "%1" section, "%2" bytes found, "%3" bytes needed
    ByteParametriSbagliati,       // as above
    CortaPerBlocco,               // "%1" section
    TroppoLunga,                  // "%1" section
    PredefinitoNonValido,         // "%1" section, "%2" default file
    DefinizioniMancanti,
    DiscoIncompleto,
    ComandoSbagliato,             // "%1" section, "%2" command found, "%3" command expected (hex)
    ByteBloccoSbagliati,          // "%1" section, "%2" bytes found, "%3" bytes needed
};

const QString MarcatoreMessaggi = QStringLiteral("[FileConfigurazione]");

// The English of each message, in offset order.
constexpr std::array<const char*, 24> TestiInglesi = {
    "The file \"%1\" cannot be loaded: %2.",
    "The file \"%1\" cannot be written to the control unit: %2.",
    "The fuel cannot be changed with the default file \"%1\": %2.",
    "The configuration could not be saved to \"%1\": %2.",
    "the file cannot be opened (%1)",
    "the file is empty",
    "the file is not a configuration file",
    "section %1 is missing",
    "the line of section %1 is empty",
    "the line of section %1 has an odd number of hex digits",
    "the line of section %1 is not hex text",
    "the line of section %1 is too short to be a reply frame of the unit",
    "the line of section %1 does not start with the unit's reply header 42 01",
    "the line of section %1 has a length byte that does not match the line (the line may be cut short)",
    "the line of section %1 has a checksum that does not match its bytes",
    "section %1 holds %2 map bytes instead of %3",
    "section %1 holds %2 parameter bytes instead of %3",
    "section %1 is too short for its block",
    "section %1 is too long to be written in one frame",
    "section %1 of the default file \"%2\" is not valid",
    "the message definitions are not loaded",
    "the disk did not take the whole file",
    "the line of section %1 is the unit's reply to another request (command %2 instead of %3)",
    "section %1 holds %2 data bytes instead of the %3 of its block",
};
static_assert(TestiInglesi.size() == size_t(Testo::ByteBloccoSbagliati));

// The message in the current language. The English stands in whenever the dictionary cannot give a
// usable text (not loaded, no language chosen, no such section or entry, the empty-text placeholder,
// or an entry that lost one of the placeholders the code fills), so a box never shows an empty or
// incomplete message.
QString Messaggio(Testo t) {
    const int offset = static_cast<int>(t);
    return Lingue.VoceSezioneOppure(MarcatoreMessaggi, offset, QString::fromUtf8(TestiInglesi[offset - 1]));
}

// Our texts about a write that stopped part-way, at these offsets of the dictionary's "[Msg_Taratura2]"
// section (the English stands in as for the messages above).
enum class TestoParziale {
    Fermata = 4,      // "%1" path, "%2" the section the unit did not confirm
    Scritte,          // "%1" sections
    NonScritte,       // "%1" sections
    Misto,
    NonMemorizzata,   // "%1" path
};
constexpr std::array<const char*, 5> TestiParzialiInglesi = {
    "Writing \"%1\" to the control unit stopped at section %2: the unit did not confirm it.",
    "Sections written: %1.",
    "Sections not written: %1.",
    "The control unit now holds a mix of its previous settings and this file, not yet stored. Write the file "
    "again to complete it.",
    "Every section of \"%1\" was written to the control unit, but the unit did not confirm the command that stores "
    "them, so it may lose them when it is switched off. Write the file again to complete it.",
};

QString Messaggio(TestoParziale t) {
    const int offset = static_cast<int>(t);
    return Lingue.VoceSezioneOppure(QStringLiteral("[Msg_Taratura2]"), offset,
                                    QString::fromUtf8(TestiParzialiInglesi[size_t(offset - int(TestoParziale::Fermata))]));
}

}  // namespace

std::vector<SezioneLetta> SezioniMessaggi() {
    return {{MarcatoreMessaggi, static_cast<int>(TestiInglesi.size())},
            {QStringLiteral("[Msg_Taratura2]"),
             static_cast<int>(TestoParziale::Fermata) + static_cast<int>(TestiParzialiInglesi.size()) - 1}};
}

namespace {

// ---- Boxes

void MostraErrore(const QString& text) {
    prompt::show(text, prompt::Buttons::Ok, prompt::Icon::Warning, Lingue.Voce(0));
}
QString Percorso(const QString& path) { return QDir::toNativeSeparators(path); }

// ---- Link exchanges

// Every exchange goes through the common link steps, which fail wherever the unit did not answer.
bool ImpostaModo(int32_t mode) { return ModBlck::steps::setMode(uint8_t(mode & 0xFF)) == EsitoOk; }
bool InviaTrama(const ByteString& frame) { return ModBlck::steps::sendFrame(frame) == EsitoOk; }

bool FormaTrama(const ByteString& frame, Testo* problema = nullptr);

// Sends a read and keeps the reply only when it is a whole, well-formed reply frame.
bool LeggiTrama(const ByteString& request, ByteString& reply) {
    if (!InviaTrama(request) || !FormaTrama(ModPipe::RispostaDati)) return false;
    reply = ModPipe::RispostaDati;
    return true;
}
bool LeggiBloccoCentralina(int index, ByteString& reply) {
    if (index < 0 || size_t(index) >= Blocchi.size()) return false;
    return LeggiTrama(ModGlobFunct::ConvertiHexInStringa(Blocchi[index].Richiesta), reply);
}

ByteString TramaCentralina(uint8_t command, const ByteString& payload) {
    return ModBlck::CreaTrama(0x41, 0x02, command, payload);
}

// ---- Checking lines

bool FormaTrama(const ByteString& frame, Testo* problema) {
    auto fail = [&](Testo p) {
        if (problema) *problema = p;
        return false;
    };
    if (frame.size() < IntestazioneRisposta + 1) return fail(Testo::TramaCorta);
    if (uint8_t(frame[0]) != 0x42 || uint8_t(frame[1]) != 0x01) return fail(Testo::IntestazioneSbagliata);
    if (size_t(uint8_t(frame[2])) + 2 != frame.size()) return fail(Testo::LunghezzaSbagliata);
    if (ModBlck::CalcolaChecksum(frame) != 0) return fail(Testo::ChecksumSbagliato);
    return true;
}

bool InFormaPatchata(const ByteString& frame) {
    if (frame.size() < 28) return false;
    for (size_t i = 19; i <= 25; ++i)
        if (uint8_t(frame[i]) > 1) return false;
    return uint8_t(frame[26]) == 1;
}

// The block's variable list must find all its bytes in the frame. The check decodes into a copy
// whose Id asks for no live-block or production-block processing.
bool LungaPerBlocco(int index, const ByteString& frame) {
    if (index < 0 || size_t(index) >= Blocchi.size()) return true;
    Blocco copia = Blocchi[index];
    copia.Id = -1;
    return ModBlck::DecodificaMessaggio(frame, copia);
}

// The command byte with which the unit answers the read whose reply a section holds: the block's
// own read command for a block, the identification, parameter and chunk reads for the others; -1
// when the message definitions give no read for the block.
int ComandoRisposta(const Sezione& s) {
    switch (s.genere) {
        case Genere::Identificazione: return EcuLeggiIdentificazione;
        case Genere::Parametri: return EcuLeggiParametriMappa;
        case Genere::Mappa: return EcuLeggiMappa;
        case Genere::MappaObd: return EcuLeggiMappaObd;
        case Genere::Blocco: break;
    }
    if (size_t(s.indice) >= Blocchi.size()) return -1;
    const ByteString read = ModGlobFunct::ConvertiHexInStringa(Blocchi[s.indice].Richiesta);
    return read.size() > 3 ? uint8_t(read[3]) : -1;
}

QString TestoByte(int b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); }

// A section must hold the unit's reply to that section's own read (checked by its command byte) with
// the length of that reply: a whole map chunk, the 16 parameters, the block's bytes. A block that is
// written back from a file has exactly its block's length, since its data go to the unit as that
// block's write; the others need at least the bytes their variable list reads (the identification
// and the live block carry more). The frame has passed FormaTrama.
bool SezioneGiusta(const std::string& header, const ByteString& frame, QString& problema, const std::string& nome = {}) {
    const QString mostrata = TestoSezione(nome.empty() ? header : nome);
    const Sezione& s = *TrovaSezione(header);
    const int atteso = ComandoRisposta(s);
    const int trovato = uint8_t(frame[3]);
    if (atteso >= 0 && trovato != atteso) {
        problema = Messaggio(Testo::ComandoSbagliato).arg(mostrata, TestoByte(trovato), TestoByte(atteso));
        return false;
    }
    const size_t n = Dati(frame).size();
    auto dimensione = [&](Testo t, size_t attesi) {
        if (n == attesi) return true;
        problema = Messaggio(t).arg(mostrata).arg(n).arg(attesi);
        return false;
    };
    switch (s.genere) {
        case Genere::Mappa:
        case Genere::MappaObd: return dimensione(Testo::ByteMappaSbagliati, size_t(LunghezzaPezzo(s.indice)));
        case Genere::Parametri: return dimensione(Testo::ByteParametriSbagliati, ByteParametri);
        case Genere::Identificazione:
        case Genere::Blocco: break;
    }
    if (size_t(s.indice) >= Blocchi.size()) return true;
    // A block whose definition lists no variable has no length to compare with.
    const int32_t blocco = ModBlck::LunghezzaRisposta(Blocchi[s.indice]) - int32_t(IntestazioneRisposta);
    if (s.scrittura != 0 && blocco > 0) return dimensione(Testo::ByteBloccoSbagliati, size_t(blocco));
    if (LungaPerBlocco(s.indice, frame)) return true;
    problema = Messaggio(Testo::CortaPerBlocco).arg(mostrata);
    return false;
}

// Checks every section present in the file whole, then that the required ones are there. An empty
// data line leaves its section out, as a missing one: no reader writes or loads it. Gives every
// present section's frame.
bool ControllaContenuto(const Contenuto& c, const std::vector<std::string>& obbligatorie,
                        std::map<std::string, ByteString>& trame, QString& problema) {
    for (const auto& [header, hex] : c.righe) {
        if (hex.empty()) continue;
        ByteString frame;
        if (!ControllaRiga(header, hex, frame, problema) || !ControllaSezione(header, frame, problema)) return false;
        trame[header] = frame;
    }
    for (const std::string& header : obbligatorie)
        if (!trame.count(header)) {
            problema = c.righe.count(header) ? Messaggio(Testo::RigaVuota).arg(TestoSezione(header)) : MotivoSezioneMancante(header);
            return false;
        }
    return true;
}

bool LeggiEControlla(const QString& path, const std::vector<std::string>& obbligatorie,
                     std::map<std::string, ByteString>& trame, QString& problema) {
    Contenuto c;
    return LeggiContenuto(path, c, problema) && ControllaContenuto(c, obbligatorie, trame, problema);
}

// ---- Maps

// Every chunk present goes to its own cells (storage order: the byte at position 23 x column + row);
// the cells of a missing chunk keep their values.
void RiempiMappa(Mappa& map, const std::map<std::string, ByteString>& trame, const char* prefisso) {
    for (int k = 0; k < NumeroPezzi; ++k) {
        auto it = trame.find(IntestazionePezzo(prefisso, k));
        if (it == trame.end()) continue;
        const ByteString dati = Dati(it->second);
        for (int j = 0; j < LunghezzaPezzo(k) && size_t(j) < dati.size(); ++j) {
            const int at = OffsetPezzo(k) + j;
            if (at < ByteMappa) map[at % 23][at / 23] = uint8_t(dati[j]);
        }
    }
}

// ---- Frames written from a file

// Whether request `code` writes the section: 18 the whole configuration, 17 block 2, the parameters
// and both maps, 9 all but the maps.
bool ScrittaPerCodice(const Sezione& s, int32_t code) {
    if (s.scrittura == 0) return false;
    const bool mappe = s.genere != Genere::Blocco;
    return code == RicCaricaFile || (code == RicRipristinaMappe && (mappe || s.indice == BloccoStato)) ||
           (code == 9 && !mappe);
}

// The sections a reader takes (`usa`) that the file does not have, or whose line is empty, in file order.
std::vector<std::string> SezioniMancanti(const std::map<std::string, ByteString>& trame,
                                         const std::function<bool(const Sezione&)>& usa) {
    std::vector<std::string> mancanti;
    for (const Sezione& s : Sezioni)
        if (usa(s) && !trame.count(s.header)) mancanti.push_back(s.header);
    return mancanti;
}

// Says which sections of `path` were missing, by the names the pages give them: what they fill kept what
// it held (in the unit, or in what the program shows).
void DiSezioniMancanti(FileNotices::Testo testo, const QString& path, const std::vector<std::string>& mancanti) {
    if (mancanti.empty()) return;
    MostraErrore(FileNotices::Messaggio(testo).arg(Percorso(path), NomiSezioniMancanti(mancanti).join(QStringLiteral(", "))));
}

struct TramaDaScrivere {
    const Sezione* sezione;
    ByteString frame;
    bool vale(int32_t code) const { return ScrittaPerCodice(*sezione, code); }
};

ByteString SostituisciCoda(const ByteString& frame, size_t keep, const ByteString& tail) {
    ByteString out = frame.substr(0, keep) + tail;
    out.push_back(char(ModBlck::CalcolaChecksum(out)));
    return out;
}

// Default files adapt their block 3 to the unit: its cylinder count and as many injectors on.
void AdattaBlocco3(ByteString& data) {
    if (data.size() < 22) return;
    if (Blocchi.size() > size_t(BloccoProduzione) && Blocchi[BloccoProduzione].Val.size() > 6) {
        const int32_t maxCyl = Blocchi[BloccoProduzione].Val[6];
        if (maxCyl >= 2 && maxCyl <= 8) data[0] = data[1] = char(maxCyl);
    }
    data[21] = 1;
    for (int n = 1; n <= 7; ++n) data[21 - n] = uint8_t(data[0]) > n ? 1 : 0;
}

bool FirmwareVecchio(const std::map<std::string, ByteString>& trame) {
    auto it = trame.find("[FW]");
    if (it == trame.end()) return true;
    const ByteString sogliaData = ModGlobFunct::ConvertiHexInStringa(std::string("010122022008"));
    return ModGlobFunct::DataFwPiuRecente(sogliaData, Dati(it->second).substr(0, 6));
}

// Makes a rename or a removal in `cartella` outlive a power cut: until the folder itself is on disk
// the change of name may be lost with it, the new file with it.
bool SincronizzaCartella(const QString& cartella, QString& errore) {
    const int fd = ::open(QFile::encodeName(cartella).constData(), O_RDONLY | O_DIRECTORY);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (!ok) errore = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return ok;
}

// Writes a file whole or not at all: the bytes go to a temporary file beside the target, are read
// back and compared (a full disk or a file-size limit can cut a write short without any error being
// reported on the way), and only then is the temporary file renamed over the target, and the folder
// synced. A failure before the rename leaves the previous file as it was; one syncing the folder
// leaves the new file in place, but not surely on disk, and is reported as a failure too.
bool ScriviFileIntero(const QString& path, const QByteArray& bytes, QString& errore) {
    const QFileInfo target(path);
    QTemporaryFile tmp(target.absolutePath() + QLatin1Char('/') + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open()) {
        errore = tmp.errorString();
        return false;
    }
    if (tmp.write(bytes) != bytes.size() || !tmp.flush() || ::fsync(tmp.handle()) != 0) {
        errore = tmp.errorString();
        return false;
    }
    QFile check(tmp.fileName());
    if (!check.open(QIODevice::ReadOnly) || check.readAll() != bytes) {
        errore = Messaggio(Testo::DiscoIncompleto);
        return false;
    }
    check.close();
    tmp.setPermissions(target.exists() ? target.permissions()
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ReadOther);
    if (::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        errore = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    tmp.setAutoRemove(false);
    return SincronizzaCartella(target.absolutePath(), errore);
}

}  // namespace

// ---- The file format

QString RigaSenzaBianchi(QByteArrayView riga) { return QString::fromUtf8(riga).trimmed(); }

const std::vector<std::string>& IntestazioniSezioni() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (const Sezione& s : Sezioni) v.push_back(s.header);
        return v;
    }();
    return all;
}

bool LeggiContenuto(const QString& path, Contenuto& out, QString& problema) {
    out = Contenuto();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        problema = Messaggio(Testo::NonApribile).arg(f.errorString());
        return false;
    }
    // A configuration file is a few kilobytes; anything far larger is some other file.
    constexpr qint64 Massimo = 1 << 20;
    if (f.size() > Massimo) {
        problema = Messaggio(Testo::NonConfigurazione);
        return false;
    }
    const QByteArray all = f.readAll();
    if (all.trimmed().isEmpty()) {
        problema = Messaggio(Testo::FileVuoto);
        return false;
    }
    // A line is read without the blanks around it: a header or a data line indented by hand is still
    // the same line (the data line's frame is checked whole all the same).
    std::vector<std::string> lines;
    for (const QByteArray& line : all.split('\n')) lines.push_back(RigaSenzaBianchi(line).toStdString());
    bool anyHeader = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!TrovaSezione(lines[i])) continue;
        anyHeader = true;
        out.righe[lines[i]] = i + 1 < lines.size() ? lines[i + 1] : std::string();
        ++i;   // the data line is taken whatever it holds
    }
    if (!anyHeader) {
        problema = Messaggio(Testo::NonConfigurazione);
        return false;
    }
    return true;
}

bool ControllaRiga(const std::string& header, const std::string& hex, ByteString& frame, QString& problema) {
    const auto fail = [&](Testo p) {
        problema = Messaggio(p).arg(TestoSezione(header));
        return false;
    };
    if (hex.empty()) return fail(Testo::RigaVuota);
    if (hex.size() % 2 != 0) return fail(Testo::CifreDispari);
    frame = ModGlobFunct::ConvertiHexInStringa(hex);
    if (frame.size() * 2 != hex.size()) return fail(Testo::NonEsadecimale);
    Testo p = Testo::ChecksumSbagliato;
    if (FormaTrama(frame, &p)) return true;
    // Older saves left the block-3 checksum as the unit sent it, before the injector-state patch.
    if (header == "[BLK_3]" && ModBlck::CalcolaChecksum(frame) != 0 && InFormaPatchata(frame)) {
        ByteString corretta = frame;
        corretta.back() = 0;
        corretta.back() = char(ModBlck::CalcolaChecksum(corretta));
        if (FormaTrama(corretta)) return true;
    }
    return fail(p);
}

bool ControllaSezione(const std::string& header, const ByteString& frame, QString& problema, const std::string& nome) {
    const Sezione* s = TrovaSezione(header);
    const QString mostrata = TestoSezione(nome.empty() ? header : nome);
    if (!s || frame.size() < IntestazioneRisposta + 1) {
        problema = Messaggio(s ? Testo::TramaCorta : Testo::NonConfigurazione).arg(mostrata);
        return false;
    }
    if (!SezioneGiusta(header, frame, problema, nome)) return false;
    if (s->scrittura != 0 && Dati(frame).size() > MassimoDatiTrama) {
        problema = Messaggio(Testo::TroppoLunga).arg(mostrata);
        return false;
    }
    return true;
}

QString MotivoSezioneMancante(const std::string& header) { return Messaggio(Testo::SezioneMancante).arg(TestoSezione(header)); }

void PatchBlocco3(ByteString& frame, bool ricalcolaChecksum) {
    if (frame.size() < 28) return;
    for (size_t i = 19; i <= 25; ++i)
        if (frame[i] != 0) frame[i] = 1;
    frame[26] = 1;
    if (ricalcolaChecksum) {
        frame.back() = 0;
        frame.back() = char(ModBlck::CalcolaChecksum(frame));
    }
}

QString RigaTitolo(const QDate& data) {
    return Lingue.Voce(0) + VersioneProgramma + QStringLiteral(" ") + QStringLiteral(", file created ") +
           QLocale::system().toString(data, QLocale::ShortFormat);
}

// ---- Saving

Esito SalvaCentralinaSuFile(const QString& path) {
    const int32_t savedMode = ModPipe::RispostaModo;
    if (!ImpostaModo(2)) return Esito::Fallito;

    // Read in the unit's order; the file lists the sections in its own.
    std::map<std::string, ByteString> trame;
    auto leggiBlocco = [&](const char* header, int index) { return LeggiBloccoCentralina(index, trame[header]); };
    auto leggiComando = [&](const std::string& header, uint8_t command, const ByteString& payload) {
        return LeggiTrama(TramaCentralina(command, payload), trame[header]);
    };
    bool ok = leggiComando("[FW]", EcuLeggiIdentificazione, {}) && leggiBlocco("[BLK_1]", BloccoMisure) &&
              leggiBlocco("[BLK_2]", BloccoStato) && leggiBlocco("[BLK_3]", BloccoConfigurazione);
    if (ok) PatchBlocco3(trame["[BLK_3]"], true);
    ok = ok && leggiBlocco("[COLL]", BloccoProduzione);
    for (int k = 0; ok && k < NumeroPezzi; ++k)
        ok = leggiComando(IntestazionePezzo("[MAP_", k), EcuLeggiMappa, PayloadPezzo(k));
    ok = ok && leggiComando("[BLK_5]", EcuLeggiParametriMappa, {});
    for (int k = 0; ok && k < NumeroPezzi; ++k)
        ok = leggiComando(IntestazionePezzo("[ADAT_", k), EcuLeggiMappaObd, PayloadPezzo(k));
    ok = ok && leggiBlocco("[RIT_COM]", BloccoRitardoCommutazione) &&
         leggiBlocco("[COM_RID]", BloccoCompensazioneRiduttore) && leggiBlocco("[COM_GAS]", BloccoCompensazioneGas) &&
         leggiBlocco("[COM_PRESS]", BloccoCompensazionePressione) &&
         leggiBlocco("[EMULA_LAMBDA]", BloccoEmulazioneLambda) && leggiBlocco("[ERROR_ECU]", BloccoErrori) &&
         leggiBlocco("[FREEZE_FRAME]", BloccoFreezeFrame);
    // A reply too short for what reads it later is a failed read too: a saved file always loads.
    QString problema;
    for (const auto& [header, frame] : trame) ok = ok && SezioneGiusta(header, frame, problema);
    // After a failed read the transfer mode stays set until the next mode change.
    if (!ok || !ImpostaModo(savedMode)) return Esito::Fallito;

    QByteArray text;
    auto addLine = [&](const QByteArray& line) { text += line + "\r\n"; };
    addLine("[INFO]");
    addLine(RigaTitolo(QDate::currentDate()).toUtf8());
    for (const Sezione& s : Sezioni) {
        addLine(s.header);
        addLine(QByteArray::fromStdString(ModGlobFunct::ConvertiStringaInHex(trame[s.header])));
    }

    QString errore;
    if (!ScriviFileIntero(path, text, errore)) {
        MostraErrore(Messaggio(Testo::NonSalvabile).arg(Percorso(path), errore));
        return Esito::Rifiutato;
    }
    return Esito::Riuscito;
}

// ---- Writing a file to the unit

std::string LeggiBlocco5DaFile(const QString& path) {
    if (!ModGlobFunct::FileEsiste(path)) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Its lines as every reader of the file takes them.
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        if (RigaSenzaBianchi(lines[i]) == QLatin1String("[BLK_5]")) return RigaSenzaBianchi(lines[i + 1]).toStdString();
    return {};
}

Esito CaricaFileInCentralina(const QString& path, int32_t codice, Avanzamento* avanzamento) {
    const auto rifiuta = [&](const QString& problema) {
        MostraErrore(Messaggio(Testo::NonScrivibile).arg(Percorso(path), problema));
        return Esito::Rifiutato;
    };

    // Every check and every frame comes before the first exchange, so a bad file leaves the unit as
    // it was (in particular not changed over to petrol). A section that is missing is not written;
    // only the two configuration blocks are required, whatever the request writes.
    std::map<std::string, ByteString> trame;
    QString problema;
    if (!LeggiEControlla(path, {"[BLK_2]", "[BLK_3]"}, trame, problema)) return rifiuta(problema);

    std::vector<TramaDaScrivere> scritture;
    for (const Sezione& s : Sezioni) {
        auto it = trame.find(s.header);
        if (s.scrittura == 0 || it == trame.end()) continue;
        ByteString dati = Dati(it->second);
        ByteString frame;
        switch (s.genere) {
            case Genere::Blocco:
                // Block 2 never carries the fuel selection and the fuel in use from a file.
                if (s.indice == BloccoStato)
                    for (size_t i = 0; i < 2 && i < dati.size(); ++i) dati[i] = 0;
                if (s.indice == BloccoConfigurazione && (path == ModMain::PathXarGpl || path == ModMain::PathXarCng))
                    AdattaBlocco3(dati);
                frame = TramaCentralina(s.scrittura, dati);
                break;
            case Genere::Parametri:
                frame = TramaCentralina(s.scrittura, dati);
                if (FirmwareVecchio(trame)) {
                    // Firmware before 22/02/2008 takes the petrol-contribution bytes of the LPG default file.
                    const std::string line = LeggiBlocco5DaFile(ModMain::PathXarGpl);
                    if (!line.empty()) {
                        ByteString def;
                        QString p;
                        if (!ControllaRiga(s.header, line, def, p) || !SezioneGiusta(s.header, def, p))
                            return rifiuta(Messaggio(Testo::PredefinitoNonValido)
                                               .arg(TestoSezione(s.header), Percorso(ModMain::PathXarGpl)));
                        frame = SostituisciCoda(frame, frame.size() - 7, def.substr(def.size() - 7, 6));
                    }
                }
                // A map reset keeps the petrol-contribution parameters of the parameter page.
                if (codice == RicRipristinaMappe)
                    frame = SostituisciCoda(frame, 14,
                                            ByteString(ModBlck::ParametriMappa.begin() + 10, ModBlck::ParametriMappa.end()));
                break;
            case Genere::Mappa:
            case Genere::MappaObd: frame = TramaCentralina(s.scrittura, PayloadPezzo(s.indice) + dati); break;
            case Genere::Identificazione: break;
        }
        scritture.push_back({&s, frame});
    }

    // A unit running on gas is brought to petrol for the writes and back afterwards.
    bool eraAGas = false;
    if (Blocchi.size() > size_t(BloccoStato) && Blocchi[BloccoStato].Val.size() > 1 &&
        Blocchi[BloccoStato].Val[1] != 0) {
        if (!ModBlck::EseguiCommutazione()) return Esito::Fallito;
        eraAGas = true;
    }

    Avanzamento fatto;
    std::vector<std::string> daScrivere;
    for (const TramaDaScrivere& t : scritture) {
        if (!t.vale(codice)) continue;
        daScrivere.push_back(t.sezione->header);
        const ByteString payload = t.frame.size() > 5 ? t.frame.substr(4, t.frame.size() - 5) : ByteString();
        const bool pezzo = t.sezione->genere == Genere::Mappa || t.sezione->genere == Genere::MappaObd;
        fatto.dati.emplace_back(t.sezione->header, pezzo && payload.size() >= 3 ? payload.substr(3) : payload);
    }
    fatto.nonScritte = daScrivere;
    fatto.mancanti = SezioniMancanti(trame, [codice](const Sezione& s) { return ScrittaPerCodice(s, codice); });
    const auto fine = [&](Esito e) {
        if (avanzamento) *avanzamento = fatto;
        return e;
    };
    // An exchange the communication process died in is sent again through the one started in its place (which asks
    // the unit on the port first whether it is still this write's), so the unit, which outlived it, ends up holding
    // the whole file rather than part of it.
    const auto scambio = [](const std::function<int32_t()>& passo) {
        return ModBlck::steps::againAfterRestart(passo) == EsitoOk;
    };
    // But the unit may not have outlived the cut itself (a power dip resets it to what it last stored, dropping the
    // sections it confirmed): once the write has gone on through a process started again, it starts over from its
    // first section, once, so that the store command never stores a mix of the file and what the unit held.
    bool ripartita = false;
    const auto riparti = [&](int mortiPrima) {
        if (ripartita || ModPipe::ProcessiTerminati == mortiPrima) return false;
        ripartita = true;
        return true;
    };
    const auto savedMode = static_cast<uint8_t>(ModPipe::RispostaModo & 0xFF);
    if (!scambio([] { return ModBlck::steps::setMode(2); })) return fine(Esito::Fallito);
    for (bool daCapo = true; daCapo;) {
        daCapo = false;
        fatto.scritte.clear();
        fatto.nonScritte = daScrivere;
        for (const TramaDaScrivere& t : scritture) {
            if (!t.vale(codice)) continue;
            const int morti = ModPipe::ProcessiTerminati;
            if (!scambio([&t] { return ModBlck::steps::sendFrame(t.frame); })) return fine(Esito::Fallito);
            if (riparti(morti)) {
                daCapo = true;
                break;
            }
            fatto.scritte.push_back(t.sezione->header);
            fatto.nonScritte.erase(fatto.nonScritte.begin());
        }
        if (daCapo) continue;
        const int morti = ModPipe::ProcessiTerminati;
        if (!scambio(ModBlck::steps::store)) return fine(Esito::Fallito);
        daCapo = riparti(morti);
    }
    fatto.memorizzata = true;
    if (!scambio([savedMode] { return ModBlck::steps::setMode(savedMode); })) return fine(Esito::Fallito);
    if (eraAGas && !ModBlck::EseguiCommutazione()) return fine(Esito::Fallito);
    return fine(Esito::Riuscito);
}

QString NomeSezione(const std::string& header) {
    // The update keeps its own copies of some sections: they hold what the section holds.
    const std::string copia = "[BACKUP_";
    if (header.rfind(copia, 0) == 0) return NomeSezione("[" + header.substr(copia.size()));
    auto pagina = [](const char* marcatore, int voce, const char* inglese) {
        return Lingue.VoceSezioneOppure(QString::fromLatin1(marcatore), voce, QString::fromLatin1(inglese));
    };
    using Reflash::Testo;
    if (header.rfind("[MAP_", 0) == 0) return Reflash::Messaggio(Testo::NomeMappa);
    if (header.rfind("[ADAT_", 0) == 0) return Reflash::Messaggio(Testo::NomeMappaObd);
    if (header == "[BLK_2]") return Reflash::Messaggio(Testo::NomeOpzioni);
    if (header == "[BLK_3]") return pagina("[FrmSchermate]", 2, "Configuration");
    if (header == "[BLK_5]") return Reflash::Messaggio(Testo::NomeParametriMappa);
    if (header == "[COLL]") return pagina("[ABOUT]", 2, "Production data");
    if (header == "[RIT_COM]") return Reflash::Messaggio(Testo::NomeRitardi);
    if (header == "[COM_GAS]") return pagina("[FrmCompensaTbl]", 1, "Gas temperature compensation");
    if (header == "[COM_RID]") return pagina("[FrmCompensaTbl]", 2, "Reducer temperature compensation");
    if (header == "[COM_PRESS]") return pagina("[FrmCompensaTbl]", 3, "Gas pressure compensation");
    if (header == "[EMULA_LAMBDA]") return pagina("[Frm_ConfLambda]", 2, "Lambda emulation");
    if (header == "[ERROR_ECU]") return Reflash::Messaggio(Testo::NomeCancellazioneErrori);
    if (header == "[FW]") return pagina("[Msg_Ricerca]", 2, "Firmware identification");
    if (header == "[BLK_1]") return pagina("[Msg_Ricerca]", 3, "Live data");
    if (header == "[FREEZE_FRAME]") return pagina("[FrmErrEcu]", 5, "Freeze frame");
    return Reflash::Messaggio(Testo::NomeComandiFinali);
}

QStringList NomiSezioniMancanti(const std::vector<std::string>& headers) {
    const auto pezzo = [](const std::string& h) {
        const Sezione* s = TrovaSezione(h);
        return s && (s->genere == Genere::Mappa || s->genere == Genere::MappaObd) ? s : nullptr;
    };
    QStringList nomi;
    for (const std::string& h : headers) {
        const Sezione* s = pezzo(h);
        if (!s) {
            nomi << NomeSezione(h);
            continue;
        }
        // A map's missing parts, numbered from 1, once for the map; all five missing: the map.
        const QString nome = NomeSezione(h);
        QStringList parti;
        for (const std::string& altro : headers)
            if (const Sezione* a = pezzo(altro); a && a->genere == s->genere) parti << QString::number(a->indice + 1);
        const QString voce = parti.size() == NumeroPezzi ? nome
                             : parti.size() == 1
                                 ? FileNotices::Messaggio(FileNotices::Testo::ParteMappa).arg(nome, parti.first())
                                 : FileNotices::Messaggio(FileNotices::Testo::PartiMappa).arg(nome, parti.join(QStringLiteral(", ")));
        if (!nomi.contains(voce)) nomi << voce;
    }
    return nomi;
}

QStringList NomiSezioni(const std::vector<std::string>& headers) {
    QStringList nomi;
    for (const std::string& h : headers)
        if (const QString nome = NomeSezione(h); !nomi.contains(nome)) nomi << nome;
    return nomi;
}


// ---- Fuel change

Esito CambiaAlimentazione(int32_t codice) {
    const QString path = codice == RicAlimentazioneCng ? ModMain::PathXarCng : ModMain::PathXarGpl;
    std::map<std::string, ByteString> trame;
    QString problema;
    if (Blocchi.size() <= size_t(BloccoEmulazioneLambda) || !LeggiEControlla(path, {"[BLK_3]"}, trame, problema)) {
        if (problema.isEmpty()) problema = Messaggio(Testo::DefinizioniMancanti);
        MostraErrore(Messaggio(Testo::AlimentazioneNonCambiabile).arg(Percorso(path), problema));
        return Esito::Rifiutato;
    }
    Blocco predefinito = Blocchi[BloccoConfigurazione];
    ModBlck::DecodificaMessaggio(trame["[BLK_3]"], predefinito);

    const int32_t savedMode = ModPipe::RispostaModo;
    auto scriviERileggi = [&](uint8_t command, const ByteString& data, int index) {
        ByteString reply;
        if (!InviaTrama(TramaCentralina(command, data)) || !LeggiBloccoCentralina(index, reply)) return false;
        Blocco letto = Blocchi[index];
        if (!ModBlck::DecodificaMessaggio(reply, letto)) return false;
        letto.Risposta = reply;
        Blocchi[index] = letto;
        return true;
    };
    auto esegui = [&] {
        if (!ImpostaModo(2)) return false;
        // The edits are made on a copy: the table shows the new fuel only once the unit reports it.
        Blocco b3 = Blocchi[BloccoConfigurazione];
        ByteString reply;
        if (!LeggiBloccoCentralina(BloccoConfigurazione, reply) || !ModBlck::DecodificaMessaggio(reply, b3)) return false;
        if (b3.Val.size() <= 39 || predefinito.Val.size() <= 39) return false;
        if (codice == RicAlimentazioneCng)
            b3.Val[33] |= 0x20;
        else
            b3.Val[33] &= ~0x20;
        b3.Val[2] = predefinito.Val[2];
        b3.Val[39] = predefinito.Val[39];
        ByteString data;
        ModBlck::CodificaMessaggio(data, b3);
        if (!scriviERileggi(EcuScriviBlocco3, data, BloccoConfigurazione)) return false;
        ModBlck::AggiornaCostanteGiri();
        if (trame.count("[RIT_COM]") &&
            !scriviERileggi(EcuScriviBlocco6, Dati(trame["[RIT_COM]"]), BloccoRitardoCommutazione))
            return false;
        if (trame.count("[COM_PRESS]") &&
            !scriviERileggi(EcuScriviBlocco9, Dati(trame["[COM_PRESS]"]), BloccoCompensazionePressione))
            return false;
        return true;
    };
    const bool ok = esegui();
    ImpostaModo(savedMode);
    return ok ? Esito::Riuscito : Esito::Fallito;
}

// ---- Unconnected load

Esito CaricaFileScollegato(int32_t /*codice*/, const QString& path) {
    // Every section is optional: a missing one (a block, a map chunk, the parameters) leaves what it
    // would fill as it is, so older or partial files still load.
    std::map<std::string, ByteString> trame;
    QString problema;
    if (!LeggiEControlla(path, {}, trame, problema)) {
        MostraErrore(Messaggio(Testo::NonCaricabile).arg(Percorso(path), problema));
        return Esito::Rifiutato;
    }

    // Block 3 goes first: the live block's engine speed is computed from its cylinders, coils and
    // options, which must be the file's and not those of whatever was loaded before.
    std::vector<const Sezione*> ordine;
    for (const Sezione& s : Sezioni)
        if (s.genere == Genere::Blocco && s.indice == BloccoConfigurazione) ordine.push_back(&s);
    for (const Sezione& s : Sezioni)
        if ((s.genere == Genere::Blocco || s.genere == Genere::Identificazione) && s.indice != BloccoConfigurazione)
            ordine.push_back(&s);
    for (const Sezione* s : ordine) {
        auto it = trame.find(s->header);
        if (it == trame.end() || size_t(s->indice) >= Blocchi.size()) continue;
        const ByteString& frame = it->second;
        Blocco& b = Blocchi[s->indice];
        b.Risposta = s->genere == Genere::Identificazione ? Dati(frame) : frame;
        ModBlck::DecodificaMessaggio(frame, b);
        if (s->indice == BloccoConfigurazione && b.Val.size() > 33) {
            ModBlck::CostanteGiri = ModBlck::CalcolaCostanteGiri(b.Val[1], b.Val[0]);
            b.Val[33] |= 0x40;
        }
    }
    // A file's live block is one reading, not a stream: the displays show its pressures and lambda
    // voltages as they stand, since smoothing them against what was shown before (zero at first)
    // would show a fraction of each.
    if (trame.count("[BLK_1]") && size_t(BloccoMisure) < Blocchi.size())
        ModBlck::Blocco1Filtrato = Blocchi[BloccoMisure];
    RiempiMappa(ModBlck::MappaCorrezione, trame, "[MAP_");
    if (auto it = trame.find("[BLK_5]"); it != trame.end()) {
        const ByteString parametri = Dati(it->second);
        for (int j = 0; j < ByteParametri; ++j) ModBlck::ParametriMappa[j] = uint8_t(parametri[j]);
    }
    RiempiMappa(ModBlck::MappaObd, trame, "[ADAT_");
    // The file's maps are no edit of the installer's: undo has nothing of them to give back.
    mappe::DimenticaUndo();

    if (AggiornaPagineDopoCaricamento) AggiornaPagineDopoCaricamento();
    // Loaded: what the file had nothing for still shows what it showed before, and is named.
    DiSezioniMancanti(FileNotices::Testo::MancantiCaricate, path,
                      SezioniMancanti(trame, [](const Sezione&) { return true; }));
    return Esito::Riuscito;
}

// ---- Around the procedures

QString TitoloFile(const QString& path) {
    return QStringLiteral(" [") + QFileInfo(path).fileName() + QStringLiteral("] ");
}

std::optional<LogSalvato> LogDaNominare;
std::optional<LogInApertura> LogDaAprire;

bool ConfigurazioneDelLog(const QString& path, Esito esito) {
    if (!LogDaAprire || path != LogDaAprire->path + QStringLiteral(".var")) return false;
    LogDaAprire->configurazioneCaricata = esito == Esito::Riuscito;
    return true;
}

namespace {

// The files a log was saved in, its configuration among them, each with what it holds.
QString TestoLogSalvato(const LogSalvato& log, const QString& configurazione) {
    using ChangeNotices::Testo;
    const QFileInfo trame(log.path);
    QStringList righe{ChangeNotices::Messaggio(Testo::RegistrazioneSalvata).arg(QDir::toNativeSeparators(trame.absolutePath())),
                      ChangeNotices::Messaggio(Testo::FileTrame).arg(trame.fileName())};
    if (log.tabella) righe << ChangeNotices::Messaggio(Testo::FileTabella).arg(trame.fileName() + QStringLiteral(".csv"));
    righe << ChangeNotices::Messaggio(Testo::FileConfigurazione).arg(QFileInfo(configurazione).fileName());
    return righe.join(QLatin1Char('\n'));
}

}  // namespace

QString EseguiRichiestaSalvataggio() {
    const std::optional<LogSalvato> log = std::exchange(LogDaNominare, std::nullopt);
    const QString path = std::exchange(ModMain::FileDaSalvare, QString());
    const Esito e = SalvaCentralinaSuFile(path);
    const bool delLog = log && path == log->path + QStringLiteral(".var");
    // The box names what was written: the configuration file, or the log it was saved beside.
    if (e == Esito::Riuscito && delLog)
        prompt::show(TestoLogSalvato(*log, path), prompt::Buttons::Ok, prompt::Icon::None, Lingue.Voce(0));
    else if (e == Esito::Riuscito)
        prompt::show(TitoloFile(path) + QStringLiteral(" ") + Lingue.Voce(84), prompt::Buttons::Ok, prompt::Icon::None,
                     Lingue.Voce(0));
    else if (e == Esito::Fallito)
        prompt::show(Lingue.Voce(9));
    return e == Esito::Riuscito && !delLog ? path : QString();
}

ScritturaFile EseguiRichiestaCaricamento(int32_t codice) {
    ScritturaFile s{ModMain::FileDaCaricare, codice, Esito::Rifiutato, {}};
    s.esito = CaricaFileInCentralina(s.path, codice, &s.fatto);
    // The unit may hold the file's maps, or part of them, even where the write failed: an undo would
    // write the map of before over them.
    if (s.esito != Esito::Rifiutato) mappe::DimenticaUndo();
    if (s.esito == Esito::Riuscito) {
        ModMain::FlagCollegamentoPerso = 1;
        DiSezioniMancanti(FileNotices::Testo::MancantiScritte, s.path, s.fatto.mancanti);
    }
    ModMain::FileDaCaricare.clear();
    return s;
}

QString TestoSezioniScritte(const std::vector<std::string>& scritte, const std::vector<std::string>& nonScritte) {
    // By the names of the pages that show them. A map cut between its sections is among what was not.
    const QStringList nomiNonScritte = NomiSezioni(nonScritte);
    QStringList nomiScritte = NomiSezioni(scritte);
    nomiScritte.removeIf([&](const QString& n) { return nomiNonScritte.contains(n); });
    QString testo;
    if (!nomiScritte.isEmpty()) testo += Messaggio(TestoParziale::Scritte).arg(nomiScritte.join(QStringLiteral(", ")));
    if (!nomiNonScritte.isEmpty()) {
        if (!testo.isEmpty()) testo += QLatin1Char('\n');
        testo += Messaggio(TestoParziale::NonScritte).arg(nomiNonScritte.join(QStringLiteral(", ")));
    }
    return testo;
}

ByteString PezzoDellaMappa(const Mappa& mappa, int k) {
    ByteString pezzo;
    if (k < 0 || k >= NumeroPezzi) return pezzo;
    for (int j = 0; j < LunghezzaPezzo(k); ++j) {
        const int at = OffsetPezzo(k) + j;
        if (at < ByteMappa) pezzo.push_back(char(mappa[at % 23][at / 23]));
    }
    return pezzo;
}

std::optional<int> BloccoDellaSezione(const std::string& header) {
    const Sezione* s = TrovaSezione(header);
    if (!s || (s->genere != Genere::Blocco && s->genere != Genere::Identificazione)) return std::nullopt;
    return s->indice;
}

ByteString DatiNellaTabella(const std::string& header) {
    const Sezione* s = TrovaSezione(header);
    if (!s) return {};
    switch (s->genere) {
        case Genere::Identificazione:
        case Genere::Blocco:
            return size_t(s->indice) < Blocchi.size() ? Dati(Blocchi[s->indice].Risposta) : ByteString();
        case Genere::Parametri: return ByteString(ModBlck::ParametriMappa.begin(), ModBlck::ParametriMappa.end());
        case Genere::Mappa: return PezzoDellaMappa(ModBlck::MappaCorrezione, s->indice);
        case Genere::MappaObd: return PezzoDellaMappa(ModBlck::MappaObd, s->indice);
    }
    return {};
}

bool DatiTenuti(const std::string& header, const ByteString& attesi) {
    const ByteString tenuti = DatiNellaTabella(header);
    if (tenuti.size() != attesi.size() || tenuti.empty()) return false;
    const size_t daQui = header == "[BLK_2]" ? 2 : 0;
    return tenuti.compare(daQui, ByteString::npos, attesi, daQui, ByteString::npos) == 0;
}

bool ScriviFileSicuro(const QString& path, const QByteArray& bytes, QString& errore) {
    const QString cartella = QFileInfo(path).absolutePath();
    // The folders about to be made: each is only as lasting as its entry in its parent, and the file
    // only as lasting as the folders that hold it.
    QStringList nuove;
    for (QString c = cartella; !QFileInfo::exists(c); c = QFileInfo(c).absolutePath()) nuove << c;
    if (!QDir().mkpath(cartella)) {
        errore = StatusTexts::Messaggio(StatusTexts::Testo::CartellaNonCreabile);
        return false;
    }
    for (const QString& nuova : nuove) {
        const QString genitore = QFileInfo(nuova).absolutePath();
        if (!SincronizzaCartella(genitore, errore)) {
            errore = QDir::toNativeSeparators(genitore) + QStringLiteral(": ") + errore;
            return false;
        }
    }
    return ScriviFileIntero(path, bytes, errore);
}

bool CancellaFileSicuro(const QString& path, QString& errore) {
    errore.clear();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return true;
    QFile f(path);
    if (!f.remove()) {
        errore = f.errorString();
        return false;
    }
    // The file is gone: what can still fail is only that its removal reaches the disk. That is said,
    // but the removal is done.
    QString motivo;
    if (!SincronizzaCartella(info.absolutePath(), motivo))
        errore = QDir::toNativeSeparators(info.absolutePath()) + QStringLiteral(": ") + motivo;
    return true;
}

QStringList RigheRecord(const QByteArray& testo) {
    QStringList righe;
    for (const QByteArray& riga : testo.split('\n'))
        if (const QString r = RigaSenzaBianchi(riga); !r.isEmpty()) righe << r;
    return righe;
}

QString ChiaveRiga(const QString& riga) { return riga.left(riga.indexOf(QLatin1Char('='))); }

QMap<QString, QString> ChiaviRecord(const QByteArray& testo) {
    QMap<QString, QString> chiavi;
    for (const QString& r : RigheRecord(testo))
        if (const qsizetype uguale = r.indexOf(QLatin1Char('=')); uguale > 0) chiavi.insert(r.left(uguale), r.mid(uguale + 1));
    return chiavi;
}

}  // namespace ConfigFile
