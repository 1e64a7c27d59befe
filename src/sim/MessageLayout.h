// The unit's side of the message definitions: which bytes of a reply carry which block value, read
// from the same SetCom.ini the program reads, so the simulated unit and the program cannot drift apart.
#pragma once
#include "startup/ModGlobFunct.h"
#include <QString>
#include <cstdint>
#include <vector>

namespace sim {

struct Variable {
    QString type;       // "UB", "SB", "UW", "SW", "SL"; anything else occupies no byte
    int position = 0;   // 1-based position in the reply frame (data start at 6)
    int factor = 1;     // value = raw number x factor
};

struct Message {
    int id = 0;
    QString name;
    ByteString request;           // the read frame as bytes
    std::vector<Variable> vars;
};

// Size in bytes of a variable in a write payload (and in a reply, "SL" spans four bytes after its position).
int typeSize(const QString& type);

class MessageLayout {
public:
    // Reads the "[MSG]" records of a settings file with the program's reader; false, with the
    // reason in problem(), when the program would refuse the file. Records keep their file order,
    // which is the block index.
    bool load(const QString& path);
    QString problem() const { return problem_; }

    int count() const { return int(messages_.size()); }
    const Message& message(int index) const { return messages_.at(index); }
    // The command byte of a block's read frame (its fourth byte), or -1 without one.
    int readCommand(int index) const;
    // The block whose read frame carries this command, or -1.
    int blockForReadCommand(int command) const;

    // Number of data bytes of a block's reply: the span its variables cover, at least `minimum`.
    int replyDataLength(int index, int minimum = 0) const;
    // Lays values out at their positions (value / factor, wrapped to the type's width) in a data
    // area of `length` bytes (unused bytes 0).
    ByteString encodeReplyData(int index, const std::vector<int32_t>& values, int length) const;
    // Number of bytes of a block's write payload: the variables' bytes in list order.
    int writeLength(int index) const;
    // Reads a write payload (variables in list order, low byte first) into values (raw x factor).
    // False, values untouched, when its length is not the block's write length.
    bool decodeWritePayload(int index, const ByteString& payload, std::vector<int32_t>& values) const;

private:
    std::vector<Message> messages_;
    QString problem_;
};

}  // namespace sim
