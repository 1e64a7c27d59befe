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

namespace TaraturaSospesa {

uint8_t FlagScrittura = 0;

namespace {

const QString ChiaveQuando = QStringLiteral("Salvata");
const QString ChiaveBlocco2 = QStringLiteral("Blocco2");
const QString ChiaveBlocco3 = QStringLiteral("Blocco3");
const QString ChiaveObd = QStringLiteral("MappaObd");
const QString ChiaveMappa = QStringLiteral("MappaCorrezione");
const QString ChiaveParametri = QStringLiteral("ParametriMappa");

constexpr int32_t ElSelezioneCarburante = 0, ElCarburanteAttivo = 1;
constexpr int32_t Gas = 3, Benzina = 0;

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

// The block's layout from the table, with the saved values; nothing when their count is not the layout's.
std::optional<Blocco> BloccoDa(int32_t indice, const QString& testo) {
    if (ModBlck::Blocchi.size() <= size_t(indice)) return std::nullopt;
    Blocco b = ModBlck::Blocchi[size_t(indice)];
    const QStringList parti = testo.trimmed().split(QLatin1Char(','));
    if (parti.size() != qsizetype(b.Val.size())) return std::nullopt;
    for (qsizetype i = 0; i < parti.size(); ++i) {
        bool ok = false;
        b.Val[size_t(i)] = parti[i].toInt(&ok);
        if (!ok) return std::nullopt;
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

EsitoRipristino UnaVolta(const Salvataggio& s) {
    using ModBlck::Blocchi;
    EsitoRipristino e;
    // Off gas first: the unit must not run on gas while its gas settings change under it.
    const bool letto = LeggiBlocco(BloccoStato);
    std::vector<int32_t>& b2 = Blocchi[BloccoStato].Val;
    if (b2.size() > size_t(ElCarburanteAttivo) && b2[ElCarburanteAttivo] == Gas) b2[ElSelezioneCarburante] = Benzina;
    e.benzina = ScriviBlocco(Blocchi[BloccoStato], EcuScriviBlocco2) && letto;
    ModLingue::Attesa_usec(20000);
    LeggiBlocco(BloccoStato);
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

QString Path() { return QDir(ModMain::CartellaRadice).filePath(QStringLiteral("Kest/TaraturaSospesa.ini")); }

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
    return ConfigFile::ScriviFileSicuro(Path(), testo, errore);
}

Lettura Leggi() {
    Lettura l;
    QFile f(Path());
    if (!QFileInfo(f).isFile()) return l;
    l.esiste = true;
    if (!f.open(QIODevice::ReadOnly)) {
        l.problema = f.errorString();
        return l;
    }
    const QMap<QString, QString> chiavi = ConfigFile::ChiaviRecord(f.readAll());
    auto danneggiata = [&l](const QString& chiave) {
        l.problema = ModTaratura::Messaggio(ModTaratura::Testo::RigaDanneggiata).arg(chiave);
        return l;
    };

    Salvataggio s;
    s.centralina = IdentitaCentralina::DaRecord(chiavi);
    // Without the unit's production data the settings could go into any unit.
    if (!s.centralina.produzione) return danneggiata(QStringLiteral("Produzione"));
    s.quando = QDateTime::fromString(chiavi.value(ChiaveQuando), Qt::ISODate);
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
    }
    l.salvataggio = s;
    return l;
}

void Cancella() { QFile::remove(Path()); }

EsitoRipristino Ripristina(const Salvataggio& s) {
    return ModBlck::steps::againAfterRestart([&s] { return UnaVolta(s); },
                                             [](const EsitoRipristino& e) { return e.riuscito(); });
}

}  // namespace TaraturaSospesa
