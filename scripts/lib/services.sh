# Shell helpers shared by the scripts that start services (test, soak, run, cpu-share): start
# private services, remember what was started, and stop exactly those on exit. Source it; call
# services_stop from an EXIT trap.

SERVICES_PIDS=()
SERVICES_NAMES=()
SERVICES_JACK_NAMES=()
SERVICES_LOGDIR=${SERVICES_LOGDIR:-$(mktemp -d "${TMPDIR:-/tmp}/pallomex-services.XXXXXX")}

services_note() { echo "[services] $*"; }

# services_track NAME PID: stop PID when services_stop runs (last started, first stopped).
services_track() {
    SERVICES_NAMES+=("$1")
    SERVICES_PIDS+=("$2")
}

# services_wait TENTHS COMMAND...: run COMMAND every 0.1 s until it succeeds, at most TENTHS times.
services_wait() {
    local tries=$1
    shift
    local i
    for ((i = 0; i < tries; i++)); do
        if "$@" >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

services_alive() { kill -0 "$1" 2>/dev/null; }

# services_jack_running NAME: whether a JACK server of that name answers. (jack_wait -c exits 0
# either way, and a plain client would start a server of its own.)
services_jack_running() { JACK_NO_START_SERVER=1 jack_lsp -s "$1" >/dev/null 2>&1; }

# services_start_jack NAME [DRIVER ARGS...]: a JACK server under the server name NAME, exported
# as JACK_DEFAULT_SERVER so libjack and RtMidi's JACK back end find it. Default driver: dummy.
# Not real-time unless SERVICES_JACK_REALTIME=1.
services_start_jack() {
    local name=$1
    shift
    local driver=("$@")
    [ ${#driver[@]} -gt 0 ] || driver=(-d dummy -r 48000 -p 128)
    # services_stop removes the folder: a service started after it (the soak's next server
    # mode) makes it again.
    mkdir -p "$SERVICES_LOGDIR"
    local log="$SERVICES_LOGDIR/jackd-$name.log"
    local mode=--no-realtime
    [ "${SERVICES_JACK_REALTIME:-0}" = 1 ] && mode=-R
    jackd -n "$name" "$mode" "${driver[@]}" >"$log" 2>&1 </dev/null &
    local pid=$!
    services_track "jackd ($name)" "$pid"
    SERVICES_JACK_NAMES+=("$name")
    export JACK_DEFAULT_SERVER=$name
    if ! services_wait 100 services_jack_running "$name" || ! services_alive "$pid"; then
        services_note "JACK server '$name' did not come up; its log:"
        cat "$log" >&2
        services_jack_full "$log"
        return 1
    fi
    services_note "JACK server '$name' running (pid $pid)"
}

# PipeWire serves JACK clients through a libjack of its own (Debian's pipewire-jack, run with
# pw-jack). The daemon here is the run's own: its socket in a private runtime folder, no session
# bus, and a configuration that loads only what JACK clients need. Without module-access a JACK
# client hangs in its first connection; Debian's own configuration raises the minimum quantum to
# 1024 on a virtual machine, which this one does not. Where none starts, SERVICES_PIPEWIRE_WHY
# says why in one line.
SERVICES_PIPEWIRE_WHY=

# services_pipewire_missing: what PipeWire's JACK lacks on this machine, in one line (nothing when
# it lacks nothing).
services_pipewire_missing() {
    local tool missing=()
    for tool in pipewire pw-jack pw-metadata jack_bufsize; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    compgen -G "/usr/lib/*/pipewire-0.3/jack/libjack.so.0" >/dev/null || missing+=("PipeWire's libjack")
    compgen -G "/usr/lib/*/spa-0.2/support/libspa-support.so" >/dev/null ||
        missing+=("the SPA support plugins")
    [ ${#missing[@]} -eq 0 ] || echo "$(services_join "${missing[@]}") not installed (scripts/install-deps)"
}

# services_start_pipewire NAME QUANTUM: a PipeWire daemon with the socket NAME in a runtime folder
# of its own, its dummy driver at 48 kHz and QUANTUM frames a cycle. Exports PIPEWIRE_RUNTIME_DIR
# and PIPEWIRE_REMOTE, which PipeWire's libjack goes by, and JACK_DEFAULT_SERVER=NAME, which no
# jackd answers to: a client that has jackd's libjack finds no server rather than the wrong one.
# Its JACK clients run under pw-jack. Stopped by services_stop like the others.
services_start_pipewire() {
    local name=$1 quantum=$2
    SERVICES_PIPEWIRE_WHY=$(services_pipewire_missing)
    if [ -n "$SERVICES_PIPEWIRE_WHY" ]; then
        services_note "no PipeWire: $SERVICES_PIPEWIRE_WHY"
        return 1
    fi
    mkdir -p "$SERVICES_LOGDIR"
    # The socket's path must fit a socket address (107 bytes): a short folder, named for nothing.
    local dir
    dir=$(mktemp -d "$SERVICES_LOGDIR/pw.XXXX") || return 1
    local log="$dir/pipewire.log" conf="$dir/pipewire.conf"
    mkdir -m 700 "$dir/run"
    if [ ${#dir} -gt $((107 - 5 - ${#name})) ]; then
        SERVICES_PIPEWIRE_WHY="its socket's path would be too long: $dir/run/$name"
        services_note "no PipeWire: $SERVICES_PIPEWIRE_WHY"
        return 1
    fi
    {
        echo 'context.properties = {'
        echo "    core.daemon = true"
        echo "    core.name = $name"
        echo "    support.dbus = false"
        echo "    default.clock.rate = 48000"
        echo "    default.clock.allowed-rates = [ 48000 ]"
        echo "    default.clock.quantum = $quantum"
        echo "    default.clock.min-quantum = 16"
        echo "    default.clock.max-quantum = 8192"
        echo '}'
        echo 'context.spa-libs = { support.* = support/libspa-support }'
        echo 'context.modules = ['
        echo '    { name = libpipewire-module-rt flags = [ ifexists nofail ] }'
        local module
        for module in protocol-native metadata spa-node-factory client-node access adapter \
            link-factory; do
            echo "    { name = libpipewire-module-$module }"
        done
        echo ']'
        echo 'context.objects = ['
        echo '    { factory = spa-node-factory args = { factory.name = support.node.driver'
        echo '        node.name = Dummy-Driver node.group = pipewire.dummy priority.driver = 20000 } }'
        echo ']'
    } >"$conf"
    env -u DBUS_SESSION_BUS_ADDRESS -u PIPEWIRE_REMOTE PIPEWIRE_RUNTIME_DIR="$dir/run" \
        XDG_RUNTIME_DIR="$dir/run" pipewire -c "$conf" >"$log" 2>&1 </dev/null &
    local pid=$!
    services_track "pipewire ($name)" "$pid"
    export PIPEWIRE_RUNTIME_DIR="$dir/run" PIPEWIRE_REMOTE=$name JACK_DEFAULT_SERVER=$name
    # Up once its socket is there; a daemon that exits at once is not waited for.
    services_wait 100 eval "[ -S '$dir/run/$name' ] || ! kill -0 $pid"
    if ! services_alive "$pid" || [ ! -S "$dir/run/$name" ] ||
        ! services_wait 20 services_pipewire_quantum_is "$quantum"; then
        if services_alive "$pid"; then
            SERVICES_PIPEWIRE_WHY="PipeWire's JACK did not answer in time"
        else
            SERVICES_PIPEWIRE_WHY="pipewire exited: $(grep -v '^\s*$' "$log" | tail -n 1)"
        fi
        services_note "no PipeWire: $SERVICES_PIPEWIRE_WHY; its log:"
        cat "$log" >&2
        return 1
    fi
    services_note "PipeWire '$name' running (pid $pid), quantum $quantum"
}

# services_pipewire_quantum_is N: whether a JACK client of the PipeWire daemon gets N frames.
services_pipewire_quantum_is() {
    [ "$(timeout 5 pw-jack jack_bufsize 2>/dev/null)" = "$1" ]
}

# services_pipewire_quantum N: forces the quantum to N while clients run, and waits until a new
# JACK client gets it (the graph takes it over in a cycle).
services_pipewire_quantum() {
    timeout 5 pw-metadata -n settings 0 clock.force-quantum "$1" >/dev/null &&
        services_wait 20 services_pipewire_quantum_is "$1"
}

# services_xvfb_up N PID: the Xvfb of pid PID answers on :N: tracked and exported as DISPLAY;
# otherwise stopped, and false.
services_xvfb_up() {
    if services_wait 100 xdpyinfo -display ":$1" && services_alive "$2"; then
        services_track "Xvfb (:$1)" "$2"
        export DISPLAY=":$1"
        services_note "Xvfb running on :$1 (pid $2)"
        return 0
    fi
    kill "$2" 2>/dev/null || true
    wait "$2" 2>/dev/null || true
    return 1
}

# services_start_xvfb: an Xvfb on a free display it picks itself (-displayfd: sockets and locks
# that killed servers left behind are no obstacle), exported as DISPLAY; only on
# :$SERVICES_DISPLAY when that is set (a display number kept for one user).
services_start_xvfb() {
    local n="${SERVICES_DISPLAY:-}" pid log chosen="$SERVICES_LOGDIR/xvfb.display"
    mkdir -p "$SERVICES_LOGDIR"
    if [ -z "$n" ]; then
        log="$SERVICES_LOGDIR/xvfb.log"
        : >"$chosen"
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$chosen" >"$log" 2>&1 </dev/null &
        pid=$!
        services_wait 100 test -s "$chosen" && n=$(tr -dc '0-9' <"$chosen")
        if [ -n "$n" ]; then
            services_xvfb_up "$n" "$pid" && return 0
        else
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    else
        log="$SERVICES_LOGDIR/xvfb-$n.log"
        if ! [ -e "/tmp/.X11-unix/X$n" ] && ! [ -e "/tmp/.X$n-lock" ]; then
            Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$log" 2>&1 </dev/null &
            services_xvfb_up "$n" $! && return 0
        fi
    fi
    services_note "no Xvfb display could be started; its log:"
    [ -e "$log" ] && cat "$log" >&2
    return 1
}

# services_stop: TERM everything started, newest first; KILL what is still there after 5 s.
services_stop() {
    local i pid name
    for ((i = ${#SERVICES_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${SERVICES_PIDS[$i]}
        services_alive "$pid" || continue
        kill -TERM "$pid" 2>/dev/null || true
        if ! services_wait 50 eval "! kill -0 $pid"; then
            services_note "${SERVICES_NAMES[$i]} did not stop; killing it"
            kill -KILL "$pid" 2>/dev/null || true
        fi
        wait "$pid" 2>/dev/null || true
        services_note "stopped ${SERVICES_NAMES[$i]}"
    done
    # Clients that died without closing leave their semaphores behind; only this server's go.
    for name in "${SERVICES_JACK_NAMES[@]}"; do
        rm -f /dev/shm/jack_sem.*_"$name"_* /dev/shm/jack_"$name"_*
    done
    SERVICES_PIDS=()
    SERVICES_NAMES=()
    SERVICES_JACK_NAMES=()
    rm -rf "$SERVICES_LOGDIR"
}

# JACK keeps the servers of a machine in one registry in /dev/shm (jack-shm-registry) with room
# for eight, and a server killed before it could sign off keeps its place there for good. A run
# whose servers, clients and program see a /dev/shm of their own never meets those leftovers.
SERVICES_SHM_MOUNT='mount -t tmpfs -o mode=1777,nosuid,nodev pallomex-shm /dev/shm'

# services_in_private_shm: whether this process is in the namespace services_private_shm made.
# SERVICES_SHM_NS names it, so a value inherited from elsewhere does not count.
services_in_private_shm() {
    [ -n "${SERVICES_SHM_NS:-}" ] && [ "$SERVICES_SHM_NS" = "$(readlink /proc/self/ns/mnt 2>/dev/null)" ]
}

# services_private_shm_pending: whether services_private_shm will try to make a namespace.
services_private_shm_pending() {
    [ "${PALLOMEX_PRIVATE_SHM:-1}" != 0 ] && [ "${SERVICES_SHM_NS:-}" != failed ] && ! services_in_private_shm
}

# services_private_shm SCRIPT ARGS...: run SCRIPT again with ARGS in a mount namespace of its own,
# with a fresh tmpfs on /dev/shm, unless this process is already there; once there, say so and
# return. Call it first thing, before anything is started: the exec replaces this shell (same
# pid), everything the script starts afterwards shares the namespace, and the namespace and its
# mount end with its last process. PALLOMEX_PRIVATE_SHM=0 keeps the machine's /dev/shm; so does a
# machine that allows no namespace, after saying so.
services_private_shm() {
    local script=$1
    shift
    if services_in_private_shm; then
        services_note "JACK's registry: a private /dev/shm for this run"
        return 0
    fi
    if [ "${SERVICES_SHM_NS:-}" = failed ]; then
        services_note "JACK's registry: the machine's /dev/shm (a private one could not be mounted)"
        return 0
    fi
    if [ "${PALLOMEX_PRIVATE_SHM:-1}" = 0 ]; then
        services_note "JACK's registry: the machine's /dev/shm (PALLOMEX_PRIVATE_SHM=0)"
        return 0
    fi
    local uid gid enter=() after=() why
    uid=$(id -u)
    gid=$(id -g)
    # Root: a plain mount namespace, and the run stays what it was in every other respect.
    # Anyone else needs a user namespace to mount in, but a run as its root (unshare -r alone)
    # would test something else: the program and the tests would be uid 0 with every capability
    # there, so permission checks pass that fail for the user, and tests meant for non-root are
    # skipped. So the mount is made as that root, and the script runs in a second user namespace
    # that maps the user's own uid and gid back, without capabilities: it sees itself as before.
    # (Files of other users show as nobody's there; sudo cannot become root.)
    # Each way is tried first in a throwaway namespace, whose mount goes with it.
    # shellcheck disable=SC2086 # SERVICES_SHM_MOUNT is a command in words
    if [ "$uid" -eq 0 ] && why=$(unshare -m --propagation private $SERVICES_SHM_MOUNT 2>&1); then
        enter=(unshare -m --propagation private --)
    elif why=$(unshare -U -r -m --propagation private sh -c \
        "$SERVICES_SHM_MOUNT && exec unshare -U --map-user=$uid --map-group=$gid true" 2>&1); then
        enter=(unshare -U -r -m --propagation private --)
        after=(unshare -U --map-user="$uid" --map-group="$gid" --)
    else
        services_note "JACK's registry: the machine's /dev/shm (no private one here: ${why:-unshare failed})"
        return 0
    fi
    # The log folder that sourcing this file made is made anew in there.
    rmdir "$SERVICES_LOGDIR" 2>/dev/null
    # A failed mount is marked too, so that there is never a second attempt.
    exec "${enter[@]}" "$BASH" -c "
        if $SERVICES_SHM_MOUNT; then
            SERVICES_SHM_NS=\$(readlink /proc/self/ns/mnt)
        else
            SERVICES_SHM_NS=failed
        fi
        export SERVICES_SHM_NS
        exec \"\$@\"" pallomex-shm "${after[@]}" "$BASH" "$script" "$@"
}

# services_jack_registry: "PID NAME" for each server that JACK's registry holds. The registry
# starts with five 32-bit fields (the fifth: the header's length), then eight places, each a pid
# and the NUL-ended "jack-UID:NAME:" of its server; a place with pid 0 is free.
services_jack_registry() {
    local reg=/dev/shm/jack-shm-registry magic hdr_len place i off pid name
    [ -r "$reg" ] || return 0
    magic=$(od -A n -t x4 -N 4 "$reg" | tr -d ' ')
    hdr_len=$(od -A n -t d4 -j 16 -N 4 "$reg" | tr -d ' ')
    [ "$magic" = 4a41434b ] && [ "${hdr_len:-0}" -gt 24 ] || return 1
    place=$(((hdr_len - 24) / 8))
    for ((i = 0; i < 8; i++)); do
        off=$((24 + i * place))
        pid=$(od -A n -t d4 -j "$off" -N 4 "$reg" | tr -d ' ')
        [ "${pid:-0}" -ne 0 ] || continue
        name=$(dd if="$reg" bs=1 skip=$((off + 4)) count=$((place - 4)) 2>/dev/null | tr '\0' '\n' | head -n 1)
        name=${name#jack-*:}
        echo "$pid ${name%:}"
    done
}

# services_jack_full LOG: when jackd's LOG says the registry had no room, say so, which entries
# are stale (no running JACK server owns them) and how to free one; false otherwise.
services_jack_full() {
    grep -q "Too many servers already active" "$1" 2>/dev/null || return 1
    local pid name comm stale=() live=()
    while read -r pid name; do
        comm=$(cat "/proc/$pid/comm" 2>/dev/null)
        case $comm in
        jackd*) live+=("'$name' (pid $pid)") ;;
        '') stale+=("'$name' (pid $pid, gone)") ;;
        *) stale+=("'$name' (pid $pid, now $comm)") ;;
        esac
    done < <(services_jack_registry)
    services_note "JACK's registry /dev/shm/jack-shm-registry is full: it holds eight servers at most"
    if [ ${#stale[@]} -gt 0 ]; then
        services_note "stale entries, which no running JACK server owns: $(services_join "${stale[@]}")"
        services_note "a server started and stopped under such a name frees its entry, e.g." \
            "jackd -n NAME -d dummy & sleep 2; kill \$!"
    else
        services_note "no stale entries: all belong to running servers"
    fi
    [ ${#live[@]} -eq 0 ] || services_note "entries of running servers: $(services_join "${live[@]}")"
    return 0
}

services_join() {
    local out
    out=$(printf '%s, ' "$@")
    echo "${out%, }"
}
