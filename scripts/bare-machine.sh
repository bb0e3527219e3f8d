#!/usr/bin/env bash
# Tries the README's two commands on a bare Debian machine: a minimal root made anew with
# debootstrap, the checkout cloned into it, `make build` and a first frame under Xvfb, then
# `make test`, all inside the root. `bare-machine.sh [--arch=arm64] bookworm|trixie [folder]`,
# as root. With --arch=arm64 the root is Debian for 64-bit ARM, every program in it run by
# qemu's user-mode emulator (qemu-user-static, registered with binfmt_misc).
# The root trusts this machine's local certificate authorities, for apt and npm alike.
# BARE_KEEP_ROOT=1 tries a root made before again, its clone brought to the checkout's HEAD.
set -euo pipefail
usage="usage: bare-machine.sh [--arch=arm64] bookworm|trixie [folder]"
arch=$(dpkg --print-architecture 2> /dev/null || echo amd64)
native=$arch
case ${1:-} in --arch=*) arch=${1#--arch=}; shift ;; esac
release=${1:?$usage}
case $release in bookworm | trixie) ;; *) echo "bare-machine.sh: no such release: $release" >&2; exit 2 ;; esac
case $arch in amd64 | arm64) ;; *) echo "bare-machine.sh: no such architecture: $arch ($usage)" >&2; exit 2 ;; esac
suffix=""
[ "$arch" = "$native" ] || suffix=-$arch
root=${2:-/var/tmp/quillomarsh-bare-$release$suffix}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
checkout=$(cd "$(dirname "$0")/.." && pwd)
root=$(realpath -m "$root")
# The root is this script's only where it wrote this marker when it made it: any other folder
# (an existing /srv, a home) is refused untouched.
marker=$root/.quillomarsh-bare-root
if [ -e "$root" ] && [ ! -f "$marker" ]; then
  echo "bare-machine.sh: $root exists and was not made by bare-machine.sh: refusing to touch it" >&2
  exit 2
fi
[ "$(id -u)" -eq 0 ] || { echo "bare-machine.sh: debootstrap and chroot need root" >&2; exit 2; }
command -v debootstrap > /dev/null || { echo "bare-machine.sh: needs debootstrap (apt-get install debootstrap)" >&2; exit 2; }
# Another processor's root runs only where the kernel hands its programs to qemu, even inside
# the root (the F flag: the emulator is opened once, outside it).
if [ "$arch" != "$native" ]; then
  case $arch in arm64) binfmt=/proc/sys/fs/binfmt_misc/qemu-aarch64 ;; *) binfmt=/proc/sys/fs/binfmt_misc/qemu-x86_64 ;; esac
  if ! grep -qx enabled "$binfmt" 2> /dev/null || ! grep -q '^flags: .*F' "$binfmt"; then
    echo "bare-machine.sh: an $arch root needs qemu-user-static registered with binfmt_misc ($binfmt):" \
      "apt-get install qemu-user-static binfmt-support, with binfmt_misc mounted" >&2
    exit 2
  fi
fi

log=$root.log
step=start
started=$SECONDS
say() { echo "bare-machine: $release $arch: $*" | tee -a "$log" >&2; }
# The binds it makes, by exact path, innermost last.
binds=(proc sys dev dev/pts dev/shm)
# Ends whatever still runs inside the root, then undoes its own binds, innermost first.
unmount() {
  local proc i
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2> /dev/null)" = "$root" ] && kill -9 "${proc#/proc/}" 2> /dev/null
  done
  for ((i = ${#binds[@]} - 1; i >= 0; i--)); do
    if mountpoint -q "$root/${binds[i]}"; then umount -l "$root/${binds[i]}" || true; fi
  done
}
finish() {
  local rc=$?
  unmount
  if [ "$rc" -ne 0 ]; then say "FAILED at $step after $((SECONDS - started)) s (rc $rc); the whole log: $log"; fi
}
trap finish EXIT

# Every step's output goes to the log; a failing step says which it was.
run_step() {
  step=$1
  shift
  local t0=$SECONDS
  say "$step ..."
  "$@" >> "$log" 2>&1
  say "$step: done in $((SECONDS - t0)) s"
}
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt \
    bash -euo pipefail -c "$1"
}

make_root() {
  # What an earlier run left mounted in it goes first; rm never crosses into a mount.
  unmount
  local what
  for what in "${binds[@]}"; do
    if mountpoint -q "$root/$what"; then
      echo "bare-machine.sh: $root/$what is still mounted" >&2
      return 1
    fi
  done
  [ ! -f "$marker" ] || rm -rf --one-file-system "$root"
  mkdir -p "$root"
  echo "made by quillomarsh's scripts/bare-machine.sh" > "$marker"
  debootstrap --arch="$arch" --variant=minbase --include=git,make,sudo,ca-certificates "$release" "$root" "$mirror"
  cat > "$root/etc/apt/sources.list" << EOF
deb $mirror $release main
deb $mirror $release-updates main
deb ${mirror%/debian}/debian-security $release-security main
EOF
  # A machine behind a TLS-inspecting proxy trusts its authorities system-wide.
  if [ -d /usr/local/share/ca-certificates ]; then
    cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
  fi
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  in_root 'update-ca-certificates && apt-get update -qq'
}

# Each bind a slave of the host's: on a host whose / is shared, a mount made inside the root
# does not reach the host.
mount_root() {
  local what
  for what in "${binds[@]}"; do
    mkdir -p "$root/$what"
    mount --bind "/$what" "$root/$what"
    mount --make-rslave "$root/$what"
  done
}

clone() {
  local clone=$root/root/quillomarsh
  # A checkout another user owns is cloned all the same: it is only read.
  if [ -d "$clone/.git" ]; then
    git -c safe.directory="$checkout" -C "$clone" fetch -q "$checkout" HEAD
    git -C "$clone" reset -q --hard FETCH_HEAD
  else
    git -c safe.directory="$checkout" clone -q --no-hardlinks "$checkout" "$clone"
  fi
  git -C "$clone" log -1 --format='commit %h %s'
}

# `make run` without its last step, then the program under Xvfb until its log says a frame was
# shown (or it has ended). Xvfb is not the program's: it is installed after the build.
first_frame() {
  in_root 'cd /root/quillomarsh && make build'
  in_root 'apt-get install -y -qq --no-install-recommends xvfb xauth > /dev/null'
  in_root '
    cd /root/quillomarsh/build-run/run
    rm -f Log.txt
    xvfb-run -a -s "-screen 0 1024x768x24" sh -c "
      ./quillomarsh & pid=\$!
      for i in \$(seq 1 300); do
        grep -q \"first frame\" Log.txt 2> /dev/null && break
        kill -0 \$pid 2> /dev/null || break
        sleep 0.1
      done
      kill \$pid 2> /dev/null; wait \$pid; true"
    cat Log.txt
    grep -q "first frame" Log.txt'
}

: > "$log"
say "a bare $release root for $arch in $root, the checkout $checkout"
if [ "${BARE_KEEP_ROOT:-}" = 1 ] && [ -f "$marker" ] && [ -x "$root/usr/bin/apt-get" ]; then
  say "keeping the root made before"
else
  run_step "debootstrap" make_root
fi
run_step "mount /proc, /sys and /dev" mount_root
run_step "clone" clone
run_step "make run (build and first frame)" first_frame
run_step "make test" in_root 'cd /root/quillomarsh && make test'
step=done
say "make run and make test passed in $((SECONDS - started)) s"
