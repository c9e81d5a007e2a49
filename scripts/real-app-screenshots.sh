#!/usr/bin/env bash
# Pictures of the real application: runs the ferrywell executable under Xvfb with the openbox
# window manager against the local test service, in a private desktop session (session bus,
# keyring, temporary HOME and XDG folders), drives it with xdotool through its main flows and
# saves each window, cropped to it, as a PNG file:
#   start-{system,light,dark}     a start with that appearance saved
#   switch-light-to-dark-*        the main window and Settings after a live switch in Settings
#   then, once light and once dark:
#   signin-waiting, signin-denied the sign-in sheet over the main window (denied on the
#                                 service's approval page)
#   send-staging                  two files and a folder staged, with the send options
#   send-finished                 the finished send with its code and link
#   receive-empty, receive-card   the Receive screen, then the card of that send's code
#   history                       this computer's sends
#   settings-{general,account,about}
# Controls are found by their accessible names over AT-SPI and pressed with xdotool, so the
# pictures do not depend on where a button sits.
# Usage: scripts/real-app-screenshots.sh [OUTPUT_DIR]   (default: build/screenshots/real-app)
# Environment: FERRYWELL_BUILD_DIR (default: build/), FERRYWELL_SHOTS_DISPLAY (X display
# number, default: the first free one), FERRYWELL_SHOTS_PORT (the local service's port,
# default: a free one), FERRYWELL_SHOTS_TIMEOUT (seconds to wait for anything, default 30).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${FERRYWELL_BUILD_DIR:-$root/build}")"
out="$(realpath -m "${1:-$build/screenshots/real-app}")"

if [ -z "${FERRYWELL_SHOTS_SESSION:-}" ]; then
  "$root/scripts/setup-deps.sh"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    werror=OFF
    [ "${CI:-}" = "true" ] && werror=ON
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFERRYWELL_WERROR="$werror" >/dev/null
  fi
  cmake --build "$build" --target ferrywell ferrywell-local-service >/dev/null
  mkdir -p "$out"
  export FERRYWELL_SHOTS_SESSION=1 FERRYWELL_BUILD_DIR="$build"
  exec "$root/scripts/with-session-bus.sh" "$0" "$out"
fi

# Inside the private session from here on.
timeout_s="${FERRYWELL_SHOTS_TIMEOUT:-30}"
app="$build/src/ferrywell"
work="$(mktemp -d "${TMPDIR:-/tmp}/ferrywell-shots.XXXXXX")"
pids=()
app_pid=""

fail() {
  echo "real-app-screenshots: $*" >&2
  exit 1
}

cleanup() {
  local pid
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  # Newest first: the application's peers outlive it, the X server goes last.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pid="${pids[$i]}"
    kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Waits until a command succeeds, at most the time-out; says what did not appear.
wait_for() {
  local what="$1" deadline=$((SECONDS + timeout_s))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$what did not appear within ${timeout_s} s"
    sleep 0.1
  done
}

# --- the same fonts and pixels on every machine ----------------------------------------------
mkdir -p "$work/fontcache" "$work/bin" "$work/files"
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
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || fail "the DejaVu fonts are missing (scripts/setup-deps.sh installs them)"
export FONTCONFIG_FILE="$work/fonts.conf"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE \
  QT_FONT_DPI XDG_CURRENT_DESKTOP DESKTOP_SESSION GTK_THEME KDE_FULL_SESSION
export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# --- X server and window manager --------------------------------------------------------------
display_args=()
[ -n "${FERRYWELL_SHOTS_DISPLAY:-}" ] && display_args=(":${FERRYWELL_SHOTS_DISPLAY#:}")
Xvfb "${display_args[@]}" -displayfd 3 -screen 0 1600x1000x24 -dpi 96 -nolisten tcp -noreset \
  3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for "the X server (Xvfb)" test -s "$work/display"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
wait_for "the X server on $DISPLAY" xdotool getdisplaygeometry

openbox --startup /bin/true 2>"$work/openbox.log" &
pids+=($!)
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
wait_for "the window manager (openbox)" wm_running
xdotool mousemove 1599 999

# --- the local test service, and a browser that only notes what it was asked to open ---------
service_args=(--storage "$work/service")
[ -n "${FERRYWELL_SHOTS_PORT:-}" ] && service_args+=(--port "$FERRYWELL_SHOTS_PORT")
mkdir -p "$work/service"
"$build/tools/local-service/ferrywell-local-service" "${service_args[@]}" >"$work/service.out" 2>"$work/service.log" &
pids+=($!)
wait_for "the local test service" grep -q '^http' "$work/service.out"
service_url="$(head -n 1 "$work/service.out")"
export FERRYWELL_SERVICE_URL="$service_url"

cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/opened"
EOF
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"

# --- finding controls over AT-SPI -------------------------------------------------------------
cat >"$work/ui.py" <<'EOF'
# ui.py wait NAME_REGEX [ROLE] : prints "X Y VIEW" for the first showing match: its centre,
#                                and "in" or "out" (out of view: clipped by a scroll view or
#                                outside its window)
# ui.py press NAME_REGEX [ROLE]: presses the first showing match through its action
# ui.py gone NAME_REGEX [ROLE] : returns when no showing object matches
# ui.py name NAME_REGEX [ROLE] : prints the name of the first showing match
# ui.py tree                   : prints every showing object's role and name, indented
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
ui() { /usr/bin/python3 "$work/ui.py" "$1" "$2" "${3:-}" "$timeout_s"; }

# A control did not show: says which, and keeps what was shown for the reader.
no_control() {
  /usr/bin/python3 "$work/ui.py" tree >"$out/accessible-tree.txt" 2>&1 || true
  fail "no \"$1\" ${2:-control} showed within ${timeout_s} s (what showed: $out/accessible-tree.txt)"
}

# Waits for a control named NAME (a regular expression) and clicks its centre. One out of
# view (a layout fault) is pressed over AT-SPI instead, and the log says so.
click() {
  local where x y view
  where="$(ui wait "$1" "${2:-}")" || no_control "$1" "${2:-}"
  read -r x y view <<<"$where"
  if [ "$view" = in ]; then
    xdotool mousemove --sync "$x" "$y" click 1
    xdotool mousemove 1599 999
  else
    echo "  (\"$1\" is out of view: pressed over AT-SPI)"
    ui press "$1" "${2:-}" || no_control "$1" "${2:-}"
  fi
}
wait_shown() { ui wait "$1" "${2:-}" >/dev/null || no_control "$1" "${2:-}"; }
wait_gone() { ui gone "$1" "${2:-}" || fail "\"$1\" ${2:-control} was still shown after ${timeout_s} s"; }

# Qt joins the accessibility bus only when it is there at the start.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null ||
  fail "the accessibility bus (at-spi2-core) did not start"

# --- windows and pictures ---------------------------------------------------------------------
# The id of the visible window titled exactly TITLE.
window() {
  local id
  id="$(timeout "$timeout_s" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)" ||
    fail "no window \"$1\" showed within ${timeout_s} s"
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

# Gives the window its default size at a fixed place and the keyboard focus.
place() {
  xdotool windowsize --sync "$1" "$2" "$3" 2>/dev/null || xdotool windowsize "$1" "$2" "$3"
  xdotool windowmove --sync "$1" 40 40 2>/dev/null || xdotool windowmove "$1" 40 40
  xdotool windowactivate --sync "$1"
}

# Saves the screen inside window ID's client area as OUT/NAME.png, once two captures in a row
# are the same (the window has painted); an animation (a spinner) never settles, so after a
# few seconds the last capture is kept.
shot() {
  local name="$1" id="$2" file="$out/$1.png" previous="$work/previous.png" tries=0
  local key value X=0 Y=0 WIDTH=0 HEIGHT=0
  # xwininfo, not xdotool: under a reparenting window manager xdotool counts the frame twice.
  while IFS=':' read -r key value; do
    value="${value// /}"
    case "$key" in
      *"Absolute upper-left X") X="$value" ;;
      *"Absolute upper-left Y") Y="$value" ;;
      *Width) WIDTH="$value" ;;
      *Height) HEIGHT="$value" ;;
    esac
  done < <(xwininfo -id "$id")
  rm -f "$previous"
  while :; do
    import -silent -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip \
      -define png:exclude-chunks=date,time "$file"
    if [ -f "$previous" ] && cmp -s "$file" "$previous"; then break; fi
    tries=$((tries + 1))
    if [ "$tries" -ge 30 ]; then
      echo "  (still changing: $name kept as last seen)"
      break
    fi
    cp "$file" "$previous"
    sleep 0.2
  done
  echo "  $name.png (${WIDTH}×${HEIGHT})"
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

# Starts ferrywell; its main window's id goes to $id.
start_app() {
  "$app" >>"$work/ferrywell.log" 2>&1 &
  app_pid=$!
  id="$(main_window)"
  place "$id" 860 620
}

quit_app() {
  xdotool windowactivate --sync "$(main_window)"
  xdotool key --clearmodifiers ctrl+q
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

open_settings() {
  xdotool windowactivate --sync "$(main_window)"
  xdotool key --clearmodifiers ctrl+comma
  local id
  id="$(window 'Ferrywell Settings')"
  xdotool windowmove --sync "$id" 920 40 2>/dev/null || xdotool windowmove "$id" 920 40
  xdotool windowactivate --sync "$id"
  echo "$id"
}

# Picks CHOICE in the Settings window's Appearance picker with the mouse: a list that opens
# (the combo box is named after its current choice), else a button of its own.
pick_appearance() {
  if /usr/bin/python3 "$work/ui.py" wait '^(Appearance|System|Light|Dark)$' 'combo box' 2 >/dev/null; then
    click '^(Appearance|System|Light|Dark)$' 'combo box'
    click "^$1\$" 'list item'
  else
    click "^$1\$"
  fi
}

echo "== pictures of the real application ($service_url on $DISPLAY) into $out"
mkdir -p "$out"

# The files to stage: a folder and two files of fixed contents.
mkdir -p "$work/files/Holiday photos"
for n in 1 2 3; do head -c $((n * 150000)) /dev/zero | tr '\0' "$n" >"$work/files/Holiday photos/IMG_000$n.jpg"; done
head -c 420000 /dev/zero | tr '\0' 'r' >"$work/files/Quarterly report.pdf"
printf 'Meeting notes\n' >"$work/files/notes.txt"

for theme in system light dark; do
  save_theme "$theme"
  start_app
  shot "start-$theme" "$id"
  if [ "$theme" = light ]; then
    settings="$(open_settings)"
    shot "switch-light-to-dark-settings-before" "$settings"
    pick_appearance Dark
    shot "switch-light-to-dark-settings" "$settings"
    xdotool windowactivate --sync "$id"
    shot "switch-light-to-dark-main" "$id"
  fi
  quit_app
done

for theme in light dark; do
  echo "-- $theme"
  save_theme "$theme"
  rm -f "$work/opened"
  start_app

  click '^Sign In$' 'push button'
  sheet="$(window 'Sign in to Ferrywell')"
  wait_for "the sign-in's approval page in the browser" grep -q 'code=' "$work/opened"
  wait_shown '^Open Browser Again$'
  shot "$theme-signin-waiting" "$id"
  code="$(sed -n 's/.*[?&]code=\([^&]*\).*/\1/p' "$work/opened" | tail -n 1)"
  curl -fsS -o /dev/null --data-urlencode "code=$code" -d decision=deny "$service_url/device" ||
    fail "the service's approval page did not take the denial"
  wait_shown '^Try Again$'
  shot "$theme-signin-denied" "$id"
  xdotool windowactivate --sync "$sheet"
  xdotool key --clearmodifiers Escape
  window_gone 'Sign in to Ferrywell'

  # A second start hands its files to the running one, which stages them.
  "$app" "$work/files/Holiday photos" "$work/files/Quarterly report.pdf" "$work/files/notes.txt" \
    >>"$work/ferrywell.log" 2>&1 || fail "ferrywell FILE… did not hand its files to the running instance"
  wait_shown '^Expires after$'
  xdotool windowactivate --sync "$id"
  shot "$theme-send-staging" "$id"

  click '^Send$' 'push button'
  code="$(ui name '^Code ' | sed 's/^Code //; s/[^0-9]//g')" || fail "the send did not finish within ${timeout_s} s"
  [ -n "$code" ] || fail "the finished send showed no code"
  shot "$theme-send-finished" "$id"

  xdotool key --clearmodifiers ctrl+shift+r
  wait_shown '^Find$' 'push button'
  shot "$theme-receive-empty" "$id"
  xdotool type --delay 20 "$code"
  xdotool key Return
  wait_shown '^Download$' 'push button'
  shot "$theme-receive-card" "$id"

  click '^History$'
  wait_shown "^$(printf '%s' "$code" | sed 's/./&[ ]?/g')\$"  # the code, maybe grouped
  shot "$theme-history" "$id"

  settings="$(open_settings)"
  shot "$theme-settings-general" "$settings"
  click '^Account$' 'page tab'
  shot "$theme-settings-account" "$settings"
  click '^About$' 'page tab'
  shot "$theme-settings-about" "$settings"
  xdotool key --clearmodifiers Escape

  quit_app
done

echo "$(find "$out" -maxdepth 1 -name '*.png' | wc -l) pictures of the real application in $out"
