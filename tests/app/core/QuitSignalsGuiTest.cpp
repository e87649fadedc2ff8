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

// SIGUSR1 is a command: read on the GUI thread like the others, it runs its action each time it
// comes and never ends the program; one that came before its action was set runs when it is.
TEST(QuitSignalsTest, aCommandSignalRunsItsActionAndEndsNothing)
{
    QuitSignals::block();
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    ASSERT_TRUE(sigismember(&mask, SIGUSR1));
    QuitSignals watch;
    int quits = 0, saves = 0;
    watch.onQuit([&] { ++quits; });
    ::raise(SIGUSR1);
    // Read, and kept for its action.
    apptest::waitUntil([] { return false; }, 200);
    watch.onCommand(SIGUSR1, [&] { ++saves; });
    EXPECT_EQ(saves, 1);
    for (int i = 0; i < 2; ++i) {
        ::raise(SIGUSR1);
        ASSERT_TRUE(apptest::waitUntil([&] { return saves == 2 + i; }, 5000));
    }
    watch.onCommand(SIGUSR1, nullptr);
    ::raise(SIGUSR1);
    apptest::waitUntil([] { return false; }, 200);
    EXPECT_EQ(saves, 3);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(watch.received(), 0);
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_TRUE(sigismember(&mask, SIGUSR1) && sigismember(&mask, SIGTERM));
}
