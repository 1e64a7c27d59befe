// The real message box: Enter chooses the box's default answer, Escape its safe one.
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Shows the box and, once it is up, presses and lets go of `key` where the keyboard's focus is, as a
// person at the keyboard would.
prompt::Answer AnswerWithKey(const prompt::Box& box, Qt::Key key) {
    QTimer pressione;
    QObject::connect(&pressione, &QTimer::timeout, [&] {
        auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!mb || !mb->isVisible()) return;
        pressione.stop();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : mb;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompt::Box box{QStringLiteral("Go on?"), QStringLiteral("Test"), c.buttons, prompt::Icon::Question,
                        c.predefinita.value_or(prompt::firstAnswer(c.buttons))};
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

}  // namespace
