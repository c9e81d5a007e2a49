#!/usr/bin/env bash
# Pictures of the real application: runs the ferrywell executable under Xvfb with the openbox
# window manager against the local test service, drives it with xdotool through its main
# flows and saves each window, cropped to it, as a PNG file:
#   start-{system,light,dark}        a start with that appearance saved
#   switch-light-to-dark-*           Settings before and after a live switch, then the main window
#   then once in light and once in dark ({light,dark}-…):
#   signin-waiting, signin-denied    the sign-in sheet over the main window (denied on the
#                                    service's approval page)
#   send-staging                     a folder and two files staged, with the send options
#   send-finished                    the finished send with its code and link
#   send-staging-minimum             a file with a 200-character name staged in the window at
#                                    its minimum size, 680 × 520
#   receive-empty, receive-card      the Receive screen, then the card of that send's code
#   history                          this computer's sends
#   settings-{general,account,about} the Settings window's tabs, signed out
#   settings-account-signed-in       after a sign-in from that tab, approved in the browser
#   devices, history-account         My devices and the account's history, signed in
#   and on a small screen, 1024 × 600 with a desktop panel keeping its top 27 pixels (the
#   window manager's work area is what is left), the whole screen, once light and once dark:
#   small-{light,dark}-main-window   the main window as it opens there, a folder and two files
#                                    staged
#   small-{light,dark}-result-card   the finished send with its code, link and QR code
#   small-{light,dark}-result-card-minimum   the same in the window at its minimum size
#   and on a 1024 × 600 screen under a real panel (xfce4-panel, whose strut takes the top 27
#   pixels and whose system tray shows our icon), the whole screen:
#   tray-{light,dark}-panel          the tray icon's panel, signed in, after five sends (light:
#                                    names with "&", "_", Hebrew and 200 characters) or three
#                                    (dark: one name in Arabic) from the main window
# Beside them: ferrywell.log (what the application printed) and, when a control did not show,
# accessible-tree.txt (what did).
# Each run of the application has a private desktop session of its own (session bus, keyring,
# temporary HOME and XDG folders: scripts/with-session-bus.sh), so every flow starts afresh.
# Controls are found by their accessible names over AT-SPI and pressed with xdotool, so the
# pictures do not depend on where a button sits.
# Usage: scripts/real-app-screenshots.sh [OUTPUT_DIR]   (default: build/screenshots/real-app)
# Environment: FERRYWELL_BUILD_DIR (default: build/), FERRYWELL_SHOTS_DISPLAY (X display
# number N, default: the first free one; the small screen takes N+1 and the tray's N+2),
# FERRYWELL_SHOTS_PORT (the local service's port, default: a free one),
# FERRYWELL_SHOTS_TIMEOUT (seconds to wait for anything, default 30),
# FERRYWELL_SHOTS_SCENES (which of "starts light dark small tray" to take, default all, "tray"
# only where xfce4-panel is installed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
self="$root/scripts/$(basename "$0")"
build="$(realpath -m "${FERRYWELL_BUILD_DIR:-$root/build}")"
timeout_s="${FERRYWELL_SHOTS_TIMEOUT:-30}"
app="$build/src/ferrywell"
rest=1599,999  # where the pointer waits, off every window
long_name="Quarterly report $(printf 'x%.0s' $(seq 1 173)) final.pdf"  # 200 characters

fail() {
  echo "real-app-screenshots: $*" >&2
  exit 1
}

# Waits until a command succeeds, at most the time-out; says what did not appear.
wait_for() {
  local what="$1" deadline=$((SECONDS + timeout_s))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$what did not appear within ${timeout_s} s"
    sleep 0.1
  done
}

# =============================================================================================
# The outer part: the build, the X server, the window manager and the service, shared by the
# sessions below.
# =============================================================================================
if [ "${1:-}" != --in-session ]; then
  out="$(realpath -m "${1:-$build/screenshots/real-app}")"
  "$root/scripts/setup-deps.sh"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERRYWELL_WERROR="$werror" >/dev/null
  fi
  cmake --build "$build" --target ferrywell ferrywell-local-service >/dev/null
  [ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] ||
    fail "the DejaVu fonts are missing (scripts/setup-deps.sh installs fonts-dejavu-core)"
  mkdir -p "$out"
  # Only pictures of ours go: the folder may hold others.
  rm -f "$out"/{start,switch,light,dark,small,tray}-*.png "$out/accessible-tree.txt" "$out/what-showed.png" "$out/ferrywell.log"

  work="$(mktemp -d "${TMPDIR:-/tmp}/ferrywell-shots.XXXXXX")"
  pids=()
  session=""
  # shellcheck disable=SC2317  # run by the trap
  cleanup() {
    local i
    set +e  # whatever has ended already, stop the rest
    [ -n "$session" ] && kill "$session" 2>/dev/null
    # Newest first: the X server goes last.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
      kill "${pids[$i]}" 2>/dev/null && wait "${pids[$i]}" 2>/dev/null
    done
    rm -rf "$work"
  }
  trap cleanup EXIT
  trap 'exit 130' INT TERM

  # The same fonts and pixels on every machine: DejaVu only, 96 dpi, no scaling.
  mkdir -p "$work/fontcache" "$work/bin" "$work/files/Holiday photos" "$work/service"
  cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>$work/fontcache</cachedir>
  <alias binding="strong"><family>sans-serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="strong"><family>Sans Serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="strong"><family>serif</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias binding="strong"><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
  </match>
</fontconfig>
EOF
  export FONTCONFIG_FILE="$work/fonts.conf"

  # The X display numbers asked for, or none (the server takes the first free one): the main
  # screen's, the small screen's after it, then the tray screen's.
  display_number() {
    [ -n "${FERRYWELL_SHOTS_DISPLAY:-}" ] && echo ":$((${FERRYWELL_SHOTS_DISPLAY#:} + $1))"
    return 0
  }
  mapfile -t display_args < <(display_number 0)
  Xvfb "${display_args[@]}" -displayfd 3 -screen 0 1600x1000x24 -dpi 96 -nolisten tcp -noreset \
    3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  deadline=$((SECONDS + timeout_s))
  until [ -s "$work/display" ]; do
    kill -0 "${pids[0]}" 2>/dev/null || fail "the X server did not start: $(sed "s/(EE) *//g" "$work/xvfb.log" | grep . | tail -n 1)"
    [ "$SECONDS" -lt "$deadline" ] || fail "the X server (Xvfb) did not start within ${timeout_s} s"
    sleep 0.1
  done
  DISPLAY=":$(head -n 1 "$work/display")"
  export DISPLAY
  wait_for "the X server on $DISPLAY" xdotool getdisplaygeometry

  # No autostart programs: only the window manager. Its startup command runs once it is
  # done starting: a window mapped before may stay unmapped.
  openbox --startup "touch '$work/openbox-started'" >"$work/openbox.log" 2>&1 &
  pids+=($!)
  wait_for "the window manager (openbox)" test -e "$work/openbox-started"

  service_args=(--storage "$work/service")
  [ -n "${FERRYWELL_SHOTS_PORT:-}" ] && service_args+=(--port "$FERRYWELL_SHOTS_PORT")
  "$build/tools/local-service/ferrywell-local-service" "${service_args[@]}" >"$work/service.out" 2>"$work/service.log" &
  pids+=($!)
  wait_for "the local test service" grep -q '^http' "$work/service.out"
  FERRYWELL_SERVICE_URL="$(head -n 1 "$work/service.out")"
  export FERRYWELL_SERVICE_URL

  # The browser: notes what it was asked to open (the sign-in's approval page) and opens nothing.
  cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened"
EOF
  chmod +x "$work/bin/xdg-open"
  touch "$work/opened"

  # The files to stage: a folder and two files of fixed contents.
  for n in 1 2 3; do head -c $((n * 150000)) /dev/zero | tr '\0' "$n" >"$work/files/Holiday photos/IMG_000$n.jpg"; done
  head -c 420000 /dev/zero | tr '\0' 'r' >"$work/files/Quarterly report.pdf"
  printf 'Meeting notes\n' >"$work/files/notes.txt"
  printf 'Long\n' >"$work/files/$long_name"
  # Names that tempt a mnemonic or run right to left, for the tray's recent links.
  for name in "R&D.pdf" "a_b.txt" "דוח שנתי.pdf" "تقرير سنوي.pdf"; do printf '%s\n' "$name" >"$work/files/$name"; done

  cat >"$work/ui.py" <<'EOF'
# ui.py wait NAME_REGEX [ROLE] : prints "X Y VIEW" for the first showing match: its centre,
#                                and "in" or "out" (out of view: clipped by a scroll view or
#                                outside its window)
# ui.py press NAME_REGEX [ROLE]: presses the first showing match through its action
# ui.py gone NAME_REGEX [ROLE] : returns when no showing object matches
# ui.py name NAME_REGEX [ROLE] : prints the name of the first showing match
# ui.py tree                   : prints every showing object's role and name, indented
# ui.py sync                   : returns once the application has answered (its event loop
#                                has run the events sent before)
import re, sys, time
import pyatspi

command = sys.argv[1]
pattern = re.compile(sys.argv[2] if len(sys.argv) > 2 else "")
role = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else None
deadline = time.monotonic() + float(sys.argv[4] if len(sys.argv) > 4 else 30)

def matches(node):
    try:
        if not node.getState().contains(pyatspi.STATE_SHOWING):
            return False
        if role and node.getRoleName() != role:
            return False
        return bool(pattern.search(node.name or ""))
    except Exception:
        return False

def find():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        try:
            hit = pyatspi.findDescendant(app, matches, breadth_first=True)
        except Exception:
            hit = None
        if hit is not None:
            return hit
    return None

# Whether the point lies inside every ancestor up to the window (a scroll view clips), or
# up to a combo box, whose open list is a window of its own.
def in_view(node, x, y):
    first = True
    while node is not None:
        try:
            if node.getRoleName() == "application" or (not first and node.getRoleName() == "combo box"):
                return True
            first = False
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        except Exception:
            return True
        if not (box.x <= x < box.x + box.width and box.y <= y < box.y + box.height):
            return False
        node = node.parent
    return True

def tree(node, depth):
    try:
        if depth and not node.getState().contains(pyatspi.STATE_SHOWING):
            return
        print("  " * depth + node.getRoleName() + ": " + repr(node.name or ""))
        for child in node:
            if child is not None:
                tree(child, depth + 1)
    except Exception:
        pass

if command == "tree":
    tree(pyatspi.Registry.getDesktop(0), 0)
    sys.exit(0)
if command == "sync":
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None:
            for window in app:
                if window is not None:
                    window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    sys.exit(0)

while True:
    hit = find()
    if command == "gone" and hit is None:
        sys.exit(0)
    if command in ("wait", "name", "press") and hit is not None:
        if command == "name":
            print(hit.name)
        elif command == "press":
            hit.queryAction().doAction(0)
        else:
            box = hit.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            x, y = box.x + box.width // 2, box.y + box.height // 2
            print(x, y, "in" if in_view(hit, x, y) else "out")
        sys.exit(0)
    if time.monotonic() > deadline:
        sys.exit(1)
    time.sleep(0.1)
EOF

  # The small screen: its own X server of 1024 × 600 under an openbox whose top margin of 27
  # pixels stands for a panel's strut, so that the work area the window manager reports
  # (_NET_WORKAREA) is what a panel would leave.
  small_display=""
  # The tray's screen: 1024 × 600 under a plain openbox; the panel comes with the session.
  start_tray_screen() {
    mapfile -t display_args < <(display_number 2)
    Xvfb "${display_args[@]}" -displayfd 3 -screen 0 1024x600x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display-tray" \
      2>"$work/xvfb-tray.log" &
    pids+=($!)
    wait_for "the tray's X server" test -s "$work/display-tray"
    small_display=":$(head -n 1 "$work/display-tray")"
    DISPLAY="$small_display" openbox --startup "touch '$work/openbox-tray-started'" >"$work/openbox-tray.log" 2>&1 &
    pids+=($!)
    wait_for "the tray screen's window manager" test -e "$work/openbox-tray-started"
  }
  start_small_screen() {
    local rc=/etc/xdg/openbox/rc.xml
    [ -f "$rc" ] || fail "openbox's default configuration ($rc) is missing"
    sed 's|<top>0</top>|<top>27</top>|' "$rc" >"$work/openbox-small.xml"
    mapfile -t display_args < <(display_number 1)
    Xvfb "${display_args[@]}" -displayfd 3 -screen 0 1024x600x24 -dpi 96 -nolisten tcp -noreset 3>"$work/display-small" \
      2>"$work/xvfb-small.log" &
    pids+=($!)
    wait_for "the small X server" test -s "$work/display-small"
    small_display=":$(head -n 1 "$work/display-small")"
    DISPLAY="$small_display" openbox --config-file "$work/openbox-small.xml" \
      --startup "touch '$work/openbox-small-started'" >"$work/openbox-small.log" 2>&1 &
    pids+=($!)
    wait_for "the small screen's window manager" test -e "$work/openbox-small-started"
    # shellcheck disable=SC2317  # run by wait_for
    small_work_area() { DISPLAY="$small_display" xprop -root _NET_WORKAREA | grep -q '= 0, 27, 1024, 573'; }
    wait_for "the small screen's work area (1024 × 573 under a 27-pixel panel)" small_work_area
  }

  echo "== pictures of the real application ($FERRYWELL_SERVICE_URL on $DISPLAY) into $out"
  # with-session-bus.sh hides the display from what it runs: hand it over under another name.
  export FERRYWELL_SHOTS_X="$DISPLAY" FERRYWELL_SHOTS_WORK="$work" FERRYWELL_BUILD_DIR="$build"
  default_scenes="starts light dark small"
  command -v xfce4-panel >/dev/null && command -v xfconf-query >/dev/null && default_scenes+=" tray"
  for scene in ${FERRYWELL_SHOTS_SCENES:-$default_scenes}; do
    if [ "$scene" = small ]; then
      start_small_screen
      export FERRYWELL_SHOTS_X="$small_display"
    elif [ "$scene" = tray ]; then
      command -v xfce4-panel >/dev/null && command -v xfconf-query >/dev/null ||
        fail "the tray's pictures need xfce4-panel and xfconf-query"
      start_tray_screen
      export FERRYWELL_SHOTS_X="$small_display"
    fi
    # Without the session bus's notes on the services it starts (the accessibility bus). In
    # the background, so that a signal ends the run at once: the application ends with its
    # X server.
    "$root/scripts/with-session-bus.sh" "$self" --in-session "$out" "$scene" \
      2> >(grep --line-buffered -v -e '^dbus-daemon\[' -e '^SpiRegistry daemon' >&2) &
    session=$!
    wait "$session" || exit 1
  done
  pictures="$(find "$out" -maxdepth 1 \( -name 'start-*.png' -o -name 'switch-*.png' -o -name 'light-*.png' \
    -o -name 'dark-*.png' -o -name 'small-*.png' -o -name 'tray-*.png' \) | wc -l)"
  echo "$pictures pictures of the real application in $out"
  exit 0
fi

# =============================================================================================
# The inner part: one run of the application in a private session, SCENE being "starts" (a
# start in each appearance and a live switch) or an appearance ("light", "dark": the flows).
# =============================================================================================
out="$2"
scene="$3"
work="$FERRYWELL_SHOTS_WORK"
export DISPLAY="$FERRYWELL_SHOTS_X" PATH="$work/bin:$PATH"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE \
  QT_FONT_DPI XDG_CURRENT_DESKTOP DESKTOP_SESSION GTK_THEME KDE_FULL_SESSION
export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
app_pid=""
panel_pid=""
trap '[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null; [ -n "$panel_pid" ] && kill "$panel_pid" 2>/dev/null; true' EXIT
trap 'exit 130' INT TERM

# The services the session's bus starts (the accessibility bus, the notification server)
# belong on this scene's screen, not on the one the session was started from.
dbus-update-activation-environment DISPLAY
# Qt joins the accessibility bus only when it is there at the start.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
  fail "the accessibility bus (at-spi2-core) did not start"

# --- finding and pressing controls ------------------------------------------------------------
ui() { /usr/bin/python3 "$work/ui.py" "$1" "${2:-}" "${3:-}" "${4:-$timeout_s}"; }

# A control did not show: says which, and keeps what was shown for the reader.
no_control() {
  if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then
    fail "ferrywell ended while waiting for \"$1\" (what it printed: $out/ferrywell.log)"
  fi
  ui tree >"$out/accessible-tree.txt" 2>&1 || true
  import -window root "$out/what-showed.png" 2>/dev/null || true
  fail "no \"$1\" ${2:-control} showed within ${timeout_s} s (what showed: $out/accessible-tree.txt, $out/what-showed.png)"
}
wait_shown() { ui wait "$1" "${2:-}" >/dev/null || no_control "$1" "${2:-}"; }

# Waits for a control named NAME (a regular expression) and clicks its centre. One out of
# view (a layout fault) is pressed over AT-SPI instead, and the log says so.
click() {
  local where x y view
  where="$(ui wait "$1" "${2:-}")" || no_control "$1" "${2:-}"
  read -r x y view <<<"$where"
  if [ "$view" = in ]; then
    xdotool mousemove --sync "$x" "$y" click 1 mousemove "${rest%,*}" "${rest#*,}"
  else
    echo "  (\"$1\" is out of view: pressed over AT-SPI)"
    ui press "$1" "${2:-}" || no_control "$1" "${2:-}"
  fi
  ui sync
}

# Keys to the window ID, e.g. key ID ctrl+comma.
key() {
  xdotool windowactivate --sync "$1"
  xdotool key --clearmodifiers "$2"
  ui sync
}

# --- windows and pictures ---------------------------------------------------------------------
# The id of the visible window titled exactly TITLE (a regular expression).
window() {
  local id
  id="$(timeout "$timeout_s" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)" || true
  [ -n "$id" ] || fail "no window \"$1\" showed within ${timeout_s} s"
  echo "$id"
}
main_window() { window '.* — Ferrywell'; }
window_gone() {
  local deadline=$((SECONDS + timeout_s))
  while xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || fail "window \"$1\" was still open after ${timeout_s} s"
    sleep 0.1
  done
}

# The client area of window ID as "X Y WIDTH HEIGHT" on the screen. xwininfo, not xdotool:
# under a reparenting window manager xdotool counts the frame twice.
geometry() {
  local key value x=0 y=0 width=0 height=0
  while IFS=':' read -r key value; do
    value="${value// /}"
    case "$key" in
      *"Absolute upper-left X") x="$value" ;;
      *"Absolute upper-left Y") y="$value" ;;
      *Width) width="$value" ;;
      *Height) height="$value" ;;
    esac
  done < <(if [ "$1" = root ]; then xwininfo -root; else xwininfo -id "$1"; fi)
  echo "$x $y $width $height"
}

# Moves window ID so that its client area's top left corner is at X Y (the window manager
# adds its frame around what it is asked, so the move is corrected once).
move_to() {
  local id="$1" x="$2" y="$3" now_x now_y _
  xdotool windowmove --sync "$id" "$x" "$y" 2>/dev/null || xdotool windowmove "$id" "$x" "$y"
  read -r now_x now_y _ <<<"$(geometry "$id")"
  if [ "$now_x" != "$x" ] || [ "$now_y" != "$y" ]; then
    xdotool windowmove --sync "$id" $((2 * x - now_x)) $((2 * y - now_y)) 2>/dev/null ||
      xdotool windowmove "$id" $((2 * x - now_x)) $((2 * y - now_y))
  fi
}

# Puts a sheet (a dialog of window PARENT) centred across it, 60 px below its top, as the
# window manager may place it anywhere.
over() {
  local sheet="$1" parent="$2" px py pw sw _
  read -r px py pw _ <<<"$(geometry "$parent")"
  read -r _ _ sw _ <<<"$(geometry "$sheet")"
  move_to "$sheet" $((px + (pw - sw) / 2)) $((py + 60))
}

# Whether two pictures differ in at most 64 pixels: a text caret that blinks.
nearly_same() {
  local differing
  differing="$(compare -metric AE "$1" "$2" null: 2>&1 >/dev/null)" || true
  [[ "$differing" =~ ^[0-9]+$ ]] && [ "$differing" -le 64 ]
}

# Saves the screen inside window ID's client area as OUT/NAME.png once the application has
# answered over AT-SPI (it has handled the input sent before) and three captures in a row are
# the same but for a blinking caret (it has painted); an animation (a spinner) may never
# settle, so after about eight seconds the last capture is kept.
shot() {
  local name="$1" id="$2" file="$out/$1.png" previous="$work/previous.png" tries=0 same=0 x y width height
  ui sync
  read -r x y width height <<<"$(geometry "$id")"
  rm -f "$previous"
  while :; do
    import -silent -window root -crop "${width}x${height}+${x}+${y}" +repage -strip \
      -define png:exclude-chunks=date,time "$file"
    if [ -f "$previous" ] && nearly_same "$file" "$previous"; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && break
    else
      same=0
    fi
    tries=$((tries + 1))
    if [ "$tries" -ge 40 ]; then
      echo "  (still changing: $name kept as last seen)"
      break
    fi
    cp "$file" "$previous"
    sleep 0.15
  done
  echo "  $name.png (${width}×${height})"
}

# --- the application --------------------------------------------------------------------------
settings_file="$XDG_CONFIG_HOME/Quorvex/Ferrywell.ini"

# Writes the appearance into the saved settings, as the Settings window would.
save_theme() {
  mkdir -p "$(dirname "$settings_file")"
  touch "$settings_file"
  grep -v '^theme=' "$settings_file" >"$work/settings.ini" || true
  if grep -q '^\[General\]' "$work/settings.ini"; then
    sed -i "/^\[General\]/a theme=$1" "$work/settings.ini"
  else
    { printf '[General]\ntheme=%s\n' "$1"; cat "$work/settings.ini"; } >"$work/settings.new"
    mv "$work/settings.new" "$work/settings.ini"
  fi
  mv "$work/settings.ini" "$settings_file"
}

# Starts ferrywell; its main window, at its default size and a fixed place, goes to $main.
start_app() {
  "$app" >>"$out/ferrywell.log" 2>&1 &
  app_pid=$!
  main="$(main_window)"
  xdotool windowsize --sync "$main" 860 620 2>/dev/null || xdotool windowsize "$main" 860 620
  move_to "$main" 40 40
  xdotool windowactivate --sync "$main"
  ui sync
}

quit_app() {
  key "$main" ctrl+q
  local deadline=$((SECONDS + timeout_s))
  while kill -0 "$app_pid" 2>/dev/null; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "  (ferrywell did not quit on Ctrl+Q within ${timeout_s} s: stopped)"
      kill "$app_pid" 2>/dev/null || true
      break
    fi
    sleep 0.1
  done
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# Opens the Settings window beside the main window; its id goes to $settings.
open_settings() {
  key "$main" ctrl+comma
  settings="$(window 'Settings( — Ferrywell)?')"
  move_to "$settings" 940 40
  xdotool windowactivate --sync "$settings"
  ui sync
}

# Picks CHOICE in the Settings window's Appearance picker with the mouse: a list that opens
# (the combo box is named after its current choice), else a button of its own.
pick_appearance() {
  if ui wait '^(Appearance|System|Light|Dark)$' 'combo box' 2 >/dev/null; then
    click '^(Appearance|System|Light|Dark)$' 'combo box'
    click "^$1\$" 'list item'
  else
    click "^$1\$"
  fi
}

# The sign-in sheet over window PARENT, once the browser was sent to its approval page; the
# page's code goes to $signin_code and the sheet's id to $sheet.
await_approval_page() {
  local parent="$1" seen="$2"
  sheet="$(window 'Sign in to Ferrywell')"
  over "$sheet" "$parent"
  wait_for "the sign-in's approval page in the browser" test "$(grep -c 'code=' "$work/opened")" -gt "$seen"
  signin_code="$(sed -n 's/.*[?&]code=\([^&]*\).*/\1/p' "$work/opened" | tail -n 1)"
}

# Approves or denies the waiting sign-in on the service's approval page, as its buttons do.
decide() {
  curl -fsS -o /dev/null --data-urlencode "code=$signin_code" -d "decision=$1" "$FERRYWELL_SERVICE_URL/device" ||
    fail "the service's approval page did not take \"$1\""
}

case "$scene" in
starts)
  for theme in system light dark; do
    save_theme "$theme"
    start_app
    shot "start-$theme" "$main"
    if [ "$theme" = light ]; then
      open_settings
      shot switch-light-to-dark-settings-before "$settings"
      pick_appearance Dark
      shot switch-light-to-dark-settings "$settings"
      xdotool windowactivate --sync "$main"
      shot switch-light-to-dark-main "$main"
    fi
    quit_app
  done
  ;;
light | dark)
  theme="$scene"
  echo "-- $theme"
  save_theme "$theme"
  start_app

  seen="$(grep -c 'code=' "$work/opened" || true)"
  click '^Sign In$' 'push button'
  await_approval_page "$main" "$seen"
  wait_shown '^Open Browser Again$'
  shot "$theme-signin-waiting" "$main"
  decide deny
  wait_shown '^Try Again$'
  shot "$theme-signin-denied" "$main"
  key "$sheet" Escape
  window_gone 'Sign in to Ferrywell'

  # A second start hands its files to the running one, which stages them.
  "$app" "$work/files/Holiday photos" "$work/files/Quarterly report.pdf" "$work/files/notes.txt" \
    >>"$out/ferrywell.log" 2>&1 || fail "ferrywell FILE… did not hand its files to the running instance"
  wait_shown '^Expires after$'
  xdotool windowactivate --sync "$main"
  shot "$theme-send-staging" "$main"

  click '^Send$' 'push button'
  code="$(ui name '^(Code )?[0-9]{3} ?[0-9]{3}$' | sed 's/[^0-9]//g')" || fail "the send did not finish within ${timeout_s} s"
  [ -n "$code" ] || fail "the finished send showed no code"
  shot "$theme-send-finished" "$main"

  # The smallest window, with a name far wider than it staged: every control stays in view.
  click '^Send More$' 'push button'
  "$app" "$work/files/$long_name" >>"$out/ferrywell.log" 2>&1 ||
    fail "ferrywell FILE did not hand its file to the running instance"
  wait_shown '^Expires after$'
  xdotool windowsize --sync "$main" 680 520 2>/dev/null || xdotool windowsize "$main" 680 520
  xdotool windowactivate --sync "$main"
  shot "$theme-send-staging-minimum" "$main"
  xdotool windowsize --sync "$main" 860 620 2>/dev/null || xdotool windowsize "$main" 860 620

  key "$main" ctrl+shift+r
  wait_shown '^Find$' 'push button'
  shot "$theme-receive-empty" "$main"
  click '' 'text'  # the code field, the screen's only one
  xdotool type --delay 20 "$code"
  xdotool key Return
  wait_shown '^Download$' 'push button'
  shot "$theme-receive-card" "$main"

  click '^History$' 'list item'
  wait_shown "^$(printf '%s' "$code" | sed 's/./&[ ]?/g')\$"  # the code, maybe grouped
  shot "$theme-history" "$main"

  open_settings
  shot "$theme-settings-general" "$settings"
  click '^Account$' 'page tab'
  shot "$theme-settings-account" "$settings"
  click '^About$' 'page tab'
  shot "$theme-settings-about" "$settings"

  # Signed in from the Account tab, approved in the browser.
  click '^Account$' 'page tab'
  seen="$(grep -c 'code=' "$work/opened" || true)"
  click '^Sign In…$' 'push button'
  await_approval_page "$settings" "$seen"
  decide approve
  window_gone 'Sign in to Ferrywell'
  wait_shown '^Sign Out$' 'push button'
  shot "$theme-settings-account-signed-in" "$settings"
  key "$settings" Escape

  xdotool windowactivate --sync "$main"
  click '^My devices$' 'list item'
  wait_shown '^Inbox$'
  shot "$theme-devices" "$main"
  click '^History$' 'list item'
  click '^Account$' 'radio button'
  shot "$theme-history-account" "$main"

  quit_app
  ;;
small)
  # The application as it opens on the small screen, not moved or sized by this script: the
  # pictures are of the whole screen, the panel's strip at the top included.
  for theme in light dark; do
    echo "-- $theme on 1024 × 600 with a panel"
    save_theme "$theme"
    "$app" >>"$out/ferrywell.log" 2>&1 &
    app_pid=$!
    main="$(main_window)"
    xdotool windowactivate --sync "$main"
    ui sync
    "$app" "$work/files/Holiday photos" "$work/files/Quarterly report.pdf" "$work/files/notes.txt" \
      >>"$out/ferrywell.log" 2>&1 || fail "ferrywell FILE… did not hand its files to the running instance"
    wait_shown '^Expires after$'
    xdotool windowactivate --sync "$main"
    xdotool mousemove 1000 590
    shot "small-$theme-main-window" root
    click '^Send$' 'push button'
    ui name '^(Code )?[0-9]{3} ?[0-9]{3}$' >/dev/null || fail "the send did not finish within ${timeout_s} s"
    xdotool mousemove 1000 590
    shot "small-$theme-result-card" root
    # At the window's minimum size the QR code goes under the code and the link.
    xdotool windowsize --sync "$main" 680 520 2>/dev/null || xdotool windowsize "$main" 680 520
    shot "small-$theme-result-card-minimum" "$main"
    quit_app
  done
  ;;
tray)
  # xfce4-panel in this session (its tray is the session bus's StatusNotifierWatcher): one
  # panel along the top, 27 pixels, with the task list and the tray; the work area is what
  # its strut leaves.
  panel_config() { xfconf-query -c xfce4-panel -n "$@" || fail "xfconf did not take the panel's configuration"; }
  panel_config -p /configver -t int -s 2
  panel_config -p /panels -t int -s 1 -a
  panel_config -p /panels/panel-1/position -t string -s 'p=6;x=0;y=0'
  panel_config -p /panels/panel-1/position-locked -t bool -s true
  panel_config -p /panels/panel-1/length -t uint -s 100
  panel_config -p /panels/panel-1/size -t uint -s 26  # and its border: 27
  panel_config -p /panels/panel-1/plugin-ids -t int -s 1 -t int -s 2 -t int -s 3 -a
  panel_config -p /plugins/plugin-1 -t string -s tasklist
  panel_config -p /plugins/plugin-2 -t string -s separator
  panel_config -p /plugins/plugin-2/expand -t bool -s true
  panel_config -p /plugins/plugin-3 -t string -s systray
  xfce4-panel >"$out/xfce4-panel.log" 2>&1 &
  panel_pid=$!
  # shellcheck disable=SC2317  # run by wait_for
  panel_work_area() { xprop -root _NET_WORKAREA | grep -q '= 0, 27, 1024, 573'; }
  wait_for "xfce4-panel's strut (a work area of 1024 × 573 at y 27)" panel_work_area
  # The tray's place on the panel: the first of its plugins that runs in a process of its
  # own (a frame inside it, on AT-SPI) and is icon-sized; the items themselves are not there.
  tray_icon() {
    /usr/bin/python3 - <<'PY'
import pyatspi
def has_frame(node, depth=0):
    for child in node:
        if child is not None and (child.getRoleName() == "frame" or (depth < 4 and has_frame(child, depth + 1))):
            return True
    return False
for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != "xfce4-panel":
        continue
    for window in app:
        for bar in window:
            if bar is None or bar.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y != 0:
                continue
            for plugin in bar:
                box = plugin.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                if 0 < box.width <= 64 and has_frame(plugin):
                    print(box.x + box.width // 2, box.y + box.height // 2)
                    raise SystemExit(0)
raise SystemExit(1)
PY
  }
  # Sends the file through the main window and waits for its code.
  send_file() {
    "$app" "$1" >>"$out/ferrywell.log" 2>&1 || fail "ferrywell FILE did not hand its file to the running instance"
    wait_shown '^Expires after$'
    click '^Send$' 'push button'
    ui gone '^Expires after$' >/dev/null || no_control "the finished send"
    ui name '^(Code )?[0-9]{3} ?[0-9]{3}$' >/dev/null || fail "the send did not finish within ${timeout_s} s"
  }
  for theme in light dark; do
    echo "-- the tray's panel, $theme, under xfce4-panel"
    save_theme "$theme"
    "$app" >>"$out/ferrywell.log" 2>&1 &
    app_pid=$!
    main="$(main_window)"
    xdotool windowactivate --sync "$main"
    ui sync
    if [ "$theme" = light ]; then
      seen="$(grep -c 'code=' "$work/opened" || true)"
      click '^Sign In$' 'push button'
      await_approval_page "$main" "$seen"
      decide approve
      window_gone 'Sign in to Ferrywell'
      sends=(notes.txt "$long_name" "דוח שנתי.pdf" a_b.txt "R&D.pdf")
    else
      sends=("Quarterly report.pdf" "تقرير سنوي.pdf" "Holiday photos/IMG_0003.jpg")
    fi
    for file in "${sends[@]}"; do send_file "$work/files/$file"; done
    read -r x y <<<"$(tray_icon)" || fail "xfce4-panel showed no tray"
    xdotool mousemove --sync "$x" "$y" click 1
    wait_shown '^Drop to get a link$'
    # The pointer off the tray (its tooltip) and off the panel.
    xdotool mousemove 300 590
    shot "tray-$theme-panel" root
    xdotool key Escape
    quit_app
  done
  ;;
*) fail "unknown scene $scene" ;;
esac
