# Two commands do everything on a fresh Debian 12 machine:
#   make run    install what is missing, build, start the program
#   make test   install what is missing, build, run the whole test suite (headless)
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= $(shell nproc)
# WERROR=ON turns compiler warnings into errors (CI sets it).
WERROR ?= OFF
CMAKE_FLAGS ?=
# Compiler cache hits across clones of the project in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run test test-sanitize bench compare fuzz clean
.PHONY: install uninstall package

all: build

deps:
	@bash scripts/install-deps.sh

# Configuring again is cheap when nothing changed, and takes a changed WERROR into account.
configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DRV_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/ravendole

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer in its own
# build folder. Leak reports are off: Qt keeps process-wide objects alive until exit on purpose.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DRV_SANITIZE=ON -DRV_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && QT_QPA_PLATFORM=offscreen \
		ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target rvbench

# Every speed goal side by side with its reference tool, as one Markdown table (bench/compare.sh:
# COMPARE_DIR, COMPARE_RUNS, COMPARE_ROWS; root for the cold-cache and loop-device rows).
compare: configure
	BUILD=$(BUILD) bash bench/compare.sh

# libFuzzer targets need clang; they build in their own tree.
fuzz: deps
	@command -v clang++ >/dev/null || { echo "clang++ is not installed: apt-get install clang"; exit 1; }
	cmake -S . -B build-fuzz -G Ninja -DRV_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j $(JOBS) --target fuzz_languagefile
	@echo "run: build-fuzz/bin/fuzz_languagefile -max_total_time=300 build-fuzz/fuzz/corpus"

# Installs under PREFIX: bin/ravendole, share/ravendole/ (language files), the menu entry in
# share/applications and its icons in share/icons/hicolor. Root is needed for a system prefix.
# `make uninstall` removes exactly the files the last `make install` wrote (listed in
# $(BUILD)/install_manifest.txt).
PREFIX ?= /usr/local
# The menu's and the icon theme's caches, where the desktop keeps them, follow the change.
define REFRESH_DESKTOP_CACHES
-@command -v update-desktop-database >/dev/null && update-desktop-database -q $(PREFIX)/share/applications
-@command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t -f $(PREFIX)/share/icons/hicolor
endef
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target ravendole
	cmake --install $(BUILD) --prefix $(PREFIX) --strip
	$(REFRESH_DESKTOP_CACHES)

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "nothing installed from $(BUILD)"; exit 1; }
	xargs -d '\n' rm -f -- < $(BUILD)/install_manifest.txt
	-@rmdir $(PREFIX)/share/ravendole 2>/dev/null
	rm -f $(BUILD)/install_manifest.txt
	$(REFRESH_DESKTOP_CACHES)

# The Debian package $(BUILD)/ravendole_<version>_<arch>.deb (installed under /usr):
# apt-get install ./$(BUILD)/ravendole_*.deb, removed with apt-get remove ravendole.
package: configure
	cmake --build $(BUILD) -j $(JOBS) --target ravendole
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz
