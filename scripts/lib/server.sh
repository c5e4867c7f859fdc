# Sourced by scripts/demo and scripts/bench: starting the test file server. Defines functions only.
#
#   start_server SERVER LOG [OPTION...]   starts the test file server program SERVER with the
#                                         options, its console going to LOG, sets server_pid and
#                                         waits until the server says that it listens. While port
#                                         1024 is taken the server waits for it (up to 120 s), so
#                                         this waits up to 130 s. Returns 1 when the server ended
#                                         or did not listen in time, after showing LOG on standard
#                                         error and stopping the server.

start_server() {
    local server=$1 log=$2
    shift 2
    "$server" "$@" >"$log" 2>&1 &
    server_pid=$!
    for _ in $(seq 2600); do
        grep -qs "listening on" "$log" && return 0
        kill -0 "$server_pid" 2>/dev/null || break
        sleep 0.05
    done
    cat "$log" >&2
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=
    return 1
}
