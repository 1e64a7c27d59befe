// A virtual clock for tests: the program, PrjCom and its simulated unit share one time that moves
// only when someone waits, so a run of minutes takes seconds along the same code paths as real time.
#pragma once
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform::virtualtime {

// The environment variable naming the file that holds the shared time; processes started while it
// is set (PrjCom) attach to the same time.
inline constexpr const char* EnvironmentVariable = "GASTOOL_VIRTUAL_TIME";

// Turns the virtual clock on for this process and every child started afterwards. Returns false when
// the shared time could not be created. Calling it again keeps the clock that is on.
bool enable();
// Whether this process runs on the virtual clock (also true in a child whose environment named one).
bool enabled();
// Turns the virtual clock off again for this process and the children it starts from now on, which
// run on real time as before enable(); the shared time's file goes when this process made it. A test
// that ran on the virtual clock leaves the process so for the next one.
void disable();

// Microseconds of virtual time.
double now();
// Moves the time forward to `usec`; never backward.
void advanceTo(double usec);

// ---- The scheduler that makes the program's timers (platform::Timer) fire on virtual time.
// Fires, in time order, every timer due up to `limitUsec`, moving the clock to each one's time and
// letting posted events run after each. Returns when the earliest timer is due later.
void fireTimersUntil(double limitUsec);

// Runs the program for `usec` of virtual time: its timers fire when due and the waits inside them
// advance the clock further, as they would in real time.
void runFor(double usec);
// Runs the program until `done` returns true or `maxUsec` of virtual time has passed; true when
// `done` became true. `done` is asked after each timer that fired.
bool runUntil(const std::function<bool()>& done, double maxUsec);

// The event loop of the program run by a test as a process of its own, on the test's clock: events are
// served as the application's loop serves them, and whenever none is waiting the time moves on to the
// program's next timer, which fires. Returns what QCoreApplication::exec() returns.
int exec();

// ---- A serial line between two processes on the virtual clock: PrjCom at one end, at the other a
// simulated unit that ecusim serves on a pseudo-terminal. Bytes take real time to cross a line and
// each process takes its turn when the machine gives it one, so the bytes alone cannot tell PrjCom
// whether the unit has done, by the virtual time now, all it has to do. Moving the time on then would
// make the unit late by however long the machine kept it waiting. So both ends keep their books on
// the line in the shared time's file, and PrjCom, the one that moves the time while it waits for the
// unit, moves it only once the unit has taken every byte sent and sent every answer due by now, and
// then straight to the unit's next answer or its own deadline: however long a wait, it costs the two
// processes a few hand-offs, as an exchange does.
class LineBooks {
public:
    // The unit's end: claims the books of `device` (its pseudo-terminal's path) afresh. Null off the
    // virtual clock, or when no room is left for them.
    static LineBooks* forUnit(const QByteArray& device);
    // The host's end: the books of `device` a unit keeps, or null (a real device, a unit not on the
    // virtual clock).
    static LineBooks* forHost(const QByteArray& device);

    // ---- The host's end.
    void sent(int64_t bytes);    // bytes written to the line (the unit is woken for them)
    void taken(int64_t bytes);   // bytes read from the line (also those thrown away)
    // Where the unit stands at `nowUsec`.
    enum class Unit {
        Reading,     // bytes sent have not all been read there: its turn (sent() woke it)
        AnswerDue,   // an answer of its is due by now and not written yet: its turn, when woken to it
        Answering,   // bytes it wrote are crossing the line: they are to be read
        Idle,        // nothing crossing, nothing due by now: the time may move on, up to `nextAnswer`
    };
    struct Look {
        Unit unit;
        std::optional<double> nextAnswer;   // idle: when its next answer is due, if it has one waiting
        bool operator==(const Look&) const = default;
    };
    // One look at the books, taken in the reverse order of the unit's served(): whatever of a turn of
    // the unit is seen, what that turn wrote before it is seen too, so a turn ending during the look
    // never passes for an idle unit with its answer still crossing.
    Look look(double nowUsec) const;
    // A test's pause in the middle of look(), where a turn of the unit may end.
    static inline void (*duringLook)() = nullptr;

    // The time moved on to the unit's next answer: it is woken to send it.
    void wakeUnit();
    // The host waits on the line until `deadlineUsec` (none: it waits no more). Meanwhile the unit may
    // move the time on to its own next answer itself (see unitMayMoveTimeTo()).
    void hostWaits(std::optional<double> deadlineUsec);

    // ---- The unit's end: after a turn in which it read `read` bytes and wrote `wrote` bytes (every
    // answer due by then), with its next answer due at `next`. The host is woken when the unit has
    // something new for it; a turn in which only the time moved changes nothing here.
    void served(int64_t read, int64_t wrote, std::optional<double> next);
    // Bytes the host has sent that have not been read here yet.
    bool requestCrossing() const;
    // Whether the unit may move the time on to its next answer, due at `usec`, itself, in the turn in
    // which it has nothing else to do: the host waits for it until then or later (and is still there),
    // and nothing crosses the line either way, so the host would move the time there anyway. The unit
    // then sends the answer in the same turn, sparing the two processes a hand-off each way.
    bool unitMayMoveTimeTo(double usec) const;

    // ---- Each end waits for the other at once rather than looking every so often: it notes the
    // other end's count of turns before it looks at the books, then waits with what it saw; the wait
    // returns as soon as the other end has taken a turn since (or after `maxMs`). A turn is a change
    // one end makes for the other: the host's are bytes sent and the time moved to an answer, the
    // unit's the turns in which it read or wrote.
    uint32_t hostTurns() const { return hostTurns_.load(); }
    uint32_t unitTurns() const { return unitTurns_.load(); }
    void awaitHostTurn(uint32_t seen, int maxMs) const { await(hostTurns_, seen, maxMs); }
    void awaitUnitTurn(uint32_t seen, int maxMs) const { await(unitTurns_, seen, maxMs); }
    // How often the two ends have handed the turn to each other: what the line costs them.
    uint32_t handOffs() const { return hostTurns() + unitTurns(); }

    // They live in the shared file, zeroed when it is made: never made here.
    LineBooks() = delete;

private:
    static LineBooks* find(uint64_t device);
    static void take(std::atomic<uint32_t>& turns);
    static void await(const std::atomic<uint32_t>& turns, uint32_t seen, int maxMs);
    std::atomic<uint64_t> device_;   // a hash of the device's path; 0 while the place is free
    std::atomic<int64_t> sent_, read_, wrote_, taken_;
    std::atomic<int64_t> next_;                      // < 0: no answer waiting
    std::atomic<int64_t> hostWaitsUntil_;            // < 0: the host is not waiting on the line
    std::atomic<int32_t> hostProcess_;               // the process that waits
    std::atomic<uint32_t> hostTurns_, unitTurns_;   // futex words, one for each end to wait on
};

}  // namespace platform::virtualtime
