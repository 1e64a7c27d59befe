// The in-process link and unit stand-in used by the tests, and the scripted message-box presenter.
#include "support/FakeLink.h"
#include <QDir>
#include <cstdio>

namespace fake {

namespace {

// Stands in for the link process and the control unit. Each request the program writes passes
// through Adapter to FakeLink::write, which records it, looks for a planned fault, has linkHook or
// answer build the reply, and puts the encoded bytes in pending_ for available and read to hand
// out. Frames for the unit go on to answerUnit, which tries frameHook, then the queued replies,
// then the fixed ones, and last the built-in commands. ScriptedPrompt answers message boxes from a
// queue in the same spirit. LinkTest installs both, and loads the block table before
// answerBlocksOfTable walks it.
uint8_t xorOf(const ByteString& s) {
    uint8_t x = 0;
    for (char c : s) x ^= static_cast<uint8_t>(c);
    return x;
}

// Keeps only the low eight bits, so callers build wider fields by shifting the value themselves.
ByteString ch(int v) { return ByteString(1, static_cast<char>(v & 0xFF)); }

// The -1 for a missing byte equals no real byte, so comparing it with a command or port fails by
// itself. The unsigned cast keeps bytes from 0x80 up from turning negative and being mistaken for
// it.
int byteAt(const ByteString& s, size_t i) { return i < s.size() ? static_cast<uint8_t>(s[i]) : -1; }

// The unit's write commands and the block each one replaces.
int blockOfWriteCommand(uint8_t command) {
    switch (command) {
        case EcuScriviBlocco2: return BloccoStato;
        case EcuScriviBlocco3: return BloccoConfigurazione;
        case EcuScriviBlocco5: return BloccoProduzione;
        case EcuScriviBlocco6: return BloccoRitardoCommutazione;
        case EcuScriviBlocco7: return BloccoCompensazioneRiduttore;
        case EcuScriviBlocco8: return BloccoCompensazioneGas;
        case EcuScriviBlocco9: return BloccoCompensazionePressione;
        case EcuScriviBlocco11: return BloccoEmulazioneLambda;
        default: return -1;
    }
}

// Commands the unit acknowledges without data.
bool isPlainCommand(uint8_t command) {
    switch (command) {
        case EcuAvviaProgrammazione:
        case EcuCancellaFlash:
        case EcuScriviFlash:
        case EcuFineProgrammazione:
        case EcuCancellaErrori:
        case EcuMemorizza:
        case EcuComando1D:
        case EcuComando1E: return true;
        default: return false;
    }
}

// Number of data bytes a block's variable list covers (positions count from 6).
int dataSizeOf(const Blocco& b) {
    // Takes the furthest end of any variable, not the sum of widths, so gaps and the order of the
    // list do not matter. A UW at position 10 ends at 10 + 2 - 6 = 6 data bytes. Types not named
    // here have width 0 and are passed over.
    int end = 0;
    for (size_t i = 0; i < b.Tipi.size() && i < b.Posizioni.size(); ++i) {
        const QString& t = b.Tipi[i];
        int width = (t == "UB" || t == "SB") ? 1 : (t == "UW" || t == "SW") ? 2 : (t == "SL") ? 5 : 0;
        if (width > 0) end = std::max(end, b.Posizioni[i] + width - 6);
    }
    return end;
}

// ModPipe owns the adapter while the test shares the fake behind it, so the recording can still be
// read after the transport has been replaced.
class Adapter : public LinkTransport {
public:
    explicit Adapter(std::shared_ptr<FakeLink> f) : fake_(std::move(f)) {}
    bool write(const ByteString& frame) override { return fake_->write(frame); }
    int available() override { return fake_->available(); }
    ByteString read(int maxBytes) override { return fake_->read(maxBytes); }

private:
    std::shared_ptr<FakeLink> fake_;
};

}  // namespace

// ---- Helpers

ByteString bytes(const std::string& text) {
    ByteString out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    // Pairs are taken after the blanks are gone, so blanks may fall anywhere. A single digit left
    // at the end is dropped.
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return out;
}

std::string hex(const ByteString& b) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < b.size(); ++i) {
        // Without the cast a byte such as 0xE8 would be sign-extended and printed as FFFFFFE8. The
        // buffer just holds a blank, two digits and the terminator.
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", static_cast<uint8_t>(b[i]));
        out += buf;
    }
    return out;
}

ByteString unitRequest(uint8_t command, const ByteString& payload) {
    // LEN is the payload size plus 3: command 0E without payload gives 41 02 03 0E, and the XOR of
    // these four is 4E.
    ByteString f = bytes("41 02") + ch(static_cast<int>(payload.size()) + 3) + ch(command) + payload;
    return f + ch(xorOf(f));
}

ByteString unitReply(uint8_t command, const ByteString& data) {
    // Without data, command 0E gives 42 01 04 0E 00 49: six bytes, the shortest reply replyData
    // accepts.
    ByteString f = bytes("42 01") + ch(static_cast<int>(data.size()) + 4) + ch(command) + ch(0) + data;
    return f + ch(xorOf(f));
}

ByteString replyData(const ByteString& frame) {
    // Keeps size() - 6 from wrapping round on a short frame. The XOR byte is cut off without being
    // checked.
    if (frame.size() < 6) return {};
    return frame.substr(5, frame.size() - 6);
}

std::string Request::text() const { return std::to_string(command) + ":" + hex(payload); }

std::string modeText(uint8_t mode) { return "4:" + hex(ch(mode)); }
std::string frameText(uint8_t command, const ByteString& payload) { return "6:" + hex(unitRequest(command, payload)); }
std::string frameText(const ByteString& unitFrame) { return "6:" + hex(unitFrame); }
// Low byte first: 1000 ms is 0x03E8 and gives "8:E8 03 00 00". The upper two bytes are fixed at
// zero, so the text covers 0 to 65535 ms.
std::string waitText(int32_t ms) { return "8:" + hex(ch(ms) + ch(ms >> 8) + ch(0) + ch(0)); }
// Reads the setting when called, so an expectation has to be built after the settings are loaded.
std::string normalWaitText() { return waitText(ModBlck::AttesaGlobale_usec / 1000); }
std::string longWaitText() { return waitText(ModBlck::AttesaGlobale_usec / 1000 * ModBlck::MolAttesaGlobale); }

// ---- FakeLink

std::shared_ptr<FakeLink> FakeLink::install() {
    auto f = std::make_shared<FakeLink>();
    ModPipe::ImpostaTrasporto(std::make_unique<Adapter>(f));
    return f;
}

std::vector<std::string> FakeLink::trace() const {
    std::vector<std::string> out;
    for (const Request& r : requests_) out.push_back(r.text());
    return out;
}

std::vector<ByteString> FakeLink::unitFrames() const {
    std::vector<ByteString> out;
    for (const Request& r : requests_)
        if (r.command == LineaTrama) out.push_back(r.payload);
    return out;
}

void FakeLink::setReply(const ByteString& requestFrame, const ByteString& replyFrame) {
    // The key is the complete frame, XOR included, so the same command with another payload needs
    // its own entry. A second call for the same frame replaces the first.
    replies_[requestFrame] = replyFrame;
}

void FakeLink::queueReply(const ByteString& requestFrame, const ByteString& replyFrame) {
    queued_[requestFrame].push_back(replyFrame);
}

void FakeLink::answerBlocksOfTable() {
    for (size_t i = 0; i < ModBlck::Blocchi.size(); ++i) {
        const Blocco& b = ModBlck::Blocchi[i];
        ByteString request = ModGlobFunct::ConvertiHexInStringa(b.Richiesta);
        // The command is byte 3 of the frame; a shorter request has none to answer with and stays
        // unregistered.
        if (request.size() < 4) continue;
        blockRequests_[static_cast<int>(i)] = request;
        int size = dataSizeOf(b);
        // These two sizes are lower limits: a variable list that covers more bytes still decides.
        if (i == BloccoFirmware) size = std::max(size, 38);
        if (i == BloccoMisure) size = std::max(size, 95);
        // A reply already set for this frame is kept, so a test may set its own first, and a
        // repeated call does not wipe block data.
        if (!replies_.count(request)) replies_[request] = unitReply(static_cast<uint8_t>(request[3]), ByteString(size, '\0'));
    }
}

void FakeLink::setBlockData(int index, const ByteString& data) {
    auto it = blockRequests_.find(index);
    if (it == blockRequests_.end()) {
        ADD_FAILURE() << "block " << index << " has no read frame registered (call answerBlocksOfTable)";
        return;
    }
    // Builds the whole frame anew so that LEN and XOR match the new data, whatever its size.
    replies_[it->second] = unitReply(static_cast<uint8_t>(it->second[3]), data);
}

ByteString FakeLink::blockData(int index) const {
    auto it = blockRequests_.find(index);
    if (it == blockRequests_.end()) return {};
    auto r = replies_.find(it->second);
    return r == replies_.end() ? ByteString() : replyData(r->second);
}

int FakeLink::blockOfRequest(const ByteString& frame) const {
    for (const auto& [index, request] : blockRequests_)
        if (request == frame) return index;
    return -1;
}

// The next request has number requestCount() + 1; a number already passed never comes up again.
void FakeLink::failRequest(int number, Fault f) { faultsByNumber_[number] = f; }

void FakeLink::failWhen(std::function<bool(const Request&)> match, Fault f) {
    faultsByMatch_.push_back({std::move(match), f, 0});
}

void FakeLink::failUnitCommand(uint8_t command, Fault f, int occurrence) {
    // `occurrence` counts from 1 and is stored as the matches to let pass: 3 becomes a skip of 2,
    // so the third such frame is hit.
    faultsByMatch_.push_back({[command](const Request& r) {
                                  return r.command == LineaTrama && byteAt(r.payload, 3) == command;
                              },
                              f, occurrence - 1});
}

std::optional<Fault> FakeLink::takeFault(const Request& r) {
    // A fault set by number goes first, and when it fires the matching faults do not see the
    // request, so their skip counts stay as they are.
    auto n = faultsByNumber_.find(requestNumber_);
    if (n != faultsByNumber_.end()) {
        Fault f = n->second;
        faultsByNumber_.erase(n);
        return f;
    }
    for (auto it = faultsByMatch_.begin(); it != faultsByMatch_.end(); ++it) {
        if (!it->match(r)) continue;
        // A match still to be skipped lets the search go on, so one request can count for several
        // entries, but only up to the entry that fires. With occurrence 1 registered before
        // occurrence 2 for the same command, request 1 fires the first, request 2 only lowers the
        // second's count, and request 3 fires it.
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        Fault f = it->fault;
        faultsByMatch_.erase(it);
        return f;
    }
    return std::nullopt;
}

bool FakeLink::write(const ByteString& frame) {
    Request r;
    r.raw = frame;
    r.timeUsec = ModGlobFunct::TempoAttuale_usec();
    // A request too short for the eight header bytes is still recorded, with command 0, no payload
    // and its raw bytes.
    if (frame.size() >= 8) {
        r.command = static_cast<uint8_t>(frame[2]);
        r.payload = frame.substr(8);
    }
    requests_.push_back(r);
    // Counted apart from requests_ so that clearRecording does not shift the numbers given to
    // failRequest, and raised before takeFault so that the first request is number 1.
    ++requestNumber_;

    // Requests carry their total length low byte first, header included: a five-byte unit frame
    // makes 13 bytes, sent as 0D 00. A missing high byte counts as 0 instead of -1.
    int declared = byteAt(frame, 0) + 256 * std::max(0, byteAt(frame, 1));
    if (frame.size() < 8 || declared != static_cast<int>(frame.size())) {
        ADD_FAILURE() << "malformed request frame: " << hex(frame);
        return true;
    }

    std::optional<Fault> fault = takeFault(r);
    // NoReply and StatusZero end here, before the hooks and the unit see the request: a store
    // command hit by one does not raise storeCount. The other faults spoil only the reply, after
    // the request has taken effect.
    if (fault == Fault::NoReply) return true;
    if (fault == Fault::StatusZero) {
        pending_ += encodeReply({r.command, 0, {}});
        return true;
    }

    LinkReply reply;
    if (linkHook) {
        if (auto own = linkHook(r)) reply = *own;
        else reply = answer(r);
    } else {
        reply = answer(r);
    }
    if (fault == Fault::UnknownCode) reply.code = 9;
    // Cut before encoding, so the link's length field agrees with the shortened payload and only
    // the unit frame inside is broken: 7 bytes become 3.
    if (fault == Fault::ShortFrame) reply.payload.resize(reply.payload.size() / 2);
    ByteString encoded = encodeReply(reply);
    if (fault == Fault::BadLength) {   // announces two bytes fewer than it carries
        // A reply of 14 bytes announces 12 (00 0C) yet all 14 are sent. The eight header bytes
        // keep the subtraction from wrapping.
        const size_t wrong = encoded.size() - 2;
        encoded[0] = static_cast<char>(wrong >> 8);
        encoded[1] = static_cast<char>(wrong & 0xFF);
    }
    if (fault == Fault::Late) {
        late_ += encoded;
        return true;
    }
    if (fault == Fault::Split) {
        size_t half = encoded.size() / 2;
        pending_ += encoded.substr(0, half);
        heldBack_ += encoded.substr(half);
        return true;
    }
    pending_ += encoded;
    return true;
}

void FakeLink::releaseLate() {
    pending_ += late_;
    late_.clear();
}

int FakeLink::available() {
    // Once the first half is read, one poll reports nothing and the next reports the rest. Only
    // this method moves the second half over, so reading without polling never reaches it.
    if (pending_.empty() && !heldBack_.empty()) {
        pending_.swap(heldBack_);
        return 0;   // the rest shows up at the poll after this one
    }
    return static_cast<int>(pending_.size());
}

ByteString FakeLink::read(int maxBytes) {
    // A negative maxBytes counts as 0, which keeps it from becoming a huge unsigned size.
    size_t n = std::min(pending_.size(), static_cast<size_t>(std::max(0, maxBytes)));
    ByteString out = pending_.substr(0, n);
    pending_.erase(0, n);
    return out;
}

ByteString FakeLink::encodeReply(const LinkReply& r) const {
    size_t length = 8 + r.payload.size();
    // Replies carry the length high byte first, the reverse of requests: 16 bytes are 00 10. Mode
    // and port are taken as they stand now, after answer has run, so the reply to an opening
    // already shows the new port.
    ByteString out = ch(static_cast<int>(length >> 8)) + ch(static_cast<int>(length)) + ch(r.code) + ch(r.status) +
                     ch(0) + ch(mode) + ch(port) + ch(0);
    return out + r.payload;
}

LinkReply FakeLink::answer(const Request& r) {
    LinkReply reply{r.command, status, {}};
    switch (r.command) {
        case LineaImpostaModo:
            if (!r.payload.empty()) mode = static_cast<uint8_t>(r.payload[0]);
            reply.payload = ch(mode);
            break;
        case LineaApriPorta: {
            // An opening without payload yields -1, which is recorded in openedPorts and finds no
            // unit.
            int p = byteAt(r.payload, 0);
            openedPorts.push_back(p);
            bool found = unitPresent && p >= 0 && (unitPort < 0 || unitPort == p);
            // The result outlasts this request: after an opening that finds nothing, frames get
            // status 0 until a later one succeeds. The reply was filled with the old status above,
            // hence the second assignment below.
            status = found ? 1 : 0;
            port = found ? static_cast<uint8_t>(p) : 0;
            reply.status = status;
            break;
        }
        case LineaChiudi: port = 0; break;
        case LineaTrama:
            if (status != 1) break;   // no unit: status 0 and nothing relayed
            reply.payload = answerUnit(r.payload);
            if (reply.payload.empty()) reply.status = 0;   // the unit kept silent
            break;
        default: break;
    }
    return reply;
}

ByteString FakeLink::answerUnit(const ByteString& frame) {
    // A reply from the hook bypasses the queue, the maps and the counters, but afterFrame still
    // runs. An empty string counts as an answer, that of a silent unit; only nullopt leads to the
    // default handling.
    if (frameHook)
        if (auto own = frameHook(frame)) {
            if (afterFrame) afterFrame(frame);
            return *own;
        }

    ByteString reply;
    auto queued = queued_.find(frame);
    if (queued != queued_.end() && !queued->second.empty()) {
        // Queued and fixed replies also replace the built-in effect of the command: a store frame
        // answered from here does not raise storeCount.
        reply = queued->second.front();
        queued->second.pop_front();
    } else if (auto fixed = replies_.find(frame); fixed != replies_.end()) {
        reply = fixed->second;
    } else if (frame.size() >= 5) {
        uint8_t command = static_cast<uint8_t>(frame[3]);
        // Drops the four header bytes and the XOR; a five-byte frame leaves an empty payload.
        ByteString payload = frame.substr(4, frame.size() - 5);
        auto chunk = [&](std::array<uint8_t, 552>& map, bool write) {
            // Offset low byte first, then the length: 08 02 10 means 16 bytes from 520, ending at
            // 536. 20 02 10 would end at 560, past the 552 bytes, so the reply stays empty and the
            // link reports status 0.
            int offset = byteAt(payload, 0) + 256 * byteAt(payload, 1);
            int length = byteAt(payload, 2);
            if (payload.size() < 3 || offset + length > 552) return;
            ByteString data;
            for (int k = 0; k < length; ++k) {
                // A write that brings fewer bytes than its length announces leaves the rest of the
                // range unchanged.
                if (write && payload.size() > static_cast<size_t>(3 + k)) map[offset + k] = static_cast<uint8_t>(payload[3 + k]);
                data += static_cast<char>(map[offset + k]);
            }
            reply = unitReply(command, write ? ByteString() : data);
        };
        int block = blockOfWriteCommand(command);
        if (command == EcuLeggiMappa) chunk(mapCorrection, false);
        else if (command == EcuLeggiMappaObd) chunk(mapObd, false);
        else if (command == EcuScriviMappa) chunk(mapCorrection, true);
        else if (command == EcuScriviMappaObd) chunk(mapObd, true);
        else if (command == EcuLeggiParametriMappa)
            reply = unitReply(command, ByteString(mapParameters.begin(), mapParameters.end()));
        else if (command == EcuScriviParametriMappa) {
            // A short payload changes only the first parameters; bytes beyond the array are
            // ignored.
            for (size_t k = 0; k < mapParameters.size() && k < payload.size(); ++k)
                mapParameters[k] = static_cast<uint8_t>(payload[k]);
            reply = unitReply(command, {});
        } else if (block >= 0) {
            // The payload becomes the block's entire data, so its size may change too. An
            // unregistered block is skipped because setBlockData would fail the test; the write is
            // acknowledged either way.
            if (writeThrough && blockRequests_.count(block)) setBlockData(block, payload);
            reply = unitReply(command, {});
        } else if (isPlainCommand(command)) {
            if (command == EcuMemorizza) ++storeCount;
            // Zeroes the error block but keeps its size, so the next read has the same length.
            if (command == EcuCancellaErrori && blockRequests_.count(BloccoErrori))
                setBlockData(BloccoErrori, ByteString(blockData(BloccoErrori).size(), '\0'));
            reply = unitReply(command, {});
        }
    }
    // Runs for unanswered frames too. The reply is already built, so block data changed here shows
    // only from the next read.
    if (afterFrame) afterFrame(frame);
    return reply;
}

// ---- ScriptedPrompt

std::shared_ptr<ScriptedPrompt> ScriptedPrompt::install() {
    auto p = std::make_shared<ScriptedPrompt>();
    // Both lambdas hold the shared pointer, so the script lives as long as they stay installed,
    // even if the test drops its own.
    prompt::setPresenter([p](const prompt::Box& box) { return p->next(box); });
    prompt::setNotifier([p](const prompt::Box& box) {
        p->shown.push_back(box);
        p->notices.push_back(box);
    });
    // A scripted notice is read at once: none stays open for a later one to be added to.
    prompt::setNoticeQuery(nullptr);
    return p;
}

prompt::Answer ScriptedPrompt::next(const prompt::Box& box) {
    shown.push_back(box);
    if (!answers.empty()) {
        // Handed out without regard to the box's buttons, so the script must list its answers in
        // the order the boxes appear.
        prompt::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    switch (box.buttons) {
        case prompt::Buttons::Ok: return prompt::Answer::Ok;
        case prompt::Buttons::YesNo: return prompt::Answer::No;
        case prompt::Buttons::AbortRetryIgnore: return prompt::Answer::Abort;
        default: return prompt::Answer::Cancel;
    }
}

// ---- Fixture

QString LinkTest::installedFile(const QString& relative) {
    return QDir::cleanPath(QStringLiteral(TEST_SOURCE_DIR "/../data/root/") + relative);
}

void LinkTest::SetUp() {
    link = FakeLink::install();
    prompts = ScriptedPrompt::install();
    // Must come before answerBlocksOfTable, which takes request frames and sizes from the loaded
    // table, and before the two timing values are saved and shortened below.
    ModBlck::CaricaSetCom(installedFile("bin/SetCom.ini"));
    pauseScale_ = ModBlck::PauseScale;
    attesaPipe_usec_ = ModBlck::AttesaPipe_usec;
    statoTrovato_ = StatoPrincipale();
    ModBlck::AttesaPipe_usec = 30000;   // a silent request gives up quickly
    ModBlck::PauseScale = 0.01;         // the transactions' fixed pauses, shortened
    link->answerBlocksOfTable();
}

void LinkTest::TearDown() {
    ModPipe::ImpostaTrasporto(nullptr);
    prompt::setPresenter(nullptr);
    prompt::setNotifier(nullptr);
    // The next test's transactions pause and wait as long as they would have without this one, and
    // what this one's link and main window went through is not the next one's.
    ModBlck::PauseScale = pauseScale_;
    ModBlck::AttesaPipe_usec = attesaPipe_usec_;
    // Gives back the state captured in SetUp before the test ran.
    statoTrovato_.Ripristina();
}

}  // namespace fake
