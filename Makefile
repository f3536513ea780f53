# The two commands of the README, and the ones developers use beside them.
JOBS ?= $(shell nproc)
BUILD ?= build
CLI = $(BUILD)/src/cli/davuvi-cli
# CI sets WERROR=ON: warnings become errors there, never in a user's build.
WERROR ?= OFF
CONFIGURE = cmake -S . -G Ninja -Wno-dev -DDAVUVI_WERROR=$(WERROR)

.PHONY: all setup build run test test-sanitize test-tsan test-release bench fuzz clean

all: build

setup:
	@scripts/setup.sh

build: setup
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Builds, then opens the program on the sampler demo song beside the demo kit the build made, so
# that it loads and plays on the Virtual Sampler (RUN_ARGS are passed on: RUN_ARGS="--quit-after
# 10"). Without a display it renders the song to a .wav file instead and shows what the program
# reads from it.
DEMO_KIT = $(BUILD)/data/demokit
DEMO_SONG = $(DEMO_KIT)/sampler-demo.mid
RUN_ARGS ?=
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "Opening MIDI Davuvi on $(DEMO_SONG)"; \
	  exec $(BUILD)/src/app/shell/davuvi $(RUN_ARGS) $(DEMO_SONG); \
	fi; \
	echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): rendering the demo song to a .wav file instead."; \
	$(CLI) info $(DEMO_SONG) && \
	$(CLI) --set Audio/Headroom=1 render $(DEMO_SONG) $(BUILD)/sampler-demo.wav --igr $(DEMO_KIT)/demo.igr && \
	echo "Rendered $(BUILD)/sampler-demo.wav"

# Builds and runs the whole test suite.
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: setup
	@$(CONFIGURE) -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDAVUVI_SANITIZE=ON -DDAVUVI_BENCH=OFF >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# The tests whose code runs on more than one thread, under ThreadSanitizer. The JACK tests are
# left out: libjack is not instrumented, and its hand-overs between clients look like races.
TSAN_TESTS ?= Ladspa|Player|RecoveryWriter|SharedSong|Recording|OutputOwner|EditFrame|Capture|MidiDevices|StreamReadAhead|SamplerContent|SamplerEngineThreads|ReadAheadSource|SamplerAudio\.|LiveSampler|AudioPeriods|RunPlacement
test-tsan: setup
	@$(CONFIGURE) -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAVUVI_TSAN=ON -DDAVUVI_BENCH=OFF >/dev/null
	@cmake --build build-tsan -j $(JOBS) --target davuvi_tests
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp" ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -R '$(TSAN_TESTS)'

# The Release configuration, each subsystem linked as a library of its own that may call only
# the layers it declares; then the suite against it.
test-release: setup
	@$(CONFIGURE) -B build-layers -DCMAKE_BUILD_TYPE=Release -DDAVUVI_LAYER_CHECK=ON >/dev/null
	@cmake --build build-layers -j $(JOBS)
	ctest --test-dir build-layers --output-on-failure -j $(JOBS)

bench: setup
	@$(CONFIGURE) -B build-release -DCMAKE_BUILD_TYPE=Release -DDAVUVI_TESTS=OFF >/dev/null
	@cmake --build build-release -j $(JOBS)
	build-release/bench/davuvi_bench
	build-release/bench/davuvi_trackview_bench
	scripts/bench_cli_info.sh build-release
	scripts/bench_render.sh build-release

# Runs every fuzz target, one after the other, each for FUZZ_SECONDS, from its seeds in
# fuzz/seeds/<target> and what it kept from earlier runs in build-fuzz/corpus/<target>; the MIDI
# file reader also starts from the shared corpus when it lies beside the checkout. FUZZERS picks
# some of them. A finding stops the run and leaves the input in build-fuzz/findings.
FUZZ_SECONDS ?= 600
FUZZERS ?= read_song_fuzzer wav_header_fuzzer wave_info_fuzzer instrument_group_fuzzer \
	settings_fuzzer sysex_describer_fuzzer
# An input that runs for more than this many seconds counts as a finding, as does one that needs
# more than this much memory.
FUZZ_FLAGS ?= -timeout=25 -rss_limit_mb=2048
FUZZ_FLAGS_read_song_fuzzer = -max_len=65536
FUZZ_SEEDS_read_song_fuzzer = $(wildcard ../shared/corpus)
define RUN_FUZZER
	mkdir -p build-fuzz/corpus/$(1) build-fuzz/findings
	build-fuzz/fuzz/$(1) -max_total_time=$(FUZZ_SECONDS) $(FUZZ_FLAGS) $(FUZZ_FLAGS_$(1)) \
		-artifact_prefix=build-fuzz/findings/$(1)- build-fuzz/corpus/$(1) fuzz/seeds/$(1) $(FUZZ_SEEDS_$(1))

endef
fuzz: setup
	@CXX=clang++ $(CONFIGURE) -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDAVUVI_FUZZ=ON -DDAVUVI_TESTS=OFF -DDAVUVI_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target $(FUZZERS)
	$(foreach target,$(FUZZERS),$(call RUN_FUZZER,$(target)))

clean:
	rm -rf $(BUILD) build-sanitize build-tsan build-release build-layers build-fuzz build-deb
