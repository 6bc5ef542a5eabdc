# The commands of the README. Each first installs what is missing (scripts/install-deps.sh).
BUILD ?= build
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
MINGW_CXX := x86_64-w64-mingw32-g++

# True when the Windows programs can be built and run: not turned off, cross compiler and Wine there.
WINDOWS_USABLE = [ "$${SUITE_WINDOWS:-1}" = 1 ] && command -v $(MINGW_CXX) >/dev/null 2>&1 && \
	command -v wine >/dev/null 2>&1
WINDOWS_SKIPPED = echo "make: Windows build and its Wine tests left out (SUITE_WINDOWS=0, or no $(MINGW_CXX) or wine)"

.PHONY: all deps build build-windows windows-programs test dist install uninstall demo bench device format clean

all: build

deps:
	@scripts/install-deps.sh

# The Windows programs first, then this machine's, whose tests then include the Wine ones.
build: deps
	@if $(WINDOWS_USABLE); then \
		$(MAKE) --no-print-directory windows-programs || exit 1; windows=ON; \
	else \
		$(WINDOWS_SKIPPED); windows=OFF; \
	fi; \
	set -ex; \
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DSUITE_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) -DSUITE_WINDOWS_TESTS=$$windows; \
	cmake --build $(BUILD)

build-windows: deps
	@if $(WINDOWS_USABLE); then $(MAKE) --no-print-directory windows-programs; else $(WINDOWS_SKIPPED); fi

# The same as the CMake preset "windows".
windows-programs:
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake
	cmake --build $(WINDOWS_BUILD)

test: build
	@$(MAKE) --no-print-directory dist
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

# Release build in its own trees: the .deb, the Windows zip and SHA256SUMS in dist/.
dist: deps
	@if $(WINDOWS_USABLE); then windows=1; else $(WINDOWS_SKIPPED); windows=0; fi; \
	SUITE_DIST_WINDOWS=$$windows scripts/dist.sh

# A variable's value as it was given, as one word for the shell: single-quoted, its own single
# quotes as '\'', so that the blanks, quotes, $( ) and backticks of a folder's name are data.
shell_word = '$(subst ','\'',$(value $1))'

# The programs and their man pages under PREFIX, below DESTDIR when that is set.
install: build
	DESTDIR=$(call shell_word,DESTDIR) cmake --install $(call shell_word,BUILD) --prefix $(call shell_word,PREFIX) --strip

# What the installs from BUILD put under this PREFIX and DESTDIR (scripts/uninstall.sh);
# PURGE=1 also removes the test-key folder.
uninstall:
	@BUILD=$(call shell_word,BUILD) PREFIX=$(call shell_word,PREFIX) DESTDIR=$(call shell_word,DESTDIR) \
		PURGE=$(call shell_word,PURGE) scripts/uninstall.sh

# Signs a sample APK with a fresh test key and verifies it (scripts/demo.sh).
demo: build
	scripts/demo.sh $(BUILD)

# Release build (the tree make dist builds the Debian package from), then the table of what
# each program costs over the tools it drives.
bench: deps
	scripts/dist.sh programs
	python3 bench/bench.py build-dist

# An emulated Android device on 127.0.0.1, to try the programs without a phone (see README).
device:
	@cd tests/device && exec python3 -m emudevice $(DEVICE_ARGS)

# Every C++ file of the repository in the layout of .clang-format (Debian's clang-format).
format:
	git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format -i

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) build-dist build-dist-windows dist
