#!/usr/bin/env bash
# Installs the build dependencies and builds ABC as a static library.
# Idempotent: a second run with everything in place takes seconds. Runs that
# start at once take turns on a lock in the cache, so that only one installs
# or builds and the others then find the result in place.
# Prints the ABC cache directory on its last line of standard output.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

CACHE_ROOT="${XDG_CACHE_HOME:-$HOME/.cache}/parvel"
mkdir -p "$CACHE_ROOT"
exec 9>"$CACHE_ROOT/setup.lock"
flock 9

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

# The source entries for CODENAME main, as deb822 stanzas: one for every
# binary source of the machine's own apt configuration (one-line and deb822
# files alike) that serves the codename with its main component, so that
# the fetch goes through the mirror or proxy the machine is set up with.
source_entries() {
  local codename="$1" list parts oneline=() deb822=() f
  eval "$(apt-config shell list Dir::Etc::sourcelist/f parts Dir::Etc::sourceparts/d)"
  [ -f "$list" ] && oneline+=("$list")
  for f in "$parts"*.list; do [ -f "$f" ] && oneline+=("$f"); done
  for f in "$parts"*.sources; do [ -f "$f" ] && deb822+=("$f"); done
  if [ ${#oneline[@]} -gt 0 ]; then
    # deb [options] uri suite component...
    awk -v codename="$codename" '
      $1 != "deb" { next }
      {
        i = 2; signedBy = ""
        if ($i ~ /^\[/) {
          options = ""
          for (; i <= NF; i++) { options = options " " $i; if ($i ~ /\]$/) { i++; break } }
          gsub(/[][]/, " ", options)
          n = split(options, opt, " ")
          for (k = 1; k <= n; k++) if (opt[k] ~ /^signed-by=/) signedBy = substr(opt[k], 11)
        }
        if ($(i + 1) != codename) next
        for (k = i + 2; k <= NF; k++) if ($k == "main") {
          print "Types: deb-src\nURIs: " $i "\nSuites: " codename "\nComponents: main"
          if (signedBy != "") print "Signed-By: " signedBy
          print ""
          break
        }
      }' "${oneline[@]}"
  fi
  if [ ${#deb822[@]} -gt 0 ]; then
    # Stanzas of "Field: value" lines; a line that starts with a blank
    # continues the field before it (an embedded key, for instance).
    awk -v codename="$codename" '
      function flush(   k, n, list, hasDeb, hasSuite, hasMain) {
        n = split(field["types"], list, " ")
        for (k = 1; k <= n; k++) if (list[k] == "deb") hasDeb = 1
        n = split(field["suites"], list, " ")
        for (k = 1; k <= n; k++) if (list[k] == codename) hasSuite = 1
        n = split(field["components"], list, " ")
        for (k = 1; k <= n; k++) if (list[k] == "main") hasMain = 1
        if (hasDeb && hasSuite && hasMain && tolower(field["enabled"]) != "no" && field["uris"] != "") {
          print "Types: deb-src\nURIs: " field["uris"] "\nSuites: " codename "\nComponents: main"
          if (signedBy != "") print "Signed-By: " signedBy
          print ""
        }
        delete field; signedBy = ""; name = ""
      }
      FNR == 1 { flush() }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      /^[ \t]/ { if (name == "signed-by") signedBy = signedBy "\n" $0; else field[name] = field[name] " " $0; next }
      {
        name = tolower(substr($0, 1, index($0, ":") - 1))
        value = substr($0, index($0, ":") + 1)
        sub(/^[ \t]+/, "", value); sub(/[ \t]+$/, "", value)
        if (name == "signed-by") signedBy = value
        else field[name] = value
      }
      END { flush() }' "${deb822[@]}"
  fi
}

# Builds ABC from the source tree in $1 into libabc.a there. The cache
# directory's name carries a digest of this function, so that any change of
# ABC's build flags or patches builds a fresh cache instead of reusing one
# built the old way.
build_abc() {
  # Clause memory of ABC's SAT solver: its pages are 2^17 ints, and a clause
  # longer than a page fails an assertion that ends the process. No clause
  # has more literals than the solver has variables, one per object of the
  # graph it solves; pages of 2^22 ints take every graph of up to about four
  # million objects, and the back end refuses larger graphs before solving.
  # The page size is a macro in satClause.h so that the back end reads it.
  sed -i 's/Sat_MemAlloc_(&s->Mem, 17);/Sat_MemAlloc_(\&s->Mem, SAT_MEM_PAGE_BITS);/' "$1/src/sat/bsat/satSolver.c"
  grep -q 'SAT_MEM_PAGE_BITS)' "$1/src/sat/bsat/satSolver.c"
  sed -i 's|^static inline void Sat_MemAlloc_( Sat_Mem_t \* p, int nPageSize )$|#define SAT_MEM_PAGE_BITS 22\n&|' \
    "$1/src/sat/bsat/satClause.h"
  grep -q '^#define SAT_MEM_PAGE_BITS 22$' "$1/src/sat/bsat/satClause.h"
  # ABC_NO_DYNAMIC_LINKING leaves out ABC's loading of every libabc_*.so in
  # the working directory at start-up: running the solver in a folder of
  # downloaded problems must not run code from that folder.
  make -C "$1" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" ABC_USE_NO_READLINE=1 ABC_USE_PIC=1 "OPTFLAGS=-O2 -DABC_NO_DYNAMIC_LINKING" libabc.a
}

# ABC: Debian's berkeley-abc source, fetched through a private apt
# configuration so that the system's apt settings stay untouched.
ABC_VERSION="$(apt-cache policy berkeley-abc 2>/dev/null | awk '/Candidate:/ {print $2}')"
if [ -z "$ABC_VERSION" ] || [ "$ABC_VERSION" = "(none)" ]; then
  # No binary index names it: fall back to the last version known to build.
  ABC_VERSION="1.01+20221019git70cb339+dfsg-4"
fi
ABC_BUILD="$(declare -f build_abc | sha256sum | cut -c1-8)"
ABC_DIR="$CACHE_ROOT/abc-${ABC_VERSION//[:+~]/_}-$ABC_BUILD"

if [ ! -f "$ABC_DIR/libabc.a" ] || [ ! -d "$ABC_DIR/src" ]; then
  . /etc/os-release
  CODENAME="${VERSION_CODENAME:-bookworm}"
  WORK="$(mktemp -d)"
  trap 'rm -rf "$WORK"' EXIT
  mkdir -p "$WORK/lists/partial" "$WORK/cache/archives/partial" "$WORK/sources.d" "$WORK/src"
  : > "$WORK/sources.list"
  source_entries "$CODENAME" > "$WORK/sources.d/parvel.sources"
  if ! grep -q '^URIs:' "$WORK/sources.d/parvel.sources"; then
    echo "setup-deps: no apt source of this machine serves $CODENAME main" >&2
    exit 1
  fi
  APT_OPTS=(-o "Dir::Etc::SourceList=$WORK/sources.list"
            -o "Dir::Etc::SourceParts=$WORK/sources.d"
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
  build_abc "$WORK/abc" >"$WORK/abc-build.log" 2>&1 \
    || { tail -n 40 "$WORK/abc-build.log" >&2; exit 1; }
  rm -rf "$ABC_DIR.tmp"
  mkdir -p "$ABC_DIR.tmp"
  cp "$WORK/abc/libabc.a" "$ABC_DIR.tmp/"
  ( cd "$WORK/abc" && find src -name '*.h' -exec cp --parents -t "$ABC_DIR.tmp" {} + )
  rm -rf "$ABC_DIR"
  mv "$ABC_DIR.tmp" "$ABC_DIR"
fi

echo "$ABC_DIR"
