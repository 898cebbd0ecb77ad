#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Quick when they are all present:
# it only asks dpkg, and runs apt-get only for what is missing.
set -euo pipefail

packages=(
  make cmake g++ clang lld libclang-rt-14-dev llvm python3 pkg-config
  mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
  wine wine64 wine32:i386 libwine-dev
  xvfb xauth x11-apps imagemagick
  googletest libbenchmark-dev
  python3-numpy python3-pytest python3-pytest-xdist python3-setuptools python3-wheel python3-pip python3-mypy python3-tqdm
  nsis
  zlib1g-dev libz-mingw-w64-dev nlohmann-json3-dev libboost1.81-dev libtiff-tools python3-tifffile imagej
  chromium chromium-driver python3-selenium
  time
  libaravis-dev libusb-1.0-0-dev gir1.2-aravis-0.8 aravis-tools-cli python3-gi libxml2-utils
  mono-complete nuget
  # The MATLAB package's MEX file and tests (mkoctfile --mex); Java for its HTTP client's JSON bodies.
  octave liboctave-dev default-jre-headless
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: root is needed to install packages" >&2
  exit 1
fi
# 32-bit Wine (the installer helper library and its tests are 32-bit) needs the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q "${missing[@]}"
