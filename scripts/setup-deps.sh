#!/usr/bin/env bash
# Installs the build dependencies and builds ABC as a static library.
# Idempotent: a second run with everything in place takes seconds.
# Prints the ABC cache directory on its last line of standard output.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES="flex bison minisat libgtest-dev cmake g++ make ninja-build dpkg-dev xz-utils"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "setup-deps: installing$missing" >&2
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing >&2 \
    || { $SUDO apt-get update -q >&2 && $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q $missing >&2; }
fi

# ABC: Debian's berkeley-abc source, fetched through a private apt
# configuration so that the system's apt settings stay untouched.
CACHE_ROOT="${XDG_CACHE_HOME:-$HOME/.cache}/parvel"
ABC_VERSION="$(apt-cache policy berkeley-abc 2>/dev/null | awk '/Candidate:/ {print $2}')"
if [ -z "$ABC_VERSION" ] || [ "$ABC_VERSION" = "(none)" ]; then
  # No binary index names it: fall back to the last version known to build.
  ABC_VERSION="1.01+20221019git70cb339+dfsg-4"
fi
ABC_DIR="$CACHE_ROOT/abc-${ABC_VERSION//[:+~]/_}"

if [ ! -f "$ABC_DIR/libabc.a" ] || [ ! -d "$ABC_DIR/src" ]; then
  . /etc/os-release
  CODENAME="${VERSION_CODENAME:-bookworm}"
  WORK="$(mktemp -d)"
  trap 'rm -rf "$WORK"' EXIT
  mkdir -p "$WORK/lists/partial" "$WORK/cache/archives/partial" "$WORK/src"
  cat > "$WORK/sources.list" <<SRC
deb-src http://deb.debian.org/debian $CODENAME main
SRC
  APT_OPTS=(-o "Dir::Etc::SourceList=$WORK/sources.list"
            -o "Dir::Etc::SourceParts=-"
            -o "Dir::State::Lists=$WORK/lists"
            -o "Dir::Cache=$WORK/cache"
            -o "APT::Sandbox::User=root"
            -o "Debug::NoLocking=1")
  echo "setup-deps: fetching berkeley-abc source ($ABC_VERSION)" >&2
  apt-get "${APT_OPTS[@]}" update -q >&2
  ( cd "$WORK/src" && apt-get "${APT_OPTS[@]}" source --download-only -q "berkeley-abc=$ABC_VERSION" >&2 \
      || apt-get "${APT_OPTS[@]}" source --download-only -q berkeley-abc >&2 )
  ORIG="$(ls "$WORK/src"/berkeley-abc_*.orig.tar.* | head -n 1)"
  mkdir -p "$WORK/abc"
  tar -xf "$ORIG" -C "$WORK/abc" --strip-components=1
  echo "setup-deps: building libabc.a" >&2
  make -C "$WORK/abc" -j"$(nproc)" ABC_USE_NO_READLINE=1 ABC_USE_PIC=1 OPTFLAGS=-O2 libabc.a >"$WORK/abc-build.log" 2>&1 \
    || { tail -n 40 "$WORK/abc-build.log" >&2; exit 1; }
  rm -rf "$ABC_DIR.tmp"
  mkdir -p "$ABC_DIR.tmp"
  cp "$WORK/abc/libabc.a" "$ABC_DIR.tmp/"
  ( cd "$WORK/abc" && find src -name '*.h' -exec cp --parents -t "$ABC_DIR.tmp" {} + )
  rm -rf "$ABC_DIR"
  mv "$ABC_DIR.tmp" "$ABC_DIR"
fi

echo "$ABC_DIR"
