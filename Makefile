# Drives the three build trees. `make demo` and `make test` install what they need first.
SHELL := /bin/bash
BUILD := build
JOBS ?= $(shell nproc)
CMAKE_WIN64 := cmake -S . -B $(BUILD)/win64 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake
CMAKE_WIN32 := cmake -S . -B $(BUILD)/win32 -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake
CMAKE_NATIVE := cmake -S . -B $(BUILD)/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
CMAKE_LINUX := cmake -S . -B $(BUILD)/linux -DCMAKE_BUILD_TYPE=Release -DKV_SANITIZE=OFF -DKV_FUZZ=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
CMAKE_TSAN := cmake -S . -B $(BUILD)/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_SANITIZE=OFF -DKV_FUZZ=OFF -DKV_TSAN=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
CMAKE_BENCH := cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DKV_SANITIZE=OFF -DKV_FUZZ=OFF -DKV_BENCH=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

.PHONY: all deps dist win64 win32 native native-tests tsan linux linux-tests bench-build bench-win64 test check demo bench \
        bench-python bench-octave fuzz installer clean

all: dist

deps:
	@scripts/install-deps.sh

win64: deps
	@$(CMAKE_WIN64) >/dev/null
	@cmake --build $(BUILD)/win64 -j $(JOBS) -- --no-print-directory

win32: deps
	@$(CMAKE_WIN32) >/dev/null
	@cmake --build $(BUILD)/win32 -j $(JOBS) -- --no-print-directory

native: deps
	@$(CMAKE_NATIVE) >/dev/null
	@cmake --build $(BUILD)/native -j $(JOBS) -- --no-print-directory

# The Linux kit as shipped: the native build without the sanitizers, only what dist/ holds.
LINUX_KIT := kvcore clsersim kvtool kvdemo TorvikCLProtocol
linux: deps
	@$(CMAKE_LINUX) >/dev/null
	@cmake --build $(BUILD)/linux -j $(JOBS) --target $(LINUX_KIT) -- --no-print-directory

# What the tests of the sanitizer tree run (kv_test_programs), not the whole tree: the tools it
# would build as well are built, and tested, in the Linux tree.
native-tests: deps
	@$(CMAKE_NATIVE) >/dev/null
	@cmake --build $(BUILD)/native -j $(JOBS) --target kv_test_programs -- --no-print-directory

# The correction path, the GenICam library and kvtool's export under ThreadSanitizer: the driver
# library, the correction's tests on several threads (correction handles used by several threads
# at once), the library's register reads and writes from two threads and kvtool's export on eight
# threads.
tsan: deps
	@$(CMAKE_TSAN) >/dev/null
	@cmake --build $(BUILD)/tsan -j $(JOBS) --target kv_test_programs -- --no-print-directory

# What the Python and MATLAB packages' tests load from the Linux tree (the driver, the simulated
# camera, the C program they compare the packages with, and kvtool: serve, for the HTTP client),
# and the Linux kit that kvtool's cases run.
linux-tests: deps
	@$(CMAKE_LINUX) >/dev/null
	@cmake --build $(BUILD)/linux -j $(JOBS) --target $(LINUX_KIT) kvcore_correct_frame -- --no-print-directory

bench-build: deps
	@$(CMAKE_BENCH) >/dev/null
	@cmake --build $(BUILD)/bench -j $(JOBS) -- --no-print-directory

# The SDK tree: dist/include, dist/x64, dist/x86, and the Linux kit in dist/linux-x64.
dist: win64 win32 linux
	@rm -rf dist
	@cmake --install $(BUILD)/win64 --prefix dist >/dev/null
	@cmake --install $(BUILD)/win32 --prefix dist >/dev/null
	@cmake --install $(BUILD)/linux --prefix dist/linux-x64 >/dev/null
	@scripts/build-python-wheels.sh dist >/dev/null
	@dotnet/build.sh $(BUILD)/dotnet dist
	@scripts/build-matlab.sh dist
	@echo "SDK tree in dist/ (Python wheels in dist/python/, the .NET assembly in dist/dotnet/, the MATLAB package in dist/matlab/)"

# The kit's installer, dist/KvSetup.exe (32-bit, around dist/x86/Prepkit.dll).
installer: dist
	@scripts/build-installer.sh dist dist/x86/Prepkit.dll dist/KvSetup.exe
	@echo "Installer: dist/KvSetup.exe"

# Every test. The Wine prefix is made ready (its first start takes a while) in the background
# while the trees build; the test programs wait for it only when they run.
test: deps
	@mkdir -p $(BUILD); scripts/wine-session start >$(BUILD)/wine-session.log 2>&1 & session=$$!; \
	  $(MAKE) --no-print-directory dist native-tests tsan linux-tests; built=$$?; \
	  wait $$session || { cat $(BUILD)/wine-session.log; scripts/wine-session stop; exit 1; }; \
	  [ $$built -eq 0 ] || { scripts/wine-session stop; exit 1; }; \
	  scripts/run-tests.sh

# The quick loop: the portable core under the sanitizers, the Python package, kvtool's cases
# against the Linux kit and the .NET assembly, after an incremental build, without Wine and without
# the SDK tree (`make test` covers those).
check: native-tests tsan linux-tests dotnet
	@scripts/run-tests.sh --check

demo: dist
	@scripts/run-demo.sh

# FUZZ_SECONDS=N per target (default 60).
fuzz: native
	@scripts/run-fuzz.sh

# The Windows tree's correction timer alone: it is built only when asked for by name.
bench-win64: deps
	@$(CMAKE_WIN64) >/dev/null
	@cmake --build $(BUILD)/win64 -j $(JOBS) --target kvcore_ratio_bench -- --no-print-directory

bench: bench-build bench-win64
	@scripts/run-benchmarks.sh

# The Python package's full-frame correction against the same call from C, and its correct_stack
# against kvtool sequence, on the Linux build.
bench-python: linux
	@cmake --build $(BUILD)/linux -j $(JOBS) --target kvcore_correct_timing -- --no-print-directory
	@/usr/bin/python3 python/bench/bench_correction.py $(BUILD)/linux/bin
	@/usr/bin/python3 bench/correct_stack_bench.py $(BUILD)/linux/bin

# The .NET assembly Torvik.Kvcore, its test runner and its benchmark, built with Debian's Mono in
# build/dotnet (the tests run against the Linux tree's driver and simulated camera).
.PHONY: dotnet bench-dotnet
dotnet: linux-tests
	@dotnet/build.sh $(BUILD)/dotnet

# Full-frame corrections through the .NET assembly against the same call from C, on the Linux build.
bench-dotnet: dotnet
	@cmake --build $(BUILD)/linux -j $(JOBS) --target kvcore_correct_timing -- --no-print-directory
	@LD_LIBRARY_PATH=$(BUILD)/linux/bin mono $(BUILD)/dotnet/KvcoreBench.exe $(BUILD)/linux/bin
# The MATLAB package's full-frame correction in GNU Octave against the same call from C.
bench-octave: linux
	@cmake --build $(BUILD)/linux -j $(JOBS) --target kvcore_correct_timing -- --no-print-directory
	@matlab/bench/run-bench.sh $(BUILD)/linux/bin

clean:
	@scripts/wine-session stop 2>/dev/null || true
	rm -rf $(BUILD) dist
