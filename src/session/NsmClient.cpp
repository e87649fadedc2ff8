/*
 * Talks OSC with a session manager through liblo. connect() has to come first, as it opens the
 * socket and stores the manager's address; announce() then introduces the program. Incoming
 * messages are drained by poll(), pass through the static handler into dispatch(), and end in
 * whichever callback was registered for them. Answers and state reports are built as liblo
 * messages and leave through send(), which quietly drops them while there is no socket.
 */
#include "session/NsmClient.h"

#include <QSocketNotifier>
#include <QTimer>

#include <lo/lo.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

struct NsmDispatch {
    // Static, because liblo calls back through a plain function pointer. The client arrives as the
    // user data registered in connect().
    static int handle(
        const char* path, const char* types, lo_arg** argv, int, lo_message, void* self)
    {
        static_cast<NsmClient*>(self)->dispatch(path, types, argv);
        // Zero tells liblo that the message is handled, so it tries no further method.
        return 0;
    }
};

namespace {

// Reception problems (a message that does not parse) are the manager's; the program plays on.
void quietErrors(int, const char*, const char*) { }

// liblo aligns arguments to 4 bytes, its lo_arg to 8: they are read as bytes.
std::string text(lo_arg** argv, int i)
{
    // OSC strings end in a null byte, so the address is all that is needed. The caller must have
    // checked that argument i exists and is of type 's'.
    return std::string(reinterpret_cast<const char*>(argv[i]));
}

std::int32_t integer(lo_arg** argv, int i)
{
    std::int32_t value;
    std::memcpy(&value, argv[i], sizeof value);
    return value;
}

} // namespace

NsmClient::NsmClient()
    : _server(nullptr)
    , _address(nullptr)
    , _notifier(nullptr)
    , _tcpPoll(nullptr)
    , _isAnnounced(false)
{
}

NsmClient::~NsmClient()
{
    // Deleted by hand, before the server closes the descriptor the notifier watches. As a child
    // object it would otherwise live until the QObject base is destroyed, after the socket is
    // gone. The timer has no such tie and is left to its parent.
    delete _notifier;
    if (_server)
        lo_server_free(static_cast<lo_server>(_server));
    if (_address)
        lo_address_free(static_cast<lo_address>(_address));
    if (!_socketPath.empty())
        ::unlink(_socketPath.c_str());
}

bool NsmClient::connect(const std::string& url, std::string& why)
{
    const int protocol = lo_url_get_protocol_id(url.c_str());
    if (protocol < 0) {
        why = "\"" + url + "\" is not an OSC address";
        return false;
    }
    lo_address address = lo_address_new_from_url(url.c_str());
    if (!address) {
        why = "\"" + url + "\" is not an OSC address";
        return false;
    }
    // The same protocol as the manager's: UDP, TCP or a UNIX socket of a name of its own.
    if (protocol == LO_UNIX) {
        // An unset and an empty variable both fall back to /tmp. The process id keeps the names of
        // programs running side by side apart.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        _socketPath = std::string(runtime && *runtime ? runtime : "/tmp") + "/pallomex-nsm-"
            + std::to_string(getpid());
    }
    // For UDP and TCP the null port lets liblo choose a free one.
    lo_server server = lo_server_new_with_proto(
        _socketPath.empty() ? nullptr : _socketPath.c_str(), protocol, quietErrors);
    if (!server) {
        // Neither pointer has been stored in a member yet, so the address is freed here, and the
        // later calls still find no server.
        lo_address_free(address);
        why = "no socket could be opened to answer it";
        return false;
    }
    _address = address;
    _server = server;
    // A null path and a null type string match every message, which leaves the sorting to
    // dispatch().
    lo_server_add_method(server, nullptr, nullptr, &NsmDispatch::handle, this);
    const int fd = lo_server_get_socket_fd(server);
    if (fd >= 0) {
        _notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        QObject::connect(_notifier, &QSocketNotifier::activated, this, &NsmClient::poll);
    }
    if (protocol == LO_TCP) {
        _tcpPoll = new QTimer(this);
        QObject::connect(_tcpPoll, &QTimer::timeout, this, &NsmClient::poll);
        // Every 100 ms, so a TCP message waits about a tenth of a second at most while the event
        // loop is free.
        _tcpPoll->start(100);
    }
    return true;
}

// True means only that the message was sent. Whether the manager accepts comes later, through
// poll(), as a reply or an error.
bool NsmClient::announce(
    const std::string& name, const std::string& capabilities, const std::string& executable)
{
    if (!_server)
        return false;
    lo_message message = lo_message_new();
    lo_message_add_string(message, name.c_str());
    lo_message_add_string(message, capabilities.c_str());
    lo_message_add_string(message, executable.c_str());
    lo_message_add_int32(message, API_MAJOR);
    lo_message_add_int32(message, API_MINOR);
    lo_message_add_int32(message, static_cast<int32_t>(getpid()));
    const int sent = lo_send_message_from(static_cast<lo_address>(_address),
        static_cast<lo_server>(_server), "/nsm/server/announce", message);
    lo_message_free(message);
    return sent >= 0;
}

void NsmClient::poll()
{
    if (!_server)
        return;
    // Reads until nothing is left, so one wake-up serves several queued messages. The callbacks
    // run inside this loop, so a callback must not delete the client.
    while (lo_server_recv_noblock(static_cast<lo_server>(_server), 0) > 0) { }
}

// The sender decides how many arguments there are and of what type, so each branch tests the type
// string before it touches argv. Extra arguments at the end are accepted and ignored.
void NsmClient::dispatch(const char* pathText, const char* typesText, void* arguments)
{
    lo_arg** argv = static_cast<lo_arg**>(arguments);
    const std::string path(pathText);
    const std::string types(typesText ? typesText : "");
    if (path == "/reply" && types.size() >= 1 && types[0] == 's'
        && text(argv, 0) == "/nsm/server/announce") {
        // Starts from empty fields, so a shorter reply keeps nothing from an earlier one. Each
        // field is then taken only if it is present and a string.
        _manager = Manager {};
        if (types.size() >= 2 && types[1] == 's')
            _manager.message = text(argv, 1);
        if (types.size() >= 3 && types[2] == 's')
            _manager.name = text(argv, 2);
        if (types.size() >= 4 && types[3] == 's')
            _manager.capabilities = text(argv, 3);
        _isAnnounced = true;
        if (_announced)
            _announced(_manager);
    } else if (path == "/error" && types.size() >= 3 && types.compare(0, 3, "sis") == 0
        && text(argv, 0) == "/nsm/server/announce") {
        // Only a refusal of the announce gets here; an error about any other path matches no
        // branch and is dropped.
        if (_refused)
            _refused(integer(argv, 1), text(argv, 2));
    } else if (path == "/nsm/client/open" && types.size() >= 3 && types.compare(0, 3, "sss") == 0) {
        // An open is the manager's word too, whether its reply to the announce came or not.
        _isAnnounced = true;
        if (_open)
            _open(Open { text(argv, 0), text(argv, 1), text(argv, 2) });
        else
            error(path, ERR_GENERAL, "Nothing can be opened now.");
    } else if (path == "/nsm/client/save") {
        if (_save)
            _save();
        else
            error(path, ERR_NO_SESSION_OPEN, "No session is open.");
    } else if (path == "/nsm/client/show_optional_gui" || path == "/nsm/client/hide_optional_gui") {
        if (_showGui)
            _showGui(path == "/nsm/client/show_optional_gui");
    }
    // Anything else (session_is_loaded among them) asks for nothing.
}

// Takes over the message and frees it whether or not it was sent, so callers must not use or free
// it afterwards.
void NsmClient::send(const char* path, void* built)
{
    lo_message message = static_cast<lo_message>(built);
    if (_server)
        lo_send_message_from(
            static_cast<lo_address>(_address), static_cast<lo_server>(_server), path, message);
    lo_message_free(message);
}

// The path comes first in the message, as it tells the manager which of its requests is being
// answered.
void NsmClient::reply(const std::string& path, const std::string& text)
{
    lo_message message = lo_message_new();
    lo_message_add_string(message, path.c_str());
    lo_message_add_string(message, text.c_str());
    send("/reply", message);
}

void NsmClient::error(const std::string& path, int code, const std::string& text)
{
    lo_message message = lo_message_new();
    lo_message_add_string(message, path.c_str());
    lo_message_add_int32(message, code);
    lo_message_add_string(message, text.c_str());
    send("/error", message);
}

void NsmClient::dirty(bool dirty)
{
    send(dirty ? "/nsm/client/is_dirty" : "/nsm/client/is_clean", lo_message_new());
}

void NsmClient::guiShown(bool shown)
{
    send(shown ? "/nsm/client/gui_is_shown" : "/nsm/client/gui_is_hidden", lo_message_new());
}
