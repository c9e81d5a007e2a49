#!/usr/bin/env bash
# Runs a command with a fresh exFAT file system mounted through exfat-fuse (a 64 MiB image
# on a loop device), its mount point in FERRYWELL_EXFAT_DIR, and removes it all afterwards,
# also when the command fails or is killed. FERRYWELL_EXFAT_REMOUNT holds a command that
# unmounts and mounts it again in the same place (what the next start after a power cut or
# a drive plugged in again finds: the same files, every cache of them gone).
# Usage: tests/support/with-exfat.sh COMMAND [ARGS...]
# Where this machine cannot mount one, says why in one line and exits 77 (skipped).
set -uo pipefail

skip() { echo "exFAT skipped: $*" >&2; exit 77; }

if [ "${1:-}" = "--remount" ]; then
  # with-exfat.sh --remount DEVICE DIR
  fusermount -u "$3" 2>/dev/null || umount "$3" || exit 1
  exec mount.exfat-fuse -o noatime "$2" "$3" >/dev/null
fi

[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || skip "needs root for a loop device and a mount"
[ -c /dev/fuse ] || skip "no /dev/fuse"
for tool in mkfs.exfat mount.exfat-fuse losetup; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

work="$(mktemp -d "${TMPDIR:-/tmp}/fw-exfat-XXXXXX")" || skip "no temporary folder"
device=""
mounted=0
child=""
cleanup() {
  trap - EXIT INT TERM HUP
  [ -n "$child" ] && kill -KILL "$child" 2>/dev/null
  if [ "$mounted" -eq 1 ]; then
    # A busy mount (a child still inside) is let go lazily rather than left behind.
    fusermount -u "$work/mnt" 2>/dev/null || umount "$work/mnt" 2>/dev/null || umount -l "$work/mnt" 2>/dev/null
  fi
  [ -n "$device" ] && losetup -d "$device" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

truncate -s 64M "$work/image" || skip "cannot make an image in $work"
mkfs.exfat "$work/image" >/dev/null 2>&1 || skip "mkfs.exfat failed"
device="$(losetup -f --show "$work/image" 2>/dev/null)" || { device=""; skip "no free loop device"; }
mkdir "$work/mnt"
# exfat-fuse daemonizes once mounted; a mount that cannot start ends here, never waits.
timeout 30 mount.exfat-fuse -o noatime "$device" "$work/mnt" >/dev/null 2>&1 || skip "mount.exfat-fuse failed"
mounted=1
[ "$(stat -f -c %T "$work/mnt" 2>/dev/null)" = "fuseblk" ] || skip "the mount is not exfat-fuse's"

export FERRYWELL_EXFAT_DIR="$work/mnt"
export FERRYWELL_EXFAT_REMOUNT="$(printf '%q --remount %q %q' "$(realpath "$0")" "$device" "$work/mnt")"
"$@" &
child=$!
wait "$child"
status=$?
child=""
exit "$status"
