// A lock on a folder that lasts as long as this process holds it: the kernel gives it up when the
// process ends, however it ends (a crash, a kill), so it never outlives the program that took it.
#pragma once
#include <QString>

namespace platform {

class FolderLock {
public:
    enum class State {
        Held,            // this process holds it
        HeldElsewhere,   // another running process holds it
        Unavailable,     // the folder cannot be opened or locked (see error())
    };

    // Tries once to take the lock, without waiting. Child processes never inherit it.
    explicit FolderLock(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }
    const QString& folder() const { return folder_; }
    const QString& error() const { return error_; }

private:
    QString folder_;
    int fd_ = -1;
    State state_ = State::Unavailable;
    QString error_;
};

}  // namespace platform
