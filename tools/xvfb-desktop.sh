# Sourced by the checks that use the real program on a desktop: starts Xvfb on display (of the given
# size) with openbox as its window manager, both killed by the caller's clean-up through pids, their
# logs in work; and the screenshot helper. Expects work, output and pids to be set.
# Usage: start_desktop DISPLAY WIDTHxHEIGHT
start_desktop() {
    Xvfb "$1" -screen 0 "$2x24" -nolisten tcp > "$work/xvfb.log" 2>&1 &
    pids+=($!)
    export DISPLAY=$1
    for _ in $(seq 1 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
    openbox > "$work/openbox.log" 2>&1 &
    pids+=($!)
    sleep 1
}

shot() { import -window root "$output/$1.png"; echo "screenshot: $output/$1.png"; }

# The first visible window whose name matches the pattern, waited for up to 10 s; empty when none came.
first_window_matching() {
    local found=""
    for _ in $(seq 1 100); do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        [ -n "$found" ] && break
        sleep 0.1
    done
    echo "$found"
}
