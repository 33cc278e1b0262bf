# The two set-up commands: `make run` starts the board on a demo board directory, `make test` builds
# and runs every test. Both install missing Debian packages first.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
BUILD ?= build
TESTBUILD ?= build-test
DEMO ?= demo
# The fuzz build (clang, libFuzzer): `make fuzz` runs every target (or those FUZZ_TARGETS names, e.g.
# "telnet msgring") FUZZ_SECONDS, all at once, keeping what they find in $(FUZZBUILD)/corpus;
# `make test` runs each for a few seconds after the unit tests.
FUZZBUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

.PHONY: all deps build run test bench clean fuzz-build fuzz

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-demo $(BUILD) $(DEMO)

test: deps
	@cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DVLMR_SANITIZE=ON -DVLMR_WERROR=ON >/dev/null
	@cmake --build $(TESTBUILD) -j $(JOBS)
	@cd $(TESTBUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600
	@$(MAKE) fuzz-build
	@cd $(FUZZBUILD) && ctest --output-on-failure -j $(JOBS) --timeout 120

fuzz-build: deps
	@cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVLMR_FUZZ=ON >/dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS)

fuzz: fuzz-build
	@scripts/run-fuzz $(FUZZBUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

bench: build
	@scripts/run-benchmarks $(BUILD)

clean:
	rm -rf $(BUILD) $(TESTBUILD) $(FUZZBUILD)
