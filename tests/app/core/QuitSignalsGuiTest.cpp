#include "app/core/QuitSignals.h"

#include "../AppTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>

// The first quitting signal is read on the GUI thread and told once; after it the signals are no
// longer blocked, so a second one would take its default action at once.
TEST(QuitSignalsTest, theFirstIsToldOnceAndTheDefaultComesBack)
{
    QuitSignals::block();
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    ASSERT_TRUE(
        sigismember(&mask, SIGTERM) && sigismember(&mask, SIGINT) && sigismember(&mask, SIGHUP));
    QuitSignals watch;
    int told = 0;
    watch.onQuit([&] { ++told; });
    EXPECT_EQ(watch.received(), 0);
    ::raise(SIGHUP);
    ASSERT_TRUE(apptest::waitUntil([&] { return watch.received() != 0; }, 5000));
    EXPECT_EQ(watch.received(), SIGHUP);
    EXPECT_EQ(told, 1);
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_FALSE(
        sigismember(&mask, SIGTERM) || sigismember(&mask, SIGINT) || sigismember(&mask, SIGHUP));
    struct sigaction action { };
    sigaction(SIGTERM, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_DFL);
}
