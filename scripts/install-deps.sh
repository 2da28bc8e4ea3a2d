#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the samples need; does nothing when all are
# present. (The scripts that take the pictures in docs/ install their own tools.)
set -euo pipefail
packages=(
  cmake g++ ninja-build pkg-config
  libboost-regex-dev libicu-dev libxml2-dev locales
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev
  qt6-base-dev libqt6svg6 fonts-ipafont-gothic xvfb xauth
  locales  # localedef and its sources: tests generate a comma locale
  libcurl4-openssl-dev libcpp-httplib-dev apertium-apy apertium-eng-spa
  7zip  # the archiver program behind the archive subcommand (7zz)
  clang libclang-rt-14-dev  # the fuzz targets (scripts/fuzz.sh): libFuzzer and the sanitizer runtimes
)
"$(dirname "$0")/install-packages.sh" "${packages[@]}"
# Line numbers and counts are formatted in the Japanese locale, which a fresh machine lacks.
installed_locales=$(locale -a 2>/dev/null || true)
if ! grep -qix 'ja_JP\.utf-\?8' <<<"$installed_locales"; then
  echo "Generating the locale ja_JP.UTF-8" >&2
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi
