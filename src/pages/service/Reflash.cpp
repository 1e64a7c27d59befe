// The firmware update as a transaction (see Reflash.h).
#include "pages/service/Reflash.h"
#include "comm/ConfigFile.h"
#include "lingue/ClsLingue.h"
#include "link/LinkSteps.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "comm/PortChoice.h"
#include "comm/StatusTexts.h"
#include "pages/maps/MapLogic.h"
#include "pages/service/RecoveryMessages.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>

namespace Reflash {

namespace {

using ModBlck::Blocchi;

constexpr size_t IntestazioneRisposta = 5;
constexpr double PausaBackup_usec = 2000;
constexpr double PausaProgrammazione_usec = 20000;
constexpr double Lampeggio_usec = 100000;
constexpr double PassoBarra = 15;
constexpr double BarraIniziale = 45;

// The five chunks of both maps: offset low, offset high, length.
const std::array<ByteString, 5> Pezzi = {
    ByteString("\x00\x00\x6E", 3), ByteString("\x6E\x00\x6E", 3), ByteString("\xDC\x00\x6E", 3),
    ByteString("\x4A\x01\x6E", 3), ByteString("\xB8\x01\x70", 3)};

std::string SezionePezzo(const char* prefisso, int k) { return prefisso + std::to_string(k) + "]"; }
std::string Mappa(int k) { return SezionePezzo("[MAP_", k); }
std::string MappaObd(int k) { return SezionePezzo("[ADAT_", k); }

ByteString Dati(const ByteString& frame) {
    return frame.size() > IntestazioneRisposta ? frame.substr(IntestazioneRisposta, frame.size() - IntestazioneRisposta - 1)
                                                : ByteString();
}

// ---- The view's progress steps

void PassoPausa(Vista& v, double usec) {
    v.ImpostaLarghezzaBarra(v.LarghezzaBarra() + PassoBarra);
    ModBlck::steps::pause(usec);
}
void GruppoPause(Vista& v, double usec) {
    for (int i = 0; i < 6; ++i) PassoPausa(v, usec);
}
void Lampeggi(Vista& v, int volte) {
    for (int i = 0; i < volte; ++i) {
        v.MostraBarra(!v.BarraVisibile());
        ModBlck::steps::pause(Lampeggio_usec);
    }
}

// ---- Reading the unit's data

// What one section of the backup is read with.
struct Lettura {
    std::string sezione;
    ByteString trama;
};

ByteString RichiestaBlocco(int indice) {
    return size_t(indice) < Blocchi.size() ? ModGlobFunct::ConvertiHexInStringa(Blocchi[indice].Richiesta) : ByteString();
}
Lettura LetturaBlocco(const std::string& sezione, int indice) { return {sezione, RichiestaBlocco(indice)}; }
Lettura LetturaComando(const std::string& sezione, uint8_t comando, const ByteString& payload) {
    return {sezione, ModBlck::CreaTrama(0x41, 0x02, comando, payload)};
}

// The configuration-file section whose rules a section of the backup follows: the restore's own two
// hold the same replies as block 3 and the map parameters.
std::string SezioneDiRiferimento(const std::string& sezione) {
    if (sezione == SezioneBlocco3Centralina) return "[BLK_3]";
    if (sezione == SezioneParametriRipristino) return "[BLK_5]";
    return sezione;
}

// A saved frame counts only when it is a whole, well-formed reply to its section's own read, of that
// reply's length: the same rule when the unit answers and when the backup file is read again.
bool TramaValida(const std::string& sezione, const std::string& hex, ByteString& trama, QString& problema) {
    return ConfigFile::ControllaRiga(sezione, hex, trama, problema) &&
           ConfigFile::ControllaSezione(SezioneDiRiferimento(sezione), trama, problema, sezione);
}

bool Leggi(const Lettura& l, Backup& b) {
    if (ModBlck::steps::sendFrame(l.trama) != EsitoOk) return false;
    ByteString risposta;
    QString problema;
    if (!TramaValida(l.sezione, ModGlobFunct::ConvertiStringaInHex(ModPipe::RispostaDati), risposta, problema)) return false;
    b.trame[l.sezione] = risposta;
    return true;
}

bool LeggiTutte(std::initializer_list<Lettura> letture, Backup& b) {
    for (const Lettura& l : letture)
        if (!Leggi(l, b)) return false;
    return true;
}

// ---- Restore

struct Scrittura {
    std::string sezione;   // the saved frame, or for a bare command the text reported when it fails
    uint8_t comando;
    ByteString prefisso;   // payload bytes before the data (the map chunk)
    bool soloComando = false;
};

// A line of a file: header, then data.
void AggiungiRiga(QByteArray& testo, const QByteArray& riga) { testo += riga + "\r\n"; }

}  // namespace

std::string Backup::SezioneMancante() const {
    std::vector<std::string> servono = {"[FW]", "[BLK_2]", "[COLL]", "[BLK_5]"};
    for (int k = 0; k < 5; ++k) servono.push_back(Mappa(k));
    for (int k = 0; k < 5; ++k) servono.push_back(MappaObd(k));
    for (const char* s : {"[RIT_COM]", "[COM_RID]", "[COM_GAS]", "[COM_PRESS]", "[EMULA_LAMBDA]"}) servono.push_back(s);
    servono.push_back(SezioneBlocco3Centralina);
    servono.push_back(SezioneParametriRipristino);
    for (const std::string& s : servono)
        if (!trame.count(s)) return s;
    return {};
}

const std::vector<std::string>& SezioniDati() {
    static const std::vector<std::string> sezioni = {
        "[BLK_2]",   SezioneBlocco3Centralina, SezioneParametriRipristino, "[COLL]",      "[MAP_0]",      "[ADAT_0]",
        "[RIT_COM]", "[COM_RID]",              "[COM_GAS]",                "[COM_PRESS]", "[EMULA_LAMBDA]"};
    return sezioni;
}

void Backup::svuota() {
    trame.clear();
    percorso.clear();
}

// ---- The image

QStringList CaricaAdrFlash(const QString& path) {
    QStringList out;
    // The records as the loader takes them: an address read at fixed columns would miss every record
    // the loader accepts with blanks around its fields.
    if (ModGlobFunct::FileEsiste(path))
        if (const auto records = ModMain::LeggiRecordImmagine(path))
            for (const ModMain::RecordS2& r : *records)
                out << QStringLiteral("%1").arg(r.Indirizzo, 6, 16, QLatin1Char('0')).toUpper();
    if (out.isEmpty()) out << QString();
    return out;
}

int SettoreDi(int64_t indirizzo) {
    for (int k = 0; k < int(ModMain::SettoriFlash.size()); ++k) {
        const auto& s = ModMain::SettoriFlash[size_t(k)];
        if (s.Inizio <= indirizzo && indirizzo <= s.Fine) return k;
    }
    return -1;
}

StatoImmagine ControllaImmagine(const QString& path) {
    if (!ModMain::ImmagineFirmwareValida || ModMain::ImmagineFlash.empty()) return StatoImmagine::NonCaricata;
    if (!ModGlobFunct::FileEsiste(path)) return StatoImmagine::NonCaricata;
    // Every record read as the loader reads it, so that the two never disagree on where its data lie.
    const auto records = ModMain::LeggiRecordImmagine(path);
    if (!records) return StatoImmagine::NonCaricata;
    if (records->empty()) return StatoImmagine::SenzaRecord;
    auto& immagine = ModMain::ImmagineFlash;
    std::vector<uint8_t> dalFile(immagine.size(), 0xFF);
    for (const ModMain::RecordS2& r : *records) {
        // The whole record must lie in one sector: the unit programs nothing outside them.
        const int k = SettoreDi(r.Indirizzo);
        if (k < 0 || r.Indirizzo + std::max<int64_t>(r.Dati.size(), 1) - 1 > ModMain::SettoriFlash[size_t(k)].Fine)
            return StatoImmagine::FuoriSettori;
        const int64_t offset = r.Indirizzo - ModMain::SettoriFlash[0].Inizio;
        if (offset < 0 || offset + r.Dati.size() > int64_t(dalFile.size())) return StatoImmagine::Cambiata;
        std::copy(r.Dati.begin(), r.Dati.end(), dalFile.begin() + offset);
    }
    // The erase list comes from the file, the blocks from what was loaded: they must be the same image.
    return dalFile == immagine ? StatoImmagine::Valida : StatoImmagine::Cambiata;
}

ByteString BloccoImmagine(int64_t offset) {
    ByteString out(ByteBlocco, char(0xFF));
    const auto& img = ModMain::ImmagineFlash;
    for (int64_t i = 0; i < ByteBlocco; ++i) {
        const int64_t k = offset + i;
        if (k >= 0 && k < int64_t(img.size())) out[size_t(i)] = char(img[size_t(k)]);
    }
    return out;
}

// ---- Programming steps

bool Passo(uint8_t comando, const ByteString& payload) { return ModBlck::steps::sendCommand(comando, payload) == EsitoOk; }

bool PassoAttesa(double millisecondi) {
    // A link setting, not an exchange with the unit: the status byte it returns reports the last
    // exchange, which may have failed before (a restore item, a unit waiting in its loader).
    return ModBlck::steps::setWait(millisecondi) == EsitoOk;
}

EsitoCancellazione CancellaFlash(const QString& pathImmagine) {
    std::array<bool, 14> usati{};
    for (const QString& a : CaricaAdrFlash(pathImmagine)) {
        if (a.isEmpty()) return EsitoCancellazione::NessunIndirizzo;
        bool ok = false;
        const qlonglong valore = a.toLongLong(&ok, 16);
        if (const int k = ok ? SettoreDi(valore) : -1; k >= 0) usati[size_t(k)] = true;
    }
    if (std::none_of(usati.begin(), usati.end(), [](bool u) { return u; })) return EsitoCancellazione::NessunSettore;
    // The erase takes the unit a while: twice the usual time-out.
    const bool ok = ModPipe::InviaComando(LineaTrama, ModBlck::CreaTrama(0x41, 0x02, EcuCancellaFlash, {}),
                                          2.0 * ModBlck::AttesaPipe_usec) == EsitoOk &&
                    ModPipe::RispostaStato == 1;
    return ok ? EsitoCancellazione::Riuscita : EsitoCancellazione::Fallita;
}

QString ScriviBloccoFlash(int32_t indirizzo) {
    const ByteString dati = BloccoImmagine(int64_t(indirizzo) - ModMain::SettoriFlash[0].Inizio);
    if (std::all_of(dati.begin(), dati.end(), [](char c) { return uint8_t(c) == 0xFF; })) return QStringLiteral("%OK");
    ByteString payload;
    payload.push_back('\0');
    payload.push_back(char((indirizzo >> 16) & 0xFF));
    payload.push_back(char((indirizzo >> 8) & 0xFF));
    payload.push_back(char(indirizzo & 0xFF));
    payload += dati;
    return Passo(EcuScriviFlash, payload) ? QStringLiteral("%OK") : QStringLiteral("%KO");
}

// ---- Parameter patch

EsitoPatch PatchParametri(ByteString& parametri, const ByteString& identificazione, const QString& pathPredefinito) {
    const ByteString soglia = ModGlobFunct::ConvertiHexInStringa(std::string("010122022008"));
    const ByteString timbro = Dati(identificazione).substr(0, 6);
    if (!ModGlobFunct::DataFwPiuRecente(soglia, timbro)) return EsitoPatch::NonServe;
    const std::string riga = ConfigFile::LeggiBlocco5DaFile(pathPredefinito);
    if (riga.empty()) return EsitoPatch::SenzaRiga;
    ByteString predefinita;
    QString problema;
    if (!TramaValida("[BLK_5]", riga, predefinita, problema) || parametri.size() < 7)
        return EsitoPatch::RigaDanneggiata;
    // Data bytes 10 to 15 and the XOR from the default file, then the XOR made right again.
    parametri = parametri.substr(0, parametri.size() - 7) + predefinita.substr(predefinita.size() - 7);
    parametri.back() = char(ModBlck::CalcolaChecksum(parametri.substr(0, parametri.size() - 1)));
    return EsitoPatch::Applicata;
}

// ---- Backup

bool LeggiDatiCentralina(Backup& b, Vista& v) {
    b.trame.clear();
    auto pausa = [&v] { GruppoPause(v, PausaBackup_usec); };
    if (!LeggiTutte({LetturaBlocco("[FW]", BloccoFirmware), LetturaBlocco("[BLK_2]", BloccoStato)}, b)) return false;
    pausa();
    if (!LeggiTutte({LetturaBlocco("[BLK_3]", BloccoConfigurazione), LetturaBlocco("[COLL]", BloccoProduzione)}, b))
        return false;
    pausa();
    for (int k = 0; k < 5; ++k) {
        if (!Leggi(LetturaComando(Mappa(k), EcuLeggiMappa, Pezzi[k]), b)) return false;
        pausa();
    }
    if (!Leggi(LetturaComando("[BLK_5]", EcuLeggiParametriMappa, {}), b)) return false;
    ByteString parametri = b.trame["[BLK_5]"];
    if (PatchParametri(parametri, b.trame["[FW]"], ModMain::PathXarGpl) == EsitoPatch::RigaDanneggiata) {
        prompt::show(Messaggio(Testo::PredefinitoDanneggiato).arg(QDir::toNativeSeparators(ModMain::PathXarGpl)),
                     prompt::Buttons::Ok, prompt::Icon::Warning, v.Titolo());
        return false;
    }
    b.trame[SezioneParametriRipristino] = parametri;
    pausa();
    for (int k = 0; k < 5; ++k) {
        if (!Leggi(LetturaComando(MappaObd(k), EcuLeggiMappaObd, Pezzi[k]), b)) return false;
        if (k < 4) pausa();
    }
    if (!Leggi(LetturaBlocco("[RIT_COM]", BloccoRitardoCommutazione), b)) return false;
    pausa();
    if (!LeggiTutte({LetturaBlocco("[COM_RID]", BloccoCompensazioneRiduttore),
                     LetturaBlocco("[COM_GAS]", BloccoCompensazioneGas),
                     LetturaBlocco("[COM_PRESS]", BloccoCompensazionePressione),
                     LetturaBlocco("[EMULA_LAMBDA]", BloccoEmulazioneLambda)},
                    b))
        return false;
    pausa();
    // The rest of a configuration file, so that the backup also opens as one.
    if (!LeggiTutte({LetturaBlocco("[BLK_1]", BloccoMisure), LetturaBlocco("[ERROR_ECU]", BloccoErrori),
                     LetturaBlocco("[FREEZE_FRAME]", BloccoFreezeFrame)},
                    b))
        return false;
    b.trame[SezioneBlocco3Centralina] = b.trame["[BLK_3]"];
    ConfigFile::PatchBlocco3(b.trame["[BLK_3]"], true);
    return true;
}

QString CartellaBackup(const Backup& b) {
    bool cng = false;
    if (auto it = b.trame.find(SezioneBlocco3Centralina); it != b.trame.end() && Blocchi.size() > size_t(BloccoConfigurazione)) {
        Blocco copia = Blocchi[BloccoConfigurazione];
        copia.Id = -1;
        cng = ModBlck::DecodificaMessaggio(it->second, copia) && copia.Val.size() > 33 && (copia.Val[33] & 0x20) != 0;
    }
    return cng ? ModMain::CartellaConfigCng : ModMain::CartellaConfigGpl;
}

QString NomeFileBackup(const QString& cartella, const QDateTime& quando) {
    const QString base = QStringLiteral("Backup_") + quando.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString nome = base + QStringLiteral(".var");
    for (int n = 2; QFileInfo::exists(QDir(cartella).filePath(nome)); ++n)
        nome = base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".var");
    return QDir(cartella).filePath(nome);
}

namespace {

std::vector<std::string> SezioniBackup() {
    std::vector<std::string> s = ConfigFile::IntestazioniSezioni();
    s.push_back(SezioneBlocco3Centralina);
    s.push_back(SezioneParametriRipristino);
    return s;
}

}  // namespace

bool ScriviFileBackup(const Backup& b, const QString& path, QString& errore) {
    QByteArray testo;
    AggiungiRiga(testo, "[INFO]");
    AggiungiRiga(testo, ConfigFile::RigaTitolo(QDate::currentDate()).toUtf8());
    for (const std::string& s : SezioniBackup()) {
        auto it = b.trame.find(s);
        AggiungiRiga(testo, QByteArray::fromStdString(s));
        AggiungiRiga(testo, QByteArray::fromStdString(it == b.trame.end() ? std::string()
                                                                          : ModGlobFunct::ConvertiStringaInHex(it->second)));
    }
    return ConfigFile::ScriviFileSicuro(path, testo, errore);
}

namespace {

// Every section of a backup file that is there, each read as strictly as the unit holds it; false at the
// first that is not (with what is wrong), or when the file cannot be read.
bool LeggiSezioniBackup(const QString& path, Backup& letto, QString& problema) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        problema = f.errorString();
        return false;
    }
    const std::vector<std::string> sezioni = SezioniBackup();
    const QList<QByteArray> righe = f.readAll().split('\n');
    // Each line taken as a configuration file's is, so that the backup holds for the update what it holds as one.
    for (qsizetype i = 0; i + 1 < righe.size(); ++i) {
        const std::string header = ConfigFile::RigaSenzaBianchi(righe[i]).toStdString();
        if (std::find(sezioni.begin(), sezioni.end(), header) == sezioni.end()) continue;
        const std::string hex = ConfigFile::RigaSenzaBianchi(righe[i + 1]).toStdString();
        ++i;
        if (hex.empty()) continue;
        ByteString trama;
        if (!TramaValida(header, hex, trama, problema)) return false;
        letto.trame[header] = trama;
    }
    letto.percorso = path;
    return true;
}

}  // namespace

bool CaricaFileBackup(const QString& path, Backup& b, QString& problema) {
    Backup letto;
    if (!LeggiSezioniBackup(path, letto, problema)) return false;
    if (const std::string mancante = letto.SezioneMancante(); !mancante.empty()) {
        problema = ConfigFile::MotivoSezioneMancante(mancante);
        return false;
    }
    b = letto;
    return true;
}

// ---- Restore

EsitoRipristino Ripristina(const Backup& b, Vista& v) {
    EsitoRipristino esito;
    // Reducing the saved items to their data: the bar moves on one step per item.
    for (size_t i = 0; i < b.trame.size(); ++i) PassoPausa(v, PausaProgrammazione_usec);

    auto pausa = [&v] { GruppoPause(v, PausaProgrammazione_usec); };
    auto scrivi = [&](std::initializer_list<Scrittura> lista) {
        for (const Scrittura& s : lista) {
            bool ok;
            if (s.soloComando) {
                ok = Passo(s.comando, {});
            } else {
                auto it = b.trame.find(s.sezione);
                ok = it != b.trame.end() && Passo(s.comando, s.prefisso + Dati(it->second));
            }
            if (!ok) esito.nonRipristinati.push_back(s.sezione);
        }
    };
    scrivi({{"[BLK_2]", EcuScriviBlocco2, {}}, {SezioneBlocco3Centralina, EcuScriviBlocco3, {}}});
    pausa();
    scrivi({{SezioneParametriRipristino, EcuScriviParametriMappa, {}}, {"[COLL]", EcuScriviBlocco5, {}}});
    pausa();
    scrivi({{Mappa(0), EcuScriviMappa, Pezzi[0]}, {Mappa(1), EcuScriviMappa, Pezzi[1]}, {Mappa(2), EcuScriviMappa, Pezzi[2]}});
    pausa();
    scrivi({{Mappa(3), EcuScriviMappa, Pezzi[3]}, {Mappa(4), EcuScriviMappa, Pezzi[4]}});
    pausa();
    scrivi({{MappaObd(0), EcuScriviMappaObd, Pezzi[0]}, {MappaObd(1), EcuScriviMappaObd, Pezzi[1]},
            {MappaObd(2), EcuScriviMappaObd, Pezzi[2]}});
    pausa();
    scrivi({{MappaObd(3), EcuScriviMappaObd, Pezzi[3]}, {MappaObd(4), EcuScriviMappaObd, Pezzi[4]},
            {"[RIT_COM]", EcuScriviBlocco6, {}}, {"[COM_RID]", EcuScriviBlocco7, {}}, {"[COM_GAS]", EcuScriviBlocco8, {}}});
    pausa();
    scrivi({{"[COM_PRESS]", EcuScriviBlocco9, {}}, {"[EMULA_LAMBDA]", EcuScriviBlocco11, {}},
            {"[ERROR_ECU]", EcuCancellaErrori, {}, true}, {"0x1D", EcuComando1D, {}, true}});
    pausa();
    scrivi({{"0x1E", EcuComando1E, {}, true}});

    v.ImpostaLarghezzaBarra(v.LarghezzaPiena());
    v.TestoFase(Lingue.Voce(47));
    // What was written is made permanent even when something else failed, so that it is not lost.
    esito.memorizzato = PassoAttesa(ModBlck::steps::longWaitMs()) && Passo(EcuMemorizza, {}) &&
                        PassoAttesa(ModBlck::steps::normalWaitMs());
    // Every item answered and stored can still not have taken (the unit reset meanwhile): what the
    // unit holds afterwards decides.
    if (esito.nonRipristinati.empty() && esito.memorizzato) {
        v.TestoStato(Messaggio(Testo::FaseVerifica));
        v.TestoFase(Recupero::Messaggio(Recupero::Testo::FaseRilettura));
        esito.diversi = ConfrontaConBackup(b);
    }
    if (esito.riuscito()) {
        v.TestoFase(Lingue.Voce(54));
        Lampeggi(v, 10);
    }
    return esito;
}

namespace {

// Whether a section read back holds what was saved. Block 2 is judged by its values, less the one the
// unit sets itself (the fuel in use); every other section byte for byte.
bool UgualeAlSalvato(const std::string& sezione, const ByteString& letta, const ByteString& salvata) {
    if (sezione != "[BLK_2]") return Dati(letta) == Dati(salvata);
    if (Blocchi.size() <= size_t(BloccoStato)) return false;
    Blocco ora = Blocchi[BloccoStato], prima = Blocchi[BloccoStato];
    return ModBlck::DecodificaMessaggio(letta, ora) && ModBlck::DecodificaMessaggio(salvata, prima) &&
           ModBlck::Blocco2Confermato(ora.Val, prima.Val);
}

}  // namespace

std::vector<std::string> ConfrontaConBackup(const Backup& b) {
    std::vector<Lettura> letture = {LetturaBlocco("[BLK_2]", BloccoStato),
                                    LetturaBlocco(SezioneBlocco3Centralina, BloccoConfigurazione),
                                    LetturaComando(SezioneParametriRipristino, EcuLeggiParametriMappa, {}),
                                    LetturaBlocco("[COLL]", BloccoProduzione)};
    for (int k = 0; k < 5; ++k) letture.push_back(LetturaComando(Mappa(k), EcuLeggiMappa, Pezzi[size_t(k)]));
    for (int k = 0; k < 5; ++k) letture.push_back(LetturaComando(MappaObd(k), EcuLeggiMappaObd, Pezzi[size_t(k)]));
    for (const auto& [sezione, indice] : {std::pair<const char*, int>{"[RIT_COM]", BloccoRitardoCommutazione},
                                          {"[COM_RID]", BloccoCompensazioneRiduttore},
                                          {"[COM_GAS]", BloccoCompensazioneGas},
                                          {"[COM_PRESS]", BloccoCompensazionePressione},
                                          {"[EMULA_LAMBDA]", BloccoEmulazioneLambda}})
        letture.push_back(LetturaBlocco(sezione, indice));
    std::vector<std::string> diversi;
    for (const Lettura& l : letture) {
        const auto salvata = b.trame.find(l.sezione);
        const bool uguale = salvata != b.trame.end() && ModBlck::steps::sendFrame(l.trama) == EsitoOk &&
                            UgualeAlSalvato(l.sezione, ModPipe::RispostaDati, salvata->second);
        if (!uguale) diversi.push_back(l.sezione);
    }
    return diversi;
}

// ---- The whole run

namespace {

// The folder of a file the update could not write, and why.
Esito::FileNonScritto CartellaNonScritta(const QString& path, const QString& errore) {
    return {QDir::toNativeSeparators(QFileInfo(path).absolutePath()), errore};
}

}  // namespace

Esito Esegui(Vista& v, Inizio inizio, Backup& b, Sospeso& registro, bool programmazioneGiaIniziata,
             const std::optional<IdentitaCentralina>& accettata) {
    Esito e;
    // The unit this run may give the saved data to without asking: the one the installer accepted
    // before the run, or the one whose data this run reads itself.
    std::optional<IdentitaCentralina> propria = accettata;
    e.programmazioneIniziata = programmazioneGiaIniziata;
    int32_t& classe = e.classe;
    auto fallisce = [&](bool ok, int32_t c) {
        if (classe == NessunErrore && !ok) classe = c;
        return classe == NessunErrore;
    };

    // Whether the unit that answered with this identity may get the saved data (the installer is asked
    // where it cannot be told); what it is, when it may not. The unit accepted before is this one only
    // where both production data were read and are the same: any other unit is checked as every unit is.
    auto riconosciuta = [&](const IdentitaCentralina& trovata) {
        if (propria && propria->produzione && propria->produzione == trovata.produzione) return true;
        switch (RiconosciCentralina(registro, trovata, v.Titolo())) {
            case Riconoscimento::Stessa: propria = trovata; return true;
            case Riconoscimento::Altra: e.altraCentralina = trovata; return false;
            case Riconoscimento::Rifiutata: e.nonConfermata = trovata; return false;
        }
        return false;
    };

    v.TestoFase(Lingue.Voce(3));
    v.ImpostaLarghezzaBarra(BarraIniziale);
    v.MostraBarra(true);

    if (inizio == Inizio::Backup) {
        v.TestoStato(Messaggio(Testo::FaseSalvataggio));
        b.svuota();
        bool ok = LeggiDatiCentralina(b, v);
        if (ok) {
            // Saved to disk before the unit is touched: from the erase on, this file is all there is.
            const QString path = NomeFileBackup(CartellaBackup(b), QDateTime::currentDateTime());
            QString errore;
            ok = ScriviFileBackup(b, path, errore);
            if (!ok) e.nonScritto = CartellaNonScritta(path, errore);
            if (ok) {
                b.percorso = path;
                registro.backup = path;
                registro.centralina = IdentitaDaRisposte(b.trame["[FW]"], b.trame["[COLL]"]);
                propria = registro.centralina;
            } else {
                prompt::show(Messaggio(Testo::BackupNonScritto).arg(QDir::toNativeSeparators(path), errore),
                             prompt::Buttons::Ok, prompt::Icon::Warning, v.Titolo());
            }
        }
        fallisce(ok, ErroreBackup);
    }

    // A run again with nobody's word on the unit (a run that failed before, the installer at the panel
    // since): a unit that answers runs a firmware and says who it is, and is programmed only if it is the
    // data's own; one whose production data cannot be read is an unknown unit, asked about. Only one that
    // answers nothing, waiting in its loader, is programmed unasked; it says who it is once its new
    // firmware runs.
    if (inizio == Inizio::Programmazione && !propria)
        if (const std::optional<IdentitaCentralina> trovata = ChiediIdentita())
            fallisce(riconosciuta(*trovata), ErroreAvvio);

    if (inizio != Inizio::Ripristino) {
        if (classe == NessunErrore) {
            v.TestoFase(Lingue.Voce(4));
            if (fallisce(PassoAttesa(ModBlck::steps::longWaitMs()), ErroreAttesaLunga))
                GruppoPause(v, PausaProgrammazione_usec);
        }
        // From the next command on the unit may be left changed: a program that stops here for
        // whatever reason (a crash, a flat battery) finds the record at its next start.
        if (classe == NessunErrore && inizio == Inizio::Backup) {
            registro.ripresa = Inizio::Programmazione;
            QString errore;
            const bool ok = ScriviSospeso(registro, &errore);
            if (!ok) {
                prompt::show(Messaggio(Testo::BackupNonScritto).arg(QDir::toNativeSeparators(PathSospeso()), errore),
                             prompt::Buttons::Ok, prompt::Icon::Warning, v.Titolo());
                e.nonScritto = CartellaNonScritta(PathSospeso(), errore);
            }
            fallisce(ok, ErroreBackup);
        }
        if (classe == NessunErrore) {
            v.TestoStato(Messaggio(Testo::FaseProgrammazione));
            e.programmazioneIniziata = true;
            fallisce(Passo(EcuAvviaProgrammazione, {}), ErroreAvvio);
        }
        if (classe == NessunErrore) {
            v.TestoFase(Lingue.Voce(43));
            GruppoPause(v, PausaProgrammazione_usec);
            const EsitoCancellazione c = CancellaFlash(ModMain::PathFirmware);
            if (c == EsitoCancellazione::NessunIndirizzo)
                prompt::show(Lingue.Voce(26), prompt::Buttons::Ok, prompt::Icon::Warning, v.Titolo());
            fallisce(c == EsitoCancellazione::Riuscita, ErroreCancellazione);
        }
        if (classe == NessunErrore) fallisce(PassoAttesa(ModBlck::steps::normalWaitMs()), ErroreAttesaNormale);
        if (classe == NessunErrore) {
            v.TestoFase(Lingue.Voce(44));
            const int32_t base = ModMain::SettoriFlash[0].Inizio;
            const int32_t dimensione = ModMain::DimensioneImmagine;
            for (int32_t offset = 0; offset <= dimensione; offset += ByteBlocco) {
                if (ScriviBloccoFlash(base + offset) == QLatin1String("%KO")) {
                    classe = ErroreScrittura;
                    break;
                }
                if (dimensione > 0) v.ImpostaLarghezzaBarra(v.LarghezzaPiena() * offset / dimensione);
            }
            v.TestoFase(Lingue.Voce(45));
            Lampeggi(v, 10);
            v.MostraBarra(true);
        }
        if (classe == NessunErrore) fallisce(PassoAttesa(ModBlck::steps::longWaitMs()), ErroreAttesaFine);
        if (classe == NessunErrore) fallisce(Passo(EcuFineProgrammazione, {}), ErroreCancellazione);
        if (classe == NessunErrore) fallisce(PassoAttesa(ModBlck::steps::normalWaitMs()), ErroreAttesaDopoFine);
        // The unit restarts on its new firmware.
        if (classe == NessunErrore) {
            Lampeggi(v, 130);
            v.MostraBarra(true);
        }
    }

    // The firmware runs now: the data go back only into the unit they were saved from. A unit that
    // waited in its loader could not say who it was before; now it must.
    if (classe == NessunErrore) {
        const std::optional<IdentitaCentralina> trovata = ChiediIdentita();
        e.senzaIdentita = !trovata;
        // The firmware the unit says it runs now is the one every page shows of it from here on.
        if (trovata && !trovata->firmware.empty()) {
            e.firmwareDopo = trovata->firmware;
            if (Blocchi.size() > size_t(BloccoFirmware)) Blocchi[BloccoFirmware].Risposta = trovata->firmware;
        }
        fallisce(trovata && riconosciuta(*trovata), ErroreRipristino);
    }
    if (classe == NessunErrore && (registro.ripresa != Inizio::Ripristino || registro.daRipristinare)) {
        // What is left is writing the data back. Not a reason to stop when it cannot be noted:
        // an earlier stage of the record only programs the unit once more. What the unit holds of them is
        // not known again until this restore has run.
        registro.ripresa = Inizio::Ripristino;
        registro.daRipristinare.reset();
        ScriviSospeso(registro);
    }
    if (classe == NessunErrore) {
        v.TestoStato(Messaggio(Testo::FaseRipristino));
        v.TestoFase(Lingue.Voce(46));
        v.ImpostaLarghezzaBarra(BarraIniziale);
        e.ripristino = Ripristina(b, v);
        mappe::DimenticaUndo();   // the unit holds its saved maps again: no edit of the installer's to undo
        fallisce(e.ripristino.riuscito(), ErroreRipristino);
        // A restore the unit stored but did not take whole: what it does not hold is noted, so that what is
        // said later of the unit (forgetting the update) is true to it.
        if (classe == ErroreRipristino && e.ripristino.memorizzato) {
            // A map's chunks go by its first one.
            auto dati = [](const std::string& s) {
                for (const char* mappa : {"[MAP_", "[ADAT_"})
                    if (s.rfind(mappa, 0) == 0) return std::string(mappa) + "0]";
                return s;
            };
            std::vector<std::string> mancano;
            for (const auto* elenco : {&e.ripristino.nonRipristinati, &e.ripristino.diversi})
                for (const std::string& s : *elenco)
                    if (std::find(mancano.begin(), mancano.end(), dati(s)) == mancano.end()) mancano.push_back(dati(s));
            // Only data: a command of the restore's end (the error clearing, the closing commands) is no data.
            std::erase_if(mancano, [](const std::string& s) {
                return std::find(SezioniDati().begin(), SezioniDati().end(), s) == SezioniDati().end();
            });
            registro.daRipristinare = mancano;
            ScriviSospeso(registro);
        }
    }
    // The record goes once the unit holds its data again; one that stays would offer the update again.
    if (QString motivo; classe == NessunErrore && !CancellaSospeso(&motivo)) e.recordRimasto = motivo;

    v.MostraBarra(false);
    v.TestoFase(QString());
    return e;
}

Inizio RipresaDopo(const Esito& e) {
    switch (e.classe) {
        case ErroreAttesaDopoFine:
        case ErroreRipristino: return Inizio::Ripristino;
        case ErroreBackup:
        case ErroreAttesaLunga: return e.programmazioneIniziata ? Inizio::Programmazione : Inizio::Backup;
        default: return e.classe == NessunErrore ? Inizio::Backup : Inizio::Programmazione;
    }
}

QString MessaggioEsito(const Esito& e, const Backup& b, const Sospeso& registro, const QString& didascaliaAvvio) {
    const QString a_capo = QStringLiteral("\r\n");
    auto coppia = [&](int t1, int t2) { return a_capo + Lingue.Voce(t1) + a_capo + Lingue.Voce(t2); };
    if (e.classe == NessunErrore) {
        const QString rimasto = TestoRecordRimasto(e);
        return a_capo + Lingue.Voce(36) + (rimasto.isEmpty() ? QString() : a_capo + rimasto);
    }
    // A failure before programming leaves the unit as it was, unless an earlier run had begun it; one that
    // could not write a file before changing anything names the folder rather than the connection.
    if (!e.programmazioneIniziata && e.nonScritto)
        return a_capo + Lingue.Voce(30) + a_capo +
               StatusTexts::Messaggio(StatusTexts::Testo::BackupNonSalvato).arg(e.nonScritto->cartella, e.nonScritto->motivo);
    if (!e.programmazioneIniziata) return coppia(30, 31);
    // A unit refused before programming (only the check before it ends a run as entering programming
    // does) was sent nothing that changes it.
    QString testo = e.RifiutataPrima()                                                 ? coppia(30, 31)
                    : e.classe == ErroreAttesaDopoFine || e.classe == ErroreRipristino ? coppia(34, 35)
                                                                                       : coppia(32, 33);
    // Another unit than the data's own gets none of them: past the check before programming, which unit answered
    // is said, that it keeps its own data and that the update waits for its own unit, not that data are missing.
    // One refused before programming is said to be unchanged; of a backup the program chose nothing names the
    // update's unit (it may be the one that answered), so whose data it holds is said after how the run ended.
    if (e.altraCentralina && !registro.backupPresunto && !e.RifiutataPrima())
        return a_capo + Messaggio(Testo::AltraCentralinaRisposta)
                            .arg(QDir::toNativeSeparators(registro.backup), registro.centralina.Descrizione(),
                                 e.altraCentralina->Descrizione());
    if (e.altraCentralina) return testo + a_capo + TestoAltraCentralina(registro, *e.altraCentralina);
    if (e.nonConfermata)
        return testo + a_capo + Messaggio(Testo::CentralinaNonConfermata).arg(QDir::toNativeSeparators(registro.backup));
    if (e.senzaIdentita) testo += a_capo + Messaggio(Testo::SenzaIdentita);
    if (e.classe == ErroreRipristino) {
        auto nomi = [](const std::vector<std::string>& sezioni) {
            return ConfigFile::NomiSezioni(sezioni).join(QStringLiteral(", "));
        };
        if (!e.ripristino.nonRipristinati.empty())
            testo += a_capo + Messaggio(Testo::NonRipristinati).arg(nomi(e.ripristino.nonRipristinati));
        if (!e.senzaIdentita && !e.ripristino.memorizzato) testo += a_capo + Messaggio(Testo::NonMemorizzato);
        if (!e.ripristino.diversi.empty()) testo += a_capo + Messaggio(Testo::DatiDiversi).arg(nomi(e.ripristino.diversi));
    }
    if (!b.percorso.isEmpty()) testo += a_capo + Messaggio(Testo::DoveBackup).arg(QDir::toNativeSeparators(b.percorso));
    // A unit that did not say who it is is asked again by Start, and gets the data only if it is theirs.
    testo += a_capo + Messaggio(e.senzaIdentita ? Testo::RipetiVerifica : Testo::RipetiAggiornamento).arg(didascaliaAvvio);
    return testo;
}

QString TestoRecordRimasto(const Esito& e) {
    if (!e.recordRimasto) return {};
    return Messaggio(Testo::RecordNonCancellato).arg(QDir::toNativeSeparators(PathSospeso()), *e.recordRimasto);
}

namespace {

// The unit connected now, as the connection read it; nothing while none is.
std::optional<IdentitaCentralina> CentralinaCollegata() {
    if (ModMain::StatoComunicazione != StatoConnesso) return std::nullopt;
    return IdentitaDaTabella();
}

}  // namespace

Legame LegameCollegata(const Sospeso& registro) {
    const auto& b = Blocchi;
    const bool letta = b.size() > size_t(BloccoFirmware) && !b[BloccoFirmware].Risposta.empty();
    const int32_t stato = ModMain::StatoComunicazione;
    if (stato != StatoConnesso && !(stato == StatoAggiornamentoFirmware && letta)) return Legame::NessunaCollegata;
    const IdentitaCentralina collegata = IdentitaDaTabella();
    if (registro.centralina.AltraCentralina(collegata)) return Legame::Altra;
    return registro.centralina.StessaCentralina(collegata) && !registro.backupPresunto ? Legame::Sua : Legame::Forse;
}

bool CentralinaDelRecordCollegata(const Sospeso& registro) { return LegameCollegata(registro) == Legame::Sua; }

QString TestoAltraCentralina(const Sospeso& registro, const IdentitaCentralina& collegata) {
    // A backup the program chose names only the unit it was saved from, not the one whose update did not finish.
    return Messaggio(registro.backupPresunto ? Testo::AltraCentralinaDelBackup : Testo::AltraCentralina)
        .arg(QDir::toNativeSeparators(registro.backup), registro.centralina.Descrizione(), collegata.Descrizione());
}

QString ConCentralina(const QString& testo, const Sospeso& registro) {
    const QString backup = QDir::toNativeSeparators(registro.backup);
    const QString unita = registro.centralina.Descrizione();
    const QString aCapo = QStringLiteral("\n\n");
    if (registro.backupPresunto) return testo + aCapo + Messaggio(Testo::BackupPresunto).arg(backup, unita);
    if (!registro.centralina.produzione) return testo;
    QString conCentralina = testo + aCapo + Messaggio(Testo::CentralinaDelRecord).arg(unita);
    // A damaged record's backup may be one the program chose: which unit it is, is said too.
    if (registro.Danneggiato() && !registro.backup.isEmpty())
        conCentralina += QLatin1Char(' ') + Messaggio(Testo::CentralinaDelBackup).arg(backup);
    return conCentralina;
}

QString PathSospeso() { return QDir(ModMain::CartellaRadice).filePath(QStringLiteral("Kest/AggiornamentoFirmware.ini")); }

bool ScriviSospeso(const Sospeso& s, QString* errore) {
    QByteArray testo;
    AggiungiRiga(testo, "Backup=" + s.backup.toUtf8());
    AggiungiRiga(testo, QByteArray("Ripresa=") + (s.ripresa == Inizio::Ripristino ? "Ripristino" : "Programmazione"));
    AggiungiRiga(testo, "Porta=" + QByteArray::number(s.porta));
    if (s.daRipristinare) {
        QList<QByteArray> sezioni;
        for (const std::string& sezione : *s.daRipristinare) sezioni << QByteArray::fromStdString(sezione);
        AggiungiRiga(testo, "DaRipristinare=" + sezioni.join(','));
    }
    testo += s.centralina.RigheRecord();
    QString motivo;
    const bool ok = ConfigFile::ScriviFileSicuro(PathSospeso(), testo, motivo);
    if (errore) *errore = motivo;
    return ok;
}

namespace {

// The port a record names, when it names one the link can open (0 to 255).
std::optional<int> PortaDelRecord(const QString& testo) {
    bool numero = false;
    const int porta = testo.trimmed().toInt(&numero);
    if (!numero || porta < 0 || porta > 255) return std::nullopt;
    return porta;
}

// The sections the record says the unit does not hold yet; nothing when it does not say, or not in words this
// program wrote (the unit may then hold none of them).
std::optional<std::vector<std::string>> DaRipristinareDelRecord(const QMap<QString, QString>& chiavi) {
    const auto riga = chiavi.find(QStringLiteral("DaRipristinare"));
    if (riga == chiavi.end()) return std::nullopt;
    std::vector<std::string> sezioni;
    for (const QString& parte : riga->trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::string sezione = parte.trimmed().toStdString();
        if (std::find(SezioniDati().begin(), SezioniDati().end(), sezione) == SezioniDati().end()) return std::nullopt;
        sezioni.push_back(sezione);
    }
    return sezioni;
}

// What the record's own lines say is wrong with it; empty when nothing is.
QString DannoRecord(const QMap<QString, QString>& chiavi, bool backupLeggibile) {
    const QString backup = chiavi.value(QStringLiteral("Backup")).trimmed();
    if (backup.isEmpty()) return Messaggio(Testo::RecordSenzaBackup);
    if (!backupLeggibile) return Messaggio(Testo::RecordBackupIlleggibile).arg(QDir::toNativeSeparators(backup));
    const QString ripresa = chiavi.value(QStringLiteral("Ripresa")).trimmed();
    if (ripresa != QLatin1String("Programmazione") && ripresa != QLatin1String("Ripristino"))
        return Messaggio(Testo::RecordFaseIgnota).arg(ripresa);
    if (!PortaDelRecord(chiavi.value(QStringLiteral("Porta")))) return Messaggio(Testo::RecordPortaErrata).arg(chiavi.value(QStringLiteral("Porta")));
    return {};
}

bool FileLeggibile(const QString& path) {
    QFile f(path);
    return !path.isEmpty() && QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly);
}

// The unit a backup's own replies name (its identification and production data); nothing when the file
// cannot be read or its production data cannot be decoded.
std::optional<IdentitaCentralina> CentralinaDelFile(const QString& path) {
    Backup b;
    QString problema;
    if (!LeggiSezioniBackup(path, b, problema)) return std::nullopt;
    IdentitaCentralina i = IdentitaDaRisposte(b.trame["[FW]"], b.trame["[COLL]"]);
    if (!i.produzione) return std::nullopt;
    return i;
}

}  // namespace

std::optional<Sospeso> LeggiSospeso() {
    const QFileInfo info(PathSospeso());
    if (!info.exists() && !info.isSymLink()) return std::nullopt;
    Sospeso s;
    QMap<QString, QString> chiavi;
    QFile f(PathSospeso());
    if (!info.isFile() || !f.open(QIODevice::ReadOnly)) {
        s.danno = Messaggio(Testo::RecordIlleggibile).arg(info.isFile() ? f.errorString() : QDir::toNativeSeparators(info.filePath()));
    } else {
        const QByteArray testo = f.readAll();
        chiavi = ConfigFile::ChiaviRecord(testo);
        if (testo.trimmed().isEmpty()) s.danno = Messaggio(Testo::RecordVuoto);
        else s.danno = DannoRecord(chiavi, FileLeggibile(chiavi.value(QStringLiteral("Backup")).trimmed()));
    }
    s.centralina = IdentitaCentralina::DaRecord(chiavi);
    if (!s.Danneggiato()) {
        s.backup = chiavi.value(QStringLiteral("Backup")).trimmed();
        s.ripresa = chiavi.value(QStringLiteral("Ripresa")).trimmed() == QLatin1String("Ripristino") ? Inizio::Ripristino
                                                                                                   : Inizio::Programmazione;
        s.porta = *PortaDelRecord(chiavi.value(QStringLiteral("Porta")));
        if (s.ripresa == Inizio::Ripristino) s.daRipristinare = DaRipristinareDelRecord(chiavi);
    } else {
        // The stage cannot be trusted: programming again loses nothing whatever the unit holds.
        const QString nominato = chiavi.value(QStringLiteral("Backup")).trimmed();
        if (FileLeggibile(nominato)) {
            s.backup = nominato;
        } else if (s.centralina.Identificabile()) {
            // Only the unit the record names may be given data: another unit's newer backup is no choice.
            s.backup = BackupPiuRecente(s.centralina);
        } else {
            // Nothing names the unit of the update: the newest backup of the unit connected, else the
            // newest of all, and neither is said to be that update's.
            const std::optional<IdentitaCentralina> collegata = CentralinaCollegata();
            if (collegata && collegata->Identificabile()) s.backup = BackupPiuRecente(collegata);
            if (s.backup.isEmpty()) s.backup = BackupPiuRecente();
            s.backupPresunto = !s.backup.isEmpty();
        }
        s.ripresa = Inizio::Programmazione;
        const auto porta = PortaDelRecord(chiavi.value(QStringLiteral("Porta")));
        const auto salvata = ModGlobFunct::FileEsiste(ModMain::PathPortCom)
                                 ? PortChoice::LeggiPortaSalvata(ModMain::PathPortCom, ModMain::MaxPortaCom)
                                 : std::nullopt;
        s.porta = porta ? *porta : salvata.value_or(0);
    }
    // The saved data go back only into the unit they were read from, and the backup's own replies name
    // it: also where a damaged record falls back on the newest backup, which may be another unit's than
    // the one the record names. The record's lines count only where the backup cannot say.
    if (!s.backup.isEmpty())
        if (const std::optional<IdentitaCentralina> delBackup = CentralinaDelFile(s.backup)) s.centralina = *delBackup;
    return s;
}

QString BackupPiuRecente(const std::optional<IdentitaCentralina>& di) {
    QFileInfoList files;
    for (const QString& cartella : {ModMain::CartellaConfigGpl, ModMain::CartellaConfigCng})
        files += QDir(cartella).entryInfoList({QStringLiteral("Backup_*.var")}, QDir::Files | QDir::Readable);
    // Newest first; of two saved at the same time, the later name (a second file of the same second).
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() != b.lastModified() ? a.lastModified() > b.lastModified() : a.fileName() > b.fileName();
    });
    for (const QFileInfo& f : files) {
        if (!di) return f.filePath();
        const std::optional<IdentitaCentralina> delFile = CentralinaDelFile(f.filePath());
        if (delFile && di->StessaCentralina(*delFile)) return f.filePath();
    }
    return {};
}

bool CancellaSospeso(QString* errore) {
    QString motivo;
    const bool ok = ConfigFile::CancellaFileSicuro(PathSospeso(), motivo);
    if (errore) *errore = motivo;
    return ok;
}

Riconoscimento RiconosciCentralina(const Sospeso& registro, const IdentitaCentralina& collegata, const QString& titolo) {
    if (registro.centralina.StessaCentralina(collegata)) return Riconoscimento::Stessa;
    if (registro.centralina.AltraCentralina(collegata)) return Riconoscimento::Altra;
    const QString domanda = Messaggio(Testo::DomandaCentralinaIncerta)
                                .arg(QDir::toNativeSeparators(registro.backup), registro.centralina.Descrizione(),
                                     collegata.Descrizione());
    return prompt::show(domanda, prompt::Buttons::YesNo, prompt::Icon::Warning, titolo, prompt::Answer::No) ==
                   prompt::Answer::Yes
               ? Riconoscimento::Stessa
               : Riconoscimento::Rifiutata;
}

QString Messaggio(Testo t) {
    static const char* const inglese[] = {
        "The control unit data could not be saved to \"%1\" (%2): the update has been stopped before anything was "
        "changed.",
        "The control unit data are saved in \"%1\".",
        "Keep the control unit connected and press %1 to run the update again: the saved data will be written back.",
        "Not restored: %1.",
        "The control unit did not store its data.",
        "The map parameters of the LPG default configuration \"%1\" are damaged, so those of the old firmware cannot "
        "be converted: the update has been stopped before anything was changed.",
        "The firmware file has data outside the flash memory of the control unit: the update cannot be carried out.",
        "The firmware file could not be read: the update cannot be carried out.",
        "The control unit has no usable firmware or data yet, and stays so until the update is run again. Leave "
        "the update anyway?",
        "A firmware update did not finish: the control unit data are saved in \"%1\". Connect that control unit and "
        "press %2 to finish it.",
        "Finish the firmware update that did not finish, and write back the data saved in \"%1\"? They go back "
        "only into the control unit they were saved from.",
        "The saved data \"%1\" cannot be read (%2): the update cannot be finished with them.",
        "The control unit runs its new firmware, but its data are not all written back yet, and stay so until the "
        "update is run again. Leave the update anyway?",
        "The control unit is ready to finish the firmware update: the firmware will be written again, then the data "
        "saved in \"%1\" will be written back.",
        "The control unit is ready to finish the firmware update: its new firmware is in place, and the data saved in "
        "\"%1\" will be written back.",
        "Operating options",
        "Map parameters",
        "Correction map",
        "OBD map",
        "Changeover delays",
        "Clearing of the error memory",
        "Closing commands of the restore",
        "Finish the firmware update that did not finish, and write back the data saved in \"%1\"? Until then the "
        "control unit may have no usable firmware, so the update cannot be forgotten.",
        "A firmware update did not finish, and the control unit may have no usable firmware: the port search cannot "
        "find it then. Its data are saved in \"%1\". Finish the update now?",
        "A firmware update did not finish: the control unit runs its new firmware on factory settings, because the "
        "data saved in \"%1\" were not all written back. Finishing the update only gives the control unit its own "
        "data back. Finish it now?",
        "The firmware update is running and must not be interrupted: close the program once it has ended.",
        "The firmware update panel is open: press %1 to leave it, then close the program.",
        "The firmware update did not finish: press %1 to finish it, or %2 to leave it, before closing the program.",
        "The firmware file has changed since the program started: start the program again to write the new file.",
        "The data saved in \"%1\" belong to the control unit with %2, whose firmware update did not finish. The "
        "control unit connected is the one with %3, so they are never written into it. Connect the control unit "
        "they belong to, to finish its update.",
        "This update belongs to the control unit with %1.",
        "Read back after the restore, these data differ from the saved ones: %1.",
        "Once its new firmware was running, the control unit did not give its identification, so its data have "
        "not been written back.",
        "The data saved in \"%1\" belong to the control unit with %2. The control unit connected is the one with "
        "%3. Nothing tells whether they are the same control unit, and written into another one the data would "
        "give it another car's settings and production data. Is this the control unit they were saved from? Yes: "
        "finish the update on it, with its firmware and those data. No: write nothing.",
        "Nothing of the data saved in \"%1\" has been written into the control unit connected, since it was not "
        "confirmed as the one they belong to. Connect the control unit they belong to, to finish its update.",
        "The record of the update \"%1\" could not be removed (%2): remove it by hand, or the next start of the "
        "program will offer to finish the update again.",
        "Forget the firmware update that did not finish? The program will no longer offer to finish it, and the "
        "saved control unit data stay in their file. Yes: forget it. No: keep it.",
        "The record of the unfinished update \"%1\" could not be removed (%2), so the update is still offered.",
        "it cannot be read (%1)",
        "it is empty",
        "it does not name the file of the saved data",
        "the file of the saved data it names, \"%1\", cannot be read",
        "its stage \"%1\" is not one this program knows",
        "its port \"%1\" is not a port number from 0 to 255",
        "The record of a firmware update that did not finish, \"%1\", is damaged: %2. The control unit may still "
        "wait for its firmware or its data. The newest saved control unit data are in \"%3\": finishing the "
        "update with them writes the firmware again, then those data, and they go only into the control unit they "
        "were saved from. Once the control unit runs its firmware, the service page can also forget the record. "
        "Finish the update now?",
        "The record of a firmware update that did not finish, \"%1\", is damaged: %2, and no saved control unit "
        "data were found, so the update cannot be finished. The service page can forget the record.",
        "The record of a firmware update that did not finish is damaged: %1. The newest saved control unit data "
        "are in \"%2\". Press %3 to finish the update with them, or to forget the record.",
        "The record of a firmware update that did not finish is damaged: %1, and no saved control unit data were "
        "found. Press %2 to forget the record.",
        "Finish the firmware update with the data saved in \"%1\"? Its record is damaged, so the firmware is written "
        "again first; the data go only into the control unit they were saved from.",
        "Yes: finish it now. No: not now.",
        "Yes: finish it on the service page. No: not now, search for the control unit.",
        "%1: forget it (you are asked to confirm).",
        "Saving the control unit data. Keep the control unit connected.",
        "Writing the new firmware. Do not switch on the ignition, disconnect the control unit or switch off the "
        "computer until the update has ended.",
        "Writing the saved data back into the control unit. Keep it connected.",
        "Reading the data back from the control unit, to check that it holds them.",
        "The firmware update has finished: the control unit runs its new firmware and holds again the data it had "
        "before the update, read back and checked.",
        "This control unit runs on factory settings: its firmware update did not finish, and its own data, saved "
        "in \"%1\", are not written back yet. Finish the update on the service page.",
        "This control unit's firmware update did not finish (its data are saved in \"%1\"). Finish the update on "
        "the service page.",
        "The control unit connected is the one whose firmware update did not finish; its data are saved in \"%1\". "
        "Press %2 to finish the update.",
        "Keep the control unit connected and press %1 to ask it again who it is: the saved data are written back only "
        "into the control unit they were saved from.",
        "The data in \"%1\" were saved from it.",
        "The record does not say which control unit the update belongs to. The data in \"%1\" were saved from the "
        "control unit with %2: they go back only into that control unit, once it says who it is.",
        "The data in \"%1\" were saved from the control unit with %2. The control unit connected is the one with %3, "
        "so they are never written into it.",
        "The control unit that answered is the one with %3, not the one with %2 whose firmware update did not finish. "
        "Its own data were not replaced: nothing of the data saved in \"%1\" was written into it. The update of the "
        "control unit with %2 still waits for that control unit: connect it to finish the update.",
    };
    static_assert(std::size(inglese) == size_t(NumeroMessaggi), "one English text per message");
    const int offset = static_cast<int>(t);
    return Lingue.VoceSezioneOppure(QStringLiteral("[Msg_Firmware]"), offset, QString::fromUtf8(inglese[size_t(offset - 1)]));
}

}  // namespace Reflash
