#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that are missing.
set -euo pipefail

packages=(
  # build; clang only recommends libFuzzer's runtime (libclang-rt-dev), so it is named here
  cmake ninja-build g++ ccache pkg-config clang libclang-rt-dev
  # format and lint checks
  clang-format clang-tidy
  # bases, compression, archives, crypto, regular expressions
  libsqlite3-dev zlib1g-dev libzip-dev libssl-dev libpcre2-dev
  # JSON, XML, HTTP clients and the stand-in server
  nlohmann-json3-dev libpugixml-dev libcurl4-openssl-dev libcpp-httplib-dev
  # windows, printing, PDF, charts
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev libxkbcommon-dev
  # Qt's own texts in French; the desktop folder's name and help links in the browser
  qt6-translations-l10n xdg-utils xdg-user-dirs
  # report scripts, spreadsheets
  liblua5.4-dev libxlsxwriter-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the text of the PDF files the report tests write
  poppler-utils
  # a standard zip tool that lists the fiscal archive in its tests
  unzip
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "install-deps: installing ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
