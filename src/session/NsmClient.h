#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;
class QTimer;

// A client of a session manager, as the NSM API 1.1 writes it: announces the program, hears
// open, save and the optional GUI's show and hide, and answers from the one socket it announced
// from (the manager tells its clients apart by that socket). Knows nothing of what the program
// keeps: it hands each request to whoever listens and sends what it is told to. [GUI] only: the
// socket is read on the GUI thread, by a socket notifier once an event loop runs (poll() reads
// it by hand).
class NsmClient : public QObject {
    Q_OBJECT

public:
    // The API's error codes used here.
    static constexpr int ERR_GENERAL = -1;
    static constexpr int ERR_NO_SESSION_OPEN = -6;
    static constexpr int ERR_NOT_NOW = -8;
    static constexpr int ERR_BAD_PROJECT = -9;
    static constexpr int ERR_CREATE_FAILED = -10;
    // The API version announced.
    static constexpr int API_MAJOR = 1;
    static constexpr int API_MINOR = 1;

    // What /nsm/client/open names.
    struct Open {
        std::string path;
        std::string displayName;
        std::string clientId;
    };
    // What the manager's /reply to the announce says of itself.
    struct Manager {
        std::string message;
        std::string name;
        std::string capabilities;
    };

    NsmClient();
    ~NsmClient() override;

    // A socket of the URL's protocol (UDP, TCP or a UNIX socket, as NSM_URL names it) and the
    // manager's address. False, with why, for a URL that is not one.
    bool connect(const std::string& url, std::string& why);
    // /nsm/server/announce s:name s:capabilities s:executable i:1 i:1 i:pid. False when it could
    // not be sent.
    bool announce(
        const std::string& name, const std::string& capabilities, const std::string& executable);
    // Reads and hands on what has come, without waiting.
    void poll();

    // The manager answered the announce: from now on the program is under session management.
    void onAnnounced(std::function<void(const Manager&)> told) { _announced = std::move(told); }
    // It refused the announce (/error "/nsm/server/announce" code message).
    void onRefused(std::function<void(int, const std::string&)> told)
    {
        _refused = std::move(told);
    }
    void onOpen(std::function<void(const Open&)> told) { _open = std::move(told); }
    void onSave(std::function<void()> told) { _save = std::move(told); }
    // show_optional_gui (true) and hide_optional_gui (false).
    void onShowGui(std::function<void(bool)> told) { _showGui = std::move(told); }

    // /reply s:path s:message, /error s:path i:code s:message.
    void reply(const std::string& path, const std::string& message);
    void error(const std::string& path, int code, const std::string& message);
    // /nsm/client/is_dirty or /nsm/client/is_clean.
    void dirty(bool dirty);
    // /nsm/client/gui_is_shown or /nsm/client/gui_is_hidden.
    void guiShown(bool shown);

    bool announced() const { return _isAnnounced; }
    const Manager& manager() const { return _manager; }

private:
    // liblo's method handler, which hands every message to dispatch().
    friend struct NsmDispatch;
    // One message: its path, its type string and liblo's arguments (lo_arg**).
    void dispatch(const char* path, const char* types, void* argv);
    // Sends a message built by the caller (lo_message), from the one socket.
    void send(const char* path, void* message);

    // liblo's server (the socket) and the manager's address.
    void* _server;
    void* _address;
    // A UNIX socket's file, removed at the end.
    std::string _socketPath;
    QSocketNotifier* _notifier;
    // TCP: what the manager sends comes on the connection this client opened, which the
    // listening socket's notifier does not see.
    QTimer* _tcpPoll;
    bool _isAnnounced;
    Manager _manager;
    std::function<void(const Manager&)> _announced;
    std::function<void(int, const std::string&)> _refused;
    std::function<void(const Open&)> _open;
    std::function<void()> _save;
    std::function<void(bool)> _showGui;
};
