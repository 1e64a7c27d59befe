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

// ---- A serial line between two processes on the virtual clock: PrjCom at one end, at the other a
// simulated unit that ecusim serves on a pseudo-terminal. Bytes take real time to cross a line and
// each process takes its turn when the machine gives it one, so the bytes alone cannot tell PrjCom
// whether the unit has done, by the virtual time now, all it has to do. Moving the time on then would
// make the unit late by however long the machine kept it waiting. So both ends keep their books on
// the line in the shared time's file, and PrjCom, the one that moves the time while it waits for the
// unit, moves it only once the unit has taken every byte sent and sent every answer due by now.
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
    // The unit has read every byte sent and served every answer due by `nowUsec`.
    bool unitCaughtUp(double nowUsec) const;
    // Bytes the unit has written that have not been read here yet (still crossing the line).
    bool answerCrossing() const;
    // When the unit's next answer is due, if it has one waiting.
    std::optional<double> nextAnswer() const;

    // ---- The unit's end: after a turn at `nowUsec` in which it read `read` bytes and wrote `wrote`
    // bytes (every answer due by then), with its next answer due at `next`. The host is woken when
    // anything changed.
    void served(double nowUsec, int64_t read, int64_t wrote, std::optional<double> next);
    // Bytes the host has sent that have not been read here yet.
    bool requestCrossing() const;

    // ---- Either end waits for the other at once rather than looking every so often: `turn()` before
    // it looks at the books, then `awaitChange()` with what it saw, which returns as soon as the other
    // end has changed anything since (or after `maxMs`). `nudge()` wakes the other end (the host after
    // moving the time).
    uint32_t turn() const { return turn_.load(); }
    void nudge();
    void awaitChange(uint32_t seen, int maxMs) const;

    // They live in the shared file, zeroed when it is made: never made here.
    LineBooks() = delete;

private:
    static LineBooks* find(uint64_t device);
    std::atomic<uint64_t> device_;   // a hash of the device's path; 0 while the place is free
    std::atomic<int64_t> sent_, read_, wrote_, taken_;
    std::atomic<int64_t> servedUntil_, next_;   // next_ < 0: no answer waiting
    std::atomic<uint32_t> turn_;                // changes whenever either end did something
};

}  // namespace platform::virtualtime
