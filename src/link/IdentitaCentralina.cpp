// The identity of a control unit (see IdentitaCentralina.h).
#include "link/IdentitaCentralina.h"
#include "link/LinkSteps.h"
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include <QList>
#include <algorithm>

namespace {

// Must agree with HeaderBytes in LinkSteps.cpp, which splits the same reply frames.
constexpr size_t IntestazioneRisposta = 5;
const QString Marcatore = QStringLiteral("[Msg_Centralina]");
// The order is the numbering: Testo(n) takes entry n - 1 and asks the dictionary for item n, so a
// text inserted in the middle would shift the later ones.
const char* const TestiInglesi[] = {
    "serial number %1 of batch %2, week %3 of %4",
    "no production data (serial number, batch, week and year all 0), so it cannot be told from another such unit",
    "production data not known",
    "Forget...",
};
const QString ChiaveFirmware = QStringLiteral("Identificazione");
const QString ChiaveProduzione = QStringLiteral("Produzione");

// Drops the five header bytes and the final checksum: a 12-byte reply gives its bytes 5 to 10. The
// size test also keeps the unsigned subtraction from wrapping on a shorter frame.
ByteString DatiRisposta(const ByteString& risposta) {
    return risposta.size() > IntestazioneRisposta + 1
               ? risposta.substr(IntestazioneRisposta, risposta.size() - IntestazioneRisposta - 1)
               : ByteString();
}

// The production data of a block-5 reply, decoded as the block table decodes it.
std::optional<std::array<int32_t, 4>> ProduzioneDa(const ByteString& risposta) {
    if (ModBlck::Blocchi.size() <= size_t(BloccoProduzione)) return std::nullopt;
    // Decoded into a copy, so that asking a unit who it is leaves the table's block 5 as it was.
    Blocco copia = ModBlck::Blocchi[BloccoProduzione];
    if (!ModBlck::DecodificaMessaggio(risposta, copia) || copia.Val.size() < 4) return std::nullopt;
    return std::array<int32_t, 4>{copia.Val[0], copia.Val[1], copia.Val[2], copia.Val[3]};
}

QString Testo(int n) { return Lingue.VoceSezioneOppure(Marcatore, n, QString::fromUtf8(TestiInglesi[n - 1])); }

}  // namespace

bool IdentitaCentralina::Identificabile() const {
    // One value other than 0 is enough: {0, 0, 3, 9} names a unit, {0, 0, 0, 0} does not.
    return produzione && std::any_of(produzione->begin(), produzione->end(), [](int32_t v) { return v != 0; });
}

bool IdentitaCentralina::StessaCentralina(const IdentitaCentralina& altra) const {
    // The firmware is left out, so a unit still matches after its firmware has changed.
    return Identificabile() && altra.Identificabile() && *produzione == *altra.produzione;
}

bool IdentitaCentralina::AltraCentralina(const IdentitaCentralina& altra) const {
    // Not the opposite of StessaCentralina: blank data count here, so zeros against {1234, 42, 3,
    // 9} are another unit, while two blank units give false in both.
    return produzione && altra.produzione && *produzione != *altra.produzione;
}

QString IdentitaCentralina::TestoDimentica() { return Testo(4); }

QString IdentitaCentralina::Descrizione() const {
    if (!produzione) return Testo(3);
    if (!Identificabile()) return Testo(2);
    const QString testo = Testo(1);
    const auto& [serie, lotto, settimana, anno] = *produzione;
    // The unit keeps the year's last two digits.
    const QString annoPieno = anno >= 0 && anno < 100 ? QString::number(2000 + anno) : QString::number(anno);
    return testo.arg(QString::number(serie), QString::number(lotto), QString::number(settimana), annoPieno);
}

QByteArray IdentitaCentralina::RigheRecord() const {
    QByteArray testo;
    if (!firmware.empty())
        testo += ChiaveFirmware.toLatin1() + '=' + QByteArray::fromStdString(ModGlobFunct::ConvertiStringaInHex(firmware)) + "\r\n";
    if (produzione) {
        QList<QByteArray> parti;
        for (int32_t v : *produzione) parti << QByteArray::number(v);
        testo += ChiaveProduzione.toLatin1() + '=' + parti.join(':') + "\r\n";
    }
    return testo;
}

IdentitaCentralina IdentitaCentralina::DaRecord(const QMap<QString, QString>& chiavi) {
    IdentitaCentralina i;
    const std::string hex = chiavi.value(ChiaveFirmware).trimmed().toStdString();
    // Checked before converting, so a damaged value leaves the firmware empty instead of giving
    // wrong bytes.
    const bool esadecimale = hex.size() % 2 == 0 && hex.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
    if (esadecimale) i.firmware = ModGlobFunct::ConvertiHexInStringa(hex);
    const QStringList parti = chiavi.value(ChiaveProduzione).trimmed().split(QLatin1Char(':'));
    if (parti.size() == 4) {
        std::array<int32_t, 4> p{};
        bool tutte = true;
        // The loop stops at the first part that is not a number; going on would let a later good
        // part set `tutte` back to true.
        for (int k = 0; k < 4 && tutte; ++k) p[size_t(k)] = parti[k].toInt(&tutte);
        if (tutte) i.produzione = p;
    }
    return i;
}

IdentitaCentralina IdentitaDaRisposte(const ByteString& rispostaFirmware, const ByteString& rispostaProduzione) {
    return {DatiRisposta(rispostaFirmware), ProduzioneDa(rispostaProduzione)};
}

IdentitaCentralina IdentitaDaTabella() {
    IdentitaCentralina i;
    const auto& b = ModBlck::Blocchi;
    // Copied as it stands, whereas IdentitaDaRisposte first strips the header and checksum.
    if (b.size() > size_t(BloccoFirmware)) i.firmware = b[BloccoFirmware].Risposta;
    // Val alone does not show that block 5 was read, so an empty Risposta leaves the production
    // data unknown.
    if (b.size() > size_t(BloccoProduzione) && !b[BloccoProduzione].Risposta.empty() && b[BloccoProduzione].Val.size() >= 4)
        i.produzione = std::array<int32_t, 4>{b[BloccoProduzione].Val[0], b[BloccoProduzione].Val[1],
                                              b[BloccoProduzione].Val[2], b[BloccoProduzione].Val[3]};
    return i;
}

std::optional<IdentitaCentralina> ChiediIdentita() {
    const auto& b = ModBlck::Blocchi;
    if (b.size() <= size_t(BloccoProduzione)) return std::nullopt;
    // A communication program that died in the exchange lost the unit's answer, not the unit: within a long
    // operation the read goes again through the one started in its place, so that a unit that answers is
    // never taken for one that answers nothing (waiting in its loader).
    auto chiedi = [&b](int indice) -> std::optional<ByteString> {
        const ByteString richiesta = ModGlobFunct::ConvertiHexInStringa(b[indice].Richiesta);
        // These requests count as reads in readsOnly, so sendFrame does not consult the gate. The
        // gate's own check comes through here and would otherwise call itself.
        if (ModBlck::steps::againAfterRestart([&richiesta] { return ModBlck::steps::sendFrame(richiesta); }) != EsitoOk)
            return std::nullopt;
        // Copied out now, because the next exchange puts its own reply there.
        return ModPipe::RispostaDati;
    };
    // Both are asked whatever the first gives: either answer shows a running firmware.
    const std::optional<ByteString> firmware = chiedi(BloccoFirmware);
    const std::optional<ByteString> produzione = chiedi(BloccoProduzione);
    // With one answer missing, an empty frame stands in for it and only that part stays unknown.
    if (!firmware && !produzione) return std::nullopt;
    return IdentitaDaRisposte(firmware.value_or(ByteString()), produzione.value_or(ByteString()));
}

std::optional<IdentitaCentralina> LeggiIdentita() {
    std::optional<IdentitaCentralina> i = ChiediIdentita();
    // Blank production data pass: four zeros are known, though they name no unit.
    if (!i || i->firmware.empty() || !i->produzione) return std::nullopt;
    return i;
}

bool StessaCentralinaSullaPorta(const IdentitaCentralina& prima) {
    // Two exchanges on each call, which replace ModPipe::RispostaDati; a caller still needing the
    // earlier reply must copy it first.
    const std::optional<IdentitaCentralina> ora = ChiediIdentita();
    return ora && prima.StessaCentralina(*ora);
}

// The table is read here, not when the check runs, so call this before the write changes block 5.
// If the table holds no usable production data, the check refuses every unit.
std::function<bool()> ControlloStessaCentralina() { return ControlloStessaCentralina(IdentitaDaTabella()); }

std::function<bool()> ControlloStessaCentralina(const IdentitaCentralina& prima) {
    // `prima` is captured by value, since the check may run after the caller's object is gone.
    return [prima] { return StessaCentralinaSullaPorta(prima); };
}

SezioneLetta SezioneMessaggiIdentita() { return {Marcatore, static_cast<int>(std::size(TestiInglesi))}; }
