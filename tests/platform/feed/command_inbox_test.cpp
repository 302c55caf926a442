// The inbox of commands from outside: an outlet's thread posts, the
// program's thread takes them in order; at most a few wait, and each post
// wakes the program's waits.
#include "platform/feed/command_inbox.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(CommandInbox, InOrderBoundedAndWaking) {
    CommandInbox inbox;
    int woken = 0;
    inbox.setWake([&] { ++woken; });
    EXPECT_FALSE(inbox.waiting());
    EXPECT_TRUE(inbox.take().empty());
    for (size_t i = 0; i < CommandInbox::LIMIT + 3; ++i)
        EXPECT_EQ(inbox.post({1, std::to_string(i), "MQTT"}), i < CommandInbox::LIMIT);
    EXPECT_EQ(woken, static_cast<int>(CommandInbox::LIMIT));
    EXPECT_EQ(inbox.dropped(), 3u);
    EXPECT_TRUE(inbox.waiting());
    std::vector<dos::Command> taken = inbox.take();
    ASSERT_EQ(taken.size(), CommandInbox::LIMIT);
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i].argument, std::to_string(i));
    EXPECT_FALSE(inbox.waiting());
    EXPECT_TRUE(inbox.post({2, "", "MQTT"}));  // room again
}

TEST(CommandInbox, PostedFromAnotherThread) {
    CommandInbox inbox;
    std::thread outlet([&] {
        for (int i = 0; i < 10; ++i) inbox.post({i, "", "MQTT"});
    });
    outlet.join();
    std::vector<dos::Command> taken = inbox.take();
    ASSERT_EQ(taken.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(taken[static_cast<size_t>(i)].code, i);
}

}  // namespace
