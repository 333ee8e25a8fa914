/*
 * Checks that PAL::PumpMessages handles queued SDL events in order, returns false when it reaches
 * a quit posted by PAL::PostQuit, and leaves every event queued after that quit for the next call.
 * The fixture starts events and empties SDL's whole queue around each test. Its helpers push user
 * events tagged with a code and count them without removing them.
 */
#include "PAL_MessagePump.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

class MessagePumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        PAL::InitializeEvents();
        // Flushing after InitializeEvents means events queued during start-up do not count.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    static void PushUser(int code) {
        SDL_Event event = {};
        event.type = SDL_USEREVENT;
        event.user.code = code;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    static int QueuedUserEvents(int* firstCode = nullptr) {
        SDL_Event events[8];
        // SDL_PEEKEVENT leaves the events queued, and at most 8 are counted.
        const int count = SDL_PeepEvents(events, 8, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT);
        if (firstCode && count > 0) *firstCode = events[0].user.code;
        return count;
    }
};

TEST_F(MessagePumpTest, StopsAtQuitLeavingLaterEventsQueued) {
    PushUser(1);
    PAL::PostQuit();
    PushUser(2);
    PushUser(3);
    EXPECT_FALSE(PAL::PumpMessages());
    int first = 0;
    // Event 1 was handled before the quit, so 2 and 3 remain with 2 in front.
    EXPECT_EQ(QueuedUserEvents(&first), 2);
    EXPECT_EQ(first, 2);
    // The next pump empties the queue.
    EXPECT_TRUE(PAL::PumpMessages());
    EXPECT_EQ(QueuedUserEvents(), 0);
}

TEST_F(MessagePumpTest, EachQuitEndsOnePump) {
    EXPECT_TRUE(PAL::PumpMessages());
    PAL::PostQuit();
    // The two quits stay separate events, and each pump consumes just one.
    PAL::PostQuit();
    EXPECT_FALSE(PAL::PumpMessages());
    EXPECT_FALSE(PAL::PumpMessages());
    EXPECT_TRUE(PAL::PumpMessages());
}

TEST_F(MessagePumpTest, QuitCanComeFromAnotherThread) {
    std::thread([] { PAL::PostQuit(); }).join();
    EXPECT_FALSE(PAL::PumpMessages());
}

}  // namespace
