// A stand-in for the communication process whose behaviour per request follows a script, so the
// link can be tested through real pipes: late, split, missing or status-0 replies and a sudden exit.
//
// The script comes from the environment variable SCRIPTED_PRJCOM, one action per request separated
// by ";" (requests past the end of the script get "ok"):
//   ok          reply at once: code = the command, status 1, payload = the request's payload
//   status0     the same with status 0
//   late:MS     wait MS milliseconds, then reply as "ok"
//   held        reply as "ok" only once a byte is written to the FIFO that SCRIPTED_PRJCOM_RELEASE names:
//               a reply as late as the test wants, whatever the machine's speed
//   split:MS    write the first half of the reply, wait MS milliseconds, write the rest
//   silent      read the request and never answer it
//   die         exit at once without answering
//   long        reply with a length field two bytes shorter than the reply
// The process exits when its standard input reaches end of file.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <chrono>
#include <fcntl.h>
#include <vector>
#include <unistd.h>

namespace {

std::vector<std::string> script() {
    std::vector<std::string> actions;
    const char* env = std::getenv("SCRIPTED_PRJCOM");
    std::string s = env ? env : "";
    size_t start = 0;
    while (start <= s.size() && !s.empty()) {
        const size_t end = s.find(';', start);
        actions.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return actions;
}

bool readExactly(std::string& out, size_t n) {
    out.resize(n);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(STDIN_FILENO, out.data() + got, n - got);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

void writeAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (w <= 0) std::exit(0);
        done += static_cast<size_t>(w);
    }
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int argument(const std::string& action) {
    const size_t colon = action.find(':');
    return colon == std::string::npos ? 0 : std::atoi(action.c_str() + colon + 1);
}

}  // namespace

// Waits for the test to write a byte to the release FIFO (opening it waits for the writer).
void awaitRelease() {
    const char* path = std::getenv("SCRIPTED_PRJCOM_RELEASE");
    const int fd = path ? ::open(path, O_RDONLY) : -1;
    char byte = 0;
    if (fd >= 0 && ::read(fd, &byte, 1) >= 0) ::close(fd);
}

int main() {
    const std::vector<std::string> actions = script();
    uint8_t mode = 0;
    for (size_t index = 0;; ++index) {
        std::string head;
        if (!readExactly(head, 2)) return 0;
        const size_t length = static_cast<uint8_t>(head[0]) + 256u * static_cast<uint8_t>(head[1]);
        std::string rest;
        if (length < 8 || !readExactly(rest, length - 2)) return 0;
        const uint8_t command = static_cast<uint8_t>(rest[0]);
        const std::string payload = rest.substr(6);
        if (command == 4 && !payload.empty()) mode = static_cast<uint8_t>(payload[0]);

        const std::string action = index < actions.size() ? actions[index] : "ok";
        if (action == "die") return 0;
        if (action == "silent") continue;

        size_t size = 8 + payload.size();
        const size_t declared = action == "long" ? size - 2 : size;
        std::string reply;
        reply.push_back(static_cast<char>((declared >> 8) & 0xFF));
        reply.push_back(static_cast<char>(declared & 0xFF));
        reply.push_back(static_cast<char>(command));
        reply.push_back(static_cast<char>(action == "status0" ? 0 : 1));
        reply.push_back(0);
        reply.push_back(static_cast<char>(mode));
        reply.push_back(0);
        reply.push_back(0);
        reply += payload;

        if (action.rfind("late:", 0) == 0) pause(argument(action));
        if (action == "held") awaitRelease();
        if (action.rfind("split:", 0) == 0) {
            writeAll(reply.substr(0, reply.size() / 2));
            pause(argument(action));
            writeAll(reply.substr(reply.size() / 2));
        } else {
            writeAll(reply);
        }
    }
}
