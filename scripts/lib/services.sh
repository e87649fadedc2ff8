# Shell helpers shared by scripts/test and scripts/run: start private services, remember what
# was started, and stop exactly those on exit. Source it; call services_stop from an EXIT trap.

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
services_start_jack() {
    local name=$1
    shift
    local driver=("$@")
    [ ${#driver[@]} -gt 0 ] || driver=(-d dummy -r 48000 -p 128)
    # services_stop removes the folder: a service started after it (the soak's next server
    # mode) makes it again.
    mkdir -p "$SERVICES_LOGDIR"
    local log="$SERVICES_LOGDIR/jackd-$name.log"
    jackd -n "$name" --no-realtime "${driver[@]}" >"$log" 2>&1 </dev/null &
    local pid=$!
    services_track "jackd ($name)" "$pid"
    SERVICES_JACK_NAMES+=("$name")
    export JACK_DEFAULT_SERVER=$name
    if ! services_wait 100 services_jack_running "$name" || ! services_alive "$pid"; then
        services_note "JACK server '$name' did not come up; its log:"
        cat "$log" >&2
        return 1
    fi
    services_note "JACK server '$name' running (pid $pid)"
}

# services_start_xvfb: an Xvfb on the first free display from :90 upwards, exported as DISPLAY;
# only on :$SERVICES_DISPLAY when that is set (a display number kept for one user).
services_start_xvfb() {
    local n pid log first=90 last=190
    if [ -n "${SERVICES_DISPLAY:-}" ]; then
        first=$SERVICES_DISPLAY
        last=$((SERVICES_DISPLAY + 1))
    fi
    mkdir -p "$SERVICES_LOGDIR"
    for ((n = first; n < last; n++)); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        log="$SERVICES_LOGDIR/xvfb-$n.log"
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$log" 2>&1 </dev/null &
        pid=$!
        # Another run may have taken the same display a moment ago: then Xvfb exits, try the next.
        if services_wait 100 xdpyinfo -display ":$n" && services_alive "$pid"; then
            services_track "Xvfb (:$n)" "$pid"
            export DISPLAY=":$n"
            services_note "Xvfb running on :$n (pid $pid)"
            return 0
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    services_note "no Xvfb display could be started; last log:"
    [ -n "${log:-}" ] && cat "$log" >&2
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
