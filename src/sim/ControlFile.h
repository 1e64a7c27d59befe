// A file to which a test, a user or the scripted operator appends option lines for the simulated unit
// ("key=off", "rpm=3000,load=40"): the unit takes each new line before the next frame reaches it.
#pragma once
#include <QByteArray>
#include <QString>

namespace sim {

class ControlUnit;

class ControlFile {
public:
    explicit ControlFile(QString path = QString()) : path_(std::move(path)) {}
    // Applies to `unit` the whole lines added since the last look; a line the unit refuses is said on
    // standard error after `who`.
    void apply(ControlUnit& unit, const char* who);

    // Splits "control=PATH" off a list of unit options ("a=1,control=/tmp/car,b=2"): the path, and the
    // rest in `options`.
    static QString takeFrom(QString& options);

private:
    QString path_;
    qint64 read_ = 0;
    QByteArray partial_;
};

}  // namespace sim
