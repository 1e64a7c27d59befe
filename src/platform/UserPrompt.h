// Message boxes as the core asks for them: the GUI answers with a real box, tests with a script.
#pragma once
#include <QString>
#include <functional>
#include <optional>

namespace prompt {

// YesNoForget: Yes, No and a third button, captioned by the box (`Box::forgetCaption`), that starts the
// way to forgetting something kept for recovery; Escape answers No there, never the third button.
// OkForget: the same where nothing can be done now (Ok keeps it for later; Escape is Ok).
enum class Buttons { Ok, OkCancel, RetryCancel, YesNo, YesNoCancel, AbortRetryIgnore, YesNoForget, OkForget };
enum class Icon { None, Critical, Warning, Information, Question };
enum class Answer { Ok, Cancel, Retry, Yes, No, Abort, Ignore, Forget };

struct Box {
    QString text;
    QString title;
    Buttons buttons = Buttons::Ok;
    Icon icon = Icon::None;
    Answer predefinita = Answer::Ok;   // the button that Enter chooses
    QString forgetCaption;             // the third button's caption of YesNoForget
    // A notice's key: a notice with the key of one still open brings that one up to date (its text,
    // raised over the windows) instead of opening another over it. Empty: every notice is a box of its own.
    QString key;
};

// The first button of a set: the default answer of a box that names none.
Answer firstAnswer(Buttons buttons);

// Whoever shows boxes: the GUI installs a QMessageBox presenter, tests a scripted one.
using Presenter = std::function<Answer(const Box&)>;
void setPresenter(Presenter p);

// Shows a box and returns the user's answer. Without a presenter the box is written to standard
// error and answered with its safe default (Cancel where offered, else No, else Ok).
// `predefinita` is the button Enter chooses, the first one when none is given: a question whose first
// button loses something (discards, overwrites, leaves a unit unfinished) names the one that keeps
// things as they are, so a held or stray Enter never chooses the loss.
Answer show(const QString& text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
            const QString& title = QString(), std::optional<Answer> predefinita = std::nullopt);

// ---- Recovery offers: something left unfinished (an update, an autotuning's saved settings) is offered
// back with one shape everywhere, so that an installer who learned one offer knows them all: Yes does it
// now, No leaves it for later, and forgetting it is a third button that only asks: its confirmation
// defaults to keeping. Escape is No in the offer and in the confirmation.
enum class Recovery { Now, NotNow, Forget };
struct RecoveryQuestion {
    QString text;
    QString title;
    Icon icon = Icon::Warning;
    Answer predefinita = Answer::No;   // Yes where doing it now is what loses nothing
    QString forgetCaption;             // empty: the offer cannot be forgotten (Yes and No only)
    QString confirmForget;             // the confirmation's text
    // False where it cannot be done now (the unit it belongs to is not the one connected): Ok, which
    // is not now, and the forget button.
    bool possibleNow = true;
};
Recovery askRecovery(const RecoveryQuestion& q);

// The application title used when a box has no title of its own.
QString applicationTitle();
void setApplicationTitle(const QString& t);

// ---- Notices: a box that says what happened and holds nothing up. The caller goes on at once (a
// restore, an update, a reconnection behind it); the box stays until the user closes it.
using Notifier = std::function<void(const Box&)>;
void setNotifier(Notifier n);
// Without a notifier the notice is written to standard error; it never waits for an answer. A notice
// about something that may happen again (the communication program stopping) passes a key, so that
// the installer finds one notice saying how things stand, not a pile of them.
void notify(const QString& text, Icon icon = Icon::None, const QString& title = QString(),
            const QString& key = QString());
// Whether the notice shown with `key` is still open, its user not having closed it yet: what the GUI that shows
// notices tells (false where nothing can tell, as where notices are written to standard error).
using NoticeQuery = std::function<bool(const QString&)>;
void setNoticeQuery(NoticeQuery q);
bool noticeOpen(const QString& key);

}  // namespace prompt
