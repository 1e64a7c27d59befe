// Helpers of the firmware-update tests against the real communication process and a simulated unit:
// requests run through the main window, the unit given data of its own, and what the unit reports
// that an update must keep. Header-only: only those tests include it.
#pragma once
#include "comm/ConfigFile.h"
#include "pages/diagnostics/AboutLogic.h"
#include "support/LiveUnit.h"
#include <QByteArray>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace reflashtest {

// One request through the main window, run to its end.
inline void Richiedi(live::LiveUnit& unit, int32_t codice) {
    ModMain::RichiediComando(codice);
    ASSERT_TRUE(unit.waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 60));
}

// Everything the unit holds, saved by the program as a configuration file.
inline std::map<std::string, std::string> Configurazione(live::LiveUnit& unit, const char* nome) {
    ModMain::FileDaSalvare = unit.path(nome);
    Richiedi(unit, RicSalvaFile);
    ConfigFile::Contenuto c;
    QString problema;
    EXPECT_TRUE(ConfigFile::LeggiContenuto(unit.path(nome), c, problema)) << problema.toStdString();
    return c.righe;
}

// Gives the unit data of its own everywhere a configuration reaches (through a configuration file
// written to it) and serial number 4711 in its production block, so that a restore after the erase
// shows: both maps, the map parameters, the compensation tables, the changeover delays and the
// changeover temperature of block 3 (45 instead of the factory 30).
inline void DatiPropri(live::LiveUnit& unit) {
    auto righe = Configurazione(unit, "factory.var");
    auto cambia = [&](const std::string& sezione, const std::function<void(ByteString&, size_t)>& f) {
        ByteString frame = ModGlobFunct::ConvertiHexInStringa(righe[sezione]);
        for (size_t i = 5; i + 1 < frame.size(); ++i) f(frame, i);
        frame.back() = char(ModBlck::CalcolaChecksum(frame.substr(0, frame.size() - 1)));
        righe[sezione] = ModGlobFunct::ConvertiStringaInHex(frame);
    };
    for (int k = 0; k < 5; ++k) {
        cambia("[MAP_" + std::to_string(k) + "]", [k](ByteString& f, size_t i) { f[i] = char((i * 3 + k) & 0x7F); });
        cambia("[ADAT_" + std::to_string(k) + "]", [k](ByteString& f, size_t i) { f[i] = char((i * 5 + k) & 0x3F); });
    }
    cambia("[BLK_5]", [](ByteString& f, size_t i) { f[i] = char(0x10 + i); });
    for (const char* s : {"[RIT_COM]", "[COM_GAS]", "[COM_RID]", "[COM_PRESS]"})
        cambia(s, [](ByteString& f, size_t i) { f[i] = char(uint8_t(f[i]) ^ 0x03); });
    const size_t temperatura = size_t(ModBlck::Blocchi[BloccoConfigurazione].Posizioni[2] - 1);
    cambia("[BLK_3]", [temperatura](ByteString& f, size_t i) {
        if (i == temperatura) f[i] = 45;
    });
    QByteArray testo = "[INFO]\r\ntitle\r\n";
    for (const auto& [header, hex] : righe) testo += QByteArray::fromStdString(header + "\r\n" + hex + "\r\n");
    unit.write("own.var", testo);
    ModMain::FileDaCaricare = unit.path("own.var");
    Richiedi(unit, RicCaricaFile);
    // The unit read again after the file: a change waiting from before that reading is dropped by it.
    ASSERT_TRUE(unit.waitFor([] { return ModMain::FlagCollegamentoPerso == 0 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
    ModBlck::TramaBlocco5 = diagnostics::TramaScritturaBlocco5(ModBlck::Blocchi[BloccoProduzione], 0, 4711).value();
    Richiedi(unit, RicScriviBlocco5);
    ASSERT_EQ(ModBlck::Blocchi[BloccoProduzione].Val[0], 4711);
    ASSERT_TRUE(unit.prompts->shown.size() <= 2u);   // the save's and the load's own boxes
    unit.prompts->shown.clear();
}

// The unit's data an update must give back, as the unit reports them: the writable blocks, both maps
// and the map parameters.
inline std::map<QByteArray, QByteArray> DatiDaConservare(const std::map<QByteArray, QByteArray>& report) {
    std::map<QByteArray, QByteArray> d;
    for (const char* k : {"b2", "b3", "b5", "b6", "b7", "b8", "b9", "b11", "map", "obd", "params"}) d[k] = report.at(k);
    return d;
}

// FNV-1a of a flash image, as the simulated unit reports its own.
inline QByteArray HashFlash(const std::vector<uint8_t>& flash) {
    quint64 fnv = 1469598103934665603ull;
    for (uint8_t b : flash) fnv = (fnv ^ b) * 1099511628211ull;
    return QByteArray::number(fnv, 16).toUpper();
}

}  // namespace reflashtest
