// In-process stand-in for the communication process and a simple control unit, for tests: it records
// every link request and answers it like the real link would, with programmable replies and faults.
#pragma once
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "platform/UserPrompt.h"
#include "support/MainState.h"
#include <gtest/gtest.h>
#include <QString>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fake {

// ---- Byte-string helpers for writing expectations
// "41 02 03 0E 4E" or "4102030E4E" -> bytes (blanks ignored).
ByteString bytes(const std::string& hex);
// Bytes -> "41 02 03 0E 4E" (upper case, one blank between bytes).
std::string hex(const ByteString& b);
// A request frame to the unit, as ModBlck::CreaTrama builds it (41 02 LEN CMD payload XOR).
ByteString unitRequest(uint8_t command, const ByteString& payload = {});
// A reply frame of the unit: 42 01 LEN CMD 00 data XOR, LEN = data bytes + 4.
ByteString unitReply(uint8_t command, const ByteString& data);
// The data bytes of a unit reply frame (between the five header bytes and the XOR).
ByteString replyData(const ByteString& frame);

// One request as the program wrote it.
struct Request {
    uint8_t command = 0;   // ComandoLinea
    ByteString payload;    // for LineaTrama: the control-unit frame
    ByteString raw;        // the whole request frame
    double timeUsec = 0;   // when it was written (ModGlobFunct::TempoAttuale_usec)
    // "4:02" for a mode command, "6:41 02 03 0E 4E" for a frame, "8:E8 03 00 00" ...
    std::string text() const;
};
// The same text form, for building expected sequences.
std::string modeText(uint8_t mode);                                       // "4:02"
std::string frameText(uint8_t command, const ByteString& payload = {});   // "6:" + unit request frame
std::string frameText(const ByteString& unitFrame);
std::string waitText(int32_t milliseconds);                               // "8:lo hi 00 00"
// The link's normal wait and the long wait around the store command, from the loaded settings.
std::string normalWaitText();
std::string longWaitText();

// What the fake does instead of answering normally.
enum class Fault {
    NoReply,       // nothing comes back: the program's time-out dialogue follows
    StatusZero,    // a well-formed reply with status 0 and no payload (the unit did not answer)
    BadLength,     // the reply's length field announces two bytes fewer than it carries
    UnknownCode,   // reply code 9
    ShortFrame,    // the unit's reply frame loses its last half (status 1, result Ok)
    Split,         // the reply arrives in two halves (the second at the next poll)
    Late,          // the reply is held back until the test lets it go (releaseLate), as from a process that stalled
};

// One reply on the link: the fields the program parses.
struct LinkReply {
    uint8_t code = 0;
    uint8_t status = 1;
    ByteString payload;
};

class FakeLink {
public:
    // Creates the fake and puts it in place of the link's pipes.
    static std::shared_ptr<FakeLink> install();

    // ---- Recording
    const std::vector<Request>& requests() const { return requests_; }
    std::vector<std::string> trace() const;   // Request::text of every request, in order
    std::vector<ByteString> unitFrames() const;   // payloads of the LineaTrama requests
    void clearRecording() { requests_.clear(); }
    int requestCount() const { return requestNumber_; }   // counted since install, never reset

    // ---- Link state reported in every reply
    uint8_t mode = 0;        // echoed in byte 6, set by LineaImpostaModo
    uint8_t port = 0;        // byte 7
    uint8_t status = 1;      // byte 4 of every normal reply
    int unitPort = -1;       // LineaApriPorta finds the unit only on this port (-1: any port)
    bool unitPresent = true; // LineaApriPorta finds no unit when false
    std::vector<int> openedPorts;   // ports asked for by LineaApriPorta, in order

    // ---- The unit's answers (a frame the unit does not know gets no answer: status 0, no payload)
    // Fixed reply to one request frame (block reads and anything else the test needs).
    void setReply(const ByteString& requestFrame, const ByteString& replyFrame);
    // Replies used once each, in order, before the fixed one (a unit whose values change).
    void queueReply(const ByteString& requestFrame, const ByteString& replyFrame);
    // Registers every block of the table with a zero-filled reply sized from its variable list
    // (block 0: 38 data bytes, block 1: 95), so that every block read is answered.
    void answerBlocksOfTable();
    // Block data as the unit holds it (the data bytes of its reply).
    void setBlockData(int index, const ByteString& data);
    ByteString blockData(int index) const;
    // Writes of blocks 2, 3, 5, 6, 7, 8, 9 and 11 replace the data the block's read returns.
    bool writeThrough = true;

    // The two maps in wire order (552 bytes each) and the 16 parameter bytes, read and written
    // with the map commands.
    std::array<uint8_t, 552> mapCorrection{};
    std::array<uint8_t, 552> mapObd{};
    std::array<uint8_t, 16> mapParameters{};

    // Commands the unit has received (0x14 clears block 4, 0x15 stores).
    int storeCount = 0;

    // ---- Hooks
    // May answer a unit frame itself (reply frame), or return nothing for the default handling.
    std::function<std::optional<ByteString>(const ByteString& frame)> frameHook;
    // Called after a unit frame was handled (the unit's own reaction, e.g. a changeover).
    std::function<void(const ByteString& frame)> afterFrame;
    // Replaces the whole link handling of a request (return nothing for the default).
    std::function<std::optional<LinkReply>(const Request&)> linkHook;

    // ---- Faults
    // The request with this 1-based number (counted since install) gets the fault.
    void failRequest(int number, Fault f);
    // The next request for which `match` holds gets the fault (once).
    void failWhen(std::function<bool(const Request&)> match, Fault f);
    // The next LineaTrama whose unit frame carries this command byte gets the fault.
    void failUnitCommand(uint8_t command, Fault f, int occurrence = 1);
    // The replies held back by Fault::Late come now.
    void releaseLate();

    // ---- LinkTransport side (called through the adapter handed to ModPipe)
    bool write(const ByteString& frame);
    int available();
    ByteString read(int maxBytes);

private:
    std::optional<Fault> takeFault(const Request& r);
    LinkReply answer(const Request& r);
    ByteString answerUnit(const ByteString& frame);
    ByteString encodeReply(const LinkReply& r) const;
    int blockOfRequest(const ByteString& frame) const;

    std::vector<Request> requests_;
    int requestNumber_ = 0;
    std::map<int, Fault> faultsByNumber_;
    struct Pending { std::function<bool(const Request&)> match; Fault fault; int skip; };
    std::vector<Pending> faultsByMatch_;

    std::map<ByteString, ByteString> replies_;
    std::map<ByteString, std::deque<ByteString>> queued_;
    std::map<int, ByteString> blockRequests_;   // block index -> its read frame

    ByteString pending_;      // reply bytes ready to read
    ByteString heldBack_;     // second half of a split reply
    ByteString late_;         // replies held back until released
};

// Message boxes answered from a script; every box shown is recorded.
class ScriptedPrompt {
public:
    static std::shared_ptr<ScriptedPrompt> install();
    std::deque<prompt::Answer> answers;     // used in order
    std::vector<prompt::Box> shown;         // each box as shown, with the answer Enter would give (predefinita)
    // Notices (boxes nobody answers; the program goes on behind them): recorded in `shown` too, in
    // their place among the boxes, and here; they take no answer of the script.
    std::vector<prompt::Box> notices;
    // Answer used when the script is exhausted: Cancel where offered, else No, else Ok.
    prompt::Answer next(const prompt::Box& box);
};

// Test fixture: a fake link and scripted boxes in place, short link time-out (30 ms) and
// transaction pauses (1 %), the installed message definitions loaded into the block table and every
// block read answered (with zeros until a test sets the unit's data).
class LinkTest : public ::testing::Test {
public:
    // Path of an installation file in the source tree ("bin/SetCom.ini").
    static QString installedFile(const QString& relative);

protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<FakeLink> link;
    std::shared_ptr<ScriptedPrompt> prompts;

private:
    double pauseScale_ = 1.0;
    int32_t attesaPipe_usec_ = 0;
    StatoPrincipale statoTrovato_;
};

}  // namespace fake
