#!/usr/bin/env bash
# Builds the examples against an SDK tree as a user would (its include folder and import library,
# and its CMake package), runs them under Wine on the simulated camera of the tree, and checks
# what they print.
set -euo pipefail
kit=$(cd "$1" && pwd)
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work"
# The kit's x64 folder holds the simulated camera: the examples scan it as their serial directory.
kit_x64=$kit/x64
serial_dir="Z:${kit_x64//\//\\}"

run() { # exe: run beside a copy of the kit's DLLs, as an installed application runs
  cp "$kit/x64/Kvcore.dll" "$(dirname "$1")/"
  "$here/wine-run" "$@"
}

echo "-- C example, compiler command line"
x86_64-w64-mingw32-gcc -std=c99 -Wall -Wextra -Werror "$kit/examples/discover_and_correct.c" \
  -I"$kit/include" -L"$kit/x64" -lKvcore -o "$work/example_c.exe"
run "$work/example_c.exe" "$serial_dir" | tee "$work/c.txt"
grep -q "camera(s) found" "$work/c.txt"

echo "-- C++ example, the build line its own header documents"
# Taken from the example itself, so the documented line is the one tested. The program runs beside
# Kvcore.dll alone: a line that leaves MinGW's run-time DLLs out would fail here.
line=$(sed -n 's|^// Build for Windows: ||p' "$kit/examples/discover_and_correct.cpp" | head -1)
line=${line//<kit>/$kit}
(cd "$kit/examples" && eval "$line -o '$work/example_cpp_line.exe'")
run "$work/example_cpp_line.exe" "$serial_dir" | tee "$work/cpp-line.txt"
grep -q "camera(s) found" "$work/cpp-line.txt"

echo "-- C++ example, CMake package"
cmake -S "$kit/examples/cmake-project" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$kit" \
  -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/toolchain-x86_64-w64-mingw32.cmake" \
  -DCMAKE_EXE_LINKER_FLAGS="-static" >/dev/null
cmake --build "$work/cmake" >/dev/null
run "$work/cmake/discover_and_correct.exe" "$serial_dir" | tee "$work/cpp.txt"
grep -q "camera(s) found" "$work/cpp.txt"
echo "-- C example, clang-cl and lld-link against Kvcore.lib (Microsoft's toolchain)"
# As a Visual C++ user builds it: the MSVC-compatible compiler at warning level 4 and the
# Microsoft-format import library. The C runtime's headers and import libraries are Wine's (Debian
# has no Microsoft C runtime); Wine's runtime has no stack-cookie helpers, hence /GS-.
clang_cl=$(command -v clang-cl || echo /usr/lib/llvm-14/bin/clang-cl)
wine_include=/usr/include/wine/wine
wine_lib=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
"$clang_cl" --target=x86_64-pc-windows-msvc /nologo /W4 /WX /GS- /c -imsvc "$wine_include/msvcrt" \
  -imsvc "$wine_include/windows" -I"$kit/include" -Fo"$work/example_msvc.obj" -- "$kit/examples/discover_and_correct.c"
lld-link /nologo /subsystem:console /entry:mainCRTStartup /nodefaultlib /out:"$work/example_msvc.exe" \
  "$work/example_msvc.obj" "$kit/x64/Kvcore.lib" "$wine_lib/libwinecrt0.a" "$wine_lib/libucrtbase.a" \
  "$wine_lib/libkernel32.a" 2>&1 | { grep -v 'found both wmain and main' || true; }
run "$work/example_msvc.exe" "$serial_dir" | tee "$work/msvc.txt"
grep -q "camera(s) found" "$work/msvc.txt"
echo "examples: 4 passed, 0 failed"
