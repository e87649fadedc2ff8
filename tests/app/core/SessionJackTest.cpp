// The program without a display in a session of a stand-in manager, on the test JACK server:
// it announces with the exact arguments (no optional GUI), opens no JACK client before the open,
// then one named by the client id; a new session plays the starter set and writes nothing until
// the manager saves; a saved one comes back as it was; a bad file is the open's error and is kept
// aside at the next save; the user's settings are neither read nor written, the history file
// stays the user's; playing is no change. A manager that does not answer within 2 s, or refuses,
// leaves the program running as without one.
#include "ProgramHeadless.h"

#include "JackClientWatch.h"
#include "NsmStandIn.h"
#include "app/file/PadSetFile.h"
#include "control/ControlsFile.h"
#include "midi/MidiPortPolicy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace {

using Bytes = JackMidiSink::Bytes;
using Message = NsmStandIn::Message;
using headless::waitUntil;

const char* const CLIENT_ID = "Chord Pallomex.nTEST";

QByteArray contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write(const QString& file, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every file under a folder, relative to it.
QStringList filesUnder(const QString& folder)
{
    QStringList found;
    QDir dir(folder);
    for (const QFileInfo& info :
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (info.isDir())
            for (const QString& inner : filesUnder(info.filePath()))
                found << info.fileName() + "/" + inner;
        else
            found << info.fileName();
    }
    found.sort();
    return found;
}

class InASession : public headless::OnJack {
protected:
    void SetUp() override
    {
        headless::OnJack::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        path = home.path() + "/sessions/song/" + CLIENT_ID;
        // The user's own settings: a session reads none of them and writes none.
        QSettings user(home.path() + "/config/pallomex/pallomex.conf", QSettings::IniFormat);
        user.setValue("music/key", 5);
        user.setValue("padSet/last", QStringLiteral(PALLOMEX_TEST_DATA "/padset/small.xml"));
        user.sync();
        userSettings = contents(user.fileName());
    }
    // Started in the manager's session, up to its announce (with the arguments checked).
    void startAnnounced(NsmStandIn& manager, const QStringList& args = { "--no-gui" })
    {
        env.insert("NSM_URL", QString::fromStdString(manager.url()));
        ASSERT_TRUE(program.start(args, env));
        Message announce;
        ASSERT_TRUE(manager.waitFor("/nsm/server/announce", 20000, &announce))
            << program.output().toStdString();
        EXPECT_EQ(announce.types, "sssiii");
        EXPECT_EQ(announce.args,
            (std::vector<std::string> { "Chord Pallomex", ":dirty:", PALLOMEX_BUILD_DIR "/pallomex",
                "1", "1", std::to_string(program.pid()) }));
    }
    // The open, its answer, the program's ports on the synthesiser.
    Message opened(NsmStandIn& manager)
    {
        const std::size_t before = manager.count();
        EXPECT_TRUE(manager.open(path.toStdString(), "Chord Pallomex", CLIENT_ID));
        Message answer;
        EXPECT_TRUE(waitUntil(
            [&] {
                const std::vector<std::string> paths = manager.paths(before);
                return std::find(paths.begin(), paths.end(), "/reply") != paths.end()
                    || std::find(paths.begin(), paths.end(), "/error") != paths.end();
            },
            20000))
            << program.output().toStdString();
        const std::vector<Message> all = manager.messages();
        for (std::size_t i = before; i < all.size(); ++i)
            if (all[i].path == "/reply" || all[i].path == "/error")
                answer = all[i];
        return answer;
    }
    std::vector<Bytes> hit(unsigned char note)
    {
        synth->clear();
        EXPECT_TRUE(controller.send({ 0x90, note, 100 }));
        synth->waitForCount(3, std::chrono::milliseconds(3000));
        std::vector<Bytes> notes;
        for (const JackMidiSink::Message& m : synth->messages())
            if (m.bytes.size() == 3 && (m.bytes[0] & 0xF0) == 0x90)
                notes.push_back(m.bytes);
        EXPECT_TRUE(controller.send({ 0x80, note, 0 }));
        synth->waitForCount(6, std::chrono::milliseconds(3000));
        return notes;
    }
    // The user's files are as they were: no settings written, no unsaved pads kept.
    void userUntouched()
    {
        EXPECT_EQ(contents(home.path() + "/config/pallomex/pallomex.conf"), userSettings);
        EXPECT_EQ(filesUnder(home.path() + "/config"), QStringList { "pallomex/pallomex.conf" });
        EXPECT_FALSE(QFileInfo::exists(home.path() + "/data/pallomex/unsaved.xml"));
    }

    QString path;
    QByteArray userSettings;
};

} // namespace

TEST_F(InASession, ANewSessionNoClientBeforeTheOpenThenOneByTheClientIdAndNothingWrittenBeforeASave)
{
    JackClientWatch watch;
    NsmStandIn manager;
    startAnnounced(manager);
    // Time for a program that would open its client at once to have done so.
    waitUntil([] { return false; }, 1500);
    EXPECT_TRUE(watch.others().empty()) << "a client before the open: " << watch.others().front();
    for (const std::string& port : JackTestServer::midiPorts(false))
        EXPECT_EQ(port.find(MidiPortPolicy::JACK_CLIENT), std::string::npos) << port;

    const Message answer = opened(manager);
    EXPECT_EQ(answer.path, "/reply");
    EXPECT_EQ(answer.args, (std::vector<std::string> { "/nsm/client/open", "Loaded" }));
    EXPECT_EQ(watch.others(), std::vector<std::string> { CLIENT_ID });
    const std::vector<std::string> sinks = JackTestServer::midiPorts(false);
    EXPECT_NE(std::find(sinks.begin(), sinks.end(),
                  std::string(CLIENT_ID) + ":" + MidiPortPolicy::INPUT_PORT),
        sinks.end());
    playing();
    // The starter set: pad 0 is the I triad, pad 8 the I seventh.
    EXPECT_EQ(
        hit(36), (std::vector<Bytes> { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x90, 67, 100 } }));
    EXPECT_EQ(hit(44).size(), 4u);
    EXPECT_FALSE(QFileInfo::exists(path)) << "a new session wrote before a save";

    const std::size_t before = manager.count();
    ASSERT_TRUE(manager.save());
    Message saved;
    ASSERT_TRUE(manager.waitFor("/reply", 10000, &saved, before)) << program.output().toStdString();
    EXPECT_EQ(saved.args, (std::vector<std::string> { "/nsm/client/save", "Saved" }));
    EXPECT_EQ(
        manager.paths(before), (std::vector<std::string> { "/nsm/client/is_clean", "/reply" }));
    EXPECT_EQ(filesUnder(path), (QStringList { "controls.xml", "pads.xml", "state.conf" }));
    EXPECT_EQ(contents(path + "/pads.xml"), contents(PALLOMEX_ROOT "/res/starter.xml"));
    QSettings state(path + "/state.conf", QSettings::IniFormat);
    EXPECT_EQ(state.value("music/key").toInt(), 0) << "the user's key was read";
    EXPECT_EQ(state.value("window/shown").toBool(), false);

    EXPECT_EQ(program.stop(SIGTERM), 0) << program.output().toStdString();
    EXPECT_EQ(headless::stillSounding(synth->messages()), 0);
    // Playing is no change; nothing of the optional GUI without one.
    for (const std::string& p : manager.paths()) {
        EXPECT_NE(p, "/nsm/client/is_dirty");
        EXPECT_EQ(p.find("gui_is"), std::string::npos) << p;
    }
    userUntouched();
    EXPECT_TRUE(QFileInfo::exists(home.path() + "/data/pallomex/history.txt"))
        << "the history file is the user's still";
}

TEST_F(InASession, ASavedSessionComesBackAsItWas)
{
    ASSERT_TRUE(write(path + "/pads.xml", contents(PALLOMEX_TEST_DATA "/padset/small.xml")));
    {
        QSettings state(path + "/state.conf", QSettings::IniFormat);
        state.setValue("music/key", 2);
        state.setValue("music/mode", 1);
        state.setValue("midi/voiceLeading", true);
        state.setValue("suggest/mode", 1);
        state.setValue("midi/program", 19);
    }
    const QByteArray pads = contents(path + "/pads.xml");
    NsmStandIn manager;
    startAnnounced(manager);
    const Message answer = opened(manager);
    EXPECT_EQ(answer.args, (std::vector<std::string> { "/nsm/client/open", "Loaded" }));
    playing();
    EXPECT_TRUE(program.waitForOutput(
        "Key: D    Mode: Minor    Play    Voice leading    Suggest Mode: Statistical"))
        << program.output().toStdString();
    // Pad 0 of the session's pads, the I triad, in D minor.
    EXPECT_EQ(
        hit(36), (std::vector<Bytes> { { 0x90, 62, 100 }, { 0x90, 65, 100 }, { 0x90, 69, 100 } }));
    const std::size_t before = manager.count();
    ASSERT_TRUE(manager.save());
    ASSERT_TRUE(manager.waitFor("/reply", 10000, nullptr, before))
        << program.output().toStdString();
    EXPECT_EQ(contents(path + "/pads.xml"), pads);
    QSettings state(path + "/state.conf", QSettings::IniFormat);
    EXPECT_EQ(state.value("music/key").toInt(), 2);
    EXPECT_EQ(state.value("midi/program").toInt(), 19);
    EXPECT_EQ(program.stop(SIGTERM), 0);
    userUntouched();
}

TEST_F(InASession, ABadFileIsTheOpensErrorAndIsKeptAsideAtTheNextSave)
{
    const QByteArray bad = "<PadController><Pad id=\"99\" inputNote=\"36\"/></PadController>";
    ASSERT_TRUE(write(path + "/pads.xml", bad));
    NsmStandIn manager;
    startAnnounced(manager);
    const Message answer = opened(manager);
    EXPECT_EQ(answer.path, "/error");
    ASSERT_EQ(answer.args.size(), 3u);
    EXPECT_EQ(answer.args[0], "/nsm/client/open");
    EXPECT_EQ(answer.args[1], "-1");
    const std::string why = answer.args[2];
    EXPECT_EQ(
        why.rfind("Failed to load file: " + path.toStdString() + "/pads.xml: pad 99: ", 0), 0u)
        << why;
    EXPECT_TRUE(program.waitForOutput(QString::fromStdString(why)))
        << "not said on the console: " << program.output().toStdString();
    // It plays on, with the starter set.
    playing();
    EXPECT_EQ(hit(36).size(), 3u);
    const std::size_t before = manager.count();
    ASSERT_TRUE(manager.save());
    ASSERT_TRUE(manager.waitFor("/reply", 10000, nullptr, before))
        << program.output().toStdString();
    EXPECT_EQ(contents(path + "/pads.xml.bad"), bad);
    EXPECT_EQ(contents(path + "/pads.xml"), contents(PALLOMEX_ROOT "/res/starter.xml"));
    EXPECT_EQ(program.stop(SIGTERM), 0);
}

TEST_F(InASession, NoAnswerWithinTwoSecondsOrARefusalAndItRunsAsWithoutAManager)
{
    for (NsmStandIn::Answer answer : { NsmStandIn::Answer::SILENT, NsmStandIn::Answer::REFUSE }) {
        SCOPED_TRACE(static_cast<int>(answer));
        JackClientWatch watch;
        NsmStandIn manager(answer);
        startAnnounced(manager);
        const QString said = answer == NsmStandIn::Answer::SILENT
            ? QString("did not answer within 2 s; running without it.")
            : QString("The session manager refused the program (-3: Client has been "
                      "blacklisted.); running without it.");
        ASSERT_TRUE(program.waitForOutput(said, 20000)) << program.output().toStdString();
        playing();
        EXPECT_TRUE(watch.saw(MidiPortPolicy::JACK_CLIENT));
        // The user's settings: key F and the last pad set.
        EXPECT_TRUE(program.waitForOutput("Key: F    Mode: Major"))
            << program.output().toStdString();
        EXPECT_EQ(hit(36).size(), 3u);
        EXPECT_EQ(program.stop(SIGTERM), 0);
        EXPECT_EQ(manager.paths(), std::vector<std::string> { "/nsm/server/announce" });
    }
}

// The controls are the session's: its controls.xml is read (the user's is not), a control learned
// makes the session dirty and is written by the manager's save, not before.
TEST_F(InASession, TheControlsAreTheSessionsAndASaveWritesThem)
{
    const auto cc = [](std::uint8_t number) {
        return ControlSource { ControlSource::CC, 0, number };
    };
    const std::string sessionControls = (path + "/controls.xml").toStdString();
    const std::string userControls = (home.path() + "/config/pallomex/controls.xml").toStdString();
    std::string reason;
    ASSERT_TRUE(
        ControlsFile(sessionControls)
            .write(
                { { cc(20), ControlCommand::KEY_UP }, { cc(22), ControlCommand::LEARN } }, reason))
        << reason;
    ASSERT_TRUE(
        ControlsFile(userControls).write({ { cc(20), ControlCommand::MODE_NEXT } }, reason));
    const QByteArray kept = contents(QString::fromStdString(sessionControls));
    const QByteArray users = contents(QString::fromStdString(userControls));
    ASSERT_TRUE(write(path + "/pads.xml", contents(PALLOMEX_TEST_DATA "/padset/small.xml")));
    NsmStandIn manager;
    startAnnounced(manager);
    EXPECT_EQ(opened(manager).args, (std::vector<std::string> { "/nsm/client/open", "Loaded" }));
    playing();
    // The first status line comes once the controls are read.
    ASSERT_TRUE(program.waitForOutput("Key: C    Mode: Major")) << program.output().toStdString();
    const auto press = [&](std::uint8_t number) {
        EXPECT_TRUE(controller.send({ 0xB0, number, 127 }));
        EXPECT_TRUE(controller.send({ 0xB0, number, 0 }));
        waitUntil([] { return false; }, 300);
    };
    // Learned first: the binding alone makes the session dirty.
    const std::size_t before = manager.count();
    press(22);
    press(20);
    press(25);
    ASSERT_TRUE(program.waitForOutput("Bound CC 25 on channel 1 to Key up"))
        << program.output().toStdString();
    EXPECT_TRUE(manager.waitFor("/nsm/client/is_dirty", 5000, nullptr, before));
    EXPECT_EQ(contents(QString::fromStdString(sessionControls)), kept) << "written before a save";
    press(20);
    EXPECT_EQ(
        hit(36), (std::vector<Bytes> { { 0x90, 61, 100 }, { 0x90, 65, 100 }, { 0x90, 68, 100 } }))
        << "the session's control ran no key up";
    const std::size_t saving = manager.count();
    ASSERT_TRUE(manager.save());
    ASSERT_TRUE(manager.waitFor("/reply", 10000, nullptr, saving))
        << program.output().toStdString();
    std::vector<ControlBinding> read;
    ASSERT_EQ(ControlsFile(sessionControls).read(read, reason), ControlsFile::Read::LOADED)
        << reason;
    EXPECT_EQ(read.size(), 3u);
    EXPECT_EQ(program.stop(SIGTERM), 0);
    EXPECT_EQ(contents(QString::fromStdString(userControls)), users);
}
