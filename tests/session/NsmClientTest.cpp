// The client's side of the NSM API against a stand-in manager on UDP: the announce with its
// exact arguments, the manager's answer, open, save, show and hide handed on, every answer
// with its exact arguments, everything from the one socket the announce came from, and the
// requests that come before a session is open answered with an error.
#include "session/NsmClient.h"

#include "NsmStandIn.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>

namespace {

using Message = NsmStandIn::Message;

// The application and the argc and argv it is built from are all static because Qt keeps
// references to them for as long as the application lives. The first call builds it and later
// calls hand back the same one, since a process may hold only one.
QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "NsmClientTest";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    return app;
}

// Reads the client's socket until the condition holds; bounded.
bool pollUntil(NsmClient& client, const std::function<bool()>& condition, int timeoutMs = 3000)
{
    // The steady clock keeps the limit right even if the system time is set during a test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so one that already holds returns true without
    // a poll, and one made true by the last poll still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // No event loop is run here, so the client hears the manager only when this is called.
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class NsmClientTest : public testing::Test {
protected:
    // The application has to exist before a test body makes its client.
    void SetUp() override { application(); }
};

} // namespace

TEST_F(NsmClientTest, AnnouncesHearsTheManagerAndAnswersFromOneSocket)
{
    NsmStandIn manager;
    NsmClient client;
    std::string why;
    ASSERT_TRUE(client.connect(manager.url(), why)) << why;

    NsmClient::Manager told;
    std::vector<NsmClient::Open> opens;
    int saves = 0;
    std::vector<bool> shows;
    // All handlers are set before the announce goes out, so no answer can arrive with nobody to
    // take it.
    client.onAnnounced([&](const NsmClient::Manager& m) { told = m; });
    client.onOpen([&](const NsmClient::Open& open) { opens.push_back(open); });
    client.onSave([&] { ++saves; });
    client.onShowGui([&](bool show) { shows.push_back(show); });

    ASSERT_TRUE(client.announce("Chord Pallomex", ":optional-gui:dirty:", "/opt/bin/pallomex"));
    Message announce;
    ASSERT_TRUE(manager.waitFor("/nsm/server/announce", 3000, &announce));
    EXPECT_EQ(announce.types, "sssiii");
    EXPECT_EQ(announce.args,
        (std::vector<std::string> { "Chord Pallomex", ":optional-gui:dirty:", "/opt/bin/pallomex",
            "1", "1", std::to_string(getpid()) }));
    // The manager's answer may already be waiting in the socket, but the client counts as
    // announced only once it has read it.
    ASSERT_TRUE(pollUntil(client, [&] { return client.announced(); }));
    EXPECT_EQ(told.name, NsmStandIn::NAME);
    EXPECT_EQ(told.capabilities, NsmStandIn::CAPABILITIES);
    EXPECT_EQ(client.manager().name, NsmStandIn::NAME);

    ASSERT_TRUE(manager.open(
        "/sessions/song/Chord Pallomex.nABCD", "Chord Pallomex", "Chord Pallomex.nABCD"));
    ASSERT_TRUE(pollUntil(client, [&] { return !opens.empty(); }));
    EXPECT_EQ(opens[0].path, "/sessions/song/Chord Pallomex.nABCD");
    EXPECT_EQ(opens[0].displayName, "Chord Pallomex");
    EXPECT_EQ(opens[0].clientId, "Chord Pallomex.nABCD");

    ASSERT_TRUE(manager.save());
    ASSERT_TRUE(pollUntil(client, [&] { return saves == 1; }));
    ASSERT_TRUE(manager.showGui());
    ASSERT_TRUE(manager.hideGui());
    // Asks for nothing.
    ASSERT_TRUE(manager.sessionLoaded());
    ASSERT_TRUE(pollUntil(client, [&] { return shows.size() == 2; }));
    // Both the values and their order matter: the show was sent first, then the hide.
    EXPECT_EQ(shows, (std::vector<bool> { true, false }));

    // Messages up to here belong to the earlier steps. The count marks where the answers below
    // begin, both for the wait and for the index into the list.
    const std::size_t before = manager.count();
    client.reply("/nsm/client/open", "Loaded");
    client.error("/nsm/client/save", NsmClient::ERR_GENERAL, "the disk is full");
    client.dirty(true);
    client.dirty(false);
    client.guiShown(true);
    client.guiShown(false);
    // The last message sent is the one waited for, so the five before it should be in the list by
    // the time it is copied.
    ASSERT_TRUE(manager.waitFor("/nsm/client/gui_is_hidden", 3000, nullptr, before));
    const std::vector<Message> all = manager.messages();
    struct Expected {
        const char* path;
        const char* types;
        std::vector<std::string> args;
    };
    // In the order of the calls above. ERR_GENERAL arrives as -1, and the four state messages
    // carry no arguments: the path alone tells dirty from clean and shown from hidden.
    const Expected expected[] = {
        { "/reply", "ss", { "/nsm/client/open", "Loaded" } },
        { "/error", "sis", { "/nsm/client/save", "-1", "the disk is full" } },
        { "/nsm/client/is_dirty", "", {} },
        { "/nsm/client/is_clean", "", {} },
        { "/nsm/client/gui_is_shown", "", {} },
        { "/nsm/client/gui_is_hidden", "", {} },
    };
    // An exact count, so an extra message fails too. It must stop the test, because the loop
    // indexes the list up to before + 5.
    ASSERT_EQ(all.size(), before + std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Message& m = all[before + i];
        EXPECT_EQ(m.path, expected[i].path) << i;
        EXPECT_EQ(m.types, expected[i].types) << m.path;
        EXPECT_EQ(m.args, expected[i].args) << m.path;
    }
    // A set keeps each sender port once, so one element at the end means that the announce and
    // every later message left from the same port.
    std::set<int> ports;
    for (const Message& m : all)
        ports.insert(m.port);
    EXPECT_EQ(ports.size(), 1u) << "the messages came from more than one socket";
}

TEST_F(NsmClientTest, RequestsWithNoOneToAnswerThemAreErrors)
{
    // No open or save handler is set on this client, so both requests have to be answered by the
    // client itself.
    NsmStandIn manager;
    NsmClient client;
    std::string why;
    ASSERT_TRUE(client.connect(manager.url(), why)) << why;
    ASSERT_TRUE(client.announce("Chord Pallomex", ":dirty:", "pallomex"));
    ASSERT_TRUE(pollUntil(client, [&] { return client.announced(); }));
    // No session open yet: a save is refused as the API says.
    ASSERT_TRUE(manager.save());
    ASSERT_TRUE(manager.open("/tmp/x", "x", "x"));
    // The announce, then an error for each.
    ASSERT_TRUE(pollUntil(client, [&] { return manager.count() >= 3; }));
    // The wait above looks at the manager's count but polls the client, which must read the two
    // requests before it can refuse them.
    const std::vector<Message> all = manager.messages();
    // Entry 0 is the announce, entry 1 answers the save and entry 2 the open, in the order they
    // were sent.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].path, "/error");
    EXPECT_EQ(all[1].args,
        (std::vector<std::string> { "/nsm/client/save", "-6", "No session is open." }));
    EXPECT_EQ(all[2].path, "/error");
    EXPECT_EQ(all[2].types, "sis");
    // Only the refused path and the general code -1 are fixed here; the wording of the message is
    // left open.
    EXPECT_EQ(all[2].args.at(0), "/nsm/client/open");
    EXPECT_EQ(all[2].args.at(1), "-1");
}

TEST_F(NsmClientTest, ARefusalIsToldAndSilenceIsNoAnswer)
{
    {
        NsmStandIn manager(NsmStandIn::Answer::REFUSE);
        NsmClient client;
        std::string why;
        ASSERT_TRUE(client.connect(manager.url(), why)) << why;
        // Zero stands for not told yet, so the wait below ends when the handler has stored a code
        // other than zero.
        int code = 0;
        std::string message;
        client.onRefused([&](int c, const std::string& m) {
            code = c;
            message = m;
        });
        // True says only that the announce was sent. The refusal comes later, through the handler,
        // and the silent manager below gets true as well.
        ASSERT_TRUE(client.announce("Chord Pallomex", ":dirty:", "pallomex"));
        ASSERT_TRUE(pollUntil(client, [&] { return code != 0; }));
        EXPECT_EQ(code, -3);
        EXPECT_EQ(message, "Client has been blacklisted.");
        EXPECT_FALSE(client.announced());
    }
    {
        NsmStandIn manager(NsmStandIn::Answer::SILENT);
        NsmClient client;
        std::string why;
        ASSERT_TRUE(client.connect(manager.url(), why)) << why;
        ASSERT_TRUE(client.announce("Chord Pallomex", ":dirty:", "pallomex"));
        // Makes sure the announce arrived, so that the silence measured next is the manager's and
        // not a lost message.
        ASSERT_TRUE(manager.waitFor("/nsm/server/announce", 3000));
        // A passing run spends the whole 300 ms here, which is why the limit is far below the
        // usual 3000.
        EXPECT_FALSE(pollUntil(
            client, [&] { return client.announced(); }, 300));
    }
}

TEST_F(NsmClientTest, AnAddressThatIsNoneIsSaid)
{
    // Nothing at all, text without a scheme, and a well-formed address of the wrong scheme.
    for (const char* url : { "", "not a url", "http://example.org/" }) {
        NsmClient client;
        std::string why;
        EXPECT_FALSE(client.connect(url, why)) << url;
        EXPECT_NE(why.find("is not an OSC address"), std::string::npos) << url << ": " << why;
        // After a failed connect there is nowhere to send to, and announce must say so by
        // returning false.
        EXPECT_FALSE(client.announce("Chord Pallomex", ":dirty:", "pallomex"));
    }
}
