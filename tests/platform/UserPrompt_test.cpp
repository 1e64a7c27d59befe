// Boxes without a GUI: the safe default answers, the presenter hook and the application title.
#include "platform/UserPrompt.h"

#include <gtest/gtest.h>
#include <vector>

TEST(UserPrompt, WithoutPresenterTheSafeAnswerIsGiven) {
    prompt::setPresenter(nullptr);
    const struct {
        prompt::Buttons buttons;
        prompt::Answer answer;
    } cases[] = {
        {prompt::Buttons::Ok, prompt::Answer::Ok},
        {prompt::Buttons::OkCancel, prompt::Answer::Cancel},
        {prompt::Buttons::RetryCancel, prompt::Answer::Cancel},
        {prompt::Buttons::YesNo, prompt::Answer::No},
        {prompt::Buttons::YesNoCancel, prompt::Answer::Cancel},
        {prompt::Buttons::AbortRetryIgnore, prompt::Answer::Abort},
    };
    for (const auto& c : cases) EXPECT_EQ(prompt::show("text", c.buttons), c.answer);
}

TEST(UserPrompt, PresenterSeesTheBoxWithTheApplicationTitleWhenItHasNone) {
    prompt::setApplicationTitle("Gas Tool");
    prompt::Box seen;
    prompt::setPresenter([&seen](const prompt::Box& b) {
        seen = b;
        return prompt::Answer::Retry;
    });
    EXPECT_EQ(prompt::show("No reply", prompt::Buttons::RetryCancel, prompt::Icon::Critical), prompt::Answer::Retry);
    EXPECT_EQ(seen.text, "No reply");
    EXPECT_EQ(seen.title, "Gas Tool");
    EXPECT_EQ(seen.icon, prompt::Icon::Critical);
    prompt::show("x", prompt::Buttons::Ok, prompt::Icon::None, "Own title");
    EXPECT_EQ(seen.title, "Own title");
    prompt::setPresenter(nullptr);
}

// A notice never waits for an answer: without a notifier it is written out, never handed to the box
// presenter (that one waits for the user); with one, the notifier alone sees it, titled as a box is.
TEST(UserPrompt, ANoticeNeverReachesTheBoxPresenter) {
    int boxes = 0;
    prompt::setPresenter([&boxes](const prompt::Box&) {
        ++boxes;
        return prompt::Answer::Ok;
    });
    prompt::setNotifier(nullptr);
    prompt::notify("The program stopped.", prompt::Icon::Warning);
    EXPECT_EQ(boxes, 0);

    prompt::setApplicationTitle("Gas Tool");
    std::vector<prompt::Box> notices;
    prompt::setNotifier([&notices](const prompt::Box& b) { notices.push_back(b); });
    prompt::notify("The program stopped.", prompt::Icon::Warning);
    EXPECT_EQ(boxes, 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "The program stopped.");
    EXPECT_EQ(notices[0].title, "Gas Tool");
    EXPECT_EQ(notices[0].icon, prompt::Icon::Warning);
    prompt::setNotifier(nullptr);
    prompt::setPresenter(nullptr);
}
