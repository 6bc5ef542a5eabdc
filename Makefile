# The commands of the README. Each first installs what is missing (scripts/install-deps.sh).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build test demo clean device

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

clean:
	rm -rf $(BUILD)

# An emulated Android device on 127.0.0.1, to try the programs without a phone (see README).
device:
	@python3 tests/device/emudevice.py $(DEVICE_ARGS)
