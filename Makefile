# The commands of the README. Each first installs what is missing (scripts/install-deps.sh).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build test demo bench device clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure

# Signs a sample APK with a fresh test key and verifies it (scripts/demo.sh).
demo: build
	scripts/demo.sh $(BUILD)

# Release build, then the table of what each program costs over the tools it drives.
bench: deps
	cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build-release
	python3 bench/bench.py build-release

# An emulated Android device on 127.0.0.1, to try the programs without a phone (see README).
device:
	@python3 tests/device/emudevice.py $(DEVICE_ARGS)

clean:
	rm -rf $(BUILD) build-release
