# A throwaway PostgreSQL cluster for the tests, in a folder of its own, on a local socket only.
# Sourced by test.sh: kasa_postgresql_start DIR exports KASA_TEST_PGHOST (the socket folder) and
# KASA_TEST_PGUSER; kasa_postgresql_stop ends it. initdb and the server refuse root: they run as the
# package's postgres user, and local connections are trusted.
KASA_POSTGRESQL_PID=""
KASA_POSTGRESQL_DIR=""

kasa_postgresql_start() {
    KASA_POSTGRESQL_DIR=$1
    local bin
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
    if [ -z "$bin" ] || ! id postgres >/dev/null 2>&1; then
        echo "PostgreSQL is not installed: its tests skip"
        return 0
    fi
    local run=()
    [ "$(id -u)" -eq 0 ] && run=(runuser -u postgres --)
    rm -rf "$KASA_POSTGRESQL_DIR"
    mkdir -p "$KASA_POSTGRESQL_DIR"
    [ "$(id -u)" -eq 0 ] && chown postgres: "$KASA_POSTGRESQL_DIR"
    "${run[@]}" "$bin/initdb" -D "$KASA_POSTGRESQL_DIR/data" -U postgres --auth=trust -E UTF8 \
        >"$KASA_POSTGRESQL_DIR/initdb.log" 2>&1 || { cat "$KASA_POSTGRESQL_DIR/initdb.log"; return 1; }
    "${run[@]}" "$bin/postgres" -D "$KASA_POSTGRESQL_DIR/data" -k "$KASA_POSTGRESQL_DIR" -c listen_addresses='' \
        >"$KASA_POSTGRESQL_DIR/server.log" 2>&1 &
    KASA_POSTGRESQL_PID=$!
    local i
    for i in $(seq 1 100); do
        if "$bin/pg_isready" -q -h "$KASA_POSTGRESQL_DIR" -U postgres; then
            export KASA_TEST_PGHOST="$KASA_POSTGRESQL_DIR"
            export KASA_TEST_PGUSER=postgres
            return 0
        fi
        sleep 0.2
    done
    echo "PostgreSQL did not start:"; cat "$KASA_POSTGRESQL_DIR/server.log"
    return 1
}

kasa_postgresql_stop() {
    [ -n "$KASA_POSTGRESQL_PID" ] || return 0
    local bin run=()
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
    [ "$(id -u)" -eq 0 ] && run=(runuser -u postgres --)
    # The server runs under runuser, which does not pass signals on: pg_ctl stops it.
    "${run[@]}" "$bin/pg_ctl" stop -D "$KASA_POSTGRESQL_DIR/data" -m fast -w >/dev/null 2>&1 ||
        kill "$KASA_POSTGRESQL_PID" 2>/dev/null
    wait "$KASA_POSTGRESQL_PID" 2>/dev/null
    KASA_POSTGRESQL_PID=""
    [ -n "$KASA_POSTGRESQL_DIR" ] && rm -rf "$KASA_POSTGRESQL_DIR"
}
