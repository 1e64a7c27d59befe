// The core side of message boxes: one replaceable presenter, a console fallback and the title.
#include "platform/UserPrompt.h"

#include <QCoreApplication>
#include <cstdio>

namespace prompt {

namespace {

// Made on the first call, so setPresenter() can be used at any point of start-up. Empty until
// then, which present() tests for.
Presenter& presenter() {
    static Presenter p;
    return p;
}

QString& storedTitle() {
    static QString t;
    return t;
}

// The answer a user who does not want anything to happen would give.
Answer safeDefault(Buttons b) {
    switch (b) {
    case Buttons::OkCancel:
    case Buttons::RetryCancel:
    case Buttons::YesNoCancel: return Answer::Cancel;
    case Buttons::YesNo:
    case Buttons::YesNoForget: return Answer::No;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    // No button here refuses anything, so Ok is the answer; for OkForget that means Forget is
    // never chosen unasked.
    case Buttons::Ok:
    case Buttons::OkForget: break;
    }
    return Answer::Ok;
}

// A title "Update" and a text "Done" come out as "[Update] Done". The box's own `predefinita`
// plays no part in the answer returned.
Answer writeToConsole(const Box& box) {
    const QByteArray line = (QStringLiteral("[") + box.title + QStringLiteral("] ") + box.text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
    return safeDefault(box.buttons);
}

}  // namespace

void setPresenter(Presenter p) { presenter() = std::move(p); }

// Unlike safeDefault(), this goes by position: YesNo gives Yes here and No there.
Answer firstAnswer(Buttons buttons) {
    switch (buttons) {
    case Buttons::RetryCancel: return Answer::Retry;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
    case Buttons::YesNoForget: return Answer::Yes;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    case Buttons::Ok:
    case Buttons::OkCancel:
    case Buttons::OkForget: break;
    }
    return Answer::Ok;
}

namespace {

Answer present(const Box& box) {
    // Calling an empty std::function would throw, hence the test; setting an empty presenter
    // brings the console back.
    if (presenter()) return presenter()(box);
    return writeToConsole(box);
}

}  // namespace

Answer show(const QString& text, Buttons buttons, Icon icon, const QString& title, std::optional<Answer> predefinita) {
    // The values follow the order of Box's fields; the last two are the forget caption and the
    // key, which a plain question leaves empty.
    return present({text, title.isEmpty() ? applicationTitle() : title, buttons, icon,
                    predefinita.value_or(firstAnswer(buttons)), QString(), QString()});
}

Recovery askRecovery(const RecoveryQuestion& q) {
    const bool forgettable = !q.forgetCaption.isEmpty();
    const Buttons buttons = q.possibleNow ? (forgettable ? Buttons::YesNoForget : Buttons::YesNo)
                                          : (forgettable ? Buttons::OkForget : Buttons::Ok);
    // Where only Ok is offered, a `predefinita` of No would name a button the box lacks, so Ok
    // replaces it.
    Box offer{q.text, q.title.isEmpty() ? applicationTitle() : q.title, buttons, q.icon,
              q.possibleNow ? q.predefinita : Answer::Ok, q.forgetCaption, QString()};
    // On the console the offer is answered No or Ok, so both end as NotNow and nothing is
    // forgotten.
    switch (present(offer)) {
    // A presenter may return an answer that was not offered: Yes counts only where it can be done
    // now.
    case Answer::Yes: return q.possibleNow ? Recovery::Now : Recovery::NotNow;
    case Answer::Forget:
        // The second box reuses the title already resolved for the offer. Any answer but Yes keeps
        // things for later.
        if (forgettable && show(q.confirmForget, Buttons::YesNo, Icon::Question, offer.title, Answer::No) == Answer::Yes)
            return Recovery::Forget;
        return Recovery::NotNow;
    default: return Recovery::NotNow;
    }
}

QString applicationTitle() {
    // Looked up at each call, so a new title serves the next box, and setting an empty one returns
    // to the application's name.
    if (!storedTitle().isEmpty()) return storedTitle();
    return QCoreApplication::applicationName();
}

void setApplicationTitle(const QString& t) { storedTitle() = t; }

namespace {

Notifier& notifier() {
    static Notifier n;
    return n;
}

NoticeQuery& noticeQuery() {
    static NoticeQuery q;
    return q;
}

}  // namespace

void setNotifier(Notifier n) { notifier() = std::move(n); }

void setNoticeQuery(NoticeQuery q) { noticeQuery() = std::move(q); }

bool noticeOpen(const QString& key) { return noticeQuery() && noticeQuery()(key); }

void notify(const QString& text, Icon icon, const QString& title, const QString& key) {
    const Box box{text, title.isEmpty() ? applicationTitle() : title, Buttons::Ok, icon, Answer::Ok, QString(), key};
    // Notices do not go through the presenter: with only a presenter installed they are still
    // written to standard error.
    if (notifier()) {
        notifier()(box);
        return;
    }
    writeToConsole(box);
}

}  // namespace prompt
