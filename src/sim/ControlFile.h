// A file to which a test, a user or the scripted operator appends option lines for the simulated unit
// ("key=off", "rpm=3000,load=40"): the unit takes each new line before the next frame reaches it. The
// line "report" asks for what the unit holds, as on ecusim's input.
#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

namespace sim {

class ControlUnit;

// What the unit holds, one line of "name=value" fields separated by spaces (the fields: see ecusim).
QByteArray report(ControlUnit& unit);

class ControlFile {
public:
    explicit ControlFile(QString path = QString()) : path_(std::move(path)) {}
    // Applies to `unit` the whole lines added since the last look; a line the unit refuses is said on
    // standard error after `who`. The report a "report" line asks for goes to `answer`, or to standard
    // error when there is none.
    void apply(ControlUnit& unit, const char* who, const std::function<void(const QByteArray&)>& answer = {});

    // Splits "control=PATH" off a list of unit options ("a=1,control=/tmp/car,b=2"): the path, and the
    // rest in `options`.
    static QString takeFrom(QString& options);

private:
    QString path_;
    qint64 read_ = 0;
    QByteArray partial_;
};

}  // namespace sim
