// The simulated unit's protocol side: frame dispatch, block and map memory, store and power cycle,
// flash programming, the factory configuration and the control surface.
#include "sim/ControlUnit.h"
#include "sim/Elements.h"
#include "sim/FrameReader.h"
#include "link/ModBlck.h"
#include "startup/ModMain.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace sim {

namespace {

// Indexes into blocks_. The constructor gives blocks_ at least 12 entries, so these numbers stay
// valid even when the definitions list fewer blocks.
constexpr int kIndexFirmware = 0, kIndexLive = 1, kIndexStato = 2, kIndexConfig = 3, kIndexErrors = 4,
              kIndexProduction = 5, kIndexFreeze = 10;

// Write command -> block it writes.
const std::map<int, int> kWriteCommands = {
    {0x10, 2}, {0x11, 3}, {0x2C, 5}, {0x3D, 6}, {0x39, 7}, {0x3A, 8}, {0x3B, 9}, {0x42, 11},
};
// The blocks the unit keeps through a power cycle once told to store.
const int kKeptBlocks[] = {2, 3, 5, 6, 7, 8, 9, 11};

constexpr double kStoreUsec = 200000.0;   // the store takes a while: the program lengthens its wait
// Both times are only added to the delay of the answer that receive() returns. Nothing waits here,
// and the store or erase itself is done at once.
constexpr double kEraseUsec = 300000.0;

// Builds 42 01 LEN CMD 00 data XOR. LEN is the whole frame less two bytes, the same rule the
// requests follow. With no data, command 0x15 gives 42 01 04 15 00 52. LEN is one byte, so the
// data can be 251 bytes at most.
ByteString replyFrame(int command, const ByteString& data) {
    ByteString f;
    f.push_back(char(0x42));
    f.push_back(char(0x01));
    f.push_back(char(data.size() + 4));
    f.push_back(char(command));
    f.push_back('\0');
    f += data;
    // The checksum is worked out before it is appended, so it covers all the bytes ahead of it and
    // the XOR of the finished frame is 0.
    f.push_back(char(xorOf(f)));
    return f;
}

// Encodes values as a write payload: the variables' bytes in list order, value / factor, low byte first.
ByteString encodeWrite(const MessageLayout& layout, int block, const std::vector<int32_t>& values) {
    ByteString out;
    const auto& vars = layout.message(block).vars;
    for (size_t k = 0; k < vars.size(); ++k) {
        const int size = typeSize(vars[k].type);
        // A factor of 0 counts as 1, which keeps the division below defined.
        const int factor = vars[k].factor == 0 ? 1 : vars[k].factor;
        // Variables beyond the end of values are written as 0, so the payload keeps its full
        // length. Division rounds to the nearest step: 1010 with factor 50 becomes 20.
        const int64_t raw = std::llround(double(k < values.size() ? values[k] : 0) / factor);
        // Negative numbers go out in two's complement: -20 in two bytes is EC FF.
        for (int b = 0; b < size; ++b) out.push_back(char((raw >> (8 * b)) & 0xFF));
    }
    return out;
}

// Reads "all" or a request number: "3" gives {3, false} and "all" gives {0, true}. On a negative
// number or other text the rule is left as it was.
bool parseRule(const QString& value, FaultRule& rule) {
    if (value == QLatin1String("all")) {
        rule = FaultRule{0, true};
        return true;
    }
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < 0) return false;
    rule = FaultRule{n, false};
    return true;
}

}  // namespace

// What survives a power cycle: the blocks and maps as last stored, and the flash.
struct ControlUnit::Kept {
    // Keyed by block number. loadKept() accepts a block from the state file only if its key is
    // already here, so keep() has to run first.
    std::map<int, std::vector<int32_t>> blocks;
    std::array<uint8_t, MapBytes> map{}, mapObd{};
    std::array<uint8_t, MapParameterBytes> params{};
};

// The order of the steps matters: the definitions size the blocks, the scale file and the firmware
// image supply what factoryReset() and the state file need, and the options come last in three
// passes.
ControlUnit::ControlUnit(const Setup& setup, const QString& options)
    : setup_(setup), clock_(setup.clock ? setup.clock : &steady_), kept_(std::make_unique<Kept>()) {
    layout_.load(QDir(setup_.binDir).filePath(QStringLiteral("SetCom.ini")));
    // Every block holds at least the elements the unit itself works with, whatever the definitions
    // list; replies carry only the listed ones.
    static const size_t least[12] = {6, 50, 7, 48, 64, 8, 16, 32, 32, 32, 23, 71};
    // At least 12 blocks, so that the fixed block numbers can be used without the definitions
    // file. Code that encodes or decodes through layout_ must still check layout_.count().
    blocks_.resize(size_t(std::max(layout_.count(), 12)));
    for (int b = 0; b < int(blocks_.size()); ++b) {
        const size_t listed = b < layout_.count() ? layout_.message(b).vars.size() : 0;
        v(b).assign(std::max(listed, b < 12 ? least[b] : size_t(0)), 0);
    }
    // -1 marks an injector that is not in state 2; writeBlock() puts the simulated time here when
    // it enters that state.
    stateTwoSince_.fill(-1.0);
    // Must come before factoryReset(), which takes the map axes, the injector values and the level
    // sensor thresholds from it.
    readScaleFile();
    loadFirmwareImage();

    // Options that shape the unit's memory act first, then the kept data come back from the state
    // file, then the other options act on them.
    const QStringList items = options.split(QLatin1Char(','), Qt::SkipEmptyParts);
    auto keyOf = [](const QString& item) { return item.section(QLatin1Char('='), 0, 0).trimmed(); };
    auto shaping = [](const QString& key) {
        return key == QLatin1String("install") || key == QLatin1String("seed") || key == QLatin1String("production");
    };
    // Applies the items whose key is wanted, one at a time, so a bad item does not hold back the
    // others. Their messages are joined with "; " in optionErrors_.
    auto applyWhere = [&](const std::function<bool(const QString&)>& wanted) {
        for (const QString& item : items) {
            QString error;
            if (wanted(keyOf(item)) && !applyOptions(item, &error))
                optionErrors_ += (optionErrors_.isEmpty() ? QString() : QStringLiteral("; ")) + error;
        }
    };
    // The gas type and the production numbers are inputs of factoryReset(), so they have to be set
    // before it runs.
    applyWhere(shaping);
    factoryReset();
    // Fills kept_ with the factory values. Without this the state file's blocks would find no
    // matching key and be dropped, and values missing from the file would have no default.
    keep();
    applyWhere([](const QString& key) { return key == QLatin1String("state"); });
    // Options such as stamp or injstates come after the state file; otherwise the data loaded from
    // it could overwrite what they set.
    applyWhere([&](const QString& key) { return !shaping(key) && key != QLatin1String("state"); });
    lastClock_ = clock_->nowUsec();
}

ControlUnit::~ControlUnit() = default;

// ---------------------------------------------------------------------------------------------
// Installation data the unit shares with the program

void ControlUnit::readScaleFile() {
    const QString path = QDir(setup_.binDir).filePath(QStringLiteral("../lng/ConfigScale.ini"));
    // A missing file gives an empty list: the loop below does nothing, the axes get their defaults
    // and the other values stay as they were.
    const QStringList lines = QFileInfo::exists(path) ? ModBlck::LeggiFileQualsiasi(path) : QStringList();
    // Splits a line such as "1000|1500|2000|" into numbers and stops at the first item that is not
    // one, so a trailing separator does no harm.
    auto numbers = [](const QString& line) {
        std::vector<double> out;
        for (const QString& item : line.trimmed().split(QLatin1Char('|'))) {
            bool ok = false;
            const double d = item.trimmed().toDouble(&ok);
            if (!ok) break;
            out.push_back(d);
        }
        return out;
    };
    // Section titles are matched as whole lines, and the values are found by their distance from
    // the title. Each branch that reads further than the next line checks first that the list is
    // long enough.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == QLatin1String("[Scala Tinj map us]")) timeAxisUs_ = numbers(lines[i + 1]);
        else if (lines[i] == QLatin1String("[Scala Rpm map]")) rpmAxis_ = numbers(lines[i + 1]);
        else if (lines[i] == QLatin1String("[InjType_01]") && i + 6 < lines.size()) {
            // The injector type the installation is fitted with: its driving values and minimum time.
            injectorType_ = {lines[i + 2].trimmed().toInt(), lines[i + 4].trimmed().toInt(),
                             lines[i + 3].trimmed().toInt(), lines[i + 6].trimmed().toInt()};
        } else if (lines[i].startsWith(QLatin1String("[GasLevel_")) && i + 10 < lines.size() &&
                   lines[i + 2].trimmed().toInt() == 20) {
            // The gas-level sensor with code 20, the one fitted: its default thresholds and direction.
            for (int k = 0; k < 6; ++k) levelSensor_[size_t(k)] = lines[i + 3 + k].trimmed().toInt();
            // Elements 0 to 5 are the thresholds and element 6 the direction; factoryReset()
            // relies on these positions.
            levelSensor_[6] = lines[i + 9].trimmed().toInt();
        } else if (lines[i] == QLatin1String("[SommaTempoInj_usec]")) {
            bool ok = false;
            const double d = QString(lines[i + 1]).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
            if (ok) petrolOffsetUs_ = d;
        }
    }
    // The map has 23 time rows, and factoryReset() indexes this axis by row without a check. An
    // axis of another length is replaced by 1000 to 12000 us in steps of 500.
    if (timeAxisUs_.size() != 23) {
        timeAxisUs_.clear();
        for (int r = 0; r < 23; ++r) timeAxisUs_.push_back(1000.0 + 500.0 * r);
    }
    // Likewise for the 24 speed columns: the default runs from 50 to 625 tens of rpm, that is 500
    // to 6250 rpm.
    if (rpmAxis_.size() != 24) {
        rpmAxis_.clear();
        for (int c = 0; c < 24; ++c) rpmAxis_.push_back(50.0 + 25.0 * c);   // tens of rpm
    }
}

// Runs the program's own loader on the installed files, copies the result into the unit, and falls
// back to a small made-up flash when there is none.
void ControlUnit::loadFirmwareImage() {
    // The loader fills the program's image globals; keep them as they were.
    const QString savedPath = ModMain::PathFlash;
    const QString savedAddress = ModMain::IndirizzoIdFirmware;
    const auto savedSectors = ModMain::SettoriFlash;
    const int32_t savedSize = ModMain::DimensioneImmagine;
    std::vector<uint8_t> savedImage = std::move(ModMain::ImmagineFlash);
    const bool savedValid = ModMain::ImmagineFirmwareValida;
    const ModMain::ProblemaFile savedProblem = ModMain::ProblemaImmagine;

    ModMain::PathFlash = QDir(setup_.binDir).filePath(QStringLiteral("Flash.ini"));
    ModMain::IndirizzoIdFirmware = QStringLiteral("00FFC000");
    ModMain::SettoriFlash = {};
    ModMain::DimensioneImmagine = 0;
    // The vector was moved from above, which leaves its contents unspecified, so it is cleared
    // before the loader runs.
    ModMain::ImmagineFlash.clear();
    const ByteString id = ModMain::CaricaImmagineFirmware(QDir(setup_.binDir).filePath(QStringLiteral("Tessil560.frh")));
    // The image counts only if the loader returned a full identification and the first sector has
    // an end address.
    if (int(id.size()) == IdentificationBytes && ModMain::SettoriFlash[0].Fine > 0) {
        // The first sector's start becomes address zero of flash_: all later accesses use address
        // - flashBase_ as the index.
        flashBase_ = uint32_t(ModMain::SettoriFlash[0].Inizio);
        // Entries whose end is not above their start are unused places in the table and are
        // skipped. Ends are inclusive.
        for (const auto& s : ModMain::SettoriFlash) {
            if (s.Fine > s.Inizio) sectors_.emplace_back(uint32_t(s.Inizio), uint32_t(s.Fine));
        }
        flash_ = ModMain::ImmagineFlash;
        idAddress_ = ModMain::IndirizzoIdFirmware.toUInt(nullptr, 16);
    }

    // Everything saved above goes back whether or not the load succeeded, so the program finds its
    // own image unchanged. An early return before this point would leave the globals overwritten.
    ModMain::PathFlash = savedPath;
    ModMain::IndirizzoIdFirmware = savedAddress;
    ModMain::SettoriFlash = savedSectors;
    ModMain::DimensioneImmagine = savedSize;
    ModMain::ImmagineFlash = std::move(savedImage);
    ModMain::ImmagineFirmwareValida = savedValid;
    ModMain::ProblemaImmagine = savedProblem;

    if (flash_.empty()) {
        // No image installed: a unit with a flash of its own that holds only its identification.
        sectors_ = {{0x00FF0000u, 0x00FFFFFFu}};
        // The single sector 00FF0000 to 00FFFFFF is exactly 0x10000 bytes, so the buffer and the
        // sector table agree. The identification then starts at index 0xC000.
        flashBase_ = 0x00FF0000u;
        idAddress_ = 0x00FFC000u;
        flash_.assign(0x10000, 0xFF);
        const ByteString stamp("\x01\x03\x12\x01\x20\x09", 6);
        // The identification is the six stamp bytes followed by the name, padded with spaces to
        // its full length by the loop below.
        const ByteString name = stamp + "SIMULATED GAS INJECTION UNIT";
        for (size_t i = 0; i < size_t(IdentificationBytes); ++i)
            flash_[idAddress_ - flashBase_ + i] = i < name.size() ? uint8_t(name[i]) : 0x20;
    }
}

// Read from flash_ at each call, so a changed stamp, an erase or a reflash shows at once: right
// after an erase the erased area reads as 0xFF.
ByteString ControlUnit::identification() const {
    ByteString id;
    // Signed arithmetic, so an identification address below the flash base gives a negative index,
    // which the loop turns into 0xFF bytes. The result has the same length in all cases.
    const int64_t at = int64_t(idAddress_) - int64_t(flashBase_);
    for (int i = 0; i < IdentificationBytes; ++i) {
        const int64_t k = at + i;
        id.push_back(char(k >= 0 && k < int64_t(flash_.size()) ? flash_[size_t(k)] : 0xFF));
    }
    return id;
}

void ControlUnit::applyStamp(const QString& how) {
    const size_t at = idAddress_ - flashBase_;
    // The six stamp bytes must lie inside the flash. An address below the base wraps to a huge
    // offset and is caught here too.
    if (at + 6 > flash_.size()) return;
    // 01 03 becomes 01 02, and 01 00 becomes 00 00; a stamp already at 00 00 stays.
    // flashRewritten_ is not set by this method, so a changed stamp alone does not put the flash
    // in the state file.
    if (how == QLatin1String("older")) {
        // One minor version below the image: the program must offer the update.
        if (flash_[at + 1] > 0) --flash_[at + 1];
        else if (flash_[at] > 0) --flash_[at];
    } else if (how == QLatin1String("newer")) {
        // Raises the first byte and leaves the second: 01 03 becomes 02 03, which ranks above the
        // installed image.
        ++flash_[at];
    } else if (const ByteString bytes = ModGlobFunct::ConvertiHexInStringa(how.toStdString()); bytes.size() == 6) {
        // A stamp given in hex must be exactly six bytes; text of another length changes nothing.
        for (size_t i = 0; i < 6; ++i) flash_[at + i] = uint8_t(bytes[i]);
    }
}

// ---------------------------------------------------------------------------------------------
// Factory configuration: an LPG (or CNG) four-cylinder installation with sensible values.

void ControlUnit::factoryReset() {
    // Clears the whole block before setting the listed elements, so whatever is not listed ends up
    // 0. Blocks or elements that do not exist are skipped.
    auto fill = [this](int block, std::initializer_list<std::pair<int, int32_t>> items) {
        if (block >= int(blocks_.size())) return;
        auto& b = v(block);
        std::fill(b.begin(), b.end(), 0);
        for (auto [k, value] : items) {
            if (k < int(b.size())) b[size_t(k)] = value;
        }
    };

    // Petrol is both the selected and the active fuel, so no changeover is pending after a reset.
    fill(kIndexStato, {{b2::SelezioneCarburante, b2::Benzina},
                       {b2::CarburanteAttivo, b2::Benzina},
                       {b2::OpzioniFunzionamento, b2::BitAbilDiagnosi | b2::BitAbilAdattivita}});

    // The driving values and thresholds are the ones readScaleFile() found. The gas type changes
    // two entries: the fuel type bit, and the end-of-gas pressure, 1200 for CNG and 600 for LPG.
    fill(kIndexConfig, {{b3::NumBobine, 4}, {b3::NumCilindri, 4}, {b3::TemperaturaCommutazione, 30},
                        {b3::SogliaGiriCommutazione, b3::NessunaSoglia}, {b3::TipoIniettori, 1},
                        {b3::TempoSovrapposizione, 50}, {b3::MinTimePPG, injectorType_[0]},
                        {b3::PwmOff, injectorType_[1]}, {b3::PwmOn, injectorType_[2]},
                        {b3::CodiceSensoreLivello, 20}, {b3::DirezioneSensoreLivello, levelSensor_[6]},
                        {b3::SogliaLivello1 + 0, levelSensor_[0]}, {b3::SogliaLivello1 + 1, levelSensor_[1]},
                        {b3::SogliaLivello1 + 2, levelSensor_[2]}, {b3::SogliaLivello1 + 3, levelSensor_[3]},
                        {b3::SogliaLivello1 + 4, levelSensor_[4]}, {b3::SogliaLivello1 + 5, levelSensor_[5]},
                        {b3::OpzioniConfigurazione, b3::BitAbilTemperatura | b3::BitSafetyCar | b3::BitAbilFineGas |
                                                        (cng_ ? b3::BitTipoCarburante : 0)},
                        {b3::IsteresiGiriDecelerazione, 200}, {b3::SogliaGiriCommutazioneInj, b3::NessunaSoglia},
                        {b3::TempoInjMinimo, injectorType_[3]}, {b3::TempoForzaCommutazione, 30000}, {b3::TipoSonda, 1},
                        {b3::PressioneFineGas, cng_ ? 1200 : 600}, {b3::TempoFineGas, 3000},
                        {b3::RitardoCommutazioneIniettori, 100}, {b3::FattoreGiri, 1},
                        {b3::AbilSogliaMaxPotenza, 0}, {b3::GiriMaxPotenza, 5000},
                        {b3::TipoSensoreTemperatura, 0}, {b3::TipoSensorePressione, 0}, {b3::FiltroSensori, 10}});
    // Every cylinder runs on gas whenever the unit does (mode 4).
    for (int i = 0; i < 4; ++i) v(kIndexConfig)[size_t(b3::StatoIniettore(i))] = 4;

    // The production data are the unit's own: a new firmware's factory configuration keeps them.
    fill(kIndexProduction, {{0, production_[0]}, {1, production_[1]}, {2, production_[2]}, {3, production_[3]},
                            {4, 17}, {5, 0}, {b5::NumMaxCilindri, 8}, {7, 0x25}});

    // Changeover delay after the engine starts, by reducer temperature (ms).
    fill(6, {{0, -20}, {1, 120000}, {2, 0}, {3, 90000}, {4, 10}, {5, 60000}, {6, 20}, {7, 45000},
             {8, 30}, {9, 30000}, {10, 40}, {11, 15000}, {12, 50}, {13, 5000}, {14, 60}, {15, 0}});
    // Compensation tables: axes filled, corrections zero, disabled.
    for (int block : {7, 8}) {
        if (block >= int(blocks_.size()) || v(block).size() < 32) continue;
        fill(block, {});
        // The table is pairs of axis value and correction. The even elements get -20, -10 up to
        // 120, and the odd ones stay 0 from the fill.
        for (int c = 0; c < 15; ++c) v(block)[size_t(2 * c)] = -20 + 10 * c;
    }
    if (blocks_.size() > 9 && v(9).size() >= 32) {
        fill(9, {});
        // The same pairs over a pressure axis: 600 to 3400 for LPG, 1000 to 3800 for CNG.
        for (int c = 0; c < 15; ++c) v(9)[size_t(2 * c)] = (cng_ ? 1000 : 600) + 200 * c;
    }
    // Lambda emulation: axes, a flat 0.45 V map, levels 0.8 / 0.2 V, probe 1 fitted.
    if (blocks_.size() > 11 && v(11).size() >= 71) {
        auto& e = v(11);
        std::fill(e.begin(), e.end(), 0);
        for (int c = 0; c < 12; ++c) e[size_t(b11::AsseGiri + c)] = 500 * c;
        const int pressures[4] = {250, 450, 700, 1000};
        for (int r = 0; r < 4; ++r) e[size_t(b11::AssePressione + r)] = pressures[r];
        // One volt is about 51 counts here: 0.45 V gives 23, and the levels below, 0.8 V and 0.2
        // V, give 41 and 10.
        for (int k = 0; k < 48; ++k) e[size_t(b11::Mappa + k)] = 23;
        e[b11::Ritardo] = 3000;
        e[b11::LivelloAltoAnte] = 41;
        e[b11::LivelloBassoAnte] = 10;
        e[b11::LivelloAltoPost] = 41;
        e[b11::LivelloBassoPost] = 10;
        e[b11::ConfigSonda1] = 1;
        e[b11::ConfigSonda2] = 0;
    }

    // The correction map: the gas time that matches petrol is a little longer than the petrol time,
    // more so at long times (the gas injectors' flow); the map holds that difference / 128 us.
    for (int c = 0; c < 24; ++c) {
        // The axis is in tens of rpm, so an entry of 50 means 500 rpm.
        const double rpm = rpmAxis_[size_t(c)] * 10.0;
        for (int r = 0; r < 23; ++r) {
            const double tb = timeAxisUs_[size_t(r)];
            const double needed = Engine::matchingGasUs(tb, rpm) - tb;
            // A difference of 1000 us is 7.8 steps and is stored as 8. The clamp keeps the cell
            // within a signed byte, so the largest correction is 127 * 128 = 16256 us either way.
            const long cell = std::clamp<long>(std::lround(needed / 128.0), -127, 127);
            // Cells run down the 23 times of one speed before the next speed starts: time row 2 of
            // speed column 1 is byte 25. Negative cells are stored in two's complement, -3 as
            // 0xFD.
            map_[size_t(r + 23 * c)] = uint8_t(int8_t(cell));
        }
    }
    mapObd_.fill(0);
    // Larger values are held in coarser steps to fit one byte each: 3000 / 100 is 30. The reset
    // changes the working memory only; callers follow it with keep() when it must survive a
    // restart.
    params_ = {8, 21, 10, 15, 20, 0, 0, 0, 0, 0, 0x00, 800 / 50, 3000 / 100, 5000 / 100, 8, 4};
}

// ---------------------------------------------------------------------------------------------
// Store and power cycle

void ControlUnit::keep() {
    // Copies the working memory into kept_, in memory only; saveKept() is the step that writes the
    // file. The live data, the error memory and the freeze frame are not among the copied blocks.
    kept_->blocks.clear();
    for (int b : kKeptBlocks) {
        if (b < int(blocks_.size())) kept_->blocks[b] = v(b);
    }
    kept_->map = map_;
    kept_->mapObd = mapObd_;
    kept_->params = params_;
}

// Writes kept_, not the working blocks, so keep() must run first if recent writes are to be
// included. The flash is the exception and is taken from flash_ directly.
void ControlUnit::saveKept() const {
    if (statePath_.isEmpty()) return;
    // QSaveFile writes to a temporary file and replaces the old one at commit(), so an interrupted
    // save leaves the previous state file whole.
    QSaveFile f(statePath_);
    if (!f.open(QIODevice::WriteOnly)) return;
    // Each entry is a line KEY=hex, with B and the block number as the key for blocks. This first
    // line has no "=" and is skipped when the file is read back.
    ByteString text = "; what the simulated unit keeps through a power cycle\r\n";
    for (const auto& [b, values] : kept_->blocks)
        text += "B" + std::to_string(b) + "=" + ModGlobFunct::ConvertiStringaInHex(encodeWrite(layout_, b, values)) + "\r\n";
    text += "MAP=" + ModGlobFunct::ConvertiStringaInHex(ByteString(kept_->map.begin(), kept_->map.end())) + "\r\n";
    text += "OBD=" + ModGlobFunct::ConvertiStringaInHex(ByteString(kept_->mapObd.begin(), kept_->mapObd.end())) + "\r\n";
    text += "PAR=" + ModGlobFunct::ConvertiStringaInHex(ByteString(kept_->params.begin(), kept_->params.end())) + "\r\n";
    // The flash goes in only once it differs from the installed image (after a reflash).
    if (flashRewritten_) text += "FLASH=" + ModGlobFunct::ConvertiStringaInHex(ByteString(flash_.begin(), flash_.end())) + "\r\n";
    f.write(text.data(), qint64(text.size()));
    f.commit();
}

// Reads the state file into kept_ and, for the flash, straight into flash_. The caller must then
// call restart() to bring kept_ into the working memory.
bool ControlUnit::loadKept() {
    QFile f(statePath_);
    // On a first run there is no file yet: the factory values stay, and statePath_ remains set so
    // that the next store creates it.
    if (statePath_.isEmpty() || !f.open(QIODevice::ReadOnly)) return false;
    const QStringList lines = QString::fromLatin1(f.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")));
    for (const QString& line : lines) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const ByteString bytes =
            ModGlobFunct::ConvertiHexInStringa(line.section(QLatin1Char('='), 1).trimmed().toStdString());
        // Passes over comments, blank lines and entries without a value.
        if (bytes.empty()) continue;
        // The length must match exactly, otherwise the present contents stay. A flash saved from
        // an image of another size is therefore ignored.
        auto copyTo = [&](auto& array) {
            if (bytes.size() != array.size()) return false;
            std::copy(bytes.begin(), bytes.end(), array.begin());
            return true;
        };
        if (key == QLatin1String("MAP")) copyTo(kept_->map);
        else if (key == QLatin1String("OBD")) copyTo(kept_->mapObd);
        else if (key == QLatin1String("PAR")) copyTo(kept_->params);
        else if (key == QLatin1String("FLASH")) flashRewritten_ = copyTo(flash_) || flashRewritten_;
        else if (key.startsWith(QLatin1Char('B'))) {
            // "B5" gives 5. Text that is no number gives 0, which is not a kept block, so the line
            // is dropped by the check below.
            const int b = key.mid(1).toInt();
            std::vector<int32_t> values;
            if (kept_->blocks.count(b) && layout_.decodeWritePayload(b, bytes, values)) kept_->blocks[b] = values;
        }
    }
    return true;
}

namespace {
// Copies values over the front of a block, keeping its size.
void overwrite(std::vector<int32_t>& block, const std::vector<int32_t>& values) {
    // Copies only as many values as both sides have: a short list leaves the tail of the block
    // alone, and surplus values are ignored. The size must not change because other code uses
    // fixed element numbers.
    std::copy_n(values.begin(), std::min(values.size(), block.size()), block.begin());
}
}  // namespace

// Acts as a power cycle: block, map and parameter writes that were not followed by a store command
// are undone here.
void ControlUnit::restart() {
    for (const auto& [b, values] : kept_->blocks) overwrite(v(b), values);
    map_ = kept_->map;
    mapObd_ = kept_->mapObd;
    params_ = kept_->params;
    // A flash erased and not finished holds no firmware to start: the unit stays in its loader.
    programming_ = firmwareIncomplete_;
    // The unit starts on petrol; errors present come back by themselves, the stored ones were not kept.
    if (kIndexStato < int(blocks_.size()) && v(kIndexStato).size() > 1) v(kIndexStato)[b2::CarburanteAttivo] = b2::Benzina;
    phaseTime_ = 0.0;
    // The times at which injectors entered state 2 belong to the run before the restart, so they
    // are dropped.
    stateTwoSince_.fill(-1.0);
}

// ---------------------------------------------------------------------------------------------
// The line side

Answer ControlUnit::receive(const ByteString& frame) {
    // Counts each frame that arrives, even a malformed or unanswered one. The rules for late,
    // split, garbled and badly summed answers use this number.
    ++requests_;
    // The frame is logged before any fault rule or check, so refused and broken requests show up
    // too. A store request appears as "41 02 03 15 55".
    if (!tracePath_.isEmpty()) {
        QFile trace(tracePath_);
        if (trace.open(QIODevice::Append)) trace.write(QByteArray::fromStdString(frame).toHex(' ').toUpper() + '\n');
    }
    const int n = requests_;
    // -1 stands for a frame too short to hold a command byte; such a frame skips the per-command
    // counters and rules.
    const int command = frame.size() > 3 ? uint8_t(frame[3]) : -1;
    if (command >= 0) {
        const int seen = ++commandsReceived_[size_t(command)];
        // Which occurrence of its command this frame is for a rule; 0 when the rule is about another one.
        auto occurrence = [&](const CommandRule& r) { return r.command == command ? seen - r.seenBefore : 0; };
        // From the given occurrence on, the flag stays set and the unit ignores all commands, not
        // just this one. Only "silent=off" clears it here in the options.
        if (faults_.silence.at > 0 && occurrence(faults_.silence) >= faults_.silence.at) faults_.silent = true;
        // Refuses that one occurrence. It returns before reply(), so the command also has no
        // effect on the unit.
        if (faults_.refuse.at > 0 && occurrence(faults_.refuse) == faults_.refuse.at) return {};
        // The restart comes before the frame is handled, so the command meets the restored memory.
        // With reset=15:1, a write not yet stored is already lost when the store runs.
        if (faults_.reset.at > 0 && occurrence(faults_.reset) == faults_.reset.at) restart();
    }
    if (faults_.silent) return {};
    // A muted request is not carried out either, since reply() has not been called yet.
    if ((faults_.muteFrom > 0 && n >= faults_.muteFrom) || command == faults_.muteCommand) return {};
    double delay = delayMs_ * 1000.0;
    if (command == 0x15) delay += kStoreUsec;
    // The mode is tested before reply() runs, because an erase is carried out only when the unit
    // is already in programming mode.
    if (command == 0x07 && programming_) delay += kEraseUsec;
    // The command takes effect now. The delays only set when the pieces of the answer are due, in
    // microseconds.
    std::optional<ByteString> r = reply(frame);
    if (!r) return {};
    ByteString bytes = *r;
    // An answer without data is 6 bytes, so only longer ones can be shortened.
    if (command == faults_.shortCommand && bytes.size() > 6) {
        const size_t data = bytes.size() - 6;
        // With 10 data bytes, a count of 3 keeps 7, and -1, meaning no count, keeps 5. The inner
        // minimum stops a count larger than the data from wrapping below zero.
        const size_t kept = faults_.shortBy >= 0 ? data - std::min(data, size_t(faults_.shortBy)) : data / 2;
        // The frame is built again, so its length byte and checksum match the shortened data: the
        // program gets a valid frame with too little in it.
        bytes = replyFrame(command, bytes.substr(5, kept));
    }
    // XOR with a value other than 0 is sure to change the checksum byte.
    if (faults_.badChecksum.hits(n)) bytes.back() = char(uint8_t(bytes.back()) ^ 0x5A);
    // The noise contains 0x42, the first byte of a real answer, so a reader cannot simply start at
    // the first one it meets. It comes after the checksum fault, which needs the real frame's last
    // byte.
    if (faults_.garbage.hits(n)) bytes = ByteString("\x13\x42\x7F\x00\xFF\x42", 6) + bytes;
    if (faults_.late.hits(n)) delay += faults_.lateMs * 1000.0;
    // Both halves carry any extra delay already added; the second follows the first by splitMs.
    if (faults_.split.hits(n)) {
        const size_t half = bytes.size() / 2;
        return {Piece{delay, bytes.substr(0, half)}, Piece{delay + faults_.splitMs * 1000.0, bytes.substr(half)}};
    }
    return {Piece{delay, bytes}};
}

// Carries out one request. An empty result means silence, which is how the unit treats bad frames,
// unknown commands and wrong payload lengths alike.
std::optional<ByteString> ControlUnit::reply(const ByteString& frame) {
    // A request is 41 02 LEN CMD payload XOR, LEN + 2 bytes, XOR of all bytes 0.
    if (frame.size() < 5 || uint8_t(frame[0]) != 0x41 || uint8_t(frame[1]) != 0x02 ||
        size_t(uint8_t(frame[2])) + 2 != frame.size() || xorOf(frame) != 0)
        return std::nullopt;
    update();
    const int command = uint8_t(frame[3]);
    // Drops the four header bytes and the checksum; a five-byte request has an empty payload.
    const ByteString payload = frame.substr(4, frame.size() - 5);

    // While programming only the programming commands get an answer.
    if (programming_ || command == 0x06 || command == 0x07 || command == 0x08 || command == 0x0A)
        return programmingReply(command, payload);

    // Read requests carry no payload. One that does falls through to the cases below.
    if (const int block = layout_.blockForReadCommand(command); block >= 0 && payload.empty())
        return blockReply(block, command);
    // These two commands read blocks 2 and 3 whatever read commands the definitions give them.
    if (command == 0x0D && payload.empty()) return blockReply(kIndexStato, command);
    if (command == 0x0E && payload.empty()) return blockReply(kIndexConfig, command);
    if (command == 0x21 && payload.empty()) return replyFrame(command, identification());

    if (auto w = kWriteCommands.find(command); w != kWriteCommands.end()) {
        std::vector<int32_t> incoming;
        // blocks_ may be longer than the definitions, so the block number is checked before
        // decoding. If decoding fails, the block keeps its values and no answer is sent.
        if (w->second >= layout_.count() || !layout_.decodeWritePayload(w->second, payload, incoming)) return std::nullopt;
        writeBlock(w->second, incoming);
        return replyFrame(command, {});
    }

    switch (command) {
    case 0x12:
    case 0x16:
    case 0x13:
    case 0x17: {
        // Payload: offset low byte, offset high byte, length, then the data for a write. 17 00 17
        // addresses 23 bytes from offset 23, the second speed column of the map.
        if (payload.size() < 3) return std::nullopt;
        const int offset = uint8_t(payload[0]) | (uint8_t(payload[1]) << 8);
        const int length = uint8_t(payload[2]);
        // The limit of 251 comes from the answer's length byte, which holds the data size plus 4
        // and cannot exceed 255.
        if (length == 0 || offset + length > MapBytes || length > 251) return std::nullopt;
        auto& m = (command == 0x12 || command == 0x13) ? map_ : mapObd_;
        if (command == 0x12 || command == 0x16) {
            if (payload.size() != 3) return std::nullopt;
            return replyFrame(command, ByteString(m.begin() + offset, m.begin() + offset + length));
        }
        // A write must bring exactly the announced number of bytes, otherwise nothing is copied.
        // The change is in working memory until the store command.
        if (int(payload.size()) != 3 + length) return std::nullopt;
        std::copy(payload.begin() + 3, payload.end(), m.begin() + offset);
        return replyFrame(command, {});
    }
    case 0x31:
        if (!payload.empty()) return std::nullopt;
        return replyFrame(command, ByteString(params_.begin(), params_.end()));
    case 0x32:
        // The parameters are replaced as a whole; there is no partial write as there is for the
        // maps.
        if (payload.size() != MapParameterBytes) return std::nullopt;
        std::copy(payload.begin(), payload.end(), params_.begin());
        return replyFrame(command, {});
    case 0x14: {   // clear the error memory and the freeze frame
        // Clears from b4::Memoria on. The entries before it and the injected faults in
        // faultsPresent_ are left as they are.
        auto& e = v(kIndexErrors);
        for (size_t k = b4::Memoria; k < e.size(); ++k) e[k] = 0;
        if (kIndexFreeze < int(blocks_.size())) std::fill(v(kIndexFreeze).begin(), v(kIndexFreeze).end(), 0);
        freezeCaptured_ = false;
        return replyFrame(command, {});
    }
    case 0x15:
        // keep() has to come first, because saveKept() writes what kept_ holds.
        keep();
        saveKept();
        return replyFrame(command, {});
    // Both commands are acknowledged and change nothing in the unit.
    case 0x1D:
    case 0x1E:
        return replyFrame(command, {});
    default:
        return std::nullopt;   // not a command of this unit: it stays silent
    }
}

ByteString ControlUnit::blockReply(int block, int command) {
    // Block 0 is answered from the flash, not from blocks_, and is padded with zeros or cut to the
    // length the definitions ask for.
    if (block == kIndexFirmware) {
        ByteString data = identification();
        data.resize(size_t(layout_.replyDataLength(block, IdentificationBytes)), '\0');
        return replyFrame(command, data);
    }
    // The live block is put together for each request; what is stored in it between requests may
    // be out of date.
    if (block == kIndexLive) composeLive();
    const int minimum = block == kIndexLive ? LiveDataBytes : 0;
    const int length = layout_.replyDataLength(block, minimum);
    return replyFrame(command, layout_.encodeReplyData(block, v(block), length));
}

// Stores a decoded write and then applies what follows from it, which depends on the change from
// old to new. Code that changes a block directly bypasses these effects.
void ControlUnit::writeBlock(int block, const std::vector<int32_t>& incoming) {
    auto& b = v(block);
    // A full copy, because overwrite() works in place and the checks below compare against the
    // values before the write.
    const std::vector<int32_t> old = b;
    overwrite(b, incoming);
    if (block == kIndexStato) {
        // The fuel in use is the unit's to report, whatever the program sends back.
        b[b2::CarburanteAttivo] = old[b2::CarburanteAttivo];
        // Leaving calibration mode: the injectors the calibration had put on gas (states 1 and 2)
        // stay on gas (mode 4).
        if ((old[b2::OpzioniFunzionamento] & b2::BitTaratura) && !(b[b2::OpzioniFunzionamento] & b2::BitTaratura)) {
            auto& c = v(kIndexConfig);
            // The cylinder count can come from the program, so it is held to the 8 injector states
            // the unit handles.
            const int cylinders = std::clamp(c[b3::NumCilindri], 0, 8);
            for (int i = 0; i < cylinders; ++i) {
                int& state = c[size_t(b3::StatoIniettore(i))];
                if (state == 1 || state == 2) state = 4;
            }
        }
    }
    if (block == kIndexProduction) {
        // The production data live apart from the firmware's data: a new firmware finds them as written.
        for (size_t i = 0; i < production_.size() && i < b.size(); ++i) production_[i] = b[i];
    }
    // Records when each injector entered state 2. Writing 2 again keeps the first time, so
    // repeated writes of the block do not start the count over; any other state clears it.
    if (block == kIndexConfig) {
        const double now = simTime_;
        for (int i = 0; i < 8; ++i) {
            const size_t k = size_t(b3::StatoIniettore(i));
            if (b[k] == 2 && old[k] != 2) stateTwoSince_[size_t(i)] = now;
            if (b[k] != 2) stateTwoSince_[size_t(i)] = -1.0;
        }
    }
}

void ControlUnit::eraseFlash() {
    for (const auto& [start, end] : sectors_) {
        // The end address is included. The unsigned difference also stops the loop for an address
        // below the flash base, since it wraps to a value beyond the size.
        for (uint32_t a = start; a <= end && a - flashBase_ < flash_.size(); ++a) flash_[a - flashBase_] = 0xFF;
    }
    // From now on saveKept() includes the flash. The second flag makes a restart stay in the
    // loader until command 0x0A ends the programming.
    flashRewritten_ = true;
    firmwareIncomplete_ = true;
    // The new firmware starts from its factory configuration.
    factoryReset();
    // Old settings must not come back at the next restart, so the factory values replace them in
    // kept_. The file is not touched until 0x0A, as the store command gets no answer while
    // programming.
    keep();
}

// The expected order is 0x06 to enter, 0x07 to erase, 0x08 for each 128 bytes and 0x0A to finish.
// The last three get no answer outside programming mode.
std::optional<ByteString> ControlUnit::programmingReply(int command, const ByteString& payload) {
    switch (command) {
    case 0x06:
        if (!payload.empty()) return std::nullopt;
        programming_ = true;
        return replyFrame(command, {});
    case 0x07:
        if (!programming_ || !payload.empty()) return std::nullopt;
        eraseFlash();
        return replyFrame(command, {});
    case 0x08: {
        // Payload: a zero byte, the address in three bytes with the high one first, then 128 data
        // bytes. 00 FF C0 00 means address 00FFC000.
        if (!programming_ || payload.size() != 4 + 128 || payload[0] != '\0') return std::nullopt;
        const uint32_t address = (uint32_t(uint8_t(payload[1])) << 16) | (uint32_t(uint8_t(payload[2])) << 8) |
                                 uint32_t(uint8_t(payload[3]));
        // The address must be in the buffer and in a sector, as there can be gaps between sectors.
        auto inSector = [this](uint32_t a) {
            return a - flashBase_ < flash_.size() &&
                   std::any_of(sectors_.begin(), sectors_.end(), [a](const auto& s) { return a >= s.first && a <= s.second; });
        };
        // Every byte lands in a sector, except erased-state padding (0xFF) beyond the flash, which
        // programs nothing; and programming only clears bits, so data over bytes that were not erased
        // is refused.
        for (uint32_t i = 0; i < 128; ++i) {
            const uint8_t d = uint8_t(payload[size_t(4 + i)]);
            if (!inSector(address + i)) {
                if (d != 0xFF) return std::nullopt;
                continue;
            }
            // Data may not ask for a 1 where the flash holds a 0: over F0, 30 is accepted and 0F
            // refused. An erased byte, FF, accepts any value.
            if ((flash_[address + i - flashBase_] & d) != d) return std::nullopt;
        }
        // Writes in a second pass, after all 128 bytes were checked, so a refused frame leaves the
        // flash unchanged.
        for (uint32_t i = 0; i < 128; ++i)
            if (inSector(address + i)) flash_[address + i - flashBase_] = uint8_t(payload[size_t(4 + i)]);
        return replyFrame(command, {});
    }
    case 0x0A:
        if (!programming_ || !payload.empty()) return std::nullopt;
        programming_ = false;   // the unit restarts on its new firmware
        firmwareIncomplete_ = false;
        // Saves the new flash together with the factory settings that eraseFlash() kept. No
        // restart() is needed, as the working memory already holds those settings.
        saveKept();
        return replyFrame(command, {});
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------
// Control surface

bool ControlUnit::applyOptions(const QString& options, QString* error) {
    // Goes through all items even after a failure, so the valid ones still take effect and the
    // caller gets the messages of all the bad ones.
    bool ok = true;
    for (const QString& item : options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
        // Takes everything after the first "=", so a value may contain that sign itself. It cannot
        // contain a comma, which separates the items.
        const QString value = item.section(QLatin1Char('='), 1).trimmed();
        QString e;
        if (!applyOption(key, value, &e)) {
            ok = false;
            if (error) *error += (error->isEmpty() ? QString() : QStringLiteral("; ")) + e;
        }
    }
    return ok;
}

bool ControlUnit::applyOption(const QString& key, const QString& value, QString* error) {
    // The value is read as a number once for all options. ok tells whether it was a whole number;
    // options that need one call needNumber(), while those using d get 0 from text that is no
    // number.
    bool ok = true;
    const int n = value.toInt(&ok);
    const double d = value.toDouble();
    auto fail = [&](const QString& why) {
        if (error) *error = key + QStringLiteral(": ") + why;
        return false;
    };
    auto needNumber = [&]() { return ok || fail(QStringLiteral("not a number: ") + value); };

    if (key == QLatin1String("key")) {
        if (value != QLatin1String("on") && value != QLatin1String("off")) return fail(QStringLiteral("on or off"));
        setKey(value == QLatin1String("on"));
    } else if (key == QLatin1String("rpm")) {
        if (!needNumber()) return false;
        setEngineSpeed(n);
    } else if (key == QLatin1String("load")) {
        if (!needNumber()) return false;
        setLoad(n);
    } else if (key == QLatin1String("ambient")) {
        setAmbient(d);
    } else if (key == QLatin1String("reducer")) {
        setReducerTemperature(d);
    } else if (key == QLatin1String("gastemp")) {
        setGasTemperature(d);
    } else if (key == QLatin1String("level")) {
        setTankLevel(d);
    } else if (key == QLatin1String("fuel")) {
        if (value != QLatin1String("petrol") && value != QLatin1String("gas")) return fail(QStringLiteral("petrol or gas"));
        setFuel(value == QLatin1String("gas"));
    } else if (key == QLatin1String("install")) {
        if (value != QLatin1String("lpg") && value != QLatin1String("cng")) return fail(QStringLiteral("lpg or cng"));
        cng_ = value == QLatin1String("cng");
        // A change of gas type rebuilds the whole factory configuration and keeps it, so earlier
        // settings are lost. That is why the constructor applies this option before the state
        // file.
        if (!blocks_.empty() && !v(kIndexConfig).empty()) {
            factoryReset();
            keep();
        }
    } else if (key == QLatin1String("production")) {
        const QStringList parts = value.split(QLatin1Char(':'));
        std::array<int32_t, 4> read{};
        bool all = parts.size() == 4;
        // The loop ends at the first part that is no number, and production_ is replaced only when
        // all four were read.
        for (int i = 0; all && i < 4; ++i) read[size_t(i)] = parts[i].toInt(&all);
        if (!all) return fail(QStringLiteral("S:B:W:Y, four numbers"));
        production_ = read;
        if (blocks_.size() > size_t(kIndexProduction) && v(kIndexProduction).size() >= 4) {
            for (int i = 0; i < 4; ++i) v(kIndexProduction)[size_t(i)] = production_[size_t(i)];
            // keep() copies all the kept blocks, so other writes not yet stored become kept here
            // as well.
            keep();
        }
    } else if (key == QLatin1String("switch")) {
        pressSwitch();
    } else if (key == QLatin1String("error")) {
        bool ok1 = false, ok2 = false;
        const int e = value.section(QLatin1Char(':'), 0, 0).toInt(&ok1);
        const int s = value.section(QLatin1Char(':'), 1).toInt(&ok2);
        if (!ok1 || !ok2 || e < 0 || e >= b4::NumeroErrori) return fail(QStringLiteral("E:S with E 0..31"));
        setError(e, s);
    } else if (key == QLatin1String("stamp")) {
        applyStamp(value);
    } else if (key == QLatin1String("seed")) {
        if (!needNumber()) return false;
        engine_.reseed(uint64_t(n));
        // The noise gets a seed worked out from the same number, so one option repeats both
        // sequences without making them identical.
        liveNoise_.reseed(uint64_t(n) * 0x9E3779B97F4A7C15ull + 7);
    } else if (key == QLatin1String("state")) {
        statePath_ = value;
        // A file that cannot be opened is no error: the unit runs on with its present values, and
        // the path is used for the next store.
        if (loadKept()) restart();
    } else if (key == QLatin1String("trace")) {
        tracePath_ = value;
    } else if (key == QLatin1String("restart")) {
        restart();
    } else if (key == QLatin1String("loader")) {
        if (value != QLatin1String("1")) return fail(QStringLiteral("1"));
        // Leaves the unit as after an interrupted reflash: flash erased, factory settings,
        // answering only the programming commands.
        eraseFlash();
        programming_ = true;
    } else if (key == QLatin1String("injstates")) {
        if (!ok || n < 0 || n > 4) return fail(QStringLiteral("an injector state 0..4"));
        auto& c = v(kIndexConfig);
        const int cylinders = std::clamp(c[b3::NumCilindri], 0, 8);
        for (int i = 0; i < cylinders; ++i) c[size_t(b3::StatoIniettore(i))] = n;
        // Keeps the states at once, so they survive a restart without a store command.
        keep();
    } else if (key == QLatin1String("injflow")) {
        if (d <= 0.0) return fail(QStringLiteral("a flow in percent above 0"));
        // Percent to fraction: 95 becomes 0.95.
        injectorFlow_ = d / 100.0;
    } else if (key == QLatin1String("delayms")) {
        delayMs_ = std::max(0.0, d);
    } else if (key == QLatin1String("baud")) {
        if (!needNumber()) return false;
        baud_ = n;
    } else if (key == QLatin1String("mute")) {
        if (!needNumber()) return false;
        faults_.muteFrom = n;
    } else if (key == QLatin1String("mutecmd") || key == QLatin1String("shortcmd")) {
        const bool shortened = key == QLatin1String("shortcmd");
        bool okHex = false, okBy = true;
        const int c = value.section(QLatin1Char(':'), 0, 0).toInt(&okHex, 16);
        const bool counted = value.contains(QLatin1Char(':'));
        // Without a count the answer keeps half its data.
        const int by = shortened && counted ? value.section(QLatin1Char(':'), 1).toInt(&okBy) : -1;
        // A count is allowed only for shortcmd and must not be negative, so "mutecmd=0D:3" is
        // rejected.
        if (!okHex || !okBy || (counted && (!shortened || by < 0)))
            return fail(shortened ? QStringLiteral("a command in hex, and a count of bytes") : QStringLiteral("a command in hex"));
        (shortened ? faults_.shortCommand : faults_.muteCommand) = c;
        if (shortened) faults_.shortBy = by;
    } else if (key == QLatin1String("refuse") || key == QLatin1String("silent") || key == QLatin1String("reset")) {
        CommandRule& rule = key == QLatin1String("refuse") ? faults_.refuse
                            : key == QLatin1String("silent") ? faults_.silence
                                                               : faults_.reset;
        // Clearing the rule is not enough for silent: the flag it may already have set has to go
        // too, or the unit would stay mute.
        if (value == QLatin1String("off")) {
            rule = CommandRule{};
            if (key == QLatin1String("silent")) faults_.silent = false;
            return true;
        }
        bool okHex = false, okN = false;
        const int c = value.section(QLatin1Char(':'), 0, 0).toInt(&okHex, 16);
        const int at = value.section(QLatin1Char(':'), 1).toInt(&okN);
        if (!okHex || !okN || c < 0 || c > 0xFF || at < 1) return fail(QStringLiteral("HH:N, a command in hex and N from 1, or off"));
        // Occurrences count from now on: after three 0x15 requests, "reset=15:2" stores 3 and acts
        // on the fifth. The range check above also guards the index into commandsReceived_.
        rule = CommandRule{c, at, commandsReceived_[size_t(c)]};
    } else if (key == QLatin1String("late")) {
        if (!parseRule(value, faults_.late)) return fail(QStringLiteral("a request number or all"));
    } else if (key == QLatin1String("latems")) {
        faults_.lateMs = std::max(0.0, d);
    } else if (key == QLatin1String("badsum")) {
        // The number counts requests from the start of the unit, not from the moment the option is
        // given.
        if (!parseRule(value, faults_.badChecksum)) return fail(QStringLiteral("a request number or all"));
    } else if (key == QLatin1String("split")) {
        if (!parseRule(value, faults_.split)) return fail(QStringLiteral("a request number or all"));
    } else if (key == QLatin1String("splitms")) {
        faults_.splitMs = std::max(0.0, d);
    } else if (key == QLatin1String("garbage")) {
        if (!parseRule(value, faults_.garbage)) return fail(QStringLiteral("a request number or all"));
    } else {
        return fail(QStringLiteral("unknown option"));
    }
    return true;
}

void ControlUnit::setKey(bool on) {
    // update() comes before the change here and in the other setters, so that time already passed
    // is worked out with the old input. New setters should keep this order.
    update();
    inputs_.key = on;
}
void ControlUnit::setEngineSpeed(int rpm) {
    update();
    // Out-of-range speeds are limited to 0 to 8000 and not rejected.
    inputs_.targetRpm = std::clamp(rpm, 0, 8000);
}
void ControlUnit::setLoad(int percent) {
    update();
    inputs_.loadPercent = std::clamp(percent, 0, 100);
}
void ControlUnit::setAmbient(double celsius) {
    update();
    inputs_.ambient = celsius;
}
void ControlUnit::setReducerTemperature(double celsius) {
    update();
    engine_.setReducerTemperature(celsius);
}
void ControlUnit::setGasTemperature(double celsius) {
    update();
    engine_.setGasTemperature(celsius);
}
void ControlUnit::setTankLevel(double percent) {
    update();
    tankLevel_ = std::clamp(percent, 0.0, 100.0);
    levelFiltered_ = 0.0;   // settle at once
}
void ControlUnit::setFuel(bool gas) {
    update();
    auto& b = v(kIndexStato);
    if (b.size() < 2) return;
    // Sets the selected and the active fuel together, so the unit is on that fuel at once without
    // going through a changeover.
    b[b2::SelezioneCarburante] = gas ? b2::Gas : b2::Benzina;
    b[b2::CarburanteAttivo] = gas ? b2::Gas : b2::Benzina;
    phaseTime_ = 0.0;
}
void ControlUnit::setError(int error, int state) {
    update();
    // A number outside the error list is ignored. stepErrors() then runs straight away, so the
    // change is dealt with without waiting for the next update.
    if (error >= 0 && error < b4::NumeroErrori) faultsPresent_[size_t(error)] = state;
    stepErrors();
}
void ControlUnit::pressSwitch() {
    update();
    auto& b = v(kIndexStato);
    if (b.size() < 3) return;
    // The dashboard switch has the say only while the PC has not taken control of the changeover.
    if (b[b2::OpzioniFunzionamento] & b2::BitModoSlaveMaster) return;
    // Only the selection changes; unlike setFuel(), the active fuel is left as it is.
    b[b2::SelezioneCarburante] = b[b2::SelezioneCarburante] == b2::Gas ? b2::Benzina : b2::Gas;
}

// Returns a reference to the unit's own storage, so its contents change with later calls; copy it
// to compare two moments. A block number out of range throws std::out_of_range.
const std::vector<int32_t>& ControlUnit::values(int block) {
    update();
    if (block == kIndexLive) composeLive();
    return blocks_.at(size_t(block));
}

// Sets the element directly, without the effects of writeBlock(): no injector times are recorded
// and production_ is not updated. A bad element number is ignored, while a bad block number
// throws.
void ControlUnit::setValue(int block, int element, int32_t value) {
    update();
    auto& b = blocks_.at(size_t(block));
    if (element >= 0 && element < int(b.size())) b[size_t(element)] = value;
}

}  // namespace sim
