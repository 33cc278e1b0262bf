# The two set-up commands: `make run` starts the board on a demo board directory, `make test` builds
# and runs every test. Both install missing Debian packages first. `make install` puts the programs,
# the skeleton of a board directory and the systemd unit under PREFIX (staged under DESTDIR if given).
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
BUILD ?= build
TESTBUILD ?= build-test
DEMO ?= demo
PREFIX ?= /usr/local
DESTDIR ?=
# What `make run`, `make install` and `make bench` build in $(BUILD): a release build of the programs
# alone, without the tests.
PROGRAMS := vellmor vlmrcnfg brackle quarrow vintry vlmrdsz vorozu
# The fuzz build (clang, libFuzzer): `make fuzz` runs every target (or those FUZZ_TARGETS names, e.g.
# "telnet msgring") FUZZ_SECONDS, all at once, keeping what they find in $(FUZZBUILD)/corpus;
# `make test` runs each for a few seconds after the unit tests.
FUZZBUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=

.PHONY: all deps build run install test bench clean fuzz-build fuzz

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVLMR_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

# The board ends in order with exit code 3 (SIGTERM, or the sysop's exit at the console) or 4 (the
# sysop's exit from the line): a stop, not a failure.
run: build
	@scripts/run-demo $(BUILD) $(DEMO); rc=$$?; case $$rc in \
	  3|4) printf '\nVellmor stopped in order (exit code %s).\n' $$rc;; \
	  *) exit $$rc;; esac

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD)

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
