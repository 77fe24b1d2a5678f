#!/usr/bin/env bash
# Installs what a Debian 12 machine lacks to build and test Tarnwick, then
# fetches the Scintilla and Lexilla sources from Debian's scite source package
# into third_party/. Quick when everything is already there.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
third="$top/third_party"

say() { printf 'bootstrap: %s\n' "$*"; }
die() { printf 'bootstrap: error: %s\n' "$*" >&2; exit 1; }

packages=(
  cmake ninja-build g++ lld pkg-config ccache dpkg-dev
  qt6-base-dev qt6-base-dev-tools qt6-5compat-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-webengine-dev libqt6opengl6-dev
  libzip-dev zlib1g-dev libpcre2-dev
  python3 python3-venv
  php-cli
  editorconfig
  fonts-dejavu-core xauth xvfb
  poppler-utils enscript ghostscript
  clangd jq patch
  diffutils
  cmark
  shared-mime-info xdg-utils ripgrep
  clang libclang-rt-14-dev
  locales
  scite libxtst-dev
  dos2unix
  nodejs
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"
  elif command -v sudo >/dev/null 2>&1; then sudo -n "$@" || die "needs root to run: $*"
  else die "needs root to run: $*"
  fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

apt_updated=0
apt_update() {
  [ "$apt_updated" -eq 1 ] && return 0
  say "refreshing the package lists"
  as_root apt-get update -q >/dev/null || die "apt-get update failed"
  apt_updated=1
}

if [ "${#missing[@]}" -gt 0 ]; then
  apt_update
  say "installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" \
    || die "could not install: ${missing[*]}"
fi

# Scintilla and Lexilla come from the scite source package; apt checks the
# download against the signed archive.
scintilla_version=5.3.3
lexilla_version=5.2.2
# Our patches to Scintilla and Lexilla (cmake/patches/scintilla-*.patch,
# lexilla-*.patch) are applied after unpacking; the stamp names them, so a tree
# unpacked before a patch changed is fetched and patched again.
scintilla_patches=("$top"/cmake/patches/scintilla-*.patch)
[ -e "${scintilla_patches[0]}" ] || scintilla_patches=()
lexilla_patches=("$top"/cmake/patches/lexilla-*.patch)
[ -e "${lexilla_patches[0]}" ] || lexilla_patches=()
patch_sum="$(cat ${scintilla_patches[@]+"${scintilla_patches[@]}"} ${lexilla_patches[@]+"${lexilla_patches[@]}"} \
  </dev/null | sha256sum | cut -c1-12)"
stamp="$third/.scite-$scintilla_version-$lexilla_version-$patch_sum"
if [ ! -f "$stamp" ] || [ ! -f "$third/scintilla/qt/ScintillaEditBase/ScintillaEditBase.h" ] \
   || [ ! -f "$third/lexilla/include/Lexilla.h" ]; then
  has_src=0
  if grep -rqsE '^\s*Types:.*deb-src' /etc/apt/sources.list.d/ 2>/dev/null; then has_src=1; fi
  if grep -qsE '^\s*deb-src\s' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null; then has_src=1; fi
  if [ "$has_src" -eq 0 ]; then
    say "enabling source package entries for the configured suites"
    tmp="$(mktemp)"
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      # Only entries that carry Debian's own archive.
      awk 'BEGIN{RS=""; ORS="\n\n"} /Types:[^\n]*deb/ && /debian/ {sub(/Types:[^\n]*/, "Types: deb-src"); print}' "$f" >> "$tmp"
    done
    if [ -s "$tmp" ]; then
      as_root cp "$tmp" /etc/apt/sources.list.d/tarnwick-deb-src.sources
    fi
    if [ -f /etc/apt/sources.list ]; then
      grep -E '^\s*deb\s' /etc/apt/sources.list | sed -E 's/^\s*deb\s/deb-src /' > "$tmp" || true
      if [ -s "$tmp" ]; then as_root cp "$tmp" /etc/apt/sources.list.d/tarnwick-deb-src.list; fi
    fi
    rm -f "$tmp"
    apt_updated=0
  fi
  apt_update
  dl="$third/.download"
  rm -rf "$dl" && mkdir -p "$dl" && chmod 0777 "$dl"
  say "downloading the scite source package"
  (cd "$dl" && apt-get source -q --download-only scite >/dev/null) \
    || die "apt-get source --download-only scite failed (is a deb-src entry for Debian 12 configured?)"
  orig="$(ls "$dl"/scite_*.orig.tar.* 2>/dev/null | head -n 1)"
  [ -n "$orig" ] || die "the scite source package has no original tarball"
  rm -rf "$dl/x" && mkdir -p "$dl/x"
  tar -xf "$orig" -C "$dl/x" || die "could not unpack $orig"
  sci="$(find "$dl/x" -maxdepth 2 -type d -name scintilla | head -n 1)"
  lex="$(find "$dl/x" -maxdepth 2 -type d -name lexilla | head -n 1)"
  [ -n "$sci" ] && [ -n "$lex" ] || die "the scite tarball holds no scintilla/ or lexilla/ folder"
  grep -q "$(echo $scintilla_version | tr -d .)" "$sci/version.txt" \
    || die "expected Scintilla $scintilla_version, found $(cat "$sci/version.txt")"
  grep -q "$(echo $lexilla_version | tr -d .)" "$lex/version.txt" \
    || die "expected Lexilla $lexilla_version, found $(cat "$lex/version.txt")"
  for p in ${scintilla_patches[@]+"${scintilla_patches[@]}"}; do
    patch -d "$sci" -p1 --forward --batch --quiet < "$p" || die "could not apply $(basename "$p") to Scintilla"
  done
  for p in ${lexilla_patches[@]+"${lexilla_patches[@]}"}; do
    patch -d "$lex" -p1 --forward --batch --quiet < "$p" || die "could not apply $(basename "$p") to Lexilla"
  done
  rm -rf "$third/scintilla" "$third/lexilla"
  mv "$sci" "$third/scintilla"
  mv "$lex" "$third/lexilla"
  rm -rf "$dl"
  rm -f "$third"/.scite-*
  touch "$stamp"
  say "Scintilla $scintilla_version and Lexilla $lexilla_version are in third_party/"
fi

# A second language server for the language server plug-in's tests (shell
# scripts), from npm into a folder git ignores, at a fixed version.
lsp_npm="$top/.cache/lsp-servers"
bash_ls_version=5.8.1
if [ ! -x "$lsp_npm/node_modules/.bin/bash-language-server" ] \
   || ! grep -qs "\"version\": \"$bash_ls_version\"" "$lsp_npm/node_modules/bash-language-server/package.json"; then
  if ! command -v npm >/dev/null 2>&1; then
    # Some nodejs builds bring npm along; Debian's has it as a package of its own.
    apt_update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm \
      || die "could not install: npm"
  fi
  say "installing bash-language-server $bash_ls_version from npm"
  mkdir -p "$lsp_npm"
  # The registry is across the network: a failed attempt is tried again.
  for attempt in 1 2 3; do
    if npm install --prefix "$lsp_npm" --no-audit --no-fund --loglevel=error \
         "bash-language-server@$bash_ls_version" >/dev/null; then
      break
    fi
    [ "$attempt" = 3 ] && die "npm could not install bash-language-server $bash_ls_version"
    say "npm failed (attempt $attempt of 3); trying again"
    sleep 10
  done
fi
