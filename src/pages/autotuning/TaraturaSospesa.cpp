// The settings an autotuning run saved, their file and their restore (see TaraturaSospesa.h).
#include "pages/autotuning/TaraturaSospesa.h"
#include "comm/ConfigFile.h"
#include "link/LinkSteps.h"
#include "link/ModPipe.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/TaraturaLogic.h"
#include "pages/maps/MapLogic.h"
#include "pages/service/RecoveryMessages.h"
#include "startup/ModGlobFunct.h"
#include "startup/ModLingue.h"
#include "startup/ModMain.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QRegularExpression>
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
// What a run sets in the operating options: calibration mode, and the changeover taken from the
// dashboard switch.
constexpr int32_t BitModoSlaveMaster = 0x01, BitTaratura = 0x02;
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

// The production data a file's own name gives, when it is such a name as Path writes: four plain
// decimal numbers, each what its element of block 5 can carry, not all 0 (units without production
// data share one name, which names none of them).
std::optional<std::array<int32_t, 4>> ProduzioneDalNome(const QString& path) {
    static const QRegularExpression forma(QStringLiteral("^(0|[1-9][0-9]{0,9})-(0|[1-9][0-9]{0,9})-"
                                                         "(0|[1-9][0-9]{0,9})-(0|[1-9][0-9]{0,9})\\.ini$"));
    const QRegularExpressionMatch nome = forma.match(QFileInfo(path).fileName());
    if (!nome.hasMatch() || ModBlck::Blocchi.size() <= size_t(BloccoProduzione)) return std::nullopt;
    const Blocco& b5 = ModBlck::Blocchi[BloccoProduzione];
    IdentitaCentralina dalNome;
    dalNome.produzione.emplace();
    for (size_t k = 0; k < 4; ++k) {
        const qlonglong valore = nome.captured(int(k) + 1).toLongLong();
        if (k >= b5.Val.size() || !Rappresentabile(b5, k, valore)) return std::nullopt;
        (*dalNome.produzione)[k] = static_cast<int32_t>(valore);
    }
    if (!dalNome.Identificabile()) return std::nullopt;
    return dalNome.produzione;
}

// The keys of the lines that come more than once.
QStringList ChiaviDoppie(const QStringList& righe) {
    QStringList viste, doppie;
    for (const QString& riga : righe) {
        const QString chiave = ConfigFile::ChiaveRiga(riga);
        if (viste.contains(chiave) && !doppie.contains(chiave)) doppie << chiave;
        viste << chiave;
    }
    return doppie;
}

bool LeggiBlocco(int32_t indice) { return ModBlck::LeggiBlocco(indice) == EsitoOk; }
bool ScriviBlocco(const Blocco& record, uint8_t comando) {
    return ModBlck::steps::writeFrom(comando, record) == EsitoOk;
}

// Block 2 read back against what was written, all but the fuel in use.
bool StatoConfermato(const std::vector<int32_t>& letto, const std::vector<int32_t>& salvato) {
    return ModBlck::Blocco2Confermato(letto, salvato);
}

// What a run sets in the operating options of block 2: while either is set the unit is in calibration mode.
constexpr int32_t DellaTaratura = BitTaratura | BitModoSlaveMaster;
bool InTaratura(const std::vector<int32_t>& b2) {
    return b2.size() <= size_t(ElOpzioniFunzionamento) || (b2[ElOpzioniFunzionamento] & DellaTaratura) != 0;
}

// The unit's own block 2 with petrol selected and out of calibration mode (what the run set in the
// operating options cleared, so that the dashboard switch changes fuel again), written and read back;
// written also when it could not be read (the table then holds what the program last read of it), as
// every step of a restore is tried. Whether the unit confirmed all of it. Once it did, the live block
// is read too: the restore holds the poll up (a box that says how it went among it), and the dashboard
// meanwhile shows the gas valves as the unit has them on petrol, not as it had them on gas.
bool BenzinaFuoriTaratura() {
    using ModBlck::Blocchi;
    const bool letto = LeggiBlocco(BloccoStato);
    std::vector<int32_t>& b2 = Blocchi[BloccoStato].Val;
    if (b2.size() <= size_t(ElOpzioniFunzionamento)) return false;
    b2[ElSelezioneCarburante] = Benzina;
    b2[ElOpzioniFunzionamento] &= ~DellaTaratura;
    const bool scritto = ScriviBlocco(Blocchi[BloccoStato], EcuScriviBlocco2);
    ModLingue::Attesa_usec(20000);
    const bool confermato =
        LeggiBlocco(BloccoStato) && letto && scritto && b2[ElSelezioneCarburante] == Benzina && !InTaratura(b2);
    if (confermato) LeggiBlocco(BloccoMisure);
    return confermato;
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
    if (s.mappa) {
        ModBlck::MappaCorrezione = s.mappa->mappa;
        ModBlck::ParametriMappa = s.mappa->parametri;
        e.mappa = ModBlck::ScriviMappa(ModBlck::MappaCorrezione, taratura::MappaOpposta(s.mappa->mappa),
                                       ModBlck::ParametriMappa, taratura::ParametriOpposti(s.mappa->parametri)) &&
                  ModBlck::MappaCorrezione == s.mappa->mappa && ModBlck::ParametriMappa == s.mappa->parametri;
    }
    // Maps given back are no edit of the installer's: undo has nothing to take back.
    mappe::DimenticaUndo();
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
    // Whose it is, as far as its own name says (all that is known of a file that cannot be opened).
    l.centralina.produzione = ProduzioneDalNome(path);
    if (!f.open(QIODevice::ReadOnly)) {
        l.problema = f.errorString();
        return l;
    }
    const QByteArray testo = f.readAll();
    // The lines and their keys as every check below reads them.
    const QStringList righe = ConfigFile::RigheRecord(testo);
    const QMap<QString, QString> chiavi = ConfigFile::ChiaviRecord(testo);
    const QStringList doppie = ChiaviDoppie(righe);
    // Whose it is, as far as its lines say (a line there twice says nothing): also a damaged file names
    // its unit when it can; where its lines cannot say, its name does.
    QMap<QString, QString> univoche = chiavi;
    for (const QString& chiave : doppie) univoche.remove(chiave);
    const IdentitaCentralina dalleRighe = IdentitaCentralina::DaRecord(univoche);
    l.centralina.firmware = dalleRighe.firmware;
    if (dalleRighe.produzione) l.centralina.produzione = dalleRighe.produzione;
    using ModTaratura::Testo;
    auto rifiutata = [&l](const QString& perche) {
        l.problema = perche;
        return l;
    };
    auto riga = [&](const QString& chiave) { return rifiutata(ModTaratura::Messaggio(Testo::RigaDanneggiata).arg(chiave)); };

    if (righe.isEmpty()) return rifiutata(ModTaratura::Messaggio(Testo::FileVuoto));
    // A whole file ends with the line that counts the lines before it. Only the previous version's
    // file has none: it is read as before, but cannot show whether its map lines were lost.
    const bool chiusa = righe.last().startsWith(ChiaveFine + QLatin1Char('='));
    const bool precedente = !chiusa && path == PathPrecedente();
    if (!chiusa && !precedente) return rifiutata(ModTaratura::Messaggio(Testo::FileTroncato));
    if (chiusa && chiavi.value(ChiaveFine) != QString::number(righe.size() - 1)) return riga(ChiaveFine);
    // Which of two copies is the right one cannot be told.
    if (!doppie.isEmpty()) return rifiutata(ModTaratura::Messaggio(Testo::RigaDoppia).arg(doppie.first()));

    // The unit's identity is written as far as it was known: what is there must read.
    if (chiavi.contains(ChiaveFirmware) && !chiavi.value(ChiaveFirmware).isEmpty() && dalleRighe.firmware.empty())
        return riga(ChiaveFirmware);
    if (chiavi.contains(ChiaveProduzione) ? !dalleRighe.produzione : precedente) return riga(ChiaveProduzione);

    Salvataggio s;
    s.centralina = l.centralina;
    s.quando = QDateTime::fromString(chiavi.value(ChiaveQuando), Qt::ISODate);
    if (!s.quando.isValid()) return riga(ChiaveQuando);
    const auto blocco2 = BloccoDa(BloccoStato, chiavi.value(ChiaveBlocco2));
    if (!blocco2) return riga(ChiaveBlocco2);
    const auto blocco3 = BloccoDa(BloccoConfigurazione, chiavi.value(ChiaveBlocco3));
    if (!blocco3) return riga(ChiaveBlocco3);
    const auto obd = MappaDa(chiavi.value(ChiaveObd));
    if (!obd) return riga(ChiaveObd);
    s.blocco2 = *blocco2;
    s.blocco3 = *blocco3;
    s.obd = *obd;
    // The map and its parameters come together or not at all.
    if (chiavi.contains(ChiaveMappa) || chiavi.contains(ChiaveParametri)) {
        const auto mappa = MappaDa(chiavi.value(ChiaveMappa));
        if (!mappa) return riga(ChiaveMappa);
        const auto parametri = DaEsadecimale(chiavi.value(ChiaveParametri), qsizetype(sizeof(ParametriMappaT)));
        if (!parametri) return riga(ChiaveParametri);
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

QString Avviso() {
    if (ModMain::StatoComunicazione != StatoConnesso) return QString();
    const IdentitaCentralina connessa = IdentitaDaTabella();
    for (const QString& path : Elenco()) {
        const Lettura l = Leggi(path);
        if (!l.esiste || !l.centralina.StessaCentralina(connessa)) continue;
        const QString file = QDir::toNativeSeparators(path);
        using ModTaratura::Testo;
        if (l.salvataggio) return ModTaratura::Messaggio(Testo::AvvisoSospesa).arg(file);
        // A file that cannot be read says nothing of the unit: its own block 2, as last read, says whether it
        // is still in calibration mode (once taken out of it, the rest may still be as the run left it).
        const bool fuori = ModBlck::Blocchi.size() > size_t(BloccoStato) && !InTaratura(ModBlck::Blocchi[BloccoStato].Val);
        return fuori ? Recupero::Messaggio(Recupero::Testo::AvvisoIlleggibileFuoriTaratura).arg(file)
                     : ModTaratura::Messaggio(Testo::AvvisoIlleggibile).arg(file);
    }
    return QString();
}

EsitoRipristino Ripristina(const Salvataggio& s) {
    return ModBlck::steps::againAfterRestart([&s] { return UnaVolta(s); },
                                             [](const EsitoRipristino& e) { return e.riuscito(); });
}

bool EsciDaTaratura() {
    return ModBlck::steps::againAfterRestart([] { return BenzinaFuoriTaratura(); }, [](bool ok) { return ok; });
}

}  // namespace TaraturaSospesa
