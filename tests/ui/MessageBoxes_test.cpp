// The real message box: Enter chooses the box's default answer, Escape its safe one.
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Presses and lets go of `key` where the keyboard's focus is in the box, as a person at the keyboard would.
void PressKey(QMessageBox& mb, Qt::Key key) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &mb;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

// Shows the box and, once it is up, presses `key`.
prompt::Answer AnswerWithKey(const prompt::Box& box, Qt::Key key) {
    QTimer pressione;
    QObject::connect(&pressione, &QTimer::timeout, [&] {
        auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!mb || !mb->isVisible()) return;
        pressione.stop();
        PressKey(*mb, key);
    });
    pressione.start(10);
    return ui::showMessageBox(box);
}

TEST(MessageBoxKeys, EnterChoosesTheDefaultAndEscapeTheSafeAnswer) {
    using prompt::Answer;
    using prompt::Buttons;
    const struct {
        const char* what;
        Buttons buttons;
        std::optional<Answer> predefinita;   // none: the first button
        Answer enter;
        Answer escape;
    } cases[] = {
        {"a question without a default of its own", Buttons::YesNo, std::nullopt, Answer::Yes, Answer::No},
        {"a question that defaults to No", Buttons::YesNo, Answer::No, Answer::No, Answer::No},
        {"OK or Cancel defaulting to Cancel", Buttons::OkCancel, Answer::Cancel, Answer::Cancel, Answer::Cancel},
        {"three answers defaulting to Cancel", Buttons::YesNoCancel, Answer::Cancel, Answer::Cancel, Answer::Cancel},
        {"three answers defaulting to No", Buttons::YesNoCancel, Answer::No, Answer::No, Answer::Cancel},
        {"the link's Retry, first and safe", Buttons::RetryCancel, std::nullopt, Answer::Retry, Answer::Cancel},
        {"a recovery offer defaulting to not now", Buttons::YesNoForget, Answer::No, Answer::No, Answer::No},
        {"a recovery offer defaulting to now", Buttons::YesNoForget, Answer::Yes, Answer::Yes, Answer::No},
        {"a recovery offer that can only wait", Buttons::OkForget, Answer::Ok, Answer::Ok, Answer::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompt::Box box{QStringLiteral("Go on?"), QStringLiteral("Test"), c.buttons, prompt::Icon::Question,
                        c.predefinita.value_or(prompt::firstAnswer(c.buttons)), QStringLiteral("Forget..."), QString()};
        EXPECT_EQ(AnswerWithKey(box, Qt::Key_Return), c.enter);
        EXPECT_EQ(AnswerWithKey(box, Qt::Key_Enter), c.enter);
        EXPECT_EQ(AnswerWithKey(box, Qt::Key_Escape), c.escape);
    }
}

// The core's call fills the default in: the first button unless the caller names another.
TEST(MessageBoxKeys, TheCallersDefaultReachesThePresenter) {
    std::vector<prompt::Box> shown;
    prompt::setPresenter([&](const prompt::Box& b) {
        shown.push_back(b);
        return b.predefinita;
    });
    EXPECT_EQ(prompt::show(QStringLiteral("a"), prompt::Buttons::YesNo), prompt::Answer::Yes);
    EXPECT_EQ(prompt::show(QStringLiteral("b"), prompt::Buttons::YesNo, prompt::Icon::None, QString(), prompt::Answer::No),
              prompt::Answer::No);
    EXPECT_EQ(prompt::show(QStringLiteral("c"), prompt::Buttons::OkCancel, prompt::Icon::Warning, QStringLiteral("T"),
                           prompt::Answer::Cancel),
              prompt::Answer::Cancel);
    EXPECT_EQ(prompt::show(QStringLiteral("d")), prompt::Answer::Ok);
    prompt::setPresenter(nullptr);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2].title, QStringLiteral("T"));
}

// A recovery offer forgets only through its third button and a confirmation that defaults to keeping;
// the offer's Escape is No, and so is the confirmation's Enter.
TEST(MessageBoxKeys, ARecoveryOfferForgetsOnlyThroughItsConfirmation) {
    using prompt::Recovery;
    const prompt::RecoveryQuestion q{QStringLiteral("Finish it?"), QStringLiteral("Test"), prompt::Icon::Warning,
                                     prompt::Answer::No, QStringLiteral("Forget..."), QStringLiteral("Sure?")};
    // Answers the boxes in turn: the offer with its forget button or a key, the confirmation with a key.
    const auto answer = [&q](std::function<void(QMessageBox&)> offer, Qt::Key confirmation) {
        int boxes = 0;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] {
            auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!mb || !mb->isVisible() || mb->property("answered").toBool()) return;
            mb->setProperty("answered", true);
            if (boxes++ == 0) return offer(*mb);
            PressKey(*mb, confirmation);
        });
        t.start(10);
        ui::installMessageBoxPresenter();
        const Recovery r = prompt::askRecovery(q);
        prompt::setPresenter(nullptr);
        return std::pair{r, boxes};
    };
    const auto forgetButton = [](QMessageBox& mb) {
        for (QAbstractButton* b : mb.buttons())
            if (b->text() == QStringLiteral("Forget...")) return b->click();
        ADD_FAILURE() << "no forget button";
    };
    const auto key = [](Qt::Key k) {
        return [k](QMessageBox& mb) { PressKey(mb, k); };
    };
    EXPECT_EQ(answer(key(Qt::Key_Escape), Qt::Key_Return), std::pair(Recovery::NotNow, 1)) << "Escape is not now";
    EXPECT_EQ(answer(key(Qt::Key_Return), Qt::Key_Return), std::pair(Recovery::NotNow, 1)) << "Enter takes the default";
    EXPECT_EQ(answer(forgetButton, Qt::Key_Return), std::pair(Recovery::NotNow, 2)) << "the confirmation's Enter keeps";
    EXPECT_EQ(answer(forgetButton, Qt::Key_Escape), std::pair(Recovery::NotNow, 2)) << "the confirmation's Escape keeps";
    EXPECT_EQ(answer(forgetButton, Qt::Key_Y), std::pair(Recovery::Forget, 2)) << "Yes to the confirmation forgets";
}

}  // namespace
