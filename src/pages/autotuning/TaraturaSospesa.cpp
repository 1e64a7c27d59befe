// The settings an autotuning run saved, their file and their restore (see TaraturaSospesa.h).
#include "pages/autotuning/TaraturaSospesa.h"
#include "comm/ConfigFile.h"
#include "link/LinkSteps.h"
#include "link/ModPipe.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/TaraturaLogic.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModLingue.h"
#include "startup/ModMain.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <climits>
#include <utility>

namespace TaraturaSospesa {

uint8_t FlagScrittura = NessunaScrittura;
QString FileScrittura;

namespace {

const QString ChiaveQuando = QStringLiteral("Salvata");
const QString ChiaveBlocco2 = QStringLiteral("Blocco2");
const QString ChiaveBlocco3 = QStringLiteral("Blocco3");
const QString ChiaveObd = QStringLiteral("MappaObd");
const QString ChiaveMappa = QStringLiteral("MappaCorrezione");
const QString ChiaveParametri = QStringLiteral("ParametriMappa");
const QString ChiaveFirmware = QStringLiteral("Identificazione");
const QString ChiaveProduzione = QStringLiteral("Produzione");
// The last line, with the count of the lines before it: a file cut at a line end lacks it.
const QString ChiaveFine = QStringLiteral("Fine");

constexpr int32_t ElSelezioneCarburante = 0, ElCarburanteAttivo = 1, ElOpzioniFunzionamento = 2;
constexpr int32_t BitTaratura = 0x02;
constexpr int32_t Benzina = 0;

QByteArray Riga(const QString& chiave, const QByteArray& valore) { return chiave.toLatin1() + '=' + valore + "\r\n"; }

QByteArray Valori(const Blocco& b) {
    QList<QByteArray> v;
    for (int32_t x : b.Val) v << QByteArray::number(x);
    return v.join(',');
}

template <size_t N>
QByteArray Esadecimale(const std::array<uint8_t, N>& byte) {
    return QByteArray(reinterpret_cast<const char*>(byte.data()), qsizetype(N)).toHex().toUpper();
}

QByteArray Esadecimale(const Mappa& m) {
    QByteArray tutto;
    for (const auto& riga : m) tutto += Esadecimale(riga);
    return tutto;
}

// Exactly `n` bytes of hex text; nothing otherwise.
std::optional<QByteArray> DaEsadecimale(const QString& testo, qsizetype n) {
    const QByteArray t = testo.trimmed().toLatin1();
    if (t.size() != 2 * n) return std::nullopt;
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return QByteArray::fromHex(t);
}

std::optional<Mappa> MappaDa(const QString& testo) {
    const auto b = DaEsadecimale(testo, qsizetype(sizeof(Mappa)));
    if (!b) return std::nullopt;
    Mappa m{};
    for (size_t r = 0; r < m.size(); ++r)
        for (size_t c = 0; c < m[r].size(); ++c) m[r][c] = static_cast<uint8_t>((*b)[qsizetype(r * m[r].size() + c)]);
    return m;
}

// The raw numbers a variable of this type carries (what the codec writes and reads back unchanged); a
// type the codec does not know carries only 0.
std::pair<int64_t, int64_t> Portata(const QString& tipo) {
    if (tipo == QLatin1String("UB")) return {0, 255};
    if (tipo == QLatin1String("SB")) return {-128, 127};
    if (tipo == QLatin1String("UW")) return {0, 65535};
    if (tipo == QLatin1String("SW")) return {-32768, 32767};
    if (tipo == QLatin1String("SL")) return {INT32_MIN, INT32_MAX};
    return {0, 0};
}

// Whether element `i` of the block carries `valore` exactly: a whole number of its factor, within its type.
bool Rappresentabile(const Blocco& b, size_t i, int64_t valore) {
    const int64_t fattore = i < b.Fattori.size() && b.Fattori[i] != 0 ? b.Fattori[i] : 1;
    if (valore % fattore != 0) return false;
    const auto [minimo, massimo] = Portata(i < b.Tipi.size() ? b.Tipi[i] : QString());
    const int64_t grezzo = valore / fattore;
    return grezzo >= minimo && grezzo <= massimo;
}

// The block's layout from the table, with the saved values; nothing when their count is not the
// layout's or one of them is not what its element can carry (it would go to the unit as another number).
std::optional<Blocco> BloccoDa(int32_t indice, const QString& testo) {
    if (ModBlck::Blocchi.size() <= size_t(indice)) return std::nullopt;
    Blocco b = ModBlck::Blocchi[size_t(indice)];
    const QStringList parti = testo.split(QLatin1Char(','));
    if (parti.size() != qsizetype(b.Val.size())) return std::nullopt;
    for (qsizetype i = 0; i < parti.size(); ++i) {
        bool ok = false;
        const qlonglong valore = parti[i].toLongLong(&ok);
        if (!ok || !Rappresentabile(b, size_t(i), valore)) return std::nullopt;
        b.Val[size_t(i)] = static_cast<int32_t>(valore);
    }
    b.Risposta.clear();
    return b;
}

bool LeggiBlocco(int32_t indice) { return ModBlck::LeggiBlocco(indice) == EsitoOk; }
bool ScriviBlocco(const Blocco& record, uint8_t comando) {
    return ModBlck::steps::writeFrom(comando, record) == EsitoOk;
}

// Block 2 read back against what was written, all but the fuel in use.
bool StatoConfermato(const std::vector<int32_t>& letto, const std::vector<int32_t>& salvato) {
    return ModBlck::Blocco2Confermato(letto, salvato);
}

// The unit's own block 2 with petrol selected and the calibration mode bit cleared, written and read
// back; written also when it could not be read (the table then holds what the program last read of it),
// as every step of a restore is tried. Whether the unit confirmed both.
bool BenzinaFuoriTaratura() {
    using ModBlck::Blocchi;
    const bool letto = LeggiBlocco(BloccoStato);
    std::vector<int32_t>& b2 = Blocchi[BloccoStato].Val;
    if (b2.size() <= size_t(ElOpzioniFunzionamento)) return false;
    b2[ElSelezioneCarburante] = Benzina;
    b2[ElOpzioniFunzionamento] &= ~BitTaratura;
    const bool scritto = ScriviBlocco(Blocchi[BloccoStato], EcuScriviBlocco2);
    ModLingue::Attesa_usec(20000);
    return LeggiBlocco(BloccoStato) && letto && scritto && b2[ElSelezioneCarburante] == Benzina &&
           (b2[ElOpzioniFunzionamento] & BitTaratura) == 0;
}

EsitoRipristino UnaVolta(const Salvataggio& s) {
    using ModBlck::Blocchi;
    EsitoRipristino e;
    // Off gas and out of calibration mode first: the unit must not run on gas while its gas settings
    // change under it, and what it does on leaving calibration mode (the injectors the run put on gas
    // go into normal operation) must come before block 3 is written, not undo it afterwards.
    e.benzina = BenzinaFuoriTaratura();
    const bool scritto3 = ScriviBlocco(s.blocco3, EcuScriviBlocco3);
    const bool scritto2 = ScriviBlocco(s.blocco2, EcuScriviBlocco2);
    // What the unit holds now, whatever it took: the table shows it, and only that confirms the restore.
    e.blocco3 = LeggiBlocco(BloccoConfigurazione) && scritto3 && Blocchi[BloccoConfigurazione].Val == s.blocco3.Val;
    ModBlck::AggiornaCostanteGiri();
    e.blocco2 = LeggiBlocco(BloccoStato) && scritto2 && StatoConfermato(Blocchi[BloccoStato].Val, s.blocco2.Val);

    // The map writers send every chunk (the comparison base is the opposite of the map) and read
    // them back into the program's map.
    ModBlck::MappaObd = s.obd;
    e.obd = ModBlck::ScriviMappaObd(ModBlck::MappaObd, taratura::MappaOpposta(s.obd)) && ModBlck::MappaObd == s.obd;
    ModBlck::MappaObdUndo = ModBlck::MappaObd;
    if (s.mappa) {
        ModBlck::MappaCorrezione = s.mappa->mappa;
        ModBlck::ParametriMappa = s.mappa->parametri;
        e.mappa = ModBlck::ScriviMappa(ModBlck::MappaCorrezione, taratura::MappaOpposta(s.mappa->mappa),
                                       ModBlck::ParametriMappa, taratura::ParametriOpposti(s.mappa->parametri)) &&
                  ModBlck::MappaCorrezione == s.mappa->mappa && ModBlck::ParametriMappa == s.mappa->parametri;
        ModBlck::MappaCorrezioneUndo = ModBlck::MappaCorrezione;
        ModBlck::ParametriMappaUndo = ModBlck::ParametriMappa;
    }
    return e;
}

}  // namespace

QString Path(const IdentitaCentralina& centralina) {
    QString nome = QStringLiteral("SenzaDatiProduzione");
    if (centralina.Identificabile()) {
        const auto& [serie, lotto, settimana, anno] = *centralina.produzione;
        nome = QStringLiteral("%1-%2-%3-%4").arg(serie).arg(lotto).arg(settimana).arg(anno);
    }
    return QDir(ModMain::CartellaRadice)
        .filePath(QStringLiteral("Kest/TaraturaSospesa/") + nome + QStringLiteral(".ini"));
}

QString PathPrecedente() { return QDir(ModMain::CartellaRadice).filePath(QStringLiteral("Kest/TaraturaSospesa.ini")); }

QStringList Elenco() {
    QStringList file;
    if (QFileInfo(PathPrecedente()).isFile()) file << PathPrecedente();
    const QDir cartella(QDir(ModMain::CartellaRadice).filePath(QStringLiteral("Kest/TaraturaSospesa")));
    for (const QString& nome : cartella.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name))
        file << cartella.filePath(nome);
    return file;
}

bool Scrivi(const Salvataggio& s, QString& errore) {
    QByteArray testo = s.centralina.RigheRecord();
    testo += Riga(ChiaveQuando, s.quando.toString(Qt::ISODate).toLatin1());
    testo += Riga(ChiaveBlocco2, Valori(s.blocco2));
    testo += Riga(ChiaveBlocco3, Valori(s.blocco3));
    testo += Riga(ChiaveObd, Esadecimale(s.obd));
    if (s.mappa) {
        testo += Riga(ChiaveMappa, Esadecimale(s.mappa->mappa));
        testo += Riga(ChiaveParametri, Esadecimale(s.mappa->parametri));
    }
    testo += Riga(ChiaveFine, QByteArray::number(testo.count('\n')));
    return ConfigFile::ScriviFileSicuro(Path(s.centralina), testo, errore);
}

Lettura Leggi(const QString& path) {
    Lettura l;
    l.path = path;
    QFile f(path);
    if (!QFileInfo(f).isFile()) return l;
    l.esiste = true;
    if (!f.open(QIODevice::ReadOnly)) {
        l.problema = f.errorString();
        return l;
    }
    const QByteArray testo = f.readAll();
    const QMap<QString, QString> chiavi = ConfigFile::ChiaviRecord(testo);
    // Whose it is, as far as its lines say: also a damaged file names its unit when it can.
    l.centralina = IdentitaCentralina::DaRecord(chiavi);
    auto danneggiata = [&l](const QString& chiave) {
        l.problema = ModTaratura::Messaggio(ModTaratura::Testo::RigaDanneggiata).arg(chiave);
        return l;
    };

    // A whole file ends with the line that counts the lines before it. Only the previous version's
    // file has none: it is read as before, but cannot show whether its map lines were lost.
    QList<QByteArray> righe;
    for (const QByteArray& riga : testo.split('\n'))
        if (!riga.trimmed().isEmpty()) righe << riga.trimmed();
    const bool chiusa = !righe.isEmpty() && righe.last().startsWith(ChiaveFine.toLatin1() + '=');
    const bool precedente = !chiusa && path == PathPrecedente();
    if (!chiusa && !precedente) {
        l.problema = ModTaratura::Messaggio(ModTaratura::Testo::FileTroncato);
        return l;
    }
    if (chiusa && chiavi.value(ChiaveFine) != QString::number(righe.size() - 1)) return danneggiata(ChiaveFine);

    // The unit's identity is written as far as it was known: what is there must read.
    if (chiavi.contains(ChiaveFirmware) && !chiavi.value(ChiaveFirmware).isEmpty() && l.centralina.firmware.empty())
        return danneggiata(ChiaveFirmware);
    if (chiavi.contains(ChiaveProduzione) ? !l.centralina.produzione : precedente) return danneggiata(ChiaveProduzione);

    Salvataggio s;
    s.centralina = l.centralina;
    s.quando = QDateTime::fromString(chiavi.value(ChiaveQuando), Qt::ISODate);
    if (!s.quando.isValid()) return danneggiata(ChiaveQuando);
    const auto blocco2 = BloccoDa(BloccoStato, chiavi.value(ChiaveBlocco2));
    if (!blocco2) return danneggiata(ChiaveBlocco2);
    const auto blocco3 = BloccoDa(BloccoConfigurazione, chiavi.value(ChiaveBlocco3));
    if (!blocco3) return danneggiata(ChiaveBlocco3);
    const auto obd = MappaDa(chiavi.value(ChiaveObd));
    if (!obd) return danneggiata(ChiaveObd);
    s.blocco2 = *blocco2;
    s.blocco3 = *blocco3;
    s.obd = *obd;
    // The map and its parameters come together or not at all.
    if (chiavi.contains(ChiaveMappa) || chiavi.contains(ChiaveParametri)) {
        const auto mappa = MappaDa(chiavi.value(ChiaveMappa));
        if (!mappa) return danneggiata(ChiaveMappa);
        const auto parametri = DaEsadecimale(chiavi.value(ChiaveParametri), qsizetype(sizeof(ParametriMappaT)));
        if (!parametri) return danneggiata(ChiaveParametri);
        MappaSalvata m{*mappa, {}};
        for (size_t k = 0; k < m.parametri.size(); ++k) m.parametri[k] = static_cast<uint8_t>((*parametri)[qsizetype(k)]);
        s.mappa = m;
    } else {
        s.mappaIgnota = precedente;
    }
    l.salvataggio = s;
    return l;
}

bool Cancella(const QString& path, QString& errore) { return ConfigFile::CancellaFileSicuro(path, errore); }

EsitoRipristino Ripristina(const Salvataggio& s) {
    return ModBlck::steps::againAfterRestart([&s] { return UnaVolta(s); },
                                             [](const EsitoRipristino& e) { return e.riuscito(); });
}

bool EsciDaTaratura() {
    return ModBlck::steps::againAfterRestart([] { return BenzinaFuoriTaratura(); }, [](bool ok) { return ok; });
}

}  // namespace TaraturaSospesa
